// One run at a time: a run holds the box's lock TALLYRIX.LCK from before it opens a file for
// writing to its end. Two runs started together on one box, each with its own OUTFILE and
// INFILE, keep all that both confirm; a run that cannot get the lock in time touches no file
// of the box and ends with exit code 75; a run killed while it holds the lock leaves none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/ballot_box.h"
#include "tests/harness.h"

namespace program_test {
namespace {

namespace fs = std::filesystem;

const std::string kBanner = " Tallyrix 0.97ß" + std::string(29, ' ') + "15.03.2024  10:15:30";
const std::string kWaiting =
    " ... warte auf das Ende eines anderen Laufs (Lockfile 'TALLYRIX.LCK')";
const std::string kBusy =
    " * Ein anderer Lauf ist noch aktiv (Lockfile 'TALLYRIX.LCK'): nichts bearbeitet";
constexpr int kLockBusyExit = 75;

// The lock as another run holds it, taken by the test itself.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path)
      : handle_(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_GE(handle_, 0);
    EXPECT_EQ(::flock(handle_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { ::close(handle_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int handle_;
};

// Every file of the box with its bytes.
std::map<std::string, std::string> Files(const Box& box) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(box.path())) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), box.path()).string()] =
        box.ReadBytes(fs::relative(entry.path(), box.path()).string());
  }
  return files;
}

class OneRunTest : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    WriteSettings({"HelpPath := 'HELP\\';", "LockWaitSeconds := 60;"});
    fs::create_directories(box.path() + "/HELP");
    for (const char* exp : {"XY1.EXP", "XY2.EXP", "XY3.EXP"}) box.WriteLines(exp, {});
    fs::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box/TEMPLATE", box.path() + "/TEMPLATE",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    box.WriteLines("HELP/HELP.TXT", {"Die Hilfe."});
    Run({PrivateMail(kLeader, "Neuer CFV: Wahl", kWahlText),
         PrivateMail(kLeader, "Starte CFV: Wahl", {"Key: WAHL-1997"})});
    ASSERT_EQ(Ballots().size(), 1u);
  }

  // One run's mails: a ballot, a vote leader and a help text of its own among votes.
  static std::vector<Mail> RunMails(const std::string& tag, int votes) {
    std::vector<Mail> mails;
    for (int i = 0; i < votes; ++i) {
      mails.push_back(PrivateMail("Wähler " + tag + std::to_string(i) + " @ XY1", "CFV: Wahl",
                                  {i % 2 == 0 ? "[ANNA]" : "[BERT]"}));
      if (i == votes / 4) {
        mails.push_back(
            PrivateMail(kLeader, "Neuer CFV: Ballot" + tag,
                        {"Key: K-" + tag, "Laufzeit: 2 Wochen", "Frage?", "[JA] [NEIN]"}));
      } else if (i == votes / 2) {
        mails.push_back(PrivateMail(kLeader, "Neuer AL", {"Leiter " + tag + " @ XY2"}));
      } else if (i == 3 * votes / 4) {
        mails.push_back(PrivateMail(kLeader, "Neue Hilfe: Hilfe" + tag,
                                    {"#INFO", "Hilfe " + tag, "#TEXT", "Text " + tag + "."}));
      }
    }
    return mails;
  }
};

