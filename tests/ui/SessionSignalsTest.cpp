#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <csignal>
#include <vector>

#include "ui/SessionSignals.h"

namespace {

bool DefaultAction(int number) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return now.sa_handler == SIG_DFL;
}

}  // namespace

// Each of the three reaches the UI thread's loop once, however many follow it, and the
// program's default answer to them is back once the watcher goes.
TEST(SessionSignalsTest, ASignalReachesTheLoopOnceAndTheDefaultsComeBack) {
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    std::vector<int> got;
    {
      QObject owner;
      ASSERT_TRUE(TSessionSignals::Install([&got](int n) { got.push_back(n); }, &owner));
      EXPECT_FALSE(TSessionSignals::Install([](int) {}, &owner)) << "one watcher per process";
      raise(number);
      EXPECT_TRUE(got.empty()) << "nothing runs inside the handler";
      raise(SIGHUP);
      for (int i = 0; i < 200 && got.empty(); ++i) QTest::qWait(5);
      QTest::qWait(50);
      ASSERT_EQ(got, std::vector<int>{number});
      raise(SIGTERM);  // after the first: still caught, still nothing more
      QTest::qWait(50);
      EXPECT_EQ(got.size(), 1u);
    }
    EXPECT_TRUE(DefaultAction(SIGTERM) && DefaultAction(SIGHUP) && DefaultAction(SIGINT));
  }
}

// A signal that comes while the program starts, caught before any watcher or window exists,
// waits for the watcher and reaches its loop then; until then the program goes on.
TEST(SessionSignalsTest, ASignalCaughtBeforeTheWatcherReachesItsLoop) {
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    ASSERT_TRUE(TSessionSignals::Catch());
    EXPECT_TRUE(TSessionSignals::Catch()) << "caught already";
    EXPECT_FALSE(DefaultAction(number));
    raise(number);
    raise(SIGTERM);
    std::vector<int> got;
    {
      QObject owner;
      ASSERT_TRUE(TSessionSignals::Install([&got](int n) { got.push_back(n); }, &owner));
      EXPECT_TRUE(got.empty()) << "the signal is handled in the loop, not in Install";
      for (int i = 0; i < 200 && got.empty(); ++i) QTest::qWait(5);
      QTest::qWait(50);
      EXPECT_EQ(got, std::vector<int>{number});
    }
    EXPECT_TRUE(DefaultAction(SIGTERM) && DefaultAction(SIGHUP) && DefaultAction(SIGINT));
  }
}
