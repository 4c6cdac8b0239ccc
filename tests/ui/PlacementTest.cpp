#include <gtest/gtest.h>

#include <QDialog>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "ui/Centring.h"

// Where the result box goes, in the screen's logical pixels: the window's frame and the box's
// outer size as openbox gives them at 1x (1024 x 768) and at 2x, where a 1280 x 1024 screen is
// 640 x 512 of them. Each placement is checked for what the player sees, too: the whole box on
// the free area, none of it over the game's window when it is beside it.
TEST(PlacementTest, TheBoxGoesBesideTheWindowOnTheFirstSideWithRoomElseToTheMiddle) {
  enum TSide { Right, Left, Below, Above, Middle };
  struct TRow {
    const char* what;
    QRect area, window;
    QSize box;
    TSide side;
    QPoint at;
  };
  const QRect designed(35, 31, 302, 321), designed2x(35, 31, 302, 311);
  const TRow rows[] = {
      {"1x, 1024 x 768, the window where it opens", {0, 0, 1024, 768}, designed, {247, 149}, Right, {345, 118}},
      {"2x, 1280 x 1024, the window where it opens", {0, 0, 640, 512}, designed2x, {248, 139}, Right, {345, 118}},
      {"2x, 1024 x 768: no side has room", {0, 0, 512, 384}, designed2x, {248, 139}, Middle, {132, 123}},
      {"2x, 1920 x 1080, the window moved right", {0, 0, 960, 540}, {640, 100, 302, 311}, {248, 139}, Left, {384, 187}},
      {"1x, the window at the right edge", {0, 0, 1024, 768}, {700, 200, 302, 321}, {247, 149}, Left, {445, 287}},
      {"1x, 800 x 600, a wide box, the window at the top",
       {0, 0, 800, 600},
       {250, 20, 302, 321},
       {260, 149},
       Below,
       {271, 349}},
      {"1x, a wide box, the window at the bottom",
       {0, 0, 800, 768},
       {250, 420, 302, 321},
       {260, 149},
       Above,
       {271, 263}},
      {"a tall box beside a window at the top slides down into the area",
       {0, 0, 1024, 768},
       {35, 0, 302, 321},
       {247, 400},
       Right,
       {345, 0}},
      {"a second screen under a panel", {1024, 24, 1280, 1000}, {1100, 60, 302, 321}, {247, 149}, Right, {1410, 147}},
      {"a box that fills the room on the right to the last pixel",
       {0, 0, 1000, 768},
       designed,
       {655, 149},
       Right,
       {345, 118}},
      {"one pixel wider, and too tall for below and above",
       {0, 0, 1000, 768},
       designed,
       {656, 500},
       Middle,
       {172, 134}},
  };
  constexpr int kGap = 8;
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.what);
    const QPoint at = BesideWindow(r.area, r.window, r.box, kGap);
    EXPECT_EQ(at, r.at);
    const QRect placed(at, r.box);
    EXPECT_TRUE(r.area.contains(placed)) << "the whole box on the screen";
    if (r.side == Middle) continue;
    EXPECT_FALSE(placed.intersects(r.window)) << "nothing of the window under the box";
    // Beside it, the gap apart, and level with it where the area lets it.
    switch (r.side) {
      case Right: EXPECT_EQ(placed.left() - r.window.right() - 1, kGap); break;
      case Left: EXPECT_EQ(r.window.left() - placed.right() - 1, kGap); break;
      case Below: EXPECT_EQ(placed.top() - r.window.bottom() - 1, kGap); break;
      case Above: EXPECT_EQ(r.window.top() - placed.bottom() - 1, kGap); break;
      case Middle: break;
    }
    const bool sideways = r.side == Right || r.side == Left;
    EXPECT_TRUE(sideways ? placed.top() < r.window.bottom() && placed.bottom() > r.window.top()
                         : placed.left() < r.window.right() && placed.right() > r.window.left())
        << "alongside the window, not off past its corner";
  }
}

// The real box and window: the box takes its size and goes to the right of its owner's window.
TEST(PlacementTest, ABoxOfAWindowThatShowsGoesBesideIt) {
  QWidget owner;
  owner.setFixedSize(300, 300);
  owner.move(35, 31);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QDialog box(&owner);
  box.setFixedSize(200, 120);
  PlaceBesideOwner(box);
  const QRect frame = owner.frameGeometry();
  EXPECT_EQ(box.pos().x(), frame.right() + 1 + 8);
  EXPECT_LT(box.pos().y(), frame.bottom());
  EXPECT_GT(box.pos().y() + box.height(), frame.top());
  // With its owner hidden, the box goes to the middle of the screen.
  owner.hide();
  PlaceBesideOwner(box);
  const QRect area = owner.screen()->availableGeometry();
  EXPECT_LE(std::abs(box.geometry().center().x() - area.center().x()), 1);
  EXPECT_LE(std::abs(box.geometry().center().y() - area.center().y()), 1);
}
