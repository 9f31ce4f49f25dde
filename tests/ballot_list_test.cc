// "Liste" as a box sees it: the vote leaders' list of every ballot, CFVs and CFOs, without
// the local ones for a leader who is not of this box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/strings.h"

namespace program_test {
namespace {

// Four ballots: a running CFV of both types, a CFO of neither type that was never started
// and has no board, a local CFV that was stopped, an ended CFO for sysops.
std::vector<state::BallotRecord> FourBallots() {
  state::BallotRecord wahl = SampleBallot("Wahl", "QZPUBLIC00");
  wahl.flags = state::kFlagOmov | state::kFlagPersonenwahl;
  wahl.votesPerVoter = 3;
  wahl.endDate = {2024, 3, 31};
  text::Assign(wahl.queriesTo, "Quentin @ XY2");

  state::BallotRecord treffen = SampleBallot("Treffen", "");
  treffen.flags = state::kFlagCfo;
  treffen.votesPerVoter = state::kVotesNotGiven;
  treffen.endDate = {state::kDurationYear, state::kDurationMonth, 14};
  treffen.eligibility = state::Eligibility::kAllUsers;
  treffen.state = state::BallotState::kCreated;
  text::Assign(treffen.group, "");
  text::Assign(treffen.key, "T");

  state::BallotRecord lokal = SampleBallot("Lokal", "QZPUBLIC02");
  lokal.eligibility = state::Eligibility::kLocalUsers;
  lokal.state = state::BallotState::kStopped;

  state::BallotRecord sysops = SampleBallot("Sysops", "QZPUBLIC03");
  sysops.flags = state::kFlagCfo | state::kFlagOmov;
  sysops.eligibility = state::Eligibility::kSysops;
  sysops.state = state::BallotState::kEnded;
  sysops.endDate = {2024, 3, 1};
  return {wahl, treffen, lokal, sysops};
}

class BallotListTest : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    // A sysop entry, a leader at another box, and the sysops of this box: Sara by the
    // box's description file, Otto only by the user file.
    WriteSettings({"AL.1.Name := 'SYSOP';"});
    box.WriteLines("TALLYRIX.ALS", {"+:Rita @ FERN"});
    box.WriteLines("TEST.EXP", {"%S Sara Sysop"});
    box.WriteBytes("MUSER.DAT", UserFile({{'S', "Otto", "Oberst"}}));
  }

  // The names of the ballots the mail lists.
  static Lines Listed(const Mail& reply) {
    Lines names;
    for (const std::string& line : Text(reply)) {
      if (line.starts_with("Name des ")) names.push_back(line);
    }
    return names;
  }
};

// The blocks of FourBallots() in the listing.
const Lines kWahlBlock = {"Name des CFV: Wahl",
                          "Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
                          "Abstimmungstyp: OMOV Personenwahl",
                          "Stimmen pro Wähler: maximal 3",
                          "Letzte Stimmabgabe: 31.03.2024",
                          "Gruppe: MAUS.INFO",
                          "Initiator: Anna @ TEST",
                          "Rückfragen an: Quentin @ XY2",
                          "Auswertung an: Anna @ TEST, MAUS.INFO",
                          "Key: GEHEIMSCHLUESSEL",
                          "+ Der CFV/CFO läuft zur Zeit.",
                          ""};
const Lines kTreffenBlock = {
    "Name des CFO: Treffen",
    "Abstimmungsberechtigt sind alle, die per E-Mail eine Stimme abgeben können.",
    "Abstimmungstyp: Normal",
    "Laufzeit: 14 Tage",
    "Gruppe: ",
    "Initiator: Anna @ TEST",
    "Rückfragen an: Anna @ TEST",
    "Auswertung an: Anna @ TEST, MAUS.INFO",
    "Key: T",
    "o Der CFV/CFO läuft noch nicht.",
    ""};
const Lines kLokalBlock = {"Name des CFV: Lokal",
                           "Abstimmungsberechtigt sind alle User der MAUS TEST",
                           "Abstimmungstyp: Normal",
                           "Stimmen pro Wähler: maximal 1",
                           "Letzte Stimmabgabe: 31.12.2099",
                           "Gruppe: MAUS.INFO",
                           "Initiator: Anna @ TEST",
                           "Rückfragen an: Anna @ TEST",
                           "Auswertung an: Anna @ TEST, MAUS.INFO",
                           "Key: GEHEIMSCHLUESSEL",
                           "- Der CFV/CFO wurde gestoppt.",
                           ""};
const Lines kSysopsBlock = {"Name des CFO: Sysops",
                            "Abstimmungsberechtigt sind alle Sysops des MausNet.",
                            "Abstimmungstyp: OMOV",
                            "Stimmen pro Wähler: maximal 1",
                            "Letzte Stimmabgabe: 01.03.2024",
                            "Gruppe: MAUS.INFO",
                            "Initiator: Anna @ TEST",
                            "Rückfragen an: Anna @ TEST",
                            "Auswertung an: Anna @ TEST, MAUS.INFO",
                            "Key: GEHEIMSCHLUESSEL",
                            "= Der CFV/CFO ist beendet.",
                            ""};

