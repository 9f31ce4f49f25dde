// A failing disk, call by call. One run of mails changes every state file of the box: the
// data file (a ballot created, changed, started, deleted, extended and stopped, one ended
// and one removed by the expiry check, one given its second call), a ballot's text file and
// side files (rules of a new and a changed ballot, the start day of one with a second call),
// a vote file, TALLYRIX.ALS, VOTEHELP.CFG, a new help text and a changed one. The same run is
// repeated with the first, the second, ... call of one kind failing (TALLYRIX_FAULT), until a run
// has no such call left; with "lasting" every later call of the kind fails as well, as on a full
// disk.
//
// After every run: the program ended normally; every state file is byte for byte its old or
// its new version (a ballot record of the data file its old or its new record); no reply,
// publication, notice or result mail tells of a change that is not stored, and every change
// stored is confirmed unless the INFILE itself could not be written; and a run whose outcome
// differs from the run without a fault says what failed in a " * " line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "ballots/vote_line.h"
#include "state/ballot_record.h"
#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace program_test {
namespace {

// Path below the box directory -> bytes.
using Files = std::map<std::string, std::string>;

const std::string kDatafile = "TALLYRIX.DAT";
const std::string kLeaderList = "TALLYRIX.ALS";
const std::string kHelpList = "HELP/VOTEHELP.CFG";
const std::string kChangedHelp = "HELP/URNEN.TXT";
const std::string kVoter = "Vera @ TEST";
const std::string kRunningKey = "GEHEIMSCHLUESSEL";

struct FaultCase {
  const char* name;
  const char* kind;  // as TALLYRIX_FAULT names it
  const char* error;
  bool lasting;
};

// Every kind once; the full disk also lasting. A rename that fails from some call on has no
// counterpart in a real disk that still creates and writes files.
const FaultCase kFaultCases[] = {
    {"open", "open", "EIO", false},
    {"write", "write", "ENOSPC", false},
    {"flush", "flush", "ENOSPC", false},
    {"fsync", "fsync", "EIO", false},
    {"rename", "rename", "EIO", false},
    {"delete", "delete", "EIO", false},
    {"full_open", "open", "ENOSPC", true},
    {"full_write", "write", "ENOSPC", true},
    {"full_flush", "flush", "ENOSPC", true},
    {"full_fsync", "fsync", "ENOSPC", true},
    {"lasting_delete", "delete", "EIO", true},
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

// What one run left behind.
struct Outcome {
  RunResult run;
  Files files;  // everything in the box but the log, the INFILE and the OUTFILE
  std::string infileBytes;
  std::vector<Mail> infile;
  Lines log;
  int injected = -1;  // from the console line of TALLYRIX_FAULT; -1 without a fault
};

// The ballots of a data file by name; absent when the file is not a data file.
std::optional<std::map<std::string, state::BallotRecord>> Table(const Files& files) {
  const auto it = files.find(kDatafile);
  if (it == files.end()) return std::nullopt;
  const std::string& bytes = it->second;
  if (bytes.size() < 8 || bytes.substr(0, 8) != "TaRx0100" ||
      (bytes.size() - 8) % state::kBallotRecordSize != 0) {
    return std::nullopt;
  }
  std::map<std::string, state::BallotRecord> table;
  for (std::size_t at = 8; at < bytes.size(); at += state::kBallotRecordSize) {
    state::BallotRecord ballot;
    state::DecodeBallot(state::ConstBallotBytes(bytes.data() + at, state::kBallotRecordSize),
                        ballot);
    const bool fresh = table.emplace(std::string(ballot.name.view()), ballot).second;
    if (!fresh) return std::nullopt;
  }
  return table;
}

std::optional<std::string> FileIn(const Files& files, const std::string& name) {
  const auto it = files.find(name);
  return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// The help text that "Neue Hilfe:" created: the one HELPnnnn.TXT, whose number is drawn.
std::optional<std::string> NewHelpFile(const Files& files) {
  static const std::regex kName("HELP/HELP[0-9]{4}\\.TXT");
  for (const auto& [name, bytes] : files) {
    if (std::regex_match(name, kName)) return name;
  }
  return std::nullopt;
}

class FailingDiskBox : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    WriteSettings({"HelpPath := 'HELP\\';", "TmpPath := 'TMP\\';"});
    std::filesystem::create_directories(box.path() + "/TMP");
    for (const char* name : {"VOTEOK.TXT", "NEWTIM.TXT", "BREAK.TXT", "END.TXT"}) {
      box.WriteLines("TEMPLATE/" + kind->Template(name), {std::string(name) + ": #BETREFF"});
    }
    std::filesystem::create_directories(box.path() + "/HELP");
    box.WriteLines("HELP/HELP.TXT", {"Hilfe"});
    box.WriteLines(kChangedHelp, {"Urnen alt"});
    box.WriteLines(kHelpList, {"Help.1.Command := 'Urnen';", "Help.1.File := 'URNEN.TXT';"});
    box.WriteLines(kLeaderList, {"+:Bert @ XY1"});

    using S = state::BallotState;
    const dates::Date twoWeeks = {state::kDurationYear, state::kDurationMonth, 14};
    std::vector<state::BallotRecord> ballots = {
        Ballot("Alt", S::kCreated, twoWeeks, "K-ALT"),
        Ballot("Start", S::kCreated, twoWeeks, "K-START"),
        Ballot("Weg", S::kStopped, {2099, 12, 31}, "K-WEG"),
        Ballot("Lauf", S::kRunning, {2099, 12, 31}, kRunningKey),
        Ballot("Stopp", S::kRunning, {2099, 12, 31}, kRunningKey),
        Ballot("Ablauf", S::kRunning, {2024, 3, 10}, kRunningKey),
        Ballot("Uralt", S::kEnded, {2024, 1, 1}, kRunningKey),
        // Started with a second call, which records its day; the second call of Ruf is due.
        Ballot("Zweit", S::kCreated, twoWeeks, "K-ZWEIT"),
        Ballot("Ruf", S::kRunning, {2024, 3, 20}, kRunningKey),
    };
    // Uralt's files are numbered apart: the new ballot takes the lowest free number, which
    // must not depend on whether Uralt's removal was stored.
    const int numbers[] = {0, 1, 2, 3, 4, 5, 9, 7, 8};
    for (std::size_t i = 0; i < ballots.size(); ++i) {
      const std::string base = Say("QZ_CFV0") + std::to_string(numbers[i]);
      text::Assign(ballots[i].textFile, base + ".TXT");
      text::Assign(ballots[i].voteFile, base + ".VOT");
      box.WriteLines(base + ".TXT", {"Text " + std::string(ballots[i].name.view())});
      box.WriteBytes(base + ".VOT", ballots[i].state == S::kRunning ? Votes() : "");
    }
    // The side files of the result rules, the objection period and the second call.
    box.WriteLines(Say("QZ_CFV05.REG"), {"Annahme: JA 2:1 NEIN", "Einspruchsfrist: 14 Tage"});
    box.WriteLines(Say("QZ_CFV07.REG"), {"Zweiter Aufruf: 3 Tage vor Ende"});
    box.WriteLines(Say("QZ_CFV08.REG"),
                   {"Zweiter Aufruf: 7 Tage vor Ende", "Gestartet: 01.03.2024"});
    WriteBallots(ballots);
    old_ = Snapshot();

    Lines longHelp = {"#TEXT"};
    // More than one write buffer, so that the new help text also needs a plain write.
    for (int i = 0; i < 1200; ++i)
      longHelp.push_back("Zeile " + std::to_string(i) + std::string(50, '.'));
    mails_ = {
        PrivateMail(kLeader, Say("Neuer CFV: Neu"),
                    {"Key: K-NEU", "Laufzeit: 2 Wochen", "Annahme: JA 2:1 NEIN", "Neuer Text",
                     "[JA] Ja", "[NEIN] Nein"}),
        PrivateMail(kLeader, Say("Ändere CFV: Alt"),
                    {"Key: K-ALT", "Laufzeit: 3 Wochen", "Geänderter Text", "[X] x", "[Y] y",
                     "Einspruchsfrist: 7 Tage"}),
        PrivateMail(kLeader, Say("Starte CFV: Start"), {"Key: K-START"}),
        PrivateMail(kLeader, Say("Starte CFV: Zweit"), {"Key: K-ZWEIT"}),
        PrivateMail(kLeader, Say("Lösche CFV: Weg"), {"Key: K-WEG"}),
        PrivateMail(kVoter, Say("CFV: Lauf"), {"[JA]"}),
        PrivateMail(kLeader, Say("Verlängere CFV: Lauf"),
                    {"Key: " + kRunningKey, "Letzte Stimmabgabe: 31.12.2100"}),
        PrivateMail("Otto @ TEST", Say("Zurückziehen CFV: Stopp"), {"bitte"}),
        PrivateMail(kLeader, Say("Beende CFV: Stopp"), {"Key: " + kRunningKey}),
        PrivateMail(kLeader, "Neuer AL", {"Carl @ TEST"}),
        PrivateMail(kLeader, "Neue Hilfe: Wahlhilfe", longHelp),
        PrivateMail(kLeader, "Ändere Hilfe: Urnen", {"#TEXT", "Urnen neu"}),
    };
  }

  // Two votes, so that a count writes its lists.
  static std::string Votes() {
    std::string votes;
    for (const char* voter : {"Otto @ TEST", "Paula @ TEST"}) {
      ballots::VoteLine line;
      ballots::FormatVoteLine({2024, 3, 1}, {9, 0, 0}, false, "", voter, "JA", line);
      votes.append(line.view()).append("\r\n");
    }
    return votes;
  }

  state::BallotRecord Ballot(std::string_view name, state::BallotState s, dates::Date end,
                             std::string_view key) const {
    state::BallotRecord ballot = Sample(name, "7@TEST");
    ballot.state = s;
    ballot.endDate = end;
    text::Assign(ballot.key, key);
    return ballot;
  }

  Files Snapshot() const {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(box.path())) {
      if (!entry.is_regular_file()) continue;
      const std::string name = std::filesystem::relative(entry.path(), box.path()).string();
      if (name == "TALLYRIX.LOG" || name == "INFILE.TXT" || name == "OUTFILE.TXT" ||
          name == "TALLYRIX.LCK") {
        continue;
      }
      files[name] = box.ReadBytes(name);
    }
    return files;
  }

