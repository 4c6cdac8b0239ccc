// The hint that tells where the menu is: the tooltip over the board, in the current language,
// until the menu has been opened once in this run.
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include "UiFixture.h"

namespace {

const std::string kGerman = "Rechte Maustaste oder Men\u00fctaste: Men\u00fc";
const std::string kEnglish = "Right mouse button or Menu key: menu";

}  // namespace

class MenuHintTest : public TUiFixture {
 protected:
  ~MenuHintTest() override { QToolTip::hideText(); }

  // The toolkit's question for the tooltip at `at`, as it asks once the pointer has rested.
  void AskForTip(QPoint at = QPoint(150, 150)) {
    QHelpEvent ask(QEvent::ToolTip, at, Window->mapToGlobal(at));
    QApplication::sendEvent(Window.get(), &ask);
  }
  // The pointer moves onto the board and rests there: the tooltip's text once it shows, or
  // nothing when none comes within the bound.
  std::string RestOnBoard(QPoint at) {
    QTest::mouseMove(Window.get(), at);
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000)) return {};
    return QToolTip::text().toStdString();
  }
  // The tooltip goes within the bound (a soft hide takes the toolkit a moment).
  static bool TipGone() {
    return QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000);
  }
};

TEST_F(MenuHintTest, ShowsWhenThePointerRestsInTheLanguageOfTheMoment) {
  Start();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  EXPECT_EQ(RestOnBoard(QPoint(60, 70)), kGerman);
  // Away from the board, the hint goes with it.
  QTest::mouseMove(Window.get(), QPoint(400, 70));
  EXPECT_TRUE(TipGone());
  // The language switched by its command (the menu itself stays shut): the next rest says it in
  // English, and German again after the switch back.
  Window->lgEnglisch->trigger();
  EXPECT_EQ(RestOnBoard(QPoint(240, 230)), kEnglish);
  QToolTip::hideText();
  ASSERT_TRUE(TipGone());
  Window->lgDeutsch->trigger();
  EXPECT_EQ(RestOnBoard(QPoint(150, 40)), kGerman);
  EXPECT_EQ(Stones(), 0) << "resting plays nothing";
}

TEST_F(MenuHintTest, StartsInTheLanguageOfTheSettingsFile) {
  WriteIni("[Config]\r\nSprache=30\r\n");
  Start();
  AskForTip();
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text().toStdString(), kEnglish);
}

TEST_F(MenuHintTest, APressOrAKeyPutsItAway) {
  Start();
  AskForTip();
  ASSERT_TRUE(QToolTip::isVisible());
  ClickCell(5);
  EXPECT_FALSE(QToolTip::isVisible());
  EXPECT_EQ(Game().Board[5].Owner, 4) << "the press under the hint plays as any other";
  AskForTip();
  ASSERT_TRUE(QToolTip::isVisible());
  QTest::keyClick(Window.get(), Qt::Key_3);
  EXPECT_TRUE(TipGone());
  EXPECT_EQ(Game().Board[3].Owner, 4) << "the key under the hint plays as any other";
}

// Once the player has found the menu, by either way in, the hint has done its work for the run;
// a new run shows it again.
TEST_F(MenuHintTest, NoLongerShownOnceTheMenuHasOpened) {
  const std::function<void(TfrmMain&)> ways[] = {
      [](TfrmMain& w) { QTest::mouseClick(&w, Qt::RightButton, Qt::NoModifier, QPoint(120, 80)); },
      [](TfrmMain& w) { QTest::keyClick(&w, Qt::Key_Menu); },
  };
  for (const auto& open : ways) {
    Start();
    AskForTip();
    ASSERT_TRUE(QToolTip::isVisible()) << "a new run shows the hint";
    open(*Window);
    ASSERT_TRUE(Window->popup1->isVisible());
    EXPECT_FALSE(QToolTip::isVisible()) << "the open menu is not covered";
    Window->popup1->hide();
    for (const QPoint at : {QPoint(150, 150), QPoint(20, 280)}) {
      AskForTip(at);
      EXPECT_FALSE(QToolTip::isVisible());
    }
  }
}
