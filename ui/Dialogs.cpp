#include "ui/Dialogs.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <string>

#include "resources/Resources.h"
#include "ui/Centring.h"
#include "ui/DisplayLines.h"
#include "ui/HeldKeys.h"
#include "ui/NameBox.h"
#include "ui/Pictures.h"
#include "ui/QtText.h"
#include "ui/Unmaximised.h"

QPixmap BoxIcon(TBoxIcon kind, int size, qreal ratio) {
  const bool error = kind == TBoxIcon::Error;
  const int device = qRound(size * ratio);
  // A desktop without an icon theme of its own names hicolor, the theme that holds the
  // programs' icons and none of the desktop's: looking through it would cost the first box
  // some 15 ms for nothing. The theme's icon is taken only when it comes at the screen's full
  // sharpness: an icon theme that stops at 48 pixels would otherwise be stretched at ratio 2.
  const QString theme = QIcon::themeName();
  if (!theme.isEmpty() && theme != QLatin1String("hicolor")) {
    const QIcon themed = QIcon::fromTheme(QLatin1String(error ? "dialog-error" : "dialog-information"));
    QPixmap pixmap = themed.isNull() ? QPixmap() : themed.pixmap(QSize(size, size), ratio);
    if (pixmap.width() >= device && pixmap.height() >= device) return pixmap;
  }
  QImage own = LoadBitmapResource(error ? kErrorIconResource : kInformationIconResource, ratio);
  if (own.isNull()) return {};
  if (own.width() != device) own = own.scaled(device, device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPixmap pixmap = QPixmap::fromImage(own);
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

namespace {

// Where a box opens: centred on the screen, beside the game's window, or where the window
// manager puts it. On Wayland the compositor places every box.
enum class TPlace { Centred, BesideOwner, WindowManager };

// One-button box; the toolkit's own texts stay German whatever the desktop's language.
void Box(QWidget* owner, TBoxIcon icon, const std::string& caption, const std::string& text, TPlace place) {
  QMessageBox box(QMessageBox::NoIcon, Q(caption), Q(DisplayLines(text)), QMessageBox::NoButton, owner);
  box.setIconPixmap(
      BoxIcon(icon, box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box), box.devicePixelRatioF()));
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.setTextFormat(Qt::PlainText);
  KeepUnmaximised(box);
  IgnoreKeysHeldBefore(box);
  if (place == TPlace::Centred) CentreOnScreen(box);
  else if (place == TPlace::BesideOwner) PlaceBesideOwner(box);
  box.exec();
}

class TQtDialogs final : public IDialogs {
 public:
  // The result: beside the board, near it and not over it, which shows how the game ended.
  void Information(QWidget* owner, const std::string& text, const std::string& caption) override {
    Box(owner, TBoxIcon::Information, caption, text, TPlace::BesideOwner);
  }
  void Error(QWidget* owner, const std::string& text) override {
    Box(owner, TBoxIcon::Error, "Fehler", text, TPlace::Centred);
  }
  void StopError(QWidget* owner, const std::string& text) override {
    Box(owner, TBoxIcon::Error, "Krakelino", text, TPlace::WindowManager);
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