  void Restore(const Files& files) const {
    for (const auto& entry : std::filesystem::directory_iterator(box.path())) {
      std::filesystem::remove_all(entry.path());
    }
    for (const auto& [name, bytes] : files) {
      std::filesystem::create_directories(
          std::filesystem::path(box.path() + "/" + name).parent_path());
      box.WriteBytes(name, bytes);
    }
    std::filesystem::create_directories(box.path() + "/TMP");  // empty, so not in files
  }

  // One run of the mails on the old state, with the fault when one is given.
  Outcome RunWith(const std::string& fault) {
    Restore(old_);
    box.WriteOutfile(mails_);
    if (fault.empty()) {
      box.environment.erase("TALLYRIX_FAULT");
    } else {
      box.environment["TALLYRIX_FAULT"] = fault;
    }
    Outcome o;
    o.run = box.Run();
    o.files = Snapshot();
    o.infileBytes = box.Exists("INFILE.TXT") ? box.ReadBytes("INFILE.TXT") : std::string();
    o.infile = box.Exists("INFILE.TXT") ? box.Infile() : std::vector<Mail>{};
    o.log = box.Exists("TALLYRIX.LOG") ? box.Log() : Lines{};
    static const std::regex kCount(" ! TALLYRIX_FAULT: ([0-9]+) Dateifehler vorgetäuscht");
    for (const std::string& line : o.run.ConsoleLines()) {
      std::smatch m;
      if (std::regex_match(line, m, kCount)) o.injected = std::stoi(m[1]);
    }
    return o;
  }

