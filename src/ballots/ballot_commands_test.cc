/*
 * Exercises the checks and the mail handlers for creating and changing ballots through their
 * visible results. The CheckCfv tests fill a record and parse flags by hand, then compare the
 * return value and the reason left in the shared placeholder. The handler tests run a whole mail
 * through DoNewCfv or DoChangeCfv and then inspect the ballot table, the files on disk, the reply
 * and the log. The key source and the injected fault are global, so a test sets them before the
 * handler call and the fixture resets them afterwards.
 */
#include "ballots/ballot_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ballots/ballot_store.h"
#include "dates/random.h"
#include "fileio/file_io.h"
#include "state/ballot_table.h"
#include "state/leader_table.h"
#include "state/mail_records.h"
#include "store/datafile.h"
#include "tests/support/ballot_mail_fixture.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {
namespace {

using testing_support::Cp437;
using testing_support::Lines;

std::string Fehler() {
  return std::string(state::PlaceholderValue(state::Placeholder::kFehler).view());
}

TEST(CheckCfvTest, AtLeastSevenDaysAndAtMost32Items) {
  ::setenv("TALLYRIX_NOW", "19970816123456", 1);
  // Today is now 16 August 1997. CheckCfv wants an end date of at least today plus 7 days, so 23
  // August passes and 22 August fails.
  dates::InitClock();
  struct Case {
    dates::Date end;
    bool tooManyItems;
    bool ok;
    std::string fehler;
  };
  const std::string tooShort("Ein CFV muß mindestens 7 Tage laufen."_cp);
  const std::string tooMany = "Sie haben zu viele Abstimmungspunkte angegeben (Maximum: 32).";
  // The end date 1 August is too early as well, yet the item limit is the expected reason: a later
  // failed check overwrites the text of an earlier one.
  const Case cases[] = {
      {DurationDate(7), false, true, ""},   {DurationDate(6), false, false, tooShort},
      {{1997, 8, 23}, false, true, ""},     {{1997, 8, 22}, false, false, tooShort},
      {{1997, 8, 1}, true, false, tooMany}, {DurationDate(14), true, false, tooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.end.day) + "." + std::to_string(c.end.month));
    // CheckCfv writes the reason only on failure, so without this reset an accepted case would
    // still show the text of the rejected one before it.
    state::ClearMail(state::replyMail);
    state::BallotRecord ballot;
    ballot.endDate = c.end;
    ParseFlags flags;
    flags.tooManyItems = c.tooManyItems;
    EXPECT_EQ(CheckCfv(BallotKind::kCfv, ballot, flags), c.ok);
    EXPECT_EQ(Fehler(), c.fehler);
  }
  ::unsetenv("TALLYRIX_NOW");
}

