#pragma once
// The modal boxes the program shows. The window reaches them through this seam, so tests can
// answer them without a nested message loop.
#include <QPixmap>
#include <optional>
#include <string>

class QWidget;

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // Information box with a single OK button, owned by `owner` and beside it; returns when closed.
  virtual void Information(QWidget* owner, const std::string& text, const std::string& caption) = 0;
  // Error box captioned "Fehler", centred on the screen.
  virtual void Error(QWidget* owner, const std::string& text) = 0;
  // The application's standard error report: caption "Krakelino", stop icon, OK.
  virtual void StopError(QWidget* owner, const std::string& text) = 0;
  // The name box: the edited text after OK, nothing after any other way of closing it.
  virtual std::optional<std::string> InputName(QWidget* owner, const std::string& caption, const std::string& prompt,
                                               const std::string& preset) = 0;
};

// The real boxes: message boxes on QMessageBox, the name box (ui/NameBox.h) on QInputDialog.
IDialogs& QtDialogs();

// The picture beside a message box's text, `size` pixels square on a screen of device pixel
// ratio `ratio`: the desktop's icon theme's where it has one that sharp, else the game's own,
// drawn at the ordinary and at twice the size.
enum class TBoxIcon { Error, Information };
QPixmap BoxIcon(TBoxIcon kind, int size, qreal ratio);