  // A mail of the INFILE under this subject (in the kind's words) with this body line.
  static bool Sent(const Outcome& o, const std::string& subject, const std::string& line = "") {
    return std::any_of(o.infile.begin(), o.infile.end(), [&](const Mail& m) {
      return m.Field('W') == subject &&
             (line.empty() || std::find(m.body.begin(), m.body.end(), line) != m.body.end());
    });
  }
  static bool Logged(const Outcome& o, const std::string& line) {
    return std::find(o.log.begin(), o.log.end(), line) != o.log.end();
  }
  // The files that are not the same in both.
  static Lines Differences(const Files& a, const Files& b) {
    Lines names;
    for (const auto& [name, bytes] : a) {
      if (FileIn(b, name) != bytes) names.push_back(name);
    }
    for (const auto& [name, bytes] : b) {
      if (!a.count(name)) names.push_back(name);
    }
    return names;
  }
  static Lines Failures(const Outcome& o) {
    Lines lines;
    for (const Lines& from : {o.log, o.run.ConsoleLines()}) {
      for (const std::string& line : from) {
        if (line.starts_with(" * ")) lines.push_back(line);
      }
    }
    return lines;
  }
  static bool ReportsFailure(const Outcome& o) {
    const auto failure = [](const std::string& line) { return line.starts_with(" * "); };
    const Lines console = o.run.ConsoleLines();
    return std::any_of(o.log.begin(), o.log.end(), failure) ||
           std::any_of(console.begin(), console.end(), failure);
  }

