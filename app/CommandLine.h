#pragma once
// The command line, read before the window toolkit starts: --help and --version answer
// without a display, anything unknown is refused, the toolkit's own options pass on.
#include <optional>
#include <string>

struct TCommandLine {
  enum class TAction { Run, Help, Version, Refuse };
  TAction Action = TAction::Run;
  std::string Error;                    // for Refuse: what was wrong, one line
  std::optional<std::string> Platform;  // -platform: the toolkit is told where to show (the last one counts)
  std::optional<std::string> Display;   // -display: an X display named on the command line
};

TCommandLine ParseCommandLine(int argc, const char* const* argv);

// The usage text, ending in a line feed.
std::string Usage();

// Why the program cannot show its window, or empty when a display is there to try: neither
// DISPLAY nor WAYLAND_DISPLAY set, no QT_QPA_PLATFORM and no -platform or -display given.
std::string MissingDisplay(const TCommandLine& line);
