#pragma once
// The modal boxes the program shows. The window reaches them through this seam, so tests can
// answer them without a nested message loop.
#include <optional>
#include <string>

class QPoint;
class QWidget;

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // Information box with a single OK button, owned by `owner`; returns when closed.
  virtual void Information(QWidget* owner, const std::string& text, const std::string& caption) = 0;
  // Error box captioned "Fehler", centred on the screen.
  virtual void Error(QWidget* owner, const std::string& text) = 0;
  // The application's standard error report: caption "Krakelino", stop icon, OK.
  virtual void StopError(QWidget* owner, const std::string& text) = 0;
  // The name box: the edited text after OK, nothing after any other way of closing it.
  virtual std::optional<std::string> InputName(QWidget* owner, const std::string& caption,
                                               const std::string& prompt, const std::string& preset) = 0;
};

// The real boxes, built on QMessageBox and QInputDialog.
IDialogs& QtDialogs();

// Message texts break lines with line feed + carriage return; a label wants plain line feeds.
std::string DisplayLines(const std::string& text);

// Where a box goes so that it shows centred on the screen with its frame, which the window
// manager adds only once the box is shown: the owner's frame stands in for it.
QPoint CentredOnScreen(const QWidget& box, const QWidget* owner);

// Keeps a window of fixed size at its size on Wayland, where Qt's own frame offers maximising
// all the same. `window` owns what this sets up.
void KeepUnmaximised(QWidget& window);