  // The checks of one run against the old state and the run without a fault (ref).
  void Check(const Outcome& o, const Outcome& ref) {
    SCOPED_TRACE("reported: " + ::testing::PrintToString(Failures(o)));
    EXPECT_EQ(o.run.exitCode, 0) << o.run.console;
    EXPECT_EQ(o.run.errors, "");
    // A confirmation may be missing, when its mail could not be written or its template not
    // read, but then the log says so.
    const bool mayLack = ReportsFailure(o);
    CheckTable(o, ref, mayLack);
    CheckFiles(o, ref, mayLack);
    if (Normalized(o.files, ref.files) != ref.files || o.infileBytes != ref.infileBytes) {
      EXPECT_TRUE(ReportsFailure(o)) << "an outcome of its own without a \" * \" line: "
                                     << ::testing::PrintToString(Differences(o.files, ref.files))
                                     << (o.infileBytes != ref.infileBytes ? " and the INFILE" : "");
    }
  }

  // A record as far as the run is deterministic: the results of the last count, which every
  // count writes into the record, are stored with the next store of the table and may lag;
  // a publication's identifier depends on the mails written before it.
  static std::string Comparable(state::BallotRecord ballot) {
    for (state::BallotItem& item : ballot.items) item.result = 0.0f;
    ballot.publicationId = {};
    return BallotBytes(ballot);
  }

  // Every record is its old or its new one, and is the new one exactly when a mail says so.
  void CheckTable(const Outcome& o, const Outcome& ref, bool mayLack) {
    const auto oldTable = Table(old_);
    const auto newTable = Table(ref.files);
    const auto table = Table(o.files);
    ASSERT_TRUE(table.has_value()) << "the data file is no data file";
    for (const auto& [name, ballot] : *table) {
      const auto oldOne = oldTable->find(name);
      const auto newOne = newTable->find(name);
      EXPECT_TRUE((oldOne != oldTable->end() && Comparable(oldOne->second) == Comparable(ballot)) ||
                  (newOne != newTable->end() && Comparable(newOne->second) == Comparable(ballot)))
          << name << " is neither its old nor its new record";
    }
    const auto stored = [&](const std::string& name, auto&& isNew) {
      const auto it = table->find(name);
      return isNew(it == table->end() ? nullptr : &it->second);
    };
    using R = const state::BallotRecord*;
    const auto confirmed = [&](bool claimed, bool isStored, const std::string& what) {
      EXPECT_TRUE(!claimed || isStored) << what << ": confirmed, not stored";
      EXPECT_TRUE(claimed || !isStored || mayLack) << what << ": stored, not confirmed";
    };

    const bool created = stored("Neu", [](R b) { return b != nullptr; });
    confirmed(Sent(o, Say("Neuer CFV: Neu"), Say("Folgender CFV wurde angenommen:")), created,
              "Neu");
    const bool changed = stored("Alt", [](R b) { return b && b->items[0].ident.view() == "X"; });
    confirmed(Sent(o, Say("Ändere CFV: Alt"), Say("Der CFV wurde wie folgt geändert:")), changed,
              "Alt");
    const bool started =
        stored("Start", [](R b) { return b && b->state == state::BallotState::kRunning; });
    confirmed(Sent(o, Say("Starte CFV: Start"), Say("OK. Der CFV wurde gestartet")), started,
              "Start");
    const auto publication = std::find_if(o.infile.begin(), o.infile.end(), [&](const Mail& m) {
      return m.Field('W') == Say("CFV: Start");
    });
    confirmed(publication != o.infile.end(), started, "Start's publication");
    if (publication != o.infile.end()) {
      EXPECT_EQ(table->at("Start").publicationId.view(), publication->id);
    }
    const bool deleted = stored("Weg", [](R b) { return b == nullptr; });
    confirmed(Sent(o, Say("Lösche CFV: Weg"), Say("OK. Der CFV wurde gelöscht")), deleted, "Weg");
    const bool extended = stored("Lauf", [](R b) {
      return b && b->endDate == dates::Date{2100, 12, 31};
    });
    confirmed(Sent(o, Say("Verlängere CFV: Lauf"), "Letzte Stimmabgabe: 31.12.2100"), extended,
              "Lauf");
    confirmed(Sent(o, Say("CFV verlängert: Lauf")), extended, "Lauf's notice");
    const bool stopped =
        stored("Stopp", [](R b) { return b && b->state == state::BallotState::kStopped; });
    confirmed(Sent(o, Say("Beende CFV: Stopp"), Say("OK, der CFV wurde abgebrochen.")), stopped,
              "Stopp");
    confirmed(Sent(o, Say("CFV abgebrochen: Stopp")), stopped, "Stopp's results");
    const bool startedZweit =
        stored("Zweit", [](R b) { return b && b->state == state::BallotState::kRunning; });
    confirmed(Sent(o, Say("Starte CFV: Zweit"), Say("OK. Der CFV wurde gestartet")), startedZweit,
              "Zweit");
    // The start day is in place before the table says the ballot runs.
    EXPECT_TRUE(!startedZweit ||
                FileIn(o.files, Say("QZ_CFV07.REG")) == FileIn(ref.files, Say("QZ_CFV07.REG")))
        << "Zweit runs without its start day";
    const bool called =
        stored("Ruf", [](R b) { return b && (b->flags & state::kFlagSecondCallSent) != 0; });
    confirmed(Sent(o, Say("CFV: Ruf"), Say("Dies ist der zweite Aufruf zu diesem CFV.")), called,
              "Ruf's second call");
    const bool ended =
        stored("Ablauf", [](R b) { return b && b->state == state::BallotState::kEnded; });
    confirmed(Sent(o, Say("Auszählung CFV: Ablauf")), ended, "Ablauf's results");
    confirmed(Sent(o, Say("CFV beendet: Ablauf")), ended, "Ablauf's notice");
  }

