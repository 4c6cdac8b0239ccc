/*
 * An application-wide event filter, living as long as its box, passes the box's key events to
 * THeldKeys and swallows the presses it disowns.
 */
#include "ui/HeldKeys.h"

#include <QApplication>
#include <QWidget>

namespace {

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
      // Other windows' keys returned above, so the release is always the box's own.
      HeldKeys_.Released(key, true);
      return false;
    }
    // True stops the event: a held Enter's repeat never reaches the box's button.
    return !HeldKeys_.Pressed(key).Ours;
  }

 private:
  QWidget& Box_;
  THeldKeys HeldKeys_;
};

}  // namespace

void IgnoreKeysHeldBefore(QWidget& box) { new THeldKeysIgnored(box); }
