#include "ballots/ballot_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "dates/random.h"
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

class DoNewCfvTest : public testing_support::BallotMailTest {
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
    BallotMailTest::TearDown();
  }
};

// A ballot without a key would be open to every mail with an empty "Key:" line.
TEST_F(DoNewCfvTest, WithoutAKeyNoBallotIsCreated) {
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

TEST_F(DoNewCfvTest, AKeyOfTheTextNeedsNoSource) {
  keySource = NoKey;
  ReadMailWithBody("Anna @ TEST", "Neuer CFV: Wahl", {"Key: EIGEN", "[JA]"});
  DoNewCfv(BallotKind::kCfv, state::currentMail);
  EXPECT_EQ(state::ballotTable[0].key.view(), "EIGEN");
  EXPECT_TRUE(dir.Exists("QZ_CFV00.TXT"));
}

}  // namespace
}  // namespace ballots
