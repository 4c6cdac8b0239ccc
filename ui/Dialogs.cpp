#include "ui/Dialogs.h"
#include "ui/QtText.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <string>

#include "text/Cp1252.h"

namespace {

void CentreOnScreen(QWidget* box) {
  box->adjustSize();
  box->move(CentredOnScreen(*box, box->parentWidget()));
}

// One-button box; the toolkit's own texts stay German whatever the desktop's language.
void Box(QWidget* owner, QMessageBox::Icon icon, const std::string& caption, const std::string& text,
         bool centred) {
  QMessageBox box(icon, Q(caption), Q(DisplayLines(text)), QMessageBox::NoButton, owner);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.setTextFormat(Qt::PlainText);
  if (centred) CentreOnScreen(&box);
  box.exec();
}

// A name character must survive KRK.Ini's code page and fit on its one line.
bool NameCharacterAllowed(char32_t ch) {
  if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F)) return false;
  return Cp1252CanHold(ch);
}

// Lets through only what KRK.Ini's code page can hold, and no control characters but those
// the name from the file already has (a tab, say), so that it can still be edited.
class TNameValidator final : public QValidator {
 public:
  TNameValidator(const QString& preset, QObject* parent) : QValidator(parent), Preset_(preset.toStdU32String()) {}
  State validate(QString& input, int&) const override {
    for (const char32_t ch : input.toStdU32String())
      if (!NameCharacterAllowed(ch) && (Preset_.find(ch) == std::u32string::npos || !Cp1252CanHold(ch)))
        return Invalid;
    return Acceptable;
  }

 private:
  const std::u32string Preset_;
};

class TQtDialogs final : public IDialogs {
 public:
  void Information(QWidget* owner, const std::string& text, const std::string& caption) override {
    Box(owner, QMessageBox::Information, caption, text, false);
  }
  void Error(QWidget* owner, const std::string& text) override {
    Box(owner, QMessageBox::Critical, "Fehler", text, true);
  }
  void StopError(QWidget* owner, const std::string& text) override {
    Box(owner, QMessageBox::Critical, "Krakelino", text, false);
  }
  std::optional<std::string> InputName(QWidget* owner, const std::string& caption, const std::string& prompt,
                                       const std::string& preset) override {
    QInputDialog box(owner);
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(Q(caption));
    box.setLabelText(Q(prompt));
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Abbrechen"));
    const QString name = Q(preset);
    box.setTextValue(name);
    if (auto* edit = box.findChild<QLineEdit*>()) {
      // At most 255 characters typed; a longer name from the file still shows whole.
      edit->setMaxLength(std::max<qsizetype>(255, name.size()));
      edit->setValidator(new TNameValidator(name, edit));
      QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }
    if (box.layout()) box.layout()->setSizeConstraint(QLayout::SetFixedSize);
    CentreOnScreen(&box);
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue().toStdString();
  }
};

}  // namespace

IDialogs& QtDialogs() {
  static TQtDialogs dialogs;
  return dialogs;
}

QPoint CentredOnScreen(const QWidget& box, const QWidget* owner) {
  QSize frame(0, 0);
  if (owner && owner->window()->isVisible()) {
    const QWidget* framed = owner->window();
    frame = framed->frameGeometry().size() - framed->geometry().size();
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return box.pos();
  const QRect area = screen->availableGeometry();
  const QSize outer = box.size() + frame;
  return area.center() + QPoint(1, 1) - QPoint(outer.width() / 2, outer.height() / 2);
}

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
      out += '\n';
    }
  }
  return out;
}
