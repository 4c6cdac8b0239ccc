#pragma once
// Message texts break lines with line feed + carriage return; a label wants plain line feeds.
#include <string>

// `text` with each line feed + carriage return, and each carriage return alone, as a line feed.
std::string DisplayLines(const std::string& text);
