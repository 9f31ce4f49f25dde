#include "ballots/ballot_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "dates/random.h"
#include "fileio/file_io.h"
#include "state/ballot_table.h"
#include "state/leader_table.h"
#include "state/mail_records.h"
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
  dates::InitClock();
  struct Case {
    dates::Date end;
    bool tooManyItems;
    bool ok;
    std::string fehler;
  };
  const std::string tooShort("Ein CFV muß mindestens 7 Tage laufen."_cp);
  const std::string tooMany = "Sie haben zu viele Abstimmungspunkte angegeben (Maximum: 32).";
  const Case cases[] = {
      {DurationDate(7), false, true, ""},   {DurationDate(6), false, false, tooShort},
      {{1997, 8, 23}, false, true, ""},     {{1997, 8, 22}, false, false, tooShort},
      {{1997, 8, 1}, true, false, tooMany}, {DurationDate(14), true, false, tooMany},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.end.day) + "." + std::to_string(c.end.month));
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
    dir.Write("TEMPLATE/V_ERROR.TXT", "Fehler: #FEHLER\r\n");
    dir.Write("TEST.EXP", "");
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

TEST_F(BallotCommandTest, AKeyOfTheTextNeedsNoSource) {
  keySource = NoKey;
  ReadMailWithBody("Anna @ TEST", "Neuer CFV: Wahl", {"Key: EIGEN", "[JA]"});
  DoNewCfv(BallotKind::kCfv, state::currentMail);
  EXPECT_EQ(state::ballotTable[0].key.view(), "EIGEN");
  EXPECT_TRUE(dir.Exists("QZ_CFV00.TXT"));
}

// The disk fails while the new text takes the old one's place: the ballot stays as it was,
// text and record alike, and the sender is told so.
TEST_F(BallotCommandTest, AChangeWhoseTextCannotBeStoredChangesNothing) {
  state::BallotRecord& ballot = state::ballotTable[0];
  text::Assign(ballot.name, "Wahl");
  text::Assign(ballot.key, "K");
  text::Assign(ballot.textFile, "QZ_CFV00.TXT");
  ballot.endDate = DurationDate(14);
  const state::BallotRecord before = ballot;
  dir.Write("QZ_CFV00.TXT", "alt\r\n");
  for (const fileio::Fault fault :
       {fileio::Fault::kFlush, fileio::Fault::kFsync, fileio::Fault::kRename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    ReadMailWithBody("Anna @ TEST", "Ändere CFV: Wahl"_cp,
                     {"Key: K", "Laufzeit: 3 Wochen", "[JA]"});
    fileio::SetFaultForTesting(fault);
    DoChangeCfv(BallotKind::kCfv, state::currentMail);
    EXPECT_GE(fileio::InjectedFaultsForTesting(), 1u);
    fileio::SetFaultForTesting(fileio::Fault::kNone);
    EXPECT_EQ(dir.Read("QZ_CFV00.TXT"), "alt\r\n");
    EXPECT_FALSE(dir.Exists("QZ_CFV00.$TX"));
    EXPECT_EQ(ballot.endDate, before.endDate);
    EXPECT_TRUE(ballot.items[0].ident.empty());
  }
  const Lines infile = Infile();
  EXPECT_EQ(std::count(infile.begin(), infile.end(),
                       text::Utf8ToCp437(":Fehler: Der neue Text konnte nicht gespeichert werden; "
                                         "der CFV bleibt unverändert.")),
            3);
  const Lines log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       " * (DoChangeCfv): CFV-Text 'QZ_CFV00.TXT' konnte nicht ersetzt werden!"),
            3);
}

}  // namespace
}  // namespace ballots
