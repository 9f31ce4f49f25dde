// A stop that is always safe: a run of 20,000 mails that rewrite the state files among
// votes is stopped with SIGTERM, SIGINT or SIGHUP at random moments, not only while it
// waits. The handler only records the request; the run ends at its next stop point through
// the fatal-abort path. Every stopped run ends within a bound and by its signal, every state
// file is whole (each line one of the old or the new version's, the vote file the old lines
// and whole new ones), the log ends with the line that names the signal and the mails left
// unanswered and then its closing line, and the replies in the INFILE agree with that count.
//
// TALLYRIX_STOPS=n asks for n stops (200 unless set), TALLYRIX_STOP_SEED names another seed.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/ballot_box.h"
#include "tests/harness.h"

namespace program_test {
namespace {

namespace fs = std::filesystem;

constexpr int kMails = 20000;
constexpr int kSuiteStops = 200;
constexpr unsigned kSuiteSeed = 22;
// A stopped run ends at its next stop point, which a run reaches within milliseconds.
constexpr auto kBound = std::chrono::seconds(10);

using Files = std::map<std::string, std::string>;

const std::vector<std::string> kStateFiles = {"TALLYRIX.DAT", "TALLYRIX.ALS", "HELP/VOTEHELP.CFG"};
constexpr const char* kVoteFile = "QZ_CFV00.VOT";

// What the runs may change but the exchange files and the log, which Restore removes.
Files Snapshot(const Box& box) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(box.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), box.path()).string();
    if (name == "OUTFILE.TXT" || name == "INFILE.TXT" || name == "TALLYRIX.LOG") continue;
    files[name] = box.ReadBytes(name);
  }
  return files;
}

void Restore(const Box& box, const Files& files) {
  fs::remove(box.path() + "/INFILE.TXT");
  fs::remove(box.path() + "/TALLYRIX.LOG");
  for (const auto& [name, bytes] : Snapshot(box)) {
    const auto it = files.find(name);
    if (it == files.end()) {
      fs::remove(fs::path(box.path()) / name);
    } else if (it->second != bytes) {
      box.WriteBytes(name, it->second);
    }
  }
}

// The new file of a replacement in progress ("TALLYRIX.$AL").
bool ReplacementUnderWay(const Box& box) {
  for (const std::string dir : {"", "/HELP"}) {
    for (const auto& entry : fs::directory_iterator(box.path() + dir)) {
      if (entry.path().filename().string().find(".$") != std::string::npos) return true;
    }
  }
  return false;
}

