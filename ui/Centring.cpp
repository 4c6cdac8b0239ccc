#include "ui/Centring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// The size the window manager's frame adds to a window, the owner's standing in for a box that
// is not shown yet; none without an owner that shows.
QSize FrameOf(const QWidget* owner) {
  if (!owner || !owner->window()->isVisible()) return {0, 0};
  const QWidget* framed = owner->window();
  return framed->frameGeometry().size() - framed->geometry().size();
}

QPoint Centred(const QRect& area, const QSize& outer) {
  return area.center() + QPoint(1, 1) - QPoint(outer.width() / 2, outer.height() / 2);
}

// `at` moved along one axis so that `length` from it stays within [low, high] where it can.
int Within(int at, int length, int low, int high) { return std::max(low, std::min(at, high - length + 1)); }

}  // namespace

QPoint CentredOnScreen(const QWidget& box, const QWidget* owner) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return box.pos();
  return Centred(screen->availableGeometry(), box.size() + FrameOf(owner));
}

void CentreOnScreen(QWidget& box) {
  box.adjustSize();
  box.move(CentredOnScreen(box, box.parentWidget()));
}

QPoint BesideWindow(const QRect& area, const QRect& window, const QSize& box, int gap) {
  const int w = box.width(), h = box.height();
  // Along the side: centred on the window, slid back into the area.
  const int y = Within(window.center().y() + 1 - h / 2, h, area.top(), area.bottom());
  const int x = Within(window.center().x() + 1 - w / 2, w, area.left(), area.right());
  const QPoint sides[] = {
      {window.right() + 1 + gap, y},   // right
      {window.left() - gap - w, y},    // left
      {x, window.bottom() + 1 + gap},  // below
      {x, window.top() - gap - h},     // above
  };
  for (const QPoint& at : sides) {
    const QRect placed(at, box);
    if (area.contains(placed) && !placed.intersects(window)) return at;
  }
  return Centred(area, box);
}

void PlaceBesideOwner(QWidget& box) {
  box.adjustSize();
  const QWidget* owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) {
    CentreOnScreen(box);
    return;
  }
  const QScreen* screen = owner->screen();
  if (!screen) return;
  // A few pixels between the two frames, so that they read as two windows.
  constexpr int kGap = 8;
  box.move(BesideWindow(screen->availableGeometry(), owner->frameGeometry(), box.size() + FrameOf(owner), kGap));
}
