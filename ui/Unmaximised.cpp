#include "ui/Unmaximised.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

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
    if (event->type() == QEvent::Resize && Lifted_ && !(Window_.windowState() & kFilling) && Window_.size() == Size_) {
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

}  // namespace

void KeepUnmaximised(QWidget& window) {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) new TUnmaximised(window);
}