std::set<std::string> LinesOf(const std::string& bytes) {
  std::set<std::string> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find("\r\n", at), bytes.size());
    lines.insert(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

int FromEnvironment(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoi(value) : otherwise;
}

// Waits for the end of the process up to the bound; FALSE (and the process killed) after.
bool EndsWithin(pid_t pid, std::chrono::steady_clock::duration bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  return false;
}

class StopTest : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    WriteSettings({"HelpPath := 'HELP\\';"});
    fs::create_directories(box.path() + "/HELP");
    for (const char* exp : {"XY1.EXP", "XY2.EXP"}) box.WriteLines(exp, {});
    fs::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box/TEMPLATE", box.path() + "/TEMPLATE",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    box.WriteLines("HELP/HELP.TXT", {"Die Hilfe."});
    box.WriteLines("HELP/REGELN.TXT", {"Die Regeln."});
    box.WriteLines("HELP/VOTEHELP.CFG",
                   {"Help.1.Command := 'Regeln';", "Help.1.File    := 'REGELN.TXT';"});
    Run({PrivateMail(kLeader, "Neuer CFV: Wahl", kWahlText),
         PrivateMail(kLeader, "Starte CFV: Wahl", {"Key: WAHL-1997"}),
         PrivateMail(kLeader, "Neuer AL", {"Carla @ XY1"})});
    ASSERT_EQ(Ballots().size(), 1u);
    box.WriteOutfile(StoppedRunMails());
    fs::remove(box.path() + "/TALLYRIX.LOG");
    old_ = Snapshot(box);
  }

  // Votes, and every 400 mails a command that replaces a state file: a new vote leader
  // (TALLYRIX.ALS) or a new help text (VOTEHELP.CFG and the text); halfway the ballot is
  // extended (TALLYRIX.DAT).
  static std::vector<Mail> StoppedRunMails() {
    std::vector<Mail> mails;
    for (int i = 0; i < kMails; ++i) {
      if (i == kMails / 2) {
        mails.push_back(PrivateMail(kLeader, "Verlängere CFV: Wahl",
                                    {"Key: WAHL-1997", "Letzte Stimmabgabe: 31.12.2024"}));
      } else if (i % 400 == 200) {
        const std::string n = std::to_string(i);
        mails.push_back(i % 800 == 200
                            ? PrivateMail(kLeader, "Neuer AL", {"Leiter " + n + " @ XY2"})
                            : PrivateMail(kLeader, "Neue Hilfe: Hilfe" + n,
                                          {"#INFO", "Hilfe " + n, "#TEXT", "Text " + n + "."}));
      } else {
        mails.push_back(PrivateMail("Wähler " + std::to_string(i % 5000) + " @ XY1", "CFV: Wahl",
                                    {i % 3 == 0 ? "[BERT]" : "[ANNA]"}));
      }
    }
    return mails;
  }

  void CheckStateFiles(const Files& now) {
    for (const std::string& name : kStateFiles) {
      const auto it = now.find(name);
      ASSERT_NE(it, now.end()) << name << " is gone";
      if (name == "TALLYRIX.DAT") {
        EXPECT_TRUE(it->second == old_.at(name) || it->second == new_.at(name))
            << "the data file is neither old nor new";
        continue;
      }
      EXPECT_TRUE(it->second.ends_with("\r\n")) << name;
      std::set<std::string> known = LinesOf(old_.at(name));
      known.merge(LinesOf(new_.at(name)));
      for (const std::string& line : LinesOf(it->second)) {
        EXPECT_TRUE(known.contains(line)) << name << " holds a line of no version: " << line;
      }
    }
    const std::string& votes = now.at(kVoteFile);
    EXPECT_TRUE(votes.starts_with(old_.at(kVoteFile)) && new_.at(kVoteFile).starts_with(votes) &&
                (votes.empty() || votes.ends_with("\r\n")))
        << "the vote file is not the old lines and whole new ones: " << votes.size() << " of "
        << new_.at(kVoteFile).size() << " bytes, ending "
        << votes.substr(votes.size() - std::min<std::size_t>(votes.size(), 120));
  }

  // The log's last two lines and the replies that the INFILE holds.
  void CheckLogAndReplies(int signal) {
    // Each reply begins with its "#" line.
    const std::string infile = box.Exists("INFILE.TXT") ? box.ReadBytes("INFILE.TXT") : "";
    std::size_t replies = infile.starts_with('#') ? 1 : 0;
    for (std::size_t at = infile.find("\n#"); at != std::string::npos;
         at = infile.find("\n#", at + 2)) {
      ++replies;
    }
    if (!box.Exists("TALLYRIX.LOG")) {
      // Stopped before the log was opened: nothing was answered.
      EXPECT_EQ(replies, 0u);
      return;
    }
    // The last two lines of the log, converted as Box::Log does.
    const std::string bytes = box.ReadBytes("TALLYRIX.LOG");
    std::size_t from = bytes.size() > 2 ? bytes.rfind("\r\n", bytes.size() - 3) : 0;
    from = from == std::string::npos ? 0 : bytes.rfind("\r\n", from - 1);
    box.WriteBytes("LOG.END", from == std::string::npos ? bytes : bytes.substr(from + 2));
    const Lines log = box.ReadLines("LOG.END");
    fs::remove(box.path() + "/LOG.END");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log.back().starts_with(" schließe Logfile ")) << log.back();
    const std::string& stop = log.front();
    if (stop.starts_with(" - Zusammenfassung: ")) {
      // The stop came after the log was closed (its summary is the run's last line before
      // the closing one): the run had stored everything.
      for (const std::string& name : kStateFiles) {
        EXPECT_TRUE(box.ReadBytes(name) == new_.at(name)) << name;
      }
      return;
    }
    const std::string head = std::string(" * Abbruch durch Signal SIG") + sigabbrev_np(signal);
    ASSERT_TRUE(stop.starts_with(head)) << stop;
    const std::string rest = stop.substr(head.size());
    if (rest == " vor dem Lesen des Outfiles: keine Mail beantwortet") {
      EXPECT_EQ(replies, 0u);
      return;
    }
    ASSERT_TRUE(rest.starts_with(": ") && (rest.ends_with(" Mails des Outfiles unbeantwortet") ||
                                           rest == ": 1 Mail des Outfiles unbeantwortet"))
        << stop;
    const std::size_t left = std::stoul(rest.substr(2));
    ASSERT_LE(left, static_cast<std::size_t>(kMails));
    const std::size_t answered = kMails - left;
    // The mail being answered may have part of its reply in the INFILE, and the extension
    // is published besides its reply.
    const std::size_t slack = answered >= kMails / 2 ? 2 : 1;
    EXPECT_TRUE(replies >= answered && replies <= answered + slack)
        << left << " left, " << replies << " replies";
  }

  Files old_;
  Files new_;
};

