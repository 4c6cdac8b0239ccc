/*
 * Sorts the arguments in one pass from left to right, ending at the first help, version or error,
 * so what follows is not looked at. Toolkit options are checked only for a known name and a
 * present value; the arguments themselves stay unchanged. MissingDisplay then weighs the parsed
 * result against the environment.
 */
#include "app/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "settings/SettingsFile.h"

namespace {

// The toolkit's own options (QGuiApplication, QApplication and the X11 platform), each with
// whether the next argument is its value. Written with one dash or two.
struct TToolkitOption {
  std::string_view Name;
  // A wrong true would swallow the next option as a value; a wrong false would have a plain value
  // refused as an unexpected argument.
  bool TakesValue;
};
constexpr TToolkitOption kToolkitOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};
// Written as -name=value.
constexpr std::string_view kToolkitValueOptions[] = {"style", "stylesheet", "qmljsdebugger"};

// A variable set to the empty string counts as not set.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine line;
  auto refuse = [&line](std::string error) {
    line.Action = TCommandLine::TAction::Refuse;
    line.Error = std::move(error);
    return line;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      line.Action = TCommandLine::TAction::Help;
      return line;
    }
    if (arg == "--version") {
      line.Action = TCommandLine::TAction::Version;
      return line;
    }
    // The length test also covers the empty argument and a lone "-", and lets the next line read
    // arg[1].
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") return refuse("unexpected argument '" + std::string(arg) + "'");
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    bool known = false;
    // The "=" must directly follow the name: "stylesheet=a" fails against "style", where an "s"
    // follows, and matches at "stylesheet".
    for (const std::string_view valued : kToolkitValueOptions)
      if (name.size() > valued.size() && name.substr(0, valued.size()) == valued && name[valued.size()] == '=')
        known = true;
    for (const TToolkitOption& option : kToolkitOptions) {
      if (known || name != option.Name) continue;
      known = true;
      if (!option.TakesValue) break;
      if (i + 1 >= argc) return refuse("option '" + std::string(arg) + "' needs a value");
      // The value is skipped whatever it looks like: in "-title --help" the second word is the
      // title and no help is shown.
      ++i;
      if (name == "platform") line.Platform = argv[i];
      if (name == "display") line.Display = argv[i];
    }
    if (!known) return refuse("unknown option '" + std::string(arg) + "'");
  }
  return line;
}

std::string Usage() {
  return "Usage: krakelino [option]\n"
         "Noughts and crosses against the computer.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "\n"
         "Qt's own options, such as -platform, -display or -style, are passed on to Qt.\n"
         "The settings and tallies live in $XDG_CONFIG_HOME/" +
         std::string(kSettingsFilePlace) + "\n(~/.config/" + kSettingsFilePlace + ").\n";
}

std::string MissingDisplay(const TCommandLine& line) {
  // One of these is enough, and none is tried out: a display that is named but does not answer
  // still passes here.
  if (line.Platform || line.Display || Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return {};
  return "no display to show the game on: neither DISPLAY nor WAYLAND_DISPLAY is set";
}
