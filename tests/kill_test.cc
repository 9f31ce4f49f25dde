// A kill at any moment tears nothing: runs that rewrite every state file (the data file,
// TALLYRIX.ALS, VOTEHELP.CFG, a ballot's text and side file on a change, a side file on a
// start, a help text on a change; the data file also for a second call) and
// append votes are killed with SIGKILL at random moments. After every kill each state file
// is byte for byte the old or the new one, a help text that the list names is whole, and
// the vote file holds the old lines and whole lines of the new ones. Behind them may stand
// the rest of the line the kill cut short (a kill can land between the two pages that one
// write touches), which no count reads and the next vote cuts off: after the next run, which
// must work, the vote file is whole lines again.
//
// The suite kills kSuiteKills runs; TALLYRIX_KILLS=n asks for n kills (the "kill" test
// preset asks for 1,000). The moments come from a fixed seed, kSeed, unless
// TALLYRIX_KILL_SEED names another. Some kills must land inside a replacement (its new
// file is left beside the target), or the run would prove nothing about replacements.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/ballot_box.h"
#include "tests/harness.h"

namespace program_test {
namespace {

namespace fs = std::filesystem;

constexpr int kSuiteKills = 100;
constexpr unsigned kSeed = 19970816;

// Every file of the box by its name relative to the box, with its bytes.
using Files = std::map<std::string, std::string>;

// The state files whose replacement the kills are to catch, and what became of them.
const std::vector<std::string> kStateFiles = {
    "TALLYRIX.DAT", "TALLYRIX.ALS", "HELP/VOTEHELP.CFG", "HELP/REGELN.TXT",
    "QZ_CFV01.TXT", "QZ_CFV01.REG", "QZ_CFV03.REG"};
constexpr const char* kVoteFile = "QZ_CFV00.VOT";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Files Snapshot(const Box& box) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(box.path())) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), box.path()).string()] = ReadFile(entry.path());
  }
  return files;
}

// The box as it was: files it did not hold are removed, the others written back.
void Restore(const Box& box, const Files& files) {
  for (const auto& [name, bytes] : Snapshot(box)) {
    if (!files.contains(name)) fs::remove(fs::path(box.path()) / name);
  }
  for (const auto& [name, bytes] : files) box.WriteBytes(name, bytes);
}

// What a run is left with that is no state: the exchange files, the log, the new file of a
// replacement that a kill interrupted ("TALLYRIX.$DA") and a count's temporary files (eight
// capital letters, in TMP, which is the box).
bool IsScratch(const std::string& name) {
  const bool tempName = name.size() == 8 && std::all_of(name.begin(), name.end(), [](char c) {
                          return c >= 'A' && c <= 'Z';
                        });
  return name == "INFILE.TXT" || name == "OUTFILE.TXT" || name == "TALLYRIX.LOG" ||
         name.find(".$") != std::string::npos || tempName;
}

bool IsNewHelpText(const std::string& name) {
  return name.starts_with("HELP/HELP") && name.size() == 17 && name != "HELP/HELP.TXT";
}

