// A ballot's life after its start as a box sees it, for both kinds: its end after the last
// voting day with the result mails and the notice in its board, its removal 30 days later,
// and what its initiator can do while it runs (extend, ask for the state, stop).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "state/ballot_record.h"
#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace program_test {
namespace {

// First body line of a command mail. The key is compared with its case: the same word in lower
// case, "Key: geheimschluessel", is refused in the control cases below.
const std::string kKey = "Key: GEHEIMSCHLUESSEL";

// A running CFV "name" published as 77@TEST, whose result goes to an address and a board.
state::BallotRecord Ballot(std::string_view name, state::BallotState s, dates::Date endDate) {
  // The defaults come from SampleBallot; the lines below set only what these tests depend on.
  // Since resultTo names two recipients, a count sends two result mails, which is where the mail
  // totals come from: 2 + 1 notice = 3 after an end, and 1 reply + 2 + 1 notice = 4 after a stop.
  state::BallotRecord ballot = SampleBallot(name, "77@TEST");
  ballot.state = s;
  ballot.endDate = endDate;
  ballot.votesPerVoter = state::kVotesNotGiven;
  text::Assign(ballot.resultTo, "Anna @ XY1, MAUS.ERGEBNIS");
  text::Assign(ballot.queriesTo, "Quentin @ XY2");
  return ballot;
}

// A notice in the ballot's board as a follow-up of its publication 77@TEST.
void ExpectNotice(const Mail& notice, const std::string& subject) {
  // A notice is public: the board in 'G' is filled and the address in 'A' is empty. A private mail
  // has it the other way round. Both '-' and 'R' must point to the publication, even when a
  // command mail caused the notice.
  EXPECT_EQ(notice.Field('W'), subject);
  EXPECT_EQ(notice.Field('G'), "MAUS.INFO");
  EXPECT_EQ(notice.Field('A'), "");
  EXPECT_EQ(notice.Field('-'), "77@TEST");
  EXPECT_EQ(notice.Field('R'), "<77@TEST@test>");
}

// Adds to the box what ending, extending and stopping a ballot need: a temporary directory and one
// template for each of the three notices. The tests write ballots with WriteBallotsWithFiles, run
// the program through RunMails, and then look at the returned mails, the log and the reread
// ballots.
class BallotLifeBox : public BallotBoxTest {
 protected:
  void SetUp() override {
    // Has to come first, as the lines below already write into the box.
    BallotBoxTest::SetUp();
    WriteSettings({"TmpPath := 'TMP\\';"});
    // The directory that TmpPath names. It starts out empty, so a test can check after a run that
    // nothing was left behind in it.
    std::filesystem::create_directories(box.path() + "/TMP");
    // Each placeholder stands in a short sentence of its own, so a notice's text shows which value
    // was put in where. The file names come from the kind under test.
    box.WriteLines(
        "TEMPLATE/" + kind->Template("END.TXT"),
        {"Ende am #ENDE, Ergebnis an #ZIELADRESSEN, Fragen an #REPLYTO", "#BERECHTIGUNG"});
    box.WriteLines("TEMPLATE/" + kind->Template("NEWTIM.TXT"),
                   {"Neu bis #ENDE, Fragen an #REPLYTO", "#BERECHTIGUNG"});
    box.WriteLines("TEMPLATE/" + kind->Template("BREAK.TXT"),
                   {"Abbruch durch #ADRESSE, Ergebnis an #ZIELADRESSEN, Ende war #ENDE"});
  }

  // The ballots in the data file as ballots of the fixture's kind, each with a text file
  // and a vote file of these lines, one numbered file name per slot.
  void WriteBallotsWithFiles(std::vector<state::BallotRecord> ballots, const Lines& votes = {}) {
    // The index becomes two digits of the file names: slot 3 gets QZ_CFV03.TXT and QZ_CFV03.VOT,
    // slot 12 would get QZ_CFV12. The names belong to the record and not to its position, so a
    // test can still tell a ballot by them after others were removed.
    for (std::size_t i = 0; i < ballots.size(); ++i) {
      // Clears the kind bit before setting the fixture's own, so one list of ballots serves both
      // kinds whatever flag a record came with. Other flags are kept. The list is taken by value
      // because of these changes.
      ballots[i].flags = (ballots[i].flags & ~state::kFlagCfo) | kind->flags;
      const std::string base = Say("QZ_CFV") + (i < 10 ? "0" : "") + std::to_string(i);
      text::Assign(ballots[i].textFile, base + ".TXT");
      text::Assign(ballots[i].voteFile, base + ".VOT");
      box.WriteLines(base + ".TXT", {"Text"});
      box.WriteLines(base + ".VOT", votes);
    }
    WriteBallots(ballots);
  }

