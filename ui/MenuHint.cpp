#include "ui/MenuHint.h"

#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QWidget>

#include "text/TextSlots.h"

namespace {

// The hint's two texts. They belong to the window alone and are kept apart from the numbered
// string table, whose numbers and texts stay as they are.
constexpr const char16_t* kGermanHint = u"Rechte Maustaste oder Men\u00fctaste: Men\u00fc";
constexpr const char16_t* kEnglishHint = u"Right mouse button or Menu key: menu";

}  // namespace

TMenuHint::TMenuHint(QWidget& board, QMenu& menu, const TSettings& settings)
    : QObject(&board), Board_(board), Settings_(settings) {
  board.installEventFilter(this);
  connect(&menu, &QMenu::aboutToShow, this, [this] {
    MenuOpened_ = true;
    QToolTip::hideText();
  });
}

QString TMenuHint::Text(std::uint8_t language) {
  return QString::fromUtf16(language == kGermanTexts ? kGermanHint : kEnglishHint);
}

// The toolkit asks the board for its tooltip once the pointer has rested on it (the style's
// wake-up delay), and only while the board's window is the active one and no box blocks it.
bool TMenuHint::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &Board_) return false;
  // The toolkit puts a tooltip away at a press of the mouse, but here not at a key's: a player
  // who goes on by the keys wants the board clear too.
  if (event->type() == QEvent::KeyPress && QToolTip::isVisible()) QToolTip::hideText();
  if (event->type() != QEvent::ToolTip || !Wanted()) return false;
  const auto* help = static_cast<const QHelpEvent*>(event);
  // Bound to the board: it goes as the pointer leaves the window.
  QToolTip::showText(help->globalPos(), Text(Settings_.Language), &Board_, Board_.rect());
  return true;
}
