// The screen reader's view of a window, read through a view of the test's own: a plain widget
// with a menu stands in for the game window, and what the view says is what is spoken.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <map>
#include <memory>

#include "access/BoardAccessible.h"
#include "access/MenuAccessible.h"
#include "access/WindowView.h"
#include "engine/Settings.h"

namespace {

// The tests steer this view by writing its fields, and the accessible objects read them through
// the overrides. A field changed after the view is handed in must show in the next answer, so a
// test can alter the board, focus or language without handing it in again.
struct TFakeWindowView final : IWindowView {
  TSettings Values;
  // Indexed by the cell number itself, 1 to 9, hence ten entries. 0 reads as empty, 4 as a ring,
  // and the tests' 1 and 2 as a cross.
  std::uint8_t Owners[10] = {};
  int Focus = 5;
  bool MarkShown = false;
  QMenu* PopUp = nullptr;
  std::map<const QAction*, TSpokenItem> Items;

  const TSettings& Settings() const override { return Values; }
  std::uint8_t Owner(int cell) const override { return Owners[cell]; }
  int FocusCell() const override { return Focus; }
  bool FocusMarkShown() const override { return MarkShown; }
  QMenu* Menu() const override { return PopUp; }
  std::optional<TSpokenItem> MenuItem(const QAction* action) const override {
    const auto it = Items.find(action);
    // Spelled out as an optional so that both branches have a common type: nullopt converts to it,
    // but not to a bare TSpokenItem.
    return it == Items.end() ? std::nullopt : std::optional<TSpokenItem>(it->second);
  }
};

class AccessTest : public ::testing::Test {
 protected:
  // Declared before Window and so destroyed after it: the window never outlives the view it was
  // handed.
  TFakeWindowView View;
  std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();

  AccessTest() {
    Window->setWindowTitle(QStringLiteral("Krakelino"));
    Window->setFixedSize(300, 300);
    // The window owns the menu as its parent, so PopUp is a borrowed pointer that must not be
    // deleted by the view.
    View.PopUp = new QMenu(Window.get());
  }
  // Runs before the members are destroyed, so the view is taken back while both it and the window
  // exist. One test has already done this itself, so a repeated nullptr must do no harm.
  ~AccessTest() override { SetWindowView(Window.get(), nullptr); }

  // A step of its own, so that a test can look at the window before it has a view.
  void Hand() { SetWindowView(Window.get(), &View); }
  // Qt keeps and owns the interface, so callers must not delete it.
  QAccessibleInterface* Object() { return QAccessible::queryAccessibleInterface(Window.get()); }
  QAccessibleInterface* Board() { return Object()->child(0); }
  std::string Notice() {
    QAccessibleInterface* notice = Object()->child(1);
    // An invisible notice counts as silence, whatever text it may hold.
    return notice->state().invisible ? std::string() : notice->text(QAccessible::Name).toStdString();
  }
};

}  // namespace

TEST_F(AccessTest, AWidgetIsTheGameWindowOnlyOnceItsViewIsHandedIn) {
  EXPECT_EQ(WindowViewOf(Window.get()), nullptr);
  Hand();
  EXPECT_EQ(WindowViewOf(Window.get()), &View);
  EXPECT_EQ(WindowViewOf(View.PopUp), nullptr) << "the menu is not the window";
  // Held across the taking back below: this same object must still be there to answer isValid()
  // with false.
  QAccessibleInterface* window = Object();
  ASSERT_TRUE(window->isValid());
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), "Krakelino");
  ASSERT_EQ(window->childCount(), 2);
  EXPECT_EQ(Board()->role(), QAccessible::Table);
  EXPECT_EQ(window->child(1)->role(), QAccessible::Notification);
  // Taken back, the view is gone and the window's object with it.
  SetWindowView(Window.get(), nullptr);
  EXPECT_EQ(WindowViewOf(Window.get()), nullptr);
  EXPECT_FALSE(window->isValid());
}

TEST_F(AccessTest, AnotherWidgetIsLeftToQt) {
  Hand();
  QWidget other;
  EXPECT_EQ(WindowViewOf(&other), nullptr);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&other);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->childCount(), 0) << "no board in a widget that handed in no view";
}

TEST_F(AccessTest, CellsAreNamedFromTheViewInItsLanguage) {
  View.Owners[1] = 2;
  View.Owners[5] = 4;
  Hand();
  struct Row {
    int cell;
    const char* german;
    const char* english;
  };
  const Row rows[] = {{1, "Reihe 1, Spalte 1: Kreuz", "Row 1, column 1: cross"},
                      {5, "Reihe 2, Spalte 2: Kreis", "Row 2, column 2: ring"},
                      {9, "Reihe 3, Spalte 3: leer", "Row 3, column 3: empty"}};
  // 0 gives German and 30 English. The loop switches between them on the same objects, so a name
  // fixed at creation would fail the second round.
  for (std::uint8_t language : {std::uint8_t{0}, std::uint8_t{30}}) {
    View.Values.Language = language;
    EXPECT_EQ(Board()->text(QAccessible::Name), language == 0 ? "Spielfeld" : "Board");
    for (const Row& r : rows) {
      // Children count from 0, cells from 1.
      QAccessibleInterface* cell = Board()->child(r.cell - 1);
      EXPECT_EQ(cell->text(QAccessible::Name), language == 0 ? r.german : r.english);
      EXPECT_EQ(cell->state().readOnly, View.Owners[r.cell] != 0) << r.cell;
    }
  }
  // The cells lie on the window's squares.
  Window->show();
  // The global positions below are compared only once the window is on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  const QPoint origin = Window->mapToGlobal(QPoint(0, 0));
  // Child 5 is cell 6, in row 2 and column 3, so it starts at 2 * 100 across and 1 * 100 down.
  EXPECT_EQ(Board()->child(5)->rect(), QRect(origin + QPoint(200, 100), QSize(100, 100)));
  // 150 across is column 2 and 250 down is row 3: cell 8, child 7. Comparing pointers also demands
  // one lasting object per cell.
  EXPECT_EQ(Board()->childAt(origin.x() + 150, origin.y() + 250), Board()->child(7));
}

