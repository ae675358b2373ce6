// Signals while a full screen is up: Ctrl-C becomes a key, SIGTERM and SIGHUP give the screen
// back before the process ends, and everything is as before once the screen is released.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "core/interrupt.h"
#include "test_util.h"

namespace kel {
namespace {

void sayRestored() {
  static const char kSaid[] = "screen given back\n";
  (void)!::write(2, kSaid, sizeof kSaid - 1);
}

sighandler_t actionOf(int sig) {
  struct sigaction now;
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

TEST(ScreenSignals, InterruptIsNotedAndTheProcessLives) {
  ASSERT_EQ(actionOf(SIGINT), SIG_DFL);
  holdScreen(sayRestored);
  EXPECT_FALSE(takeScreenInterrupt());
  ::raise(SIGINT);
  EXPECT_TRUE(takeScreenInterrupt());
  EXPECT_FALSE(takeScreenInterrupt());
  releaseScreen();
  EXPECT_EQ(actionOf(SIGINT), SIG_DFL);
  EXPECT_EQ(actionOf(SIGTERM), SIG_DFL);
}

TEST(ScreenSignals, TerminationGivesTheScreenBackFirst) {
  for (int sig : {SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          holdScreen(sayRestored);
          ::raise(sig);
        },
        testing::KilledBySignal(sig), "screen given back")
        << sig;
  }
}

class ScreenWithPendingFile : public TempDir {};

TEST_F(ScreenWithPendingFile, AfterReleaseInterruptRemovesTheHandOffFileAgain) {
  const std::string go = write("go", "");
  EXPECT_EXIT(
      {
        removeEmptyFileOnInterrupt(go);
        holdScreen(sayRestored);
        ::raise(SIGINT);
        if (!takeScreenInterrupt()) ::_exit(3);
        releaseScreen();
        // The hand-off file's own handling is back for SIGINT.
        ::raise(SIGINT);
      },
      testing::KilledBySignal(SIGINT), "");
  EXPECT_NE(::access(go.c_str(), F_OK), 0);
}

TEST(ScreenSignals, AnIgnoredInterruptStaysIgnored) {
  ::signal(SIGINT, SIG_IGN);
  holdScreen(sayRestored);
  ::raise(SIGINT);
  EXPECT_FALSE(takeScreenInterrupt());
  releaseScreen();
  EXPECT_EQ(actionOf(SIGINT), SIG_IGN);
  ::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace kel
