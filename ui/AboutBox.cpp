#include "ui/AboutBox.h"

#include <QAction>
#include <QGuiApplication>
#include <QHideEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <string>

#include "resources/Resources.h"
#include "text/StringTable.h"
#include "ui/Centring.h"
#include "ui/Pictures.h"
#include "ui/QtText.h"
#include "ui/Unmaximised.h"

// A panel framed by a lowered outer bevel around a raised inner one, one pixel each.
class TBevelPanel final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark);
    const QColor shadow = pal.color(QPalette::Shadow);
    auto bevel = [&p](QRect r, const QColor& topLeft, const QColor& bottomRight) {
      p.setPen(topLeft);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(bottomRight);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
    };
    const QRect outer = rect();
    bevel(outer, dark, light);                           // lowered
    bevel(outer.adjusted(1, 1, -1, -1), light, shadow);  // raised
  }
};

namespace {

// The designed faces, with the desktop's metric twins first so labels keep their sizes.
QFont DesignFont(const char* face, bool bold) {
  QFont font;
  font.setFamilies({QString::fromLatin1(face), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans")});
  font.setPixelSize(11);
  font.setBold(bold);
  return font;
}

QLabel* Label(QWidget* parent, const char* name, QRect geometry, const char* face, bool bold, bool wrap) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setFont(DesignFont(face, bold));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(wrap);
  label->setTextFormat(Qt::PlainText);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(pal);
  return label;
}

// The glyph's two images, normal and greyed, at one size.
struct TGlyph {
  QPixmap Normal, Greyed;
};

// The strip `name` holds the normal and the greyed image side by side, each 16 pixels square,
// or 32 in the one drawn at twice the size; the colour of its bottom-left pixel is transparent.
TGlyph LoadGlyph(const std::string& name) {
  QImage strip = LoadBitmapResource(name.c_str());
  const int half = strip.width() / 2;
  if (half < 16 || strip.height() != half) return {};
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = strip.pixel(0, strip.height() - 1);
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x)
      if (strip.pixel(x, y) == key) strip.setPixel(x, y, 0);
  TGlyph glyph{QPixmap::fromImage(strip.copy(0, 0, half, half)), QPixmap::fromImage(strip.copy(half, 0, half, half))};
  glyph.Normal.setDevicePixelRatio(half / 16.0);
  glyph.Greyed.setDevicePixelRatio(half / 16.0);
  return glyph;
}

// A push button with its glyph two pixels from the left edge and the caption centred in the
// space beside it; on a screen of device pixel ratio 2, the glyph drawn at twice the size.
class TGlyphButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;
  TGlyph Glyph = LoadGlyph(kOkGlyphResource);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    const TGlyph& sized = GlyphFor(devicePixelRatioF());
    const QPixmap& glyph = isEnabled() ? sized.Normal : sized.Greyed;
    const QSizeF size = glyph.deviceIndependentSize();
    const int gx = 2, gy = (height() - qRound(size.height())) / 2;
    if (!glyph.isNull()) p.drawPixmap(gx, gy, glyph);
    const int textLeft = glyph.isNull() ? 0 : gx + qRound(size.width());
    p.setFont(font());
    p.setPen(isEnabled() ? Qt::black : palette().color(QPalette::Disabled, QPalette::ButtonText));
    p.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignCenter, text());
    if (hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = rect().adjusted(4, 4, -4, -4);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
  }

 private:
  const TGlyph& GlyphFor(qreal ratio) {
    if (!TakesTwiceSize(ratio)) return Glyph;
    if (!TwiceLoaded_) {
      TwiceLoaded_ = true;
      Twice_ = LoadGlyph(TwiceSizeName(kOkGlyphResource));
    }
    return Twice_.Normal.isNull() ? Glyph : Twice_;
  }
  bool TwiceLoaded_ = false;
  TGlyph Twice_;
};

