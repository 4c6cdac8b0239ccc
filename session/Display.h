#pragma once
// Whether the display the toolkit will show the window on can be reached, tried before the
// toolkit starts: it aborts, with a core and advice to reinstall, when none of the platforms it
// tries can open its display.
#include <QString>
#include <optional>
#include <string>

// Where the command line asks the toolkit to show, as the program has read it.
struct TDisplayChoice {
  std::optional<std::string> Platform;  // -platform (the last one counts)
  std::optional<std::string> Display;   // -display: an X display
};

struct TDisplayCheck {
  bool Reachable = true;
  // The displays tried, up to the one that answered, for the line that says none could be
  // opened ("cannot open ..."): "display :97", "Wayland display wayland-1, nor display :97",
  // "a window on platform vnc" and the like.
  std::string Tried;
};

// The toolkit's choice, in its order: -platform, else QT_QPA_PLATFORM, else Wayland then X11
// when WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland", else X11. Each X11 or Wayland
// platform is tried as the toolkit would open it (the X display of -display or DISPLAY; the
// socket of WAYLAND_SOCKET or WAYLAND_DISPLAY, "wayland-0" by default, in XDG_RUNTIME_DIR);
// the first that answers, or any other platform, counts as reachable.
TDisplayCheck CheckDisplay(const TDisplayChoice& line);

// While the toolkit starts (the QApplication's construction): should it still find no display
// it can open, its fatal message ends the program with one line, "krakelino: cannot open ..."
// naming `tried`, and exit code 1, where it would abort. Its other messages meanwhile are held
// and passed on, in their order, once it has started.
class TToolkitStartGuard {
 public:
  explicit TToolkitStartGuard(std::string tried);
  ~TToolkitStartGuard();
  // Leaves out the held messages whose text begins with `start`: ones the game has said in its
  // own words.
  void Forget(const QString& start);
  TToolkitStartGuard(const TToolkitStartGuard&) = delete;
  TToolkitStartGuard& operator=(const TToolkitStartGuard&) = delete;
};
