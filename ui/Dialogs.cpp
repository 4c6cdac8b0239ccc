#include "ui/Dialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <string>

#include "ui/Centring.h"
#include "ui/DisplayLines.h"
#include "ui/HeldKeys.h"
#include "ui/NameBox.h"
#include "ui/QtText.h"
#include "ui/Unmaximised.h"

namespace {

// One-button box; the toolkit's own texts stay German whatever the desktop's language.
void Box(QWidget* owner, QMessageBox::Icon icon, const std::string& caption, const std::string& text, bool centred) {
  QMessageBox box(icon, Q(caption), Q(DisplayLines(text)), QMessageBox::NoButton, owner);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.setTextFormat(Qt::PlainText);
  KeepUnmaximised(box);
  IgnoreKeysHeldBefore(box);
  if (centred) CentreOnScreen(box);
  box.exec();
}

class TQtDialogs final : public IDialogs {
 public:
  // The result: on the screen's centre, not over the board, which shows how the game ended.
  void Information(QWidget* owner, const std::string& text, const std::string& caption) override {
    Box(owner, QMessageBox::Information, caption, text, true);
  }
  void Error(QWidget* owner, const std::string& text) override {
    Box(owner, QMessageBox::Critical, "Fehler", text, true);
  }
  void StopError(QWidget* owner, const std::string& text) override {
    Box(owner, QMessageBox::Critical, "Krakelino", text, false);
  }
  std::optional<std::string> InputName(QWidget* owner, const std::string& caption, const std::string& prompt,
                                       const std::string& preset) override {
    return AskName(owner, caption, prompt, preset);
  }
};

}  // namespace

IDialogs& QtDialogs() {
  static TQtDialogs dialogs;
  return dialogs;
}