TEST_F(StopTest, AStopAtAnyMomentEndsTheRunSafely) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(box.Run().exitCode, 0);
  const auto runTime = std::chrono::steady_clock::now() - start;
  new_ = Snapshot(box);
  for (const std::string& name : kStateFiles) {
    ASSERT_TRUE(old_.at(name) != new_.at(name)) << name << " does not change";
  }
  Restore(box, old_);

  const unsigned seed = static_cast<unsigned>(FromEnvironment("TALLYRIX_STOP_SEED", kSuiteSeed));
  SCOPED_TRACE("TALLYRIX_STOP_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(runTime * 1.1);
  std::uniform_int_distribution<std::int64_t> moment(0, longest.count());
  constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

  const int wanted = FromEnvironment("TALLYRIX_STOPS", kSuiteStops);
  int stops = 0;
  int completed = 0;
  int insideReplacement = 0;
  for (int trial = 0; stops + completed < wanted && !HasFailure(); ++trial) {
    const int signal = kSignals[trial % 3];
    const pid_t pid = box.Start({});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    const bool inside = ReplacementUnderWay(box);
    kill(pid, signal);
    ASSERT_TRUE(EndsWithin(pid, kBound)) << "the stopped run did not end";
    const RunResult run = box.Wait(pid);
    if (run.exitCode == 0) {
      ++completed;
      EXPECT_EQ(Snapshot(box).at("TALLYRIX.ALS"), new_.at("TALLYRIX.ALS"));
    } else {
      ++stops;
      insideReplacement += inside ? 1 : 0;
      EXPECT_EQ(run.exitCode, -signal) << run.console << run.errors;
      const Lines console = run.ConsoleLines();
      if (console.empty()) {
        // The signal came before the program had its handlers: it has touched nothing.
        EXPECT_EQ(Snapshot(box), old_);
      } else {
        ASSERT_GE(console.size(), 3u);
        EXPECT_EQ(console.end()[-2], " * Fataler Fehler: Programm abgebrochen!");
        CheckStateFiles(Snapshot(box));
        CheckLogAndReplies(signal);
      }
    }
    Restore(box, old_);
  }
  std::cout << "stops: " << stops << " (runs that ended first: " << completed
            << "), inside a replacement: " << insideReplacement << ", an undisturbed run "
            << std::chrono::duration_cast<std::chrono::milliseconds>(runTime).count() << " ms\n";
  // A test whose stops all missed the replacements would pass without the deferred stop.
  if (wanted >= kSuiteStops) {
    EXPECT_GT(insideReplacement, 0);
  }
}

}  // namespace
}  // namespace program_test
