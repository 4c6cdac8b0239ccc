#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <vector>

#include "exit/ExitBound.h"
#include "session/SessionSignals.h"

namespace {

bool DefaultAction(int number) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return now.sa_handler == SIG_DFL;
}

// A window that tells when it has painted.
class TWindow final : public QWidget {
 public:
  bool Painted = false;

 protected:
  void paintEvent(QPaintEvent*) override { Painted = true; }
};

}  // namespace

// Once the window has painted, each of the three reaches the UI thread's loop once, however many
// follow it, and the program's default answer to them is back once the watcher goes.
TEST(SessionSignalsTest, ASignalAfterTheFirstPaintReachesTheLoopOnce) {
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    std::vector<int> got;
    {
      TWindow window;
      ASSERT_TRUE(TSessionSignals::Install([&got](int n) { got.push_back(n); }, &window));
      EXPECT_FALSE(TSessionSignals::Install([](int) {}, &window)) << "one watcher per process";
      window.show();
      ASSERT_TRUE(QTest::qWaitFor([&window] { return window.Painted; }, 10000));
      raise(number);
      EXPECT_TRUE(got.empty()) << "nothing runs inside the handler";
      raise(SIGHUP);
      ASSERT_TRUE(QTest::qWaitFor([&got] { return !got.empty(); }, 10000));
      QTest::qWait(50);
      ASSERT_EQ(got, std::vector<int>{number});
      raise(SIGTERM);  // after the first: still caught, still nothing more
      QTest::qWait(50);
      EXPECT_EQ(got.size(), 1u);
    }
    EXPECT_TRUE(DefaultAction(SIGTERM) && DefaultAction(SIGHUP) && DefaultAction(SIGINT));
  }
}

// Before the window has painted, nothing has been played: a signal ends the program at once with
// exit code 0, while it starts (caught, no watcher yet) and while its window waits for its first
// paint; the watcher's loop never sees it.
TEST(SessionSignalsTest, ASignalBeforeTheFirstPaintEndsTheProgramAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum class TWhen { Caught, WatcherMade, WindowShown };
  for (const TWhen when : {TWhen::Caught, TWhen::WatcherMade, TWhen::WindowShown})
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(testing::Message() << "signal " << number << ", moment " << static_cast<int>(when));
      EXPECT_EXIT(
          {
            TSessionSignals::Catch();
            TWindow window;
            if (when != TWhen::Caught) TSessionSignals::Install([](int) { std::_Exit(5); }, &window);
            if (when == TWhen::WindowShown) window.show();
            raise(number);
            std::_Exit(6);  // not ended by the signal
          },
          testing::ExitedWithCode(0), "");
    }
}

// With the program's bound on its end in place, as the game has it: a signal after the first
// paint begins the bounded end itself, so that a UI thread that never gets back to its loop
// (held by a frozen display) still ends, with exit code 0; and once the end has begun, the
// handlers stay while the window goes, and the signals that follow keep the end's code.
TEST(SessionSignalsTest, ASignalBeginsTheBoundedEndAndTheEndKeepsItsCode) {
  using namespace std::chrono_literals;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(testing::Message() << "signal " << number);
    EXPECT_EXIT(
        {
          ExitBound::Install({.Save = 0ms, .Cut = 100ms}, nullptr);
          TWindow window;
          TSessionSignals::Install([](int) {}, &window);
          window.show();
          if (!QTest::qWaitFor([&window] { return window.Painted; }, 10000)) std::_Exit(6);
          raise(number);
          for (;;) pause();  // the UI thread held for good
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
          ExitBound::Install({.Save = 0ms, .Cut = 100ms}, nullptr);
          {
            TWindow window;
            TSessionSignals::Install([](int) {}, &window);
            window.show();
            if (!QTest::qWaitFor([&window] { return window.Painted; }, 10000)) std::_Exit(6);
            ExitBound::Begin(7);  // the end has come to its code as the window goes
          }
          for (int i = 0; i < 3; ++i) raise(number);
          for (;;) pause();
        },
        testing::ExitedWithCode(7), "");
  }
}
