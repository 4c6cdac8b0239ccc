#include "ui/Centring.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

void CentreOnScreen(QWidget& box) {
  box.adjustSize();
  box.move(CentredOnScreen(box, box.parentWidget()));
}
