#include "ui/NameBox.h"

#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>
#include <QValidator>
#include <algorithm>

#include "text/Cp1252.h"
#include "ui/Centring.h"
#include "ui/HeldKeys.h"
#include "ui/QtText.h"
#include "ui/Unmaximised.h"

namespace {

// Lets through only what KRK.Ini's code page can hold, and no control characters but those
// the name from the file already has (a tab, say), so that it can still be edited.
class TNameValidator final : public QValidator {
 public:
  TNameValidator(const QString& preset, QObject* parent) : QValidator(parent), Preset_(preset.toStdU32String()) {}
  State validate(QString& input, int&) const override {
    for (const char32_t ch : input.toStdU32String())
      if (!IsNameCharacter(ch) && (Preset_.find(ch) == std::u32string::npos || !Cp1252CanHold(ch))) return Invalid;
    return Acceptable;
  }

 private:
  const std::u32string Preset_;
};

}  // namespace

std::optional<std::string> AskName(QWidget* owner, const std::string& caption, const std::string& prompt,
                                   const std::string& preset) {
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
  KeepUnmaximised(box);
  IgnoreKeysHeldBefore(box);
  CentreOnScreen(box);
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return box.textValue().toStdString();
}