  // The files with the new help text under the name it has in ref: its number is drawn,
  // and a temporary file whose first name was refused draws once more.
  static Files Normalized(const Files& run, const Files& ref) {
    Files files = run;
    const auto newHelp = NewHelpFile(files);
    const auto refHelp = NewHelpFile(ref);
    if (!newHelp || !refHelp || *newHelp == *refHelp) return files;
    files[*refHelp] = files.at(*newHelp);
    files.erase(*newHelp);
    const auto listed = files.find(kHelpList);
    if (listed == files.end()) return files;
    std::string& list = listed->second;
    const std::string from = newHelp->substr(5), to = refHelp->substr(5);
    for (std::size_t at = list.find(from); at != std::string::npos;
         at = list.find(from, at + to.size())) {
      list.replace(at, from.size(), to);
    }
    return files;
  }

  // Every other state file is its old or its new version, and each change a reply
  // confirms is in place.
  void CheckFiles(const Outcome& o, const Outcome& ref, bool mayLack) {
    const auto table = Table(o.files);
    const Files files = Normalized(o.files, ref.files);
    const auto newHelp = NewHelpFile(files);
    const auto refHelp = NewHelpFile(ref.files);
    ASSERT_TRUE(refHelp.has_value());
    std::map<std::string, bool> names;
    for (const Files* f : {static_cast<const Files*>(&old_), &ref.files, &std::as_const(files)}) {
      for (const auto& [name, bytes] : *f) names[name] = true;
    }
    for (const auto& entry : names) {
      // A name of its own: the lambdas below capture it, which clang 14 refuses for a
      // structured binding.
      const std::string& name = entry.first;
      if (name == kDatafile) continue;
      const auto now = FileIn(files, name);
      const auto before = FileIn(old_, name);
      const auto after = FileIn(ref.files, name);
      // A deleted ballot's file that cannot be deleted stays, and is logged.
      std::string dosName = name;
      std::replace(dosName.begin(), dosName.end(), '/', '\\');
      const bool leftBehind =
          now && !after && std::any_of(o.log.begin(), o.log.end(), [&](const std::string& l) {
            return l.starts_with(" * (") &&
                   l.ends_with(" '" + dosName + "' konnte nicht gelöscht werden!");
          });
      // A new ballot's file that could not be created is missing, and is logged.
      const bool notCreated =
          !now && !before && std::any_of(o.log.begin(), o.log.end(), [&](const std::string& l) {
            return l.starts_with(" * (") && l.ends_with(name + "' konnte nicht angelegt werden!");
          });
      EXPECT_TRUE(now == before || now == after || leftBehind || notCreated)
          << name << " is neither its old nor its new version";
    }
    const auto is = [&](const std::string& name) {
      return FileIn(files, name) == FileIn(ref.files, name);
    };
    const auto confirmed = [&](bool claimed, bool isStored, const std::string& what) {
      EXPECT_TRUE(!claimed || isStored) << what << ": confirmed, not stored";
      EXPECT_TRUE(claimed || !isStored || mayLack) << what << ": stored, not confirmed";
    };
    // A ballot's text is the new one exactly when its record is.
    if (table) {
      const auto alt = table->find("Alt");
      const bool recordChanged = alt != table->end() && alt->second.items[0].ident.view() == "X";
      EXPECT_EQ(is(Say("QZ_CFV00.TXT")), recordChanged) << "text and record of Alt disagree";
      EXPECT_TRUE(!recordChanged || is(Say("QZ_CFV00.REG"))) << "Alt changed without its rules";
      const bool created = table->count("Neu") > 0;
      EXPECT_TRUE(!created || is(Say("QZ_CFV06.REG"))) << "Neu created without its rules";
      EXPECT_TRUE(created || !FileIn(files, Say("QZ_CFV06.REG"))) << "rules of an uncreated ballot";
      EXPECT_TRUE(created || !FileIn(files, Say("QZ_CFV06.TXT"))) << "text of an uncreated ballot";
      EXPECT_TRUE(created || !FileIn(files, Say("QZ_CFV06.VOT"))) << "votes of an uncreated ballot";
    }
    confirmed(Sent(o, Say("CFV: Lauf"), "VOTEOK.TXT: " + Say("CFV: Lauf")), is(Say("QZ_CFV03.VOT")),
              "the vote");
    confirmed(Sent(o, Say("Zurückziehen CFV: Stopp"),
                   Say("Ihre Stimme zum CFV \"Stopp\" ist zurückgezogen und wird nicht gezählt.")),
              is(Say("QZ_CFV04.VOT")), "the withdrawal");
    confirmed(Sent(o, "Neuer AL", "Carl @ TEST als AL eingetragen") &&
                  !Sent(o, "Neuer AL",
                        "Die AL-Liste konnte nicht gespeichert werden und bleibt unverändert."),
              is(kLeaderList), "the leader");
    confirmed(Sent(o, "Neue Hilfe: Wahlhilfe", "OK, der Hilfetext wurde hinzugefügt."),
              is(kHelpList) && newHelp && is(*refHelp), "the new help text");
    EXPECT_TRUE(newHelp.has_value() == is(kHelpList)) << "help list and new help text disagree";
    confirmed(Sent(o, "Ändere Hilfe: Urnen", "Hilfetext geändert."), is(kChangedHelp),
              "the changed help text");
  }