TEST_F(AccessTest, TheFocusIsWhereTheViewsMarkIs) {
  Hand();
  Window->setFocusPolicy(Qt::StrongFocus);
  Window->show();
  Window->activateWindow();
  Window->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  // With no mark shown the board as a whole has the focus, although FocusCell() already gives 5.
  EXPECT_EQ(Object()->focusChild(), Board());
  View.MarkShown = true;
  View.Focus = 3;
  EXPECT_EQ(Object()->focusChild(), Board()->child(2));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Board()->child(i)->state().focused, i == 2) << "cell " << i + 1;
}

TEST_F(AccessTest, StonesAndTheWinningLineAreSpokenInOneNotice) {
  Hand();
  View.Owners[4] = 4;
  AnnounceStone(Window.get(), 4);
  View.Owners[7] = 1;
  AnnounceStone(Window.get(), 7);
  EXPECT_EQ(Notice(), "") << "spoken once control is back in the event loop";
  QCoreApplication::processEvents();
  EXPECT_EQ(Notice(), "Reihe 2, Spalte 1: Kreis. Reihe 3, Spalte 1: Kreuz");
  // Switched after the first notice, so the next one must be worded in the new language and
  // replace the German text, not add to it.
  View.Values.Language = 30;
  View.Owners[1] = 1;
  AnnounceStone(Window.get(), 1);
  // The line is spoken as told, not worked out from the owners: cell 4 in the left column holds a
  // ring here, between two crosses.
  AnnounceLine(Window.get(), 4);
  SpeakPlacedStones(Window.get());  // before a box, without waiting for the loop
  EXPECT_EQ(Notice(), "Row 1, column 1: cross. Winning line: left column");
}

TEST_F(AccessTest, MenuItemsAreWhatTheViewSaysTheyAre) {
  // The texts x, y and z appear in no expected name, so a name taken from the action instead of
  // the view is caught.
  QAction* plain = View.PopUp->addAction(QStringLiteral("x"));
  View.PopUp->addSeparator();
  // Left uncheckable, so the radio role can come only from the view's item kind.
  QAction* radio = View.PopUp->addAction(QStringLiteral("y"));
  QAction* check = View.PopUp->addAction(QStringLiteral("z"));
  check->setCheckable(true);
  // The view's item carries no checked state; it has to be read from the action.
  check->setChecked(true);
  QAction* separator = View.PopUp->actions().at(1);
  View.Items[plain] = {TItemKind::Command, "&Neues Spiel", "F1"};
  View.Items[separator] = {TItemKind::Separator, "", nullptr};
  // The doubled ampersand is a literal one and the single one marks the access key: the name
  // becomes "Tom & Jerry beginnt..." and the key "b".
  View.Items[radio] = {TItemKind::Radio, "Tom && Jerry &beginnt...", "F2"};
  View.Items[check] = {TItemKind::Check, "&Ugu Ugu-Modus", "Strg+U"};
  Hand();
  QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(View.PopUp);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
  ASSERT_EQ(menu->childCount(), 4);
  struct Row {
    int index;
    QAccessible::Role role;
    const char* name;
    const char* accelerator;
    const char* accessKey;
    bool checked;
  };
  const Row rows[] = {{0, QAccessible::MenuItem, "Neues Spiel", "F1", "N", false},
                      {1, QAccessible::Separator, "", "", nullptr, false},
                      {2, QAccessible::RadioButton, "Tom & Jerry beginnt...", "F2", "b", false},
                      {3, QAccessible::CheckBox, "Ugu Ugu-Modus", "Strg+U", "U", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    QAccessibleInterface* item = menu->child(r.index);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), r.role);
    EXPECT_EQ(item->text(QAccessible::Name), r.name);
    EXPECT_EQ(item->text(QAccessible::Accelerator), r.accelerator);
    EXPECT_EQ(item->state().checked, r.checked);
    // A null access key marks the separator, which must offer no action at all.
    if (!r.accessKey) {
      EXPECT_EQ(item->actionInterface(), nullptr);
      continue;
    }
    ASSERT_NE(item->actionInterface(), nullptr);
    // The bindings come in a fixed order: access key, an empty middle entry, then the accelerator,
    // so "N", "", "F1" for the first item.
    EXPECT_EQ(item->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              (QStringList{r.accessKey, QString(), r.accelerator}));
  }
  // Pressing an item runs its action.
  bool ran = false;
  QObject::connect(plain, &QAction::triggered, [&] { ran = true; });
  menu->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Checked without running the event loop, so the press must trigger the action before doAction
  // returns.
  EXPECT_TRUE(ran);
}

TEST_F(AccessTest, AMenuOtherThanTheViewsIsLeftToQt) {
  Hand();
  // A child of the same window, so having the window as parent is not enough to make a menu the
  // view's; only the one Menu() returns counts.
  QMenu other(Window.get());
  QAction* item = other.addAction(QStringLiteral("&Other"));
  QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(&other);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->childCount(), 1);
  EXPECT_EQ(menu->child(0)->object(), item);
  // Named by Qt from the action's own text: the view, which knows nothing of it, would name it not at all.
  EXPECT_EQ(menu->child(0)->text(QAccessible::Name), "Other");
}
