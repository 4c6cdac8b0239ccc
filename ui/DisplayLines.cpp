/*
 * Folds line breaks into plain line feeds in one pass, looking one character ahead.
 */
#include "ui/DisplayLines.h"

std::string DisplayLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\r') {
      out += '\n';
      ++i;
    } else if (text[i] != '\r') {
      out += text[i];
    } else {
      // Carriage return then line feed, the other order, thus gives two line feeds.
      out += '\n';
    }
  }
  return out;
}