  Files old_;
  std::vector<Mail> mails_;
};

class FailingDiskTest : public EachKindAndCase<FailingDiskBox, FaultCase> {};

TEST_P(FailingDiskTest, EveryCallFailsInTurnAndNothingFalseIsReported) {
  const FaultCase& c = Case();
  const Outcome ref = RunWith("");
  ASSERT_EQ(ref.run.exitCode, 0);
  ASSERT_FALSE(ReportsFailure(ref)) << ::testing::PrintToString(Failures(ref));
  // The run without a fault changes everything, and confirms every change.
  ASSERT_NO_FATAL_FAILURE(Check(ref, ref));
  if (HasFailure()) return;
  const auto table = Table(ref.files);
  ASSERT_EQ(table->count("Neu"), 1u);
  for (const char* name : {"Alt", "Start", "Lauf", "Stopp", "Ablauf", "Zweit", "Ruf"}) {
    ASSERT_NE(BallotBytes(table->at(name)), BallotBytes(Table(old_)->at(name))) << name;
  }
  ASSERT_EQ(table->count("Weg") + table->count("Uralt"), 0u);
  ASSERT_NE(ref.files.at(kDatafile), old_.at(kDatafile));
  for (const std::string& name :
       {kLeaderList, kHelpList, kChangedHelp, Say("QZ_CFV00.TXT"), Say("QZ_CFV03.VOT"),
        Say("QZ_CFV04.VOT"), Say("QZ_CFV00.REG"), Say("QZ_CFV06.REG"), Say("QZ_CFV07.REG")}) {
    ASSERT_NE(FileIn(ref.files, name), FileIn(old_, name)) << name;
  }

  int points = 0;
  for (int n = 1;; ++n) {
    const std::string fault = std::string(c.kind) + ":" + std::to_string(n) + ":" + c.error +
                              (c.lasting ? ":lasting" : "");
    SCOPED_TRACE(fault);
    const Outcome o = RunWith(fault);
    ASSERT_GE(o.injected, 0) << o.run.console;
    if (o.injected == 0) break;
    ++points;
    Check(o, ref);
    if (HasFailure()) break;
  }
  RecordProperty("fault_points", points);
  std::cout << "[ fault points ] " << Say("CFV") << " " << c.name << ": " << points << "\n";
  EXPECT_GT(points, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingDiskTest, EachKindWith(kFaultCases),
                         KindAndCaseName<FaultCase>);

// A command whose change cannot be stored is answered so, and changes nothing: no file, no
// record, no publication, notice or result. The data file is never renamed into place.
struct RefusedCase {
  const char* name;
  const char* subject;  // in the CFV's words; empty: the expiry check of a run without mails
  Lines body;
  const char* operation;  // of the log line, in the CFV's words
  const char* ballot;
};

const RefusedCase kRefusedCases[] = {
    {"new", "Neuer CFV: Neu", {"Key: K-NEU", "Laufzeit: 2 Wochen", "[JA] Ja"}, "DoNewCfv", "Neu"},
    {"change",
     "Ändere CFV: Alt",
     {"Key: K-ALT", "Laufzeit: 3 Wochen", "[X] x"},
     "DoChangeCfv",
     "Alt"},
    {"start", "Starte CFV: Start", {"Key: K-START"}, "DoStartCfv", "Start"},
    {"delete", "Lösche CFV: Weg", {"Key: K-WEG"}, "DoDeleteCfv", "Weg"},
    {"extend",
     "Verlängere CFV: Lauf",
     {"Key: " + kRunningKey, "Letzte Stimmabgabe: 31.12.2100"},
     "DoTimeCfv",
     "Lauf"},
    {"stop", "Beende CFV: Stopp", {"Key: " + kRunningKey}, "DoStopCfv", "Stopp"},
    {"expiry", "", {}, "CheckCFVs", "Ablauf"},
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedChangeTest : public EachKindAndCase<FailingDiskBox, RefusedCase> {};

TEST_P(RefusedChangeTest, IsAnsweredAndChangesNothing) {
  const RefusedCase& c = Case();
  const bool expiry = std::string_view(c.subject).empty();
  mails_.clear();
  if (!expiry) mails_.push_back(PrivateMail(kLeader, Say(c.subject), c.body));
  // The expiry check runs in the run of the expiry case only.
  const Lines arguments = expiry ? Lines{} : Lines{"/q"};
  Restore(old_);
  box.WriteOutfile(mails_);
  box.environment["TALLYRIX_FAULT"] = "rename:1:EIO:lasting";
  const RunResult run = box.Run(arguments);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(Snapshot(), old_);
  const std::vector<Mail> infile = box.Infile();
  if (expiry) {
    EXPECT_TRUE(infile.empty());
  } else {
    ASSERT_EQ(infile.size(), 1u);
    EXPECT_EQ(infile[0].Field('W'), Say(c.subject));
    EXPECT_EQ(Text(infile[0]),
              (Lines{"Fehler: Ihr Auftrag konnte nicht gespeichert werden und wurde nicht "
                     "ausgeführt; bitte später noch einmal versuchen."}));
  }
  const Lines log = box.Log();
  // One check of the ends of both kinds.
  const std::string operation = expiry ? c.operation : Say(c.operation);
  EXPECT_NE(std::find(log.begin(), log.end(),
                      " * (" + operation + "): Datenfile nicht gespeichert, Änderung an '" +
                          c.ballot + "' verworfen"),
            log.end())
      << ::testing::PrintToString(log);
}

INSTANTIATE_TEST_SUITE_P(Refused, RefusedChangeTest, EachKindWith(kRefusedCases),
                         KindAndCaseName<RefusedCase>);

}  // namespace
}  // namespace program_test
