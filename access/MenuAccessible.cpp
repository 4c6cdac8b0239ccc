/*
 * Presents the game window's popup menu and its entries to screen readers. Qt hands objects to
 * Factory, which answers only for a menu that a registered window view names as its own, or for an
 * action in such a menu. The item objects store no words: each question about name, shortcut or
 * kind asks the view again, so a change of language needs no refresh here. Visibility, check
 * marks, focus and geometry are read from the live QMenu and QAction instead.
 */
#include "access/MenuAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <optional>

#include "access/WindowView.h"

namespace {

// The view of the game window whose menu is `menu`; null for any other menu.
const IWindowView* WindowOf(const QMenu* menu) {
  // Only the direct parent widget is looked up among the views, so the menu must be created with
  // the game window as its parent. The comparison below it turns away other menus of the same
  // window.
  const IWindowView* view = menu ? WindowViewOf(menu->parentWidget()) : nullptr;
  return view && view->Menu() == menu ? view : nullptr;
}

// The letter after a single "&": the item's access key in the open menu.
QString AccessKey(const QString& text) {
  // Stopping one short of the end means a lone "&" as last character gives no key.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] != QLatin1Char('&')) return text.mid(i + 1, 1);
    // Steps over the second half of "&&". In "R&&D &x" the pair at 1 and 2 is passed and the
    // result is "x"; without the step, the "&" at 2 would give "D".
    ++i;
  }
  return {};
}

// One entry of the menu, tied to both the menu and the action because an action alone does not
// know its place on screen. Both can be destroyed while Qt still holds this object, hence the
// guarded pointers; rect, role and state use them unchecked and so need isValid to hold.
class TMenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TMenuItemAccessible(QMenu* menu, QAction* action) : Menu_(menu), Action_(action) {}
  // What the item is, as the window tells it; nothing for an action the menu has no row for.
  std::optional<TSpokenItem> Item() const {
    // Once the window has taken its view back there is no item: name and shortcut turn empty, and
    // role falls back on the action.
    const IWindowView* window = WindowOf(Menu_);
    return window ? window->MenuItem(Action_) : std::nullopt;
  }
  // The caption, with its access-key marks, in the window's language.
  QString Caption() const {
    const std::optional<TSpokenItem> item = Item();
    return item && item->Kind != TItemKind::Separator ? QString::fromStdString(item->Caption) : QString();
  }
  // The shortcut as the menu shows it ("Strg+U"), empty for none.
  QString Shortcut() const {
    const std::optional<TSpokenItem> item = Item();
    return item && item->Shortcut ? QString::fromLatin1(item->Shortcut) : QString();
  }
  bool isValid() const override { return Menu_ && Action_; }
  QObject* object() const override { return Action_; }
  QWindow* window() const override { return Menu_ ? Menu_->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Menu_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: return SpokenCaption(Caption());
      case QAccessible::Accelerator: return Shortcut();
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    // The menu gives the row in its own coordinates, while accessibility clients expect screen
    // coordinates.
    const QRect r = Menu_->actionGeometry(Action_);
    return QRect(Menu_->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override {
    const std::optional<TSpokenItem> item = Item();
    // The view's kind comes first. An action it does not know is treated as a command, and below
    // the action's own separator flag decides.
    switch (item ? item->Kind : TItemKind::Command) {
      case TItemKind::Separator: return QAccessible::Separator;
      case TItemKind::Radio: return QAccessible::RadioButton;
      case TItemKind::Check: return QAccessible::CheckBox;
      case TItemKind::Command: break;
    }
    return Action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = !Action_->isVisible() || !Menu_->isVisible();
    s.disabled = !Action_->isEnabled();
    // Separators leave here, so they never report focus or a check mark.
    if (Action_->isSeparator()) return s;
    s.focusable = true;
    // The highlighted row counts as the focused one.
    s.focused = Menu_->activeAction() == Action_;
    s.checkable = Action_->isCheckable();
    s.checked = Action_->isChecked();
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface && !Action_->isSeparator()
               ? static_cast<QAccessibleActionInterface*>(this)
               : nullptr;
  }

  // QAccessibleActionInterface
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && Action_->isEnabled()) {
      // The menu closes before the action runs, so that nothing the action opens has to compete
      // with an open popup.
      Menu_->hide();
      Action_->trigger();
    }
  }
  // Access key, path and accelerator, as screen readers read a menu item's key binding.
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name != pressAction()) return {};
    // The place in the list carries the meaning, so the empty middle entry must stay: "&Undo" with
    // "Ctrl+U" gives "U", "", "Ctrl+U".
    return {AccessKey(Caption()), QString(), Shortcut()};
  }

 private:
  QPointer<QMenu> Menu_;
  QPointer<QAction> Action_;
};

// The menu itself: its items by their place in it, whatever their roles.
class TMenuAccessible final : public QAccessibleWidget {
 public:
  explicit TMenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}
  QMenu* Menu() const { return static_cast<QMenu*>(widget()); }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(Menu()->parentWidget());
  }
  // Separators and hidden actions count too, which keeps the indexes here in step with child and
  // indexOfChild.
  int childCount() const override { return static_cast<int>(Menu()->actions().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAction*> items = Menu()->actions();
    return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Matches by the action behind the interface. An object that is no action, or an action of
    // another menu, yields -1.
    return child ? static_cast<int>(Menu()->actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QAction* item = Menu()->actionAt(Menu()->mapFromGlobal(QPoint(x, y)));
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    return Menu()->activeAction() ? QAccessible::queryAccessibleInterface(Menu()->activeAction()) : nullptr;
  }
};

bool IsGameMenu(QObject* object) { return WindowOf(qobject_cast<QMenu*>(object)) != nullptr; }

// Qt asks with the class name of the object and then of its base classes, so a null answer leaves
// the object to other factories or Qt's own. An action is bound to the first game menu it is
// associated with.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
  if (key == QLatin1String("QMenu") && IsGameMenu(object)) return new TMenuAccessible(static_cast<QMenu*>(object));
  if (key != QLatin1String("QAction")) return nullptr;
  auto* action = qobject_cast<QAction*>(object);
  if (!action) return nullptr;
  for (QObject* o : action->associatedObjects())
    if (IsGameMenu(o)) return new TMenuItemAccessible(static_cast<QMenu*>(o), action);
  return nullptr;
}

}  // namespace

// Drops each "&" that has a successor and copies that successor unexamined: "S&&P &x" becomes "S&P
// x". A lone "&" at the end is kept.
QString SpokenCaption(const QString& text) {
  QString spoken;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    spoken += text[i];
  }
  return spoken;
}

void InstallMenuAccessibility() {
  static bool installed = false;
  if (!installed) QAccessible::installFactory(Factory);
  installed = true;
}