// A picture stretched to fill the label, smoothly, from the one drawn at twice the size on a
// screen of device pixel ratio 2.
class TStretchedPicture final : public QLabel {
 public:
  TStretchedPicture(QWidget* parent, const char* name) : QLabel(parent), Name_(name) {
    setPixmap(QPixmap::fromImage(LoadBitmapResource(name)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    if (Shown_.size() != device || ShownRatio_ != ratio) {
      const QImage source = LoadBitmapResource(Name_, ratio);
      if (source.isNull()) return;
      Shown_ = QPixmap::fromImage(source.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      Shown_.setDevicePixelRatio(ratio);
      ShownRatio_ = ratio;
    }
    QPainter(this).drawPixmap(0, 0, Shown_);
  }

 private:
  const char* Name_;
  QPixmap Shown_;
  qreal ShownRatio_ = 0;
};

}  // namespace

TfrmAboutBox::TfrmAboutBox(const TSettings& settings, QWidget* parent)
    // A dialog of the game's window, shown without blocking it: window managers keep it above
    // the game (WM_TRANSIENT_FOR on X11, the toplevel's parent on Wayland) while the board under
    // it is played, and a click on the board does not bury it.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Settings_(settings) {
  setObjectName("frmAboutBox");
  setModal(false);
  setAttribute(Qt::WA_QuitOnClose, false);  // closing the game ends the program, box or no box
  setFixedSize(297, 218);
  KeepUnmaximised(*this);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);

  Panel1 = new TBevelPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(8, 8, 281, 169);

  ProgramIcon = new TStretchedPicture(Panel1, kAboutPictureResource);
  ProgramIcon->setObjectName("ProgramIcon");
  ProgramIcon->setGeometry(8, 8, 65, 65);
  ProgramIcon->setScaledContents(true);

  ProductName = Label(Panel1, "ProductName", {88, 8, 185, 13}, "MS Sans Serif", true, false);
  Version = Label(Panel1, "Version", {88, 24, 185, 57}, "Arial", false, true);
  Copyright = Label(Panel1, "Copyright", {8, 88, 265, 13}, "MS Sans Serif", true, false);
  Comments = Label(Panel1, "Comments", {9, 104, 204, 42}, "Arial", false, true);

  OKButton = new TGlyphButton(this);
  OKButton->setObjectName("OKButton");
  OKButton->setGeometry(70, 186, 157, 27);
  OKButton->setFont(DesignFont("MS Sans Serif", true));
  OKButton->setDefault(true);
  OKButton->setAutoDefault(true);
  connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  setTabOrder(Panel1, OKButton);

  // Alt+F4 hides the box also where no window manager turns it into a close.
  auto* closeKey = new QAction(this);
  closeKey->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  closeKey->setShortcutContext(Qt::WindowShortcut);
  connect(closeKey, &QAction::triggered, this, &QDialog::close);
  addAction(closeKey);
}

void TfrmAboutBox::ShowModeless() {
  if (isVisible()) {
    // A Wayland client can neither raise its window nor, on every compositor, bring it to the
    // front by asking for the keyboard: sway hands a box behind the board the keys and leaves it
    // there. Mapped again, the box comes up over the board with the keyboard, as every new
    // window does, where the compositor places it. Its texts stay as they are.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
      hide();
      show();
    }
    raise();
    activateWindow();
    return;
  }
  FormShow();
  if (!ShownBefore_) {
    // Centred the first time, never beyond the screen's top or left edge.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      QPoint at = CentredOnScreen(*this, parentWidget());
      at.setX(std::max(at.x(), area.left()));
      at.setY(std::max(at.y(), area.top()));
      move(at);
    }
  } else {
    move(LastPosition_);
  }
  show();
  raise();
  activateWindow();
}

void TfrmAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  OKButton->setFocus();
}

// The box has no cancel button: Esc, which a dialog takes for one, does nothing here. OK, the
// close box and Alt+F4 hide it.
void TfrmAboutBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmAboutBox::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) {
    ShownBefore_ = true;
    LastPosition_ = pos();
  }
  QDialog::hideEvent(event);
}

// Hidden by the player (OK, the close box, Alt+F4): back to the game, also where no window
// manager hands the focus on.
void TfrmAboutBox::done(int result) {
  QDialog::done(result);
  if (parentWidget() && parentWidget()->isVisible()) parentWidget()->activateWindow();
}

void TfrmAboutBox::FormShow() {
  const std::uint8_t lang = Settings_.Language;
  setWindowTitle(Q(LoadText(lang, TTextSlot::AboutTitle)));
  ProductName->setText(Q(LoadText(lang, TTextSlot::AboutProductName)));
  Version->setText(Q(LoadText(lang, TTextSlot::AboutVersion)));
  Copyright->setText(Q(LoadText(lang, TTextSlot::AboutCopyright)));
  Comments->setText(Q(LoadText(lang, TTextSlot::AboutComments)));
  OKButton->setText(Q(LoadText(lang, TTextSlot::AboutOKButton)));
}

void TfrmAboutBox::OKButtonClick() { accept(); }