TEST_F(OneRunTest, TwoRunsStartedTogetherKeepAllThatBothConfirm) {
  constexpr int kVotes = 2000;
  const std::vector<std::string> tags = {"A", "B"};
  for (const std::string& tag : tags) box.WriteOutfile(RunMails(tag, kVotes), "OUT" + tag + ".TXT");
  fs::remove(box.path() + "/TALLYRIX.LOG");
  const std::string voteFile = box.ReadBytes("QZ_CFV00.VOT");

  std::vector<pid_t> pids;
  std::vector<int> consoles;
  for (const std::string& tag : tags) {
    const std::string console = box.path() + "/CONSOLE." + tag;
    consoles.push_back(::open(console.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    pids.push_back(
        box.Start({"/oOUT" + tag + ".TXT", "/iIN" + tag + ".TXT"}, {.output = consoles.back()}));
  }
  int waited = 0;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    const RunResult run = box.Wait(pids[i]);
    EXPECT_EQ(run.exitCode, 0) << tags[i];
    EXPECT_EQ(run.errors, "");
    ::close(consoles[i]);
    const Lines console = SplitLines(box.ReadBytes("CONSOLE." + tags[i]));
    waited += static_cast<int>(std::count(console.begin(), console.end(), kWaiting));
  }
  EXPECT_EQ(waited, 1) << "the runs did not meet";

  // Every confirmed vote is in the vote file, once.
  std::size_t confirmed = 0;
  for (const std::string& tag : tags) {
    for (const Mail& reply : box.Infile("IN" + tag + ".TXT")) {
      const bool accepted = std::any_of(reply.body.begin(), reply.body.end(), [](const auto& l) {
        return l.find("Ihre Stimme zu ") != std::string::npos &&
               l.find(" wurde angenommen:") != std::string::npos;
      });
      if (accepted) ++confirmed;
    }
  }
  const std::string bytes = box.ReadBytes("QZ_CFV00.VOT");
  ASSERT_TRUE(bytes.starts_with(voteFile));
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2 * kVotes);
  EXPECT_EQ(confirmed, 2u * kVotes);
  std::string votes;
  for (const std::string& line : box.ReadLines("QZ_CFV00.VOT")) votes += line + "\n";
  for (const std::string& tag : tags) {
    for (const int i : {0, 1, kVotes / 2, kVotes - 1}) {
      EXPECT_NE(votes.find("Wähler " + tag + std::to_string(i) + " @ XY1 "), std::string::npos)
          << tag << i;
    }
  }
  // The ballots, the vote leaders and the help texts of both.
  std::vector<std::string> names;
  for (const state::BallotRecord& ballot : Ballots()) names.emplace_back(ballot.name.view());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BallotA", "BallotB", "Wahl"}));
  const Lines leaders = box.ReadLines("TALLYRIX.ALS");
  const Lines list = box.ReadLines("HELP/VOTEHELP.CFG");
  for (const std::string& tag : tags) {
    EXPECT_NE(std::find(leaders.begin(), leaders.end(), "+:Leiter " + tag + " @ XY2"),
              leaders.end())
        << tag;
    const std::string command = "'Hilfe" + tag + "'";
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const std::string& line) {
      return line.find(command) != std::string::npos;
    })) << tag;
  }
  // The runs' parts of the log follow one another.
  const Lines log = box.Log();
  std::vector<std::size_t> headers;
  std::vector<std::size_t> closings;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].starts_with("15.03.2024  10:15:30 Tallyrix")) headers.push_back(i);
    if (log[i].starts_with(" schließe Logfile ")) closings.push_back(i);
  }
  ASSERT_EQ(headers.size(), 2u);
  ASSERT_EQ(closings.size(), 2u);
  EXPECT_EQ(headers[0], 0u);
  EXPECT_EQ(headers[1], closings[0] + 1);
  EXPECT_EQ(closings[1], log.size() - 1);
}

// The wait runs out: no log line, the INFILE neither created nor emptied, the OUTFILE as it
// was, and the exit code tells the box that nothing ran.
TEST_F(OneRunTest, ARunThatCannotGetTheLockTouchesNothing) {
  box.WriteOutfile(RunMails("A", 3));
  for (const bool infileThere : {false, true}) {
    for (const int seconds : {0, 1}) {
      SCOPED_TRACE("LockWaitSeconds " + std::to_string(seconds));
      WriteSettings(
          {"HelpPath := 'HELP\\';", "LockWaitSeconds := " + std::to_string(seconds) + ";"});
      if (infileThere)
        box.WriteLines("INFILE.TXT", {"#1@TEST", "VAlt @ TEST", ":Alt"});
      else
        fs::remove(box.path() + "/INFILE.TXT");
      const HeldLock held(box.path() + "/TALLYRIX.LCK");
      const auto before = Files(box);
      const RunResult run = box.Run();
      EXPECT_EQ(run.exitCode, kLockBusyExit);
      EXPECT_EQ(run.errors, "");
      const Lines expected = seconds == 0 ? Lines{kBanner, kBusy} : Lines{kBanner, kWaiting, kBusy};
      EXPECT_EQ(run.ConsoleLines(), expected);
      EXPECT_EQ(Files(box), before);
    }
  }
}

// A run that waits in opening its OUTFILE, a named pipe, holds the lock; killed, it leaves
// none, and the next run must not wait.
TEST_F(OneRunTest, ARunKilledWhileItHoldsTheLockLeavesNone) {
  WriteSettings({"HelpPath := 'HELP\\';", "LockWaitSeconds := 0;"});
  box.WriteOutfile(RunMails("A", 3), "MAILS.TXT");
  fs::remove(box.path() + "/OUTFILE.TXT");
  ASSERT_EQ(mkfifo((box.path() + "/OUTFILE.TXT").c_str(), 0600), 0);
  const pid_t holder = box.Start({});
  ASSERT_GT(holder, 0);
  const bool blocked = WaitUntilBlockedInOpen(holder);
  if (blocked) {
    // Its own console file: the harness shares one between the runs of a box.
    const RunResult refused = box.Run({"/oMAILS.TXT", "/iOTHER.TXT"});
    EXPECT_EQ(refused.exitCode, kLockBusyExit);
    EXPECT_FALSE(box.Exists("OTHER.TXT"));
  }
  ::kill(holder, SIGKILL);
  EXPECT_EQ(box.Wait(holder).exitCode, -SIGKILL);
  ASSERT_TRUE(blocked) << "the run did not wait for its OUTFILE";

  const RunResult next = box.Run({"/oMAILS.TXT"});
  EXPECT_EQ(next.exitCode, 0);
  const Lines console = next.ConsoleLines();
  EXPECT_EQ(std::find(console.begin(), console.end(), kWaiting), console.end());
  EXPECT_EQ(box.Infile().size(), 6u);
  EXPECT_EQ(box.Log().back(), " schließe Logfile 15.03.2024  10:15:30");
}

}  // namespace
}  // namespace program_test
