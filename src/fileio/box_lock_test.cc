/*
 * Checks the box lock between two real processes: a forked child takes the lock and reports
 * through a pipe, and the parent then looks, tries and waits. Killing the child frees the lock for
 * the parent, so the order of the steps matters.
 */
#include "fileio/box_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/scoped_temp_dir.h"

namespace fileio {
namespace {

using testing_support::ScopedTempDir;

// Never reset, so the later checks see the running total.
int waits = 0;
void CountWait() {
  ++waits;
}

TEST(BoxLockTest, OneProcessHoldsItAndTheOthersWaitOrGiveUp) {
  ScopedTempDir dir;
  const std::string name = dir.Join("TALLYRIX.LCK");
  EXPECT_FALSE(LockHeldElsewhere(name));
  EXPECT_FALSE(dir.Exists("TALLYRIX.LCK")) << "the look created the lock file";

  // Another process takes the lock and holds it until it is killed.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The child never leaves its block: it pauses until killed, or exits if the report fails.
  const pid_t holder = fork();
  if (holder == 0) {
    const bool taken = TakeLock(name, 0, nullptr) == LockOutcome::kTaken;
    if (write(ready[1], taken ? "y" : "n", 1) != 1) _exit(1);
    for (;;) pause();
  }
  char answer = 0;
  // Blocks until the child has tried the lock, so the checks below cannot run too early.
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  close(ready[0]);
  close(ready[1]);

  EXPECT_TRUE(dir.Exists("TALLYRIX.LCK"));
  EXPECT_TRUE(LockHeldElsewhere(name));
  EXPECT_EQ(TakeLock(name, 0, CountWait), LockOutcome::kBusy);
  EXPECT_EQ(waits, 0) << "no wait, no word of it";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TakeLock(name, 1, CountWait), LockOutcome::kBusy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(waits, 1);

  // A holder that is killed leaves no stale lock.
  kill(holder, SIGKILL);
  // kill only sends the signal; waiting ensures the holder has ended before the lock is looked at.
  waitpid(holder, nullptr, 0);
  EXPECT_FALSE(LockHeldElsewhere(name));
  EXPECT_EQ(TakeLock(name, 0, CountWait), LockOutcome::kTaken);
  EXPECT_EQ(TakeLock(name, 0, CountWait), LockOutcome::kTaken) << "held already";
  EXPECT_FALSE(LockHeldElsewhere(name)) << "this process holds it";
  EXPECT_EQ(waits, 1);

  EXPECT_EQ(TakeLock(dir.Join("MISSING/TALLYRIX.LCK"), 0, nullptr), LockOutcome::kFailed);
}

}  // namespace
}  // namespace fileio