  std::vector<Mail> RunMails(const std::vector<Mail>& mails,
                             const std::vector<std::string>& args = {}) {
    // Without this, LogLines could also return lines from an earlier run in the same test.
    // Removing a file that does not exist is no error here.
    std::filesystem::remove(box.path() + "/TALLYRIX.LOG");
    box.WriteOutfile(mails);
    const RunResult run = box.Run(args);
    // EXPECT rather than ASSERT, because a googletest ASSERT returns without a value and cannot
    // stand in a function that returns the mails. After a failed run the test therefore goes on
    // with whatever mails there are.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    return box.Infile();
  }

  // The first n lines of the mail's text.
  static Lines Head(const Mail& mail, std::size_t n) {
    // Kept in a variable so that both iterators below belong to the same vector. A text shorter
    // than n lines is returned whole; the comparison then fails instead of reading past the end.
    const Lines text = Text(mail);
    return Lines(text.begin(), text.begin() + std::min(n, text.size()));
  }

  // Picks log lines by their beginning, in log order: " - CFV" for ballots that expire or are
  // removed, three blanks for the outcome of a command mail.
  Lines LogLines(std::string_view head) const {
    Lines lines;
    for (const std::string& line : box.Log()) {
      if (line.starts_with(head)) lines.push_back(line);
    }
    return lines;
  }
};

using BallotLifeTest = EachKind<BallotLifeBox>;

// 15.03.2024 is the day of every run: a ballot whose last day is today still runs, one that
// ended yesterday is counted; 30 days after its end a ballot stays, after 31 it is gone.
TEST_P(BallotLifeTest, EndAndRemovalDayBoundaries) {
  using S = state::BallotState;
  // Counted from 15.03.2024 with 29 days in February: 14.02. is 30 days back and stays, 13.02. is
  // 31 days back and goes. "Nie gestartet" holds a duration instead of a date and must not be
  // taken for long expired, while "Alt und nie gezaehlt" was never started either but has a real
  // date and is removed. "Vergessen" is still running 31 days after its end, so it has to be
  // counted and removed in one run.
  WriteBallotsWithFiles({
      Ballot("Heute", S::kRunning, {2024, 3, 15}),
      Ballot("Gestern", S::kRunning, {2024, 3, 14}),
      Ballot("Dreissig", S::kEnded, {2024, 2, 14}),
      Ballot("Einunddreissig", S::kStopped, {2024, 2, 13}),
      Ballot("Nie gestartet", S::kCreated, {state::kDurationYear, state::kDurationMonth, 14}),
      Ballot("Alt und nie gezaehlt", S::kCreated, {2020, 1, 1}),
      Ballot("Vergessen", S::kRunning, {2024, 2, 13}),
  });
  const std::vector<Mail> mails = RunMails({});

  std::vector<std::string> names;
  std::vector<S> states;
  for (const state::BallotRecord& ballot : Ballots()) {
    names.push_back(text::Cp437ToUtf8(ballot.name.view()));
    states.push_back(ballot.state);
  }
  EXPECT_EQ(names, (Lines{"Heute", "Gestern", "Dreissig", "Nie gestartet"}));
  EXPECT_EQ(states, (std::vector<S>{S::kRunning, S::kEnded, S::kEnded, S::kCreated}));
  // The order shows a single pass over the slots in which a ballot is first ended and then
  // removed: both lines for "Vergessen" stand together at the end, after the removals from earlier
  // slots.
  EXPECT_EQ(LogLines(Say(" - CFV")),
            (Lines{Say(" - CFV abgelaufen: Gestern"),
                   Say(" - CFV 30 Tage abgelaufen; wird gelöscht: Einunddreissig"),
                   Say(" - CFV 30 Tage abgelaufen; wird gelöscht: Alt und nie gezaehlt"),
                   Say(" - CFV abgelaufen: Vergessen"),
                   Say(" - CFV 30 Tage abgelaufen; wird gelöscht: Vergessen")}));
  // The ballots removed took their files with them.
  for (const char* file : {"QZ_CFV03.TXT", "QZ_CFV03.VOT", "QZ_CFV05.TXT", "QZ_CFV06.VOT"}) {
    EXPECT_FALSE(box.Exists(Say(file))) << file;
  }
  EXPECT_TRUE(box.Exists(Say("QZ_CFV02.VOT")));
  // Two ended ballots: each two result mails and the notice.
  std::vector<std::string> subjects;
  for (const Mail& mail : mails) subjects.push_back(mail.Field('W'));
  // "Vergessen" has its three mails although its record and files are gone after the run, so its
  // votes must be counted before the removal.
  EXPECT_EQ(subjects, (Lines{Say("Auszählung CFV: Gestern"), Say("Auszählung CFV: Gestern"),
                             Say("CFV beendet: Gestern"), Say("Auszählung CFV: Vergessen"),
                             Say("Auszählung CFV: Vergessen"), Say("CFV beendet: Vergessen")}));
}

// The two ballots to remove are neighbours, in slots 3 and 4. Once D is gone E stands in slot 3,
// and a loop that simply moved on to slot 4 would miss it.
TEST_P(BallotLifeTest, TwoRemovalsInOneRunMoveTheLaterBallotsDown) {
  using S = state::BallotState;
  const dates::Date old = {2024, 1, 2};
  const dates::Date later = {2024, 4, 1};
  WriteBallotsWithFiles({Ballot("A", S::kRunning, later), Ballot("B", S::kRunning, later),
                         Ballot("C", S::kRunning, later), Ballot("D", S::kEnded, old),
                         Ballot("E", S::kStopped, old), Ballot("F", S::kRunning, later)});
  RunMails({});
  std::vector<std::string> names;
  std::vector<std::string> voteFiles;
  for (const state::BallotRecord& ballot : Ballots()) {
    names.push_back(std::string(ballot.name.view()));
    voteFiles.push_back(std::string(ballot.voteFile.view()));
  }
  EXPECT_EQ(names, (Lines{"A", "B", "C", "F"}));
  // F has moved from slot 5 to slot 3 but keeps the file name it was given for slot 5. A removal
  // must not renumber the files or leave F with those of D.
  EXPECT_EQ(voteFiles[3], Say("QZ_CFV05.VOT"));
}

// Without /q the first ballot would be counted and the second removed, as in the boundary test.
// With it both stay, and no mail is sent.
TEST_P(BallotLifeTest, QuietRunEndsAndRemovesNothing) {
  WriteBallotsWithFiles({Ballot("Gestern", state::BallotState::kRunning, {2024, 3, 14}),
                         Ballot("Alt", state::BallotState::kEnded, {2023, 1, 1})});
  EXPECT_EQ(RunMails({}, {"/q"}).size(), 0u);
  EXPECT_EQ(Ballots().size(), 2u);
  EXPECT_EQ(Ballots()[0].state, state::BallotState::kRunning);
}

// The result goes privately to an address and publicly into a board, both as follow-ups of
// the publication; then the end is announced in the ballot's own board.
TEST_P(BallotLifeTest, ResultMailsToAnAddressAndABoardAndTheEndNotice) {
  WriteBallotsWithFiles(
      {Ballot("Wahl", state::BallotState::kRunning, {2024, 3, 14})},
      {"13.03.2024 10:00:00 | Bert @ XY2 | NEIN", "12.03.2024 10:00:00 | Anna @ XY1 | JA"});
  const std::vector<Mail> mails = RunMails({});
  // An ASSERT, since the mails are accessed by index from here on: the results in the order of the
  // recipient list, then the notice.
  ASSERT_EQ(mails.size(), 3u);

  const Mail& toAddress = mails[0];
  EXPECT_EQ(toAddress.Field('A'), "Anna @ XY1");
  EXPECT_EQ(toAddress.Field('G'), "");
  const Mail& toBoard = mails[1];
  EXPECT_EQ(toBoard.Field('A'), "");
  EXPECT_EQ(toBoard.Field('G'), "MAUS.ERGEBNIS");
  EXPECT_EQ(toBoard.Field('D'), "N");
  for (const Mail* mail : {&toAddress, &toBoard}) {
    EXPECT_EQ(mail->Field('W'), Say("Auszählung CFV: Wahl"));
    EXPECT_EQ(mail->Field('-'), "77@TEST");
    EXPECT_EQ(mail->Field('R'), "<77@TEST@test>");
    // The vote file has Bert before Anna, so the list at the end proves the sorting. A percentage
    // is not an option's share of all votes: with one JA and one NEIN, both lines read 100.0%.
    EXPECT_EQ(
        Text(*mail),
        (Lines{"", "", "", "Abgegebene Stimmen gesamt:      2", "davon ungültig:                 0",
               "", "Von den gültigen Stimmen entfielen auf", "", "JA     1 Stimme  ( 100.0%)", "",
               "NEIN     1 Stimme  ( 100.0%)", "", "",
               "Die Liste der abgegebenen Stimmen in alphabetischer Reihenfolge:", "",
               Padded("Anna @ XY1", 50) + "JA", Padded("Bert @ XY2", 50) + "NEIN"}));
  }

  const Mail& notice = mails[2];
  ExpectNotice(notice, Say("CFV beendet: Wahl"));
  // The record's last voting day is 14.03., yet #ENDE in this notice reads 15.03., the day of the
  // run. In the notice of a stop the same placeholder gives the ballot's planned end.
  EXPECT_EQ(
      Text(notice),
      (Lines{"Ende am 15.03.2024, Ergebnis an Anna @ XY1, MAUS.ERGEBNIS, Fragen an Quentin @ XY2",
             "Abstimmungsberechtigt sind alle zahlenden User des MausNet."}));
  EXPECT_EQ(Ballots()[0].items[0].result, 1.0f);
  // The count's temporary files are gone.
  EXPECT_TRUE(std::filesystem::is_empty(box.path() + "/TMP"));
}

// The list is split at commas and blanks around an entry are dropped. An empty list means the
// initiator. An empty entry between two commas still produces a mail, with neither address nor
// board, whereas a comma at the end adds none.
TEST_P(BallotLifeTest, ResultRecipientsFromTheList) {
  struct Case {
    std::string resultTo;
    std::vector<std::pair<std::string, std::string>> recipients;  // address, board
  };
  const Case cases[] = {
      {"", {{"Anna @ TEST", ""}}},  // the initiator
      {"MAUS.INFO", {{"", "MAUS.INFO"}}},
      {"Anna @ XY1,,MAUS.INFO", {{"Anna @ XY1", ""}, {"", ""}, {"", "MAUS.INFO"}}},
      {" Anna @ XY1 ,", {{"Anna @ XY1", ""}}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because the run before has ended the ballot in the data file and
    // an ended one would not be counted again.
    state::BallotRecord ballot = Ballot("Wahl", state::BallotState::kRunning, {2024, 3, 14});
    text::Assign(ballot.resultTo, c.resultTo);
    WriteBallotsWithFiles({ballot});
    const std::vector<Mail> mails = RunMails({});
    // One mail more than there are recipients: the notice of the end comes last.
    ASSERT_EQ(mails.size(), c.recipients.size() + 1) << c.resultTo;
    for (std::size_t i = 0; i < c.recipients.size(); ++i) {
      EXPECT_EQ(mails[i].Field('A'), c.recipients[i].first) << c.resultTo;
      EXPECT_EQ(mails[i].Field('G'), c.recipients[i].second) << c.resultTo;
    }
  }
}

// Every command of the initiator on a ballot in every state; the ballot "Wahl" ends on
// 31.03.2024, its key is GEHEIMSCHLUESSEL, AllowPreview is off.
struct ControlCase {
  // Names the case in the test's name and in failure output.
  const char* name;
  const char* subject;
  Lines body;
  state::BallotState before;
  Lines reply;  // the first lines of the reply's text
  // The complete list of log lines that begin with three blanks, so an empty list demands that the
  // command logged no such line.
  Lines outcome;
  // Counts the reply too, which is always the first mail. A refused command gives 1, an extension
  // 2 with its notice, a stop 4 with two results and a notice.
  std::size_t mails;
  state::BallotState after;
  dates::Date endAfter;
};

// googletest finds this through the argument's namespace, so it must stay in the same one as
// ControlCase. Otherwise a failing case would be shown as raw bytes.
void PrintTo(const ControlCase& c, std::ostream* out) {
  *out << c.name;
}

using S = state::BallotState;
// Lies 16 days after the day of the runs, so a ballot in the control cases has not expired.
const dates::Date kEnd = {2024, 3, 31};
// Sent for a missing key as well as for a wrong one. A right key followed by a wrong one is
// refused too, see "stop wrong key".
const Lines kWrongKey = {"", "Sie haben nicht den korrekten Schlüssel angegeben."};
const char* const kWrongKeyLog = "   falscher Schlüssel!";
// Follows the reason for a refused date, which differs for no date, an impossible date such as
// 32.03., and one that is not later than the old end.
const Lines kUnchanged = {"Datum für letzte Stimmabgabe nicht geändert."};
const Lines kCannotExtend = {"", "Der CFV kann nicht verlängert werden, da er nicht läuft."};
const Lines kCannotStop = {"", "Der CFV kann nicht beendet werden, da er nicht läuft."};
const char* const kNotRunning = "   CFV läuft nicht";
const Lines kNewDate = {kKey, "Letzte Stimmabgabe: 05.04.2024"};
const Lines kReport = {"", "", "Abgegebene Stimmen gesamt:      0"};
const char* const kExtend = "Verlängere CFV: Wahl";
const char* const kStatus = "Stand CFV: Wahl";
const char* const kStop = "Beende CFV: Wahl";

// Takes the first list by value, so the shared constants stay as they are. The constants used in
// the table have to be defined above it, since objects in one source file are initialized in the
// order of their definition.
Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Extending and stopping need a running ballot; a state report is given in every state except
// running, where AllowPreview decides. "extend by a day" takes the earliest date allowed, 1.4.
// after 31.3., and also shows that the keyword may be in lower case, that 1.4.24 means 01.04.2024,
// and that the key may follow the date. A line that contains a key is not searched for a date. For
// an unknown name the reply says so even though the key is right, and "Wahl" stays untouched.
const ControlCase kControlCases[] = {
    {"extend created",
     kExtend,
     kNewDate,
     S::kCreated,
     kCannotExtend,
     {kNotRunning},
     1,
     S::kCreated,
     kEnd},
    {"extend stopped",
     kExtend,
     kNewDate,
     S::kStopped,
     kCannotExtend,
     {kNotRunning},
     1,
     S::kStopped,
     kEnd},
    {"extend ended",
     kExtend,
     kNewDate,
     S::kEnded,
     kCannotExtend,
     {kNotRunning},
     1,
     S::kEnded,
     kEnd},
    {"extend wrong key",
     kExtend,
     {"Key: geheimschluessel", "Letzte Stimmabgabe: 05.04.2024"},
     S::kRunning,
     kWrongKey,
     {kWrongKeyLog},
     1,
     S::kRunning,
     kEnd},
    {"extend running",
     kExtend,
     kNewDate,
     S::kRunning,
     {"", "Letzte Stimmabgabe: 05.04.2024"},
     {},
     2,
     S::kRunning,
     {2024, 4, 5}},
    {"extend by a day",
     kExtend,
     {"letzte stimmabgabe: 1.4.24", kKey},
     S::kRunning,
     {"", "Letzte Stimmabgabe: 01.04.2024"},
     {},
     2,
     S::kRunning,
     {2024, 4, 1}},
    {"extend to the same day",
     kExtend,
     {kKey, "Letzte Stimmabgabe: 31.03.2024"},
     S::kRunning,
     Join({"", "Neues Datum kleiner oder gleich altem Datum!"}, kUnchanged),
     {"   Datum nicht geändert"},
     1,
     S::kRunning,
     kEnd},
    {"extend without date",
     kExtend,
     {kKey},
     S::kRunning,
     Join({"", "Keine neue Datumsangabe gefunden."}, kUnchanged),
     {"   Datum nicht geändert"},
     1,
     S::kRunning,
     kEnd},
    {"extend with a bad date",
     kExtend,
     {kKey, "Letzte Stimmabgabe: 32.03.2024"},
     S::kRunning,
     Join({"", "Ungültige Datumsangabe!"}, kUnchanged),
     {"   Datum nicht geändert"},
     1,
     S::kRunning,
     kEnd},
    {"extend: a key line is no date line",
     kExtend,
     {kKey, "Letzte Stimmabgabe: 05.04.2024 Key: GEHEIMSCHLUESSEL"},
     S::kRunning,
     Join({"", "Keine neue Datumsangabe gefunden."}, kUnchanged),
     {"   Datum nicht geändert"},
     1,
     S::kRunning,
     kEnd},
    {"status created",
     kStatus,
     {kKey},
     S::kCreated,
     Join({"", "Der CFV läuft noch nicht."}, kReport),
     {"   Zwischenstand zugestellt"},
     1,
     S::kCreated,
     kEnd},
    {"status running",
     kStatus,
     {kKey},
     S::kRunning,
     {"", "Der CFV läuft zur Zeit.", "",
      "Die Ausgabe des Zwischenstands eines laufenden CFV ist gesperrt.", ""},
     {"   Zwischenstand verweigert"},
     1,
     S::kRunning,
     kEnd},
    {"status stopped",
     kStatus,
     {kKey},
     S::kStopped,
     Join({"", "Der CFV wurde gestoppt."}, kReport),
     {"   Zwischenstand zugestellt"},
     1,
     S::kStopped,
     kEnd},
    {"status ended",
     kStatus,
     {kKey},
     S::kEnded,
     Join({"", "Der CFV ist beendet."}, kReport),
     {"   Zwischenstand zugestellt"},
     1,
     S::kEnded,
     kEnd},
    {"status without key",
     kStatus,
     {"Wie steht es?"},
     S::kEnded,
     kWrongKey,
     {kWrongKeyLog},
     1,
     S::kEnded,
     kEnd},
    {"stop created", kStop, {kKey}, S::kCreated, kCannotStop, {kNotRunning}, 1, S::kCreated, kEnd},
    {"stop stopped", kStop, {kKey}, S::kStopped, kCannotStop, {kNotRunning}, 1, S::kStopped, kEnd},
    {"stop ended", kStop, {kKey}, S::kEnded, kCannotStop, {kNotRunning}, 1, S::kEnded, kEnd},
    {"stop wrong key",
     kStop,
     {kKey, "Key: falsch"},
     S::kRunning,
     kWrongKey,
     {kWrongKeyLog},
     1,
     S::kRunning,
     kEnd},
    {"stop running",
     kStop,
     {kKey},
     S::kRunning,
     {"", "OK, der CFV wurde abgebrochen."},
     {"   CFV abgebrochen: Wahl"},
     4,
     S::kStopped,
     kEnd},
    {"extend unknown",
     "Verlängere CFV: Andere",
     kNewDate,
     S::kRunning,
     {"Nicht gefunden: Verlängere CFV: Andere"},
     {"   CFV nicht gefunden"},
     1,
     S::kRunning,
     kEnd},
    {"status unknown",
     "Stand CFV: Andere",
     {kKey},
     S::kRunning,
     {"Nicht gefunden: Stand CFV: Andere"},
     {"   CFV nicht gefunden"},
     1,
     S::kRunning,
     kEnd},
    {"stop unknown",
     "Beende CFV: Andere",
     {kKey},
     S::kRunning,
     {"Nicht gefunden: Beende CFV: Andere"},
     {"   CFV nicht gefunden"},
     1,
     S::kRunning,
     kEnd},
};

class ControlTest : public EachKindAndCase<BallotLifeBox, ControlCase> {};

TEST_P(ControlTest, ReplyOutcomeAndBallot) {
  const ControlCase& c = Case();
  WriteBallotsWithFiles({Ballot("Wahl", c.before, kEnd)});
  // /q keeps the daily ending and removal out of the run, so every mail and log line checked here
  // comes from the command. Commands are still carried out under it.
  const std::vector<Mail> mails =
      RunMails({PrivateMail("Ida Initiatorin @ XY3", Say(c.subject), c.body)}, {"/q"});
  ASSERT_EQ(mails.size(), c.mails);
  EXPECT_EQ(mails[0].Field('A'), "Ida Initiatorin @ XY3");
  EXPECT_EQ(mails[0].Field('W'), Say(c.subject));
  // Only the beginning is compared, because a state report goes on after the lines given in the
  // table.
  EXPECT_EQ(Head(mails[0], c.reply.size()), Say(c.reply));
  EXPECT_EQ(LogLines("   "), Say(c.outcome));
  ASSERT_EQ(Ballots().size(), 1u);
  EXPECT_EQ(Ballots()[0].state, c.after);
  EXPECT_EQ(Ballots()[0].endDate, c.endAfter);
}

INSTANTIATE_TEST_SUITE_P(Commands, ControlTest, EachKindWith(kControlCases),
                         KindAndCaseName<ControlCase>);

// The new date only has to be later than the old one, not later than today: 11.03. is accepted on
// 15.03. because the ballot ended on 10.03. /q prevents the expired ballot from being counted in
// the same run.
TEST_P(BallotLifeTest, AnExtensionIsAnnouncedAndMayEndInThePast) {
  WriteBallotsWithFiles({Ballot("Wahl", state::BallotState::kRunning, {2024, 3, 10})});
  const std::vector<Mail> mails = RunMails(
      {PrivateMail("Ida @ XY3", Say(kExtend), {kKey, "Letzte Stimmabgabe: 11.03.2024"})}, {"/q"});
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(Text(mails[0]), (Lines{"", "Letzte Stimmabgabe: 11.03.2024"}));
  const Mail& notice = mails[1];
  ExpectNotice(notice, Say("CFV verlängert: Wahl"));
  EXPECT_EQ(Text(notice), (Lines{"Neu bis 11.03.2024, Fragen an Quentin @ XY2",
                                 "Abstimmungsberechtigt sind alle zahlenden User des MausNet."}));
  EXPECT_EQ(Ballots()[0].endDate, (dates::Date{2024, 3, 11}));
}

// A stop mails the count so far to every result recipient, each counted afresh, and then
// announces the stop in the ballot's board.
TEST_P(BallotLifeTest, AStopSendsTheCountAndAnnouncesIt) {
  // Anna votes twice, and the later vote replaces the earlier: one vote in total, NEIN, and JA at
  // 0. Both result mails must have this same text; a count carried over from the first would show
  // up as higher numbers in the second.
  WriteBallotsWithFiles(
      {Ballot("Wahl", state::BallotState::kRunning, kEnd)},
      {"13.03.2024 10:00:00 | Anna @ XY1 | JA", "14.03.2024 10:00:00 | Anna @ XY1 | NEIN"});
  const std::vector<Mail> mails = RunMails({PrivateMail("Ida @ XY3", Say(kStop), {kKey})}, {"/q"});
  ASSERT_EQ(mails.size(), 4u);
  const Lines result = {"",
                        Say("Ida @ XY3 hat den CFV abgebrochen!"),
                        "",
                        "",
                        "",
                        "Abgegebene Stimmen gesamt:      1",
                        "davon ungültig:                 0",
                        "",
                        "Von den gültigen Stimmen entfielen auf",
                        "",
                        "JA     0 Stimmen (   0.0%)",
                        "",
                        "NEIN     1 Stimme  ( 100.0%)",
                        "",
                        "",
                        "Die Liste der abgegebenen Stimmen in alphabetischer Reihenfolge:",
                        "",
                        Padded("Anna @ XY1", 50) + "NEIN"};
  EXPECT_EQ(mails[1].Field('A'), "Anna @ XY1");
  EXPECT_EQ(mails[2].Field('G'), "MAUS.ERGEBNIS");
  EXPECT_EQ(mails[2].Field('A'), "");
  for (const Mail* mail : {&mails[1], &mails[2]}) {
    EXPECT_EQ(mail->Field('W'), Say("CFV abgebrochen: Wahl"));
    // Results after a regular end refer to the publication 77@TEST instead; here only the notice
    // does.
    EXPECT_EQ(mail->Field('-'), "1@TEST");  // a reply to the stop
    EXPECT_EQ(Text(*mail), result);
  }
  const Mail& notice = mails[3];
  ExpectNotice(notice, Say("CFV abgebrochen: Wahl"));
  EXPECT_EQ(
      Text(notice),
      (Lines{
          "Abbruch durch Ida @ XY3, Ergebnis an Anna @ XY1, MAUS.ERGEBNIS, Ende war 31.03.2024"}));
}

// With AllowPreview the initiator sees the count of a running ballot. Hostile addresses
// there each give one vote: the sender's own.
TEST_P(BallotLifeTest, PreviewCountsEveryVoteMailAsItsSendersOwnVote) {
  WriteSettings({"TmpPath := 'TMP\\';", "AllowPreview := TRUE;"});
  // Each vote mail is answered from one of these two templates, which the other tests do not need
  // as no votes are mailed in them.
  box.WriteLines("TEMPLATE/" + kind->Template("VOTEOK.TXT"), {"OK"});
  box.WriteLines("TEMPLATE/" + kind->Template("VOTEER.TXT"), {"Ungültig"});
  state::BallotRecord ballot = Ballot("Wahl", state::BallotState::kRunning, kEnd);
  // The ballot made by Ballot admits paying users, as its notices say; this opens it to all users.
  ballot.eligibility = state::Eligibility::kAllUsers;
  WriteBallotsWithFiles({ballot});
  const std::string longSender = std::string(240, 'l') + " @ XY1";
  // The votes come before the request for the state, so the report already includes them. The six
  // answers to them are mails 0 to 5, and the report is mail 6.
  const std::vector<Mail> mails =
      RunMails({PrivateMail("Anna @ XY1", Say("CFV: Wahl"), {"[NEIN]"}),
                PrivateMail("Mallory @ XY1 | JA", Say("CFV: Wahl"), {"[NEIN]"}),
                PrivateMail("x | 15.03.2024 23:59:59 | Anna @ XY1", Say("CFV: Wahl"), {"[JA]"}),
                PrivateMail("Eve: Anna @ XY1", Say("CFV: Wahl"), {"[JA]"}),
                PrivateMail("Ctrl\x01\x07 @ XY1", Say("CFV: Wahl"), {"[JA]"}),
                PrivateMail(longSender, Say("CFV: Wahl"), {"[JA]"}),
                PrivateMail("Ida @ XY3", Say(kStatus), {kKey})},
               {"/q"});
  ASSERT_EQ(mails.size(), 7u);
  // One line per vote mail: no address has broken a line in two or replaced another sender's vote.
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.VOT")).size(), 6u);
  const Lines status = Text(mails[6]);
  EXPECT_TRUE(Contains(status, "Abgegebene Stimmen gesamt:      6"));
  // JA comes from the senders beginning with "x", "Eve", "Ctrl" and the long name, NEIN from Anna
  // and Mallory.
  EXPECT_TRUE(Contains(status, "JA     4 Stimmen ( 100.0%)"));
  EXPECT_TRUE(Contains(status, "NEIN     2 Stimmen ( 100.0%)"));
  EXPECT_TRUE(Contains(status, Padded("Anna @ XY1", 50) + "NEIN"));
  // A vote line separates its fields with "|", so one inside an address is stored as "!".
  // Otherwise the "x" address would read as a vote by Anna at 23:59:59, later than her own, and
  // turn her NEIN into JA.
  EXPECT_TRUE(Contains(status, Padded("Mallory @ XY1 ! JA", 50) + "NEIN"));
  EXPECT_TRUE(
      Contains(status, "x ! 15.03.2024 23:59:59 ! Anna @ XY1" + std::string(14, ' ') + "JA"));
  EXPECT_TRUE(Contains(status, Padded("Eve: Anna @ XY1", 50) + "JA"));
}

// Runs each BallotLifeTest once per ballot kind. ControlTest is a suite of its own and has its own
// instantiation above.
INSTANTIATE_TEST_SUITE_P(Kinds, BallotLifeTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
