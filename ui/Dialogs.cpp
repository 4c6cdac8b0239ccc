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

#include "text/Cp1252.h"

namespace {

void CentreOnScreen(QWidget* box) {
  box->adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
  }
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

// Lets through only what KRK.Ini's code page can hold, and no control characters.
class TNameValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    for (const char32_t ch : input.toStdU32String())
      if (!NameCharacterAllowed(ch)) return Invalid;
    return Acceptable;
  }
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
    box.setTextValue(Q(preset));
    if (auto* edit = box.findChild<QLineEdit*>()) {
      edit->setMaxLength(255);
      edit->setValidator(new TNameValidator(edit));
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
