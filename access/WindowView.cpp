#include "access/WindowView.h"

#include <QObject>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "access/BoardAccessible.h"
#include "access/MenuAccessible.h"

namespace {

struct TEntry {
  const QObject* Window;
  const IWindowView* View;
};

// The game windows with the views they handed in: one in the program, more in tests.
std::vector<TEntry>& Views() {
  static std::vector<TEntry> views;
  return views;
}

void Forget(const QObject* window) {
  std::vector<TEntry>& views = Views();
  views.erase(std::remove_if(views.begin(), views.end(), [window](const TEntry& e) { return e.Window == window; }),
              views.end());
}

}  // namespace

void SetWindowView(QWidget* window, const IWindowView* view) {
  InstallBoardAccessibility();
  InstallMenuAccessibility();
  if (!window) return;
  Forget(window);
  if (!view) return;
  Views().push_back({window, view});
  // A window that goes without taking its view back leaves nothing behind for another object
  // made at its address.
  QObject::connect(window, &QObject::destroyed, [window] { Forget(window); });
}

const IWindowView* WindowViewOf(const QObject* object) {
  if (!object) return nullptr;
  for (const TEntry& e : Views())
    if (e.Window == object) return e.View;
  return nullptr;
}