std::optional<std::string> Find(const Files& files, const std::string& name) {
  const auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

// How often the kills found each state file old and new.
struct Tally {
  std::map<std::string, std::pair<int, int>> oldAndNew;
  int voteLinesMin = 1 << 30;
  int voteLinesMax = 0;
  int orphans = 0;    // new help texts that a kill left unnamed by the list
  int tornRests = 0;  // vote files that a kill left with the rest of a line
  int kills = 0;
  int completed = 0;          // runs that ended before their kill came
  int insideReplacement = 0;  // kills that left the new file of a replacement behind
};

std::string Quoted(const std::optional<std::string>& bytes) {
  return bytes ? "'" + bytes->substr(0, 200) + "'" : "(absent)";
}

class KillTest : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    WriteSettings({"HelpPath := 'HELP\\';"});
    fs::create_directories(box.path() + "/HELP");
    // The boxes of the new vote leaders, whose sysops the leader commands look up.
    box.WriteLines("XY1.EXP", {});
    box.WriteLines("XY2.EXP", {});
    fs::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box/TEMPLATE", box.path() + "/TEMPLATE",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    box.WriteLines("HELP/HELP.TXT", {"Die Hilfe."});
    box.WriteLines("HELP/REGELN.TXT", {"Die alten Regeln."});
    box.WriteLines("HELP/VOTEHELP.CFG",
                   {"Help.1.Command := 'Regeln';", "Help.1.File    := 'REGELN.TXT';"});
    // The running ballot Wahl that takes the votes, the leader list, a ballot Entwurf that
    // is only created, so that its text and rules may change, a ballot Zweit started the
    // day before, whose second call the killed runs publish, and a ballot Neu with a second
    // call that they start.
    box.environment["TALLYRIX_NOW"] = "20240314101530";
    Run({PrivateMail(kLeader, "Neuer CFV: Wahl", kWahlText),
         PrivateMail(kLeader, "Starte CFV: Wahl", {"Key: WAHL-1997"}),
         PrivateMail(kLeader, "Neuer AL", {"Carla @ XY1"}),
         PrivateMail(kLeader, "Neuer CFV: Entwurf",
                     {"Key: ENTWURF", "Laufzeit: 3 Wochen", "Annahme: JA 1:1 NEIN",
                      "Der alte Text.", "[JA] [NEIN]"}),
         PrivateMail(
             kLeader, "Neuer CFV: Zweit",
             {"Key: ZWEIT", "Laufzeit: 7 Tage", "Zweiter Aufruf: 7 Tage vor Ende", "[JA] [NEIN]"}),
         PrivateMail(kLeader, "Starte CFV: Zweit", {"Key: ZWEIT"}),
         PrivateMail(
             kLeader, "Neuer CFV: Neu",
             {"Key: NEU", "Laufzeit: 7 Tage", "Zweiter Aufruf: 3 Tage vor Ende", "[JA] [NEIN]"})});
    box.environment.erase("TALLYRIX_NOW");
    ASSERT_EQ(Ballots().size(), 4u);
    ASSERT_TRUE(box.Exists("QZ_CFV01.REG"));
    ASSERT_TRUE(box.Exists(kVoteFile));
    ASSERT_TRUE(box.Exists("QZ_CFV01.TXT"));
    box.WriteOutfile(KilledRunMails());
    old_ = Snapshot(box);
  }

  // Every state file changes once, between runs of votes.
  static std::vector<Mail> KilledRunMails() {
    std::vector<Mail> mails;
    auto votes = [&mails](int from, int to) {
      for (int i = from; i < to; ++i) {
        mails.push_back(PrivateMail("Wähler " + std::to_string(i) + " @ XY1", "CFV: Wahl",
                                    {i % 3 == 0 ? "[BERT]" : "[ANNA]"}));
      }
    };
    votes(0, 100);
    mails.push_back(PrivateMail(kLeader, "Neuer AL", {"Bert @ XY2"}));
    votes(100, 200);
    mails.push_back(PrivateMail(
        kLeader, "Ändere CFV: Entwurf",
        {"Key: ENTWURF", "Laufzeit: 4 Wochen", "Der neue Text,", "länger als der alte.",
         "[JA] [NEIN] [EGAL]", "Annahme: JA 2:1 NEIN, mindestens 15", "Einspruchsfrist: 14 Tage"}));
    votes(200, 300);
    // Only the text: a second change of the list in one run would give it a version that is
    // neither the old nor the new one.
    mails.push_back(PrivateMail(kLeader, "Ändere Hilfe: Regeln",
                                {"#TEXT", "Die neuen Regeln,", "in zwei Zeilen."}));
    mails.push_back(PrivateMail(kLeader, "Neue Hilfe: Urnen",
                                {"#INFO", "Wo die Urnen stehen", "#TEXT", "Im Vereinsheim."}));
    votes(300, 400);
    // A withdrawal is a line of the vote file as a vote is.
    mails.push_back(PrivateMail("Wähler 7 @ XY1", "Zurückziehen CFV: Wahl", {"bitte"}));
    mails.push_back(PrivateMail(kLeader, "Verlängere CFV: Wahl",
                                {"Key: WAHL-1997", "Letzte Stimmabgabe: 31.12.2024"}));
    // The start of a ballot with a second call puts its day into the side file.
    mails.push_back(PrivateMail(kLeader, "Starte CFV: Neu", {"Key: NEU"}));
    return mails;
  }

  // A run from the old state to its end gives the new state; it is the same every time.
  void RecordNewState() {
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = box.Run();
    runTime_ = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(result.exitCode, 0) << result.console << result.errors;
    new_ = Snapshot(box);
    const std::vector<Mail> infile = box.Infile();
    ASSERT_TRUE(std::any_of(infile.begin(), infile.end(), [](const Mail& m) {
      return m.Field('W') == "CFV: Zweit";
    })) << "no second call";
    for (const std::string& name : kStateFiles) {
      ASSERT_NE(Find(old_, name), Find(new_, name)) << name << " does not change";
    }
    Restore(box, old_);
    ASSERT_EQ(box.Run().exitCode, 0);
    ASSERT_EQ(Snapshot(box), new_) << "two runs from one state differ";
    Restore(box, old_);
    RecordStoredStates();
  }

  // Every command that changes a state file stores it before it answers, so a kill may
  // also leave the version after any command that changed it: the state after each prefix
  // of the mails that ends with such a command, and after the second call that the run
  // stores before it reads a mail.
  void RecordStoredStates() {
    const std::vector<Mail> mails = KilledRunMails();
    for (std::size_t end = 0; end <= mails.size(); ++end) {
      if (end > 0 && mails[end - 1].Field('W').starts_with("CFV:")) continue;
      box.WriteOutfile({mails.begin(), mails.begin() + static_cast<std::ptrdiff_t>(end)});
      ASSERT_EQ(box.Run().exitCode, 0);
      for (const auto& [name, bytes] : Snapshot(box)) stored_[name].insert(bytes);
      Restore(box, old_);
    }
  }

  // The checks after one kill; the box holds what the kill left.
  void CheckKilled(Tally& tally) {
    const Files killed = Snapshot(box);
    if (std::any_of(killed.begin(), killed.end(),
                    [](const auto& file) { return file.first.find(".$") != std::string::npos; })) {
      ++tally.insideReplacement;
    }
    std::set<std::string> names;
    for (const Files* files : {&std::as_const(old_), &std::as_const(new_), &killed}) {
      for (const auto& [name, bytes] : *files) names.insert(name);
    }
    for (const std::string& name : names) {
      if (IsScratch(fs::path(name).filename().string())) continue;
      const auto before = Find(old_, name);
      const auto after = Find(new_, name);
      const auto now = Find(killed, name);
      if (name == kVoteFile) {
        CheckVoteFile(*before, *after, now, tally);
      } else if (IsNewHelpText(name) && !before) {
        // A new text is the list's only once it is whole.
        const std::string list = killed.at("HELP/VOTEHELP.CFG");
        if (list.find(fs::path(name).filename().string()) != std::string::npos) {
          EXPECT_EQ(now, after) << name << " is named by the list but not whole";
        } else if (now) {
          ++tally.orphans;
        }
      } else {
        const auto versions = stored_.find(name);
        const bool stored = now && versions != stored_.end() && versions->second.contains(*now);
        EXPECT_TRUE(now == before || now == after || stored)
            << name << " is neither old nor new nor stored by a command: " << Quoted(now);
        if (before != after) {
          auto& [oldCount, newCount] = tally.oldAndNew[name];
          ++(now == before ? oldCount : newCount);
        }
      }
    }
  }

  // The old lines, then whole lines of the new file, then perhaps the start of the next.
  static void CheckVoteFile(const std::string& before, const std::string& after,
                            const std::optional<std::string>& now, Tally& tally) {
    ASSERT_TRUE(now) << "the vote file is gone";
    EXPECT_TRUE(now->starts_with(before) && after.starts_with(*now))
        << "the vote file is not the old one followed by new lines";
    if (!now->empty() && !now->ends_with("\r\n")) ++tally.tornRests;
    const int lines = static_cast<int>(std::count(now->begin(), now->end(), '\n') -
                                       std::count(before.begin(), before.end(), '\n'));
    tally.voteLinesMin = std::min(tally.voteLinesMin, lines);
    tally.voteLinesMax = std::max(tally.voteLinesMax, lines);
  }

  // The next run over the same mails reaches its end without an error.
  void CheckNextRun() {
    fs::remove(box.path() + "/TALLYRIX.LOG");
    const RunResult result = box.Run();
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(result.errors, "");
    for (const std::string& line : box.Log()) {
      EXPECT_FALSE(line.starts_with(" * ")) << line;
    }
    EXPECT_TRUE(box.Exists("TALLYRIX.DAT"));
    // The run added the votes again, after the whole lines.
    const std::string votes = box.ReadBytes(kVoteFile);
    EXPECT_TRUE(votes.ends_with("\r\n"));
    const std::string& all = new_.at(kVoteFile);
    for (std::size_t at = 0, end = 0; at < votes.size(); at = end + 2) {
      end = std::min(votes.find("\r\n", at), votes.size());
      const std::string line = votes.substr(at, end - at + 2);
      EXPECT_NE(all.find(line), std::string::npos) << "not a whole vote line: " << line;
    }
  }

  Files old_;
  Files new_;
  std::map<std::string, std::set<std::string>> stored_;  // versions after single commands
  std::chrono::steady_clock::duration runTime_{};
};