// A ballot that nobody could vote on, or with an item that no vote could name.
TEST(CheckCfvTest, NoVotesPerVoterOrAnUnusableIdentifier) {
  struct Case {
    std::uint16_t votesPerVoter;
    std::string badIdent;
    bool ok;
    std::string fehler;
  };
  const std::string noVotes("Die Zahl der Stimmen pro Wähler muss mindestens 1 sein."_cp);
  // The last case also shows that kVotesNotGiven passes the vote check: that check runs after the
  // identifier check and would have replaced its reason.
  const Case cases[] = {
      {1, "", true, ""},
      {0, "", false, noVotes},
      {state::kVotesNotGiven, "Die Kennung [*] ...", false, "Die Kennung [*] ..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.votesPerVoter);
    state::ClearMail(state::replyMail);
    state::BallotRecord ballot;
    // Long enough to pass the run time check, so the votes and the identifier alone decide.
    ballot.endDate = DurationDate(14);
    ballot.votesPerVoter = c.votesPerVoter;
    ParseFlags flags;
    text::Assign(flags.badIdent, c.badIdent);
    EXPECT_EQ(CheckCfv(BallotKind::kCfo, ballot, flags), c.ok);
    EXPECT_EQ(Fehler(), c.fehler);
  }
}

// A KeySource that fails every time and leaves the key empty.
bool NoKey(text::Text key) {
  key[0] = '\0';
  return false;
}

class BallotCommandTest : public testing_support::BallotMailTest {
 protected:
  void SetUp() override {
    BallotMailTest::SetUp();
    text::Assign(state::settings.templatePath, "TEMPLATE\\");
    std::filesystem::create_directory(dir.Join("TEMPLATE"));
    // The reply repeats this line with the reason filled in, which is what the tests search for.
    dir.Write("TEMPLATE/V_ERROR.TXT", "Fehler: #FEHLER\r\n");
    dir.Write("TEST.EXP", "");
    // Makes Anna a vote leader, so DoNewCfv skips the creator rule and the limits on open ballots.
    text::Assign(state::leaderTable[0].name, "Anna @ TEST");
  }
  void TearDown() override {
    keySource = dates::NewBallotKey;
    fileio::SetFaultForTesting(fileio::Fault::kNone);
    BallotMailTest::TearDown();
  }
};

// A ballot without a key would be open to every mail with an empty "Key:" line.
TEST_F(BallotCommandTest, WithoutAKeyNoBallotIsCreated) {
  keySource = NoKey;
  ReadMailWithBody("Anna @ TEST", "Neuer CFV: Wahl", {"[JA]", "[NEIN]"});
  DoNewCfv(BallotKind::kCfv, state::currentMail);
  // The key is requested only after both files were created, so a free slot and missing files
  // prove that the creation was undone.
  EXPECT_TRUE(state::ballotTable[0].IsFree());
  EXPECT_FALSE(dir.Exists("QZ_CFV00.TXT"));
  EXPECT_FALSE(dir.Exists("QZ_CFV00.VOT"));
  const Lines infile = Infile();
  EXPECT_NE(std::find(infile.begin(), infile.end(),
                      text::Utf8ToCp437(":Fehler: Es konnte kein Schlüssel erzeugt werden; bitte "
                                        "später noch einmal versuchen.")),
            infile.end());
  const Lines log = Log();
  EXPECT_NE(
      std::find(log.begin(), log.end(), text::Utf8ToCp437(" * (DoNewCfv): kein Schlüssel erzeugt")),
      log.end());
}

// DoNewCfv asks the source only when the parsed key is empty, so the failing one does no harm
// here.
TEST_F(BallotCommandTest, AKeyOfTheTextNeedsNoSource) {
  keySource = NoKey;
  ReadMailWithBody("Anna @ TEST", "Neuer CFV: Wahl", {"Key: EIGEN", "[JA]"});
  DoNewCfv(BallotKind::kCfv, state::currentMail);
  EXPECT_EQ(state::ballotTable[0].key.view(), "EIGEN");
  EXPECT_TRUE(dir.Exists("QZ_CFV00.TXT"));
}

// The disk fails while the new text or the changed record is stored: the ballot stays as it
// was, text, record and data file alike, and the sender is told so. The new text is in
// place only once the record that describes it is stored.
TEST_F(BallotCommandTest, AChangeThatCannotBeStoredChangesNothing) {
  // Refers to the table slot itself, so the checks below see what DoChangeCfv left there.
  state::BallotRecord& ballot = state::ballotTable[0];
  text::Assign(ballot.name, "Wahl");
  text::Assign(ballot.key, "K");
  text::Assign(ballot.textFile, "QZ_CFV00.TXT");
  ballot.endDate = DurationDate(14);
  ASSERT_TRUE(store::WriteDatafile());
  const std::string datafile = dir.Read("TALLYRIX.DAT");
  dir.Write("QZ_CFV00.TXT", "alt\r\n");
  const std::string textNotStored = text::Utf8ToCp437(
      ":Fehler: Der neue Text konnte nicht gespeichert werden; der CFV bleibt unverändert.");
  const std::string tableNotStored = ":Fehler: " + std::string(kNotStored);
  // nth selects which call of that kind fails. In the last case the data file already holds the
  // changed record, so the handler must write the old table back, which works because the fault
  // strikes once.
  const struct {
    fileio::Fault fault;
    std::uint32_t nth;
    std::string reply;
  } cases[] = {
      {fileio::Fault::kFlush, 1, textNotStored},   // the new text
      {fileio::Fault::kFsync, 1, textNotStored},   // the new text
      {fileio::Fault::kFlush, 2, tableNotStored},  // the data file
      {fileio::Fault::kRename, 1, tableNotStored},
      {fileio::Fault::kRename, 2, textNotStored},  // the new text, after the data file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.fault)) + ":" + std::to_string(c.nth));
    ReadMailWithBody("Anna @ TEST", "Ändere CFV: Wahl"_cp,
                     {"Key: K", "Laufzeit: 3 Wochen", "[JA]"});
    fileio::SetFaultForTesting(c.fault, c.nth, EIO);
    DoChangeCfv(BallotKind::kCfv, state::currentMail);
    // Proves that the handler really reached the failing step; otherwise the case would test
    // nothing.
    EXPECT_EQ(fileio::InjectedFaultsForTesting(), 1u);
    fileio::SetFaultForTesting(fileio::Fault::kNone);
    EXPECT_EQ(dir.Read("QZ_CFV00.TXT"), "alt\r\n");
    EXPECT_FALSE(dir.Exists("QZ_CFV00.$TX"));
    EXPECT_EQ(dir.Read("TALLYRIX.DAT"), datafile);
    EXPECT_EQ(ballot.endDate, DurationDate(14));
    EXPECT_TRUE(ballot.items[0].ident.empty());
    const Lines infile = Infile();
    EXPECT_NE(std::find(infile.begin(), infile.end(), c.reply), infile.end());
    // Empties the reply file, so that a reply from this round cannot satisfy the search in the
    // next.
    ASSERT_TRUE(fileio::CreateFile(runlog::infileHandle, "INFILE.TXT", fileio::Access::kWriteOnly,
                                   fileio::CreateKind::kReplace));
  }
  const Lines log = Log();
  // The log runs on through all five rounds: three fail on the text (first flush, fsync, second
  // rename) and two on the data file.
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       " * (DoChangeCfv): CFV-Text 'QZ_CFV00.TXT' konnte nicht ersetzt werden!"),
            3);
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       text::Utf8ToCp437(" * (DoChangeCfv): Datenfile nicht gespeichert, Änderung "
                                         "an 'Wahl' verworfen")),
            2);

  // Without a fault the same mail changes text and record together.
  ReadMailWithBody("Anna @ TEST", "Ändere CFV: Wahl"_cp, {"Key: K", "Laufzeit: 3 Wochen", "[JA]"});
  DoChangeCfv(BallotKind::kCfv, state::currentMail);
  // The key and the running time go into the record; only the item line stays in the text file.
  EXPECT_EQ(dir.Read("QZ_CFV00.TXT"), "[JA]\r\n");
  EXPECT_EQ(ballot.endDate, DurationDate(21));
  EXPECT_NE(dir.Read("TALLYRIX.DAT"), datafile);
}

}  // namespace
}  // namespace ballots
