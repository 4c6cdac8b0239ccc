#include "ui/Dialogs.h"
#include "ui/QtText.h"

#include <QGuiApplication>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QValidator>
#include <QWindow>

#include <algorithm>
#include <string>

#include "text/Cp1252.h"
#include "ui/HeldKeys.h"

namespace {

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Qt 6.4's frame on Wayland draws a maximise button whatever the window allows, and a press on
// it asks the compositor to maximise. weston then insists on a frame that fills the screen and
// ends the program for one that keeps its fixed size. So for that moment the window lets the
// size through, asks to be restored at once, and takes its fixed size again once it is back.
class TUnmaximised final : public QObject {
 public:
  explicit TUnmaximised(QWidget& window) : QObject(&window), Window_(window) {
    window.installEventFilter(this);
    if (window.windowHandle()) Watch();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && !Watching_) Watch();
    if (event->type() == QEvent::Resize && Lifted_ && !(Window_.windowState() & kFilling) &&
        Window_.size() == Size_) {
      Lifted_ = false;
      Window_.setMaximumSize(MaxSize_);
    }
    return false;
  }

 private:
  static constexpr Qt::WindowStates kFilling = Qt::WindowMaximized | Qt::WindowFullScreen;

  void Watch() {
    QWindow* handle = Window_.windowHandle();
    if (!handle) return;
    Watching_ = true;
    connect(handle, &QWindow::windowStateChanged, this, [this, handle](Qt::WindowState state) {
      if (!(Qt::WindowStates(state) & kFilling)) return;
      if (!Lifted_) {
        Lifted_ = true;
        Size_ = Window_.size();
        MaxSize_ = Window_.maximumSize();
        Window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      }
      QTimer::singleShot(0, this, [handle] { handle->setWindowStates(handle->windowStates() & ~kFilling); });
    });
  }

  QWidget& Window_;
  bool Watching_ = false;
  bool Lifted_ = false;
  QSize Size_, MaxSize_;
};

// A key held down since before a box opened, Enter on the stone that ended a game say, sends
// the box its repeats only: they must not close the box before the player has seen it. A key
// pressed in the box repeats as ever.
class THeldKeysIgnored final : public QObject {
 public:
  explicit THeldKeysIgnored(QWidget& box) : QObject(&box), Box_(box) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &Box_) return false;
    const auto& key = *static_cast<const QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
      HeldKeys_.Released(key, true);
      return false;
    }
    return !HeldKeys_.Pressed(key).Ours;
  }

 private:
  QWidget& Box_;
  THeldKeys HeldKeys_;
};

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
  KeepUnmaximised(box);
  new THeldKeysIgnored(box);
  if (centred) CentreOnScreen(&box);
  box.exec();
}

// Lets through only what KRK.Ini's code page can hold, and no control characters but those
// the name from the file already has (a tab, say), so that it can still be edited.
class TNameValidator final : public QValidator {
 public:
  TNameValidator(const QString& preset, QObject* parent) : QValidator(parent), Preset_(preset.toStdU32String()) {}
  State validate(QString& input, int&) const override {
    for (const char32_t ch : input.toStdU32String())
      if (!IsNameCharacter(ch) && (Preset_.find(ch) == std::u32string::npos || !Cp1252CanHold(ch)))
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
    KeepUnmaximised(box);
    new THeldKeysIgnored(box);
    CentreOnScreen(&box);
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue().toStdString();
  }
};

}  // namespace

void KeepUnmaximised(QWidget& window) {
  if (OnWayland()) new TUnmaximised(window);
}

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