Lines Blocks(std::initializer_list<const Lines*> blocks) {
  Lines lines;
  for (const Lines* block : blocks) lines.insert(lines.end(), block->begin(), block->end());
  return lines;
}

TEST_F(BallotListTest, ALocalLeaderGetsEveryBallotByteForByte) {
  WriteBallots(FourBallots());
  Run({PrivateMail(kLeader, "Liste", {"Bitte"})}, {"/q"});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 1u);
  EXPECT_EQ(infile[0].Field('A'), kLeader);
  EXPECT_EQ(infile[0].Field('W'), "Liste");
  EXPECT_EQ(Text(infile[0]), Blocks({&kWahlBlock, &kTreffenBlock, &kLokalBlock, &kSysopsBlock}));
  EXPECT_EQ(Outcomes(), (Lines{"   Liste aller CFVs zugestellt"}));
}

// Whether a leader is of this box is decided on his entry: a sysop of this box found
// through the entry SYSOP is not. A sysop who is no leader gets no list at all.
TEST_F(BallotListTest, WhoSeesWhichBallots) {
  WriteBallots(FourBallots());
  const Lines all = {"Name des CFV: Wahl", "Name des CFO: Treffen", "Name des CFV: Lokal",
                     "Name des CFO: Sysops"};
  const Lines notLocal = {"Name des CFV: Wahl", "Name des CFO: Treffen", "Name des CFO: Sysops"};
  Run({PrivateMail(kLeader, "Liste", {"x"}), PrivateMail("Rita @ FERN", "Liste", {"x"}),
       PrivateMail("Sara Sysop @ TEST", "Liste", {"x"}),
       PrivateMail("Otto Oberst @ TEST", "Liste", {"x"}),
       PrivateMail("Otto Oberst @ TEST", "AL Liste", {"x"})},
      {"/q"});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 5u);
  EXPECT_EQ(Listed(infile[0]), all);
  EXPECT_EQ(Listed(infile[1]), notLocal);
  EXPECT_EQ(Listed(infile[2]), notLocal);
  EXPECT_EQ(Text(infile[3]), (Lines{"Kein AL: Liste"}));
  EXPECT_EQ(infile[4].Field('W'), "AL Liste");
  EXPECT_EQ(Outcomes(),
            (Lines{"   Liste aller CFVs zugestellt", "   Liste der nicht-lokalen CFVs zugestellt",
                   "   Liste der nicht-lokalen CFVs zugestellt", "   Absender ist kein AL",
                   "   AL-Liste zugestellt"}));
}

// The listing is the vote leaders' tool to oversee every ballot: each of them sees every
// key, also of a ballot whose initiator he is not, and so does every sysop whom the entry
// SYSOP makes a leader.
TEST_F(BallotListTest, EveryLeaderSeesTheKeys) {
  WriteBallots(FourBallots());
  Run({PrivateMail("Rita @ FERN", "Liste", {"x"}),
       PrivateMail("Sara Sysop @ TEST", "Liste", {"x"})},
      {"/q"});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 2u);
  const Lines notLocal = Blocks({&kWahlBlock, &kTreffenBlock, &kSysopsBlock});
  EXPECT_EQ(infile[0].Field('A'), "Rita @ FERN");
  EXPECT_EQ(Text(infile[0]), notLocal);
  EXPECT_EQ(infile[1].Field('A'), "Sara Sysop @ TEST");
  EXPECT_EQ(Text(infile[1]), notLocal);
}

TEST_F(BallotListTest, AnEmptyTableOrOnlyLocalBallotsGiveAReplyWithoutBlocks) {
  Run({PrivateMail(kLeader, "Liste", {"x"})});
  ASSERT_EQ(box.Infile().size(), 1u);
  EXPECT_EQ(Text(box.Infile()[0]), Lines{});

  WriteBallots({FourBallots()[2]});
  Run({PrivateMail("Rita @ FERN", "Liste", {"x"})}, {"/q"});
  ASSERT_EQ(box.Infile().size(), 1u);
  EXPECT_EQ(Text(box.Infile()[0]), Lines{});
  EXPECT_EQ(Outcomes(), (Lines{"   Liste der nicht-lokalen CFVs zugestellt"}));
}

// A new ballot is listed with its running time, a started one with its last voting day.
TEST_F(BallotListTest, TheStartFixesTheListedEnd) {
  Run({PrivateMail(kLeader, "Neuer CFO: Treffen", {"Key: T", "Laufzeit: 2 Wochen", "[JA]"}),
       PrivateMail(kLeader, "Liste", {"x"}),
       PrivateMail(kLeader, "Starte CFO: Treffen", {"Key: T"}),
       PrivateMail(kLeader, "Liste", {"x"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 5u);  // with the publication
  const Lines before = Text(infile[1]);
  const Lines after = Text(infile[4]);
  ASSERT_EQ(before.size(), 11u);
  ASSERT_EQ(after.size(), 11u);
  EXPECT_EQ(before[3], "Laufzeit: 14 Tage");
  EXPECT_EQ(before[9], "o Der CFV/CFO läuft noch nicht.");
  EXPECT_EQ(after[3], "Letzte Stimmabgabe: 29.03.2024");
  EXPECT_EQ(after[9], "+ Der CFV/CFO läuft zur Zeit.");
}

}  // namespace
}  // namespace program_test