int KillsWanted() {
  const char* wanted = std::getenv("TALLYRIX_KILLS");
  return wanted != nullptr ? std::atoi(wanted) : kSuiteKills;
}

TEST_F(KillTest, AKillAtAnyMomentLeavesTheOldOrTheNewState) {
  RecordNewState();
  if (HasFatalFailure()) return;
  const char* seedText = std::getenv("TALLYRIX_KILL_SEED");
  const unsigned seed = seedText != nullptr ? static_cast<unsigned>(std::atoll(seedText)) : kSeed;
  SCOPED_TRACE("TALLYRIX_KILL_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  // From the start of the program to a little beyond the end of an undisturbed run.
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(runTime_ * 1.2);
  std::uniform_int_distribution<std::int64_t> moment(0, longest.count());

  const int wanted = KillsWanted();
  Tally tally;
  while (tally.kills < wanted && !HasFailure()) {
    const pid_t pid = box.Start({});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    const RunResult result = box.Wait(pid);
    if (result.exitCode == -SIGKILL) {
      ++tally.kills;
      CheckKilled(tally);
      CheckNextRun();
    } else {
      ASSERT_EQ(result.exitCode, 0) << result.console << result.errors;
      ++tally.completed;
    }
    Restore(box, old_);
  }

  std::cout << "kills: " << tally.kills << " (runs that ended first: " << tally.completed
            << "), an undisturbed run "
            << std::chrono::duration_cast<std::chrono::milliseconds>(runTime_).count() << " ms\n";
  for (const auto& [name, counts] : tally.oldAndNew) {
    std::cout << "  " << name << ": old " << counts.first << ", new " << counts.second << "\n";
  }
  std::cout << "  " << kVoteFile << ": " << tally.voteLinesMin << " to " << tally.voteLinesMax
            << " of 400 lines added"
            << " (the rest of a line cut short: " << tally.tornRests << " times)\n"
            << "  new help texts left unnamed by the list: " << tally.orphans << "\n"
            << "  kills inside a replacement: " << tally.insideReplacement << "\n";
  EXPECT_GT(tally.insideReplacement, 0) << "no kill landed inside a replacement";
}

}  // namespace
}  // namespace program_test
