// "Starte CFV:": the reply, the publication in the ballot's board, and the running ballot
// in the data file, whose publication identifier a later log block of the box updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dates/date_time.h"
#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/strings.h"

namespace program_test {
namespace {

const Mail kStart = PrivateMail(kLeader, "Starte CFV: Wahl", {"Bitte starten", "Key: WAHL-1997"});

// The service block in which the box names the daemon's own address.
Mail HeadBlock() {
  Mail head;
  head.id = "HEAD";
  head.body = {"UTallyrix", "ITEST"};
  return head;
}

class BallotStartTest : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    CreateWahl();
  }
};

TEST_F(BallotStartTest, PublishesTheBallotInItsBoardAndRemembersThePublication) {
  Run({HeadBlock(), kStart});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 2u);
  EXPECT_EQ(infile[0].Field('A'), kLeader);
  EXPECT_EQ(Text(infile[0]), (Lines{"", "OK. Der CFV wurde gestartet"}));

  const Mail& publication = infile[1];
  EXPECT_EQ(publication.fields,
            (std::map<char, std::string>{
                {'W', "CFV: Wahl"}, {'F', "Tallyrix @ TEST"}, {'G', "MAUS.WAHL"}, {'D', "N"}}));
  EXPECT_EQ(Text(publication),
            (Lines{"", "Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
                   "Abstimmungstyp: Normal", "Stimmen pro Wähler:  1",
                   "Letzte Stimmabgabe: 29.03.2024", "Rückfragen an: Anna @ TEST", "",
                   "Wer soll die Box leiten?", "[ANNA] Anna", "[BERT] Bert"}));
  EXPECT_EQ(Outcomes(), (Lines{"   CFV gestartet: Wahl"}));
  const Lines log = box.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), " > " + publication.id + ":  in MAUS.WAHL"),
            log.end());

  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  EXPECT_EQ(ballots[0].state, state::BallotState::kRunning);
  EXPECT_EQ(ballots[0].endDate, (dates::Date{2024, 3, 29}));
  EXPECT_EQ(ballots[0].publicationId.view(), publication.id);

  // The box reports under which identifier it filed the publication.
  Mail logBlock;
  logBlock.id = "LOG";
  logBlock.body = {"#" + publication.id, "=QZNEUEID00", "!=<wahl@test>"};
  Run({logBlock});
  EXPECT_EQ(Ballots()[0].publicationId.view(), "QZNEUEID00");
  EXPECT_EQ(Ballots()[0].publicationMsgId.view(), "<wahl@test>");
}

TEST_F(BallotStartTest, ALocalBallotIsPublishedLocallyAndAStoppedOneAgain) {
  Run({PrivateMail(kLeader, "Neuer CFV: Lokal",
                   {"Key: L", "Abstimmungsberechtigt: lokal", "Laufzeit: 7", "[JA]"})});
  std::vector<state::BallotRecord> ballots = Ballots();
  ASSERT_EQ(ballots.size(), 2u);
  ballots[0].state = state::BallotState::kStopped;
  text::Assign(ballots[0].publicationId, "QZALTEID00");
  WriteBallots(ballots);
  Run({kStart, PrivateMail(kLeader, "Starte CFV: Lokal", {"Key: L"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 4u);
  EXPECT_EQ(infile[1].Field('W'), "CFV: Wahl");
  EXPECT_EQ(infile[1].Field('F'), "Poster");
  EXPECT_EQ(infile[1].Field('D'), "N");
  EXPECT_EQ(infile[3].Field('W'), "CFV: Lokal");
  EXPECT_EQ(infile[3].Field('G'), "TEST.INFO");
  EXPECT_EQ(infile[3].Field('D'), "L");
  EXPECT_EQ(Outcomes(), (Lines{"   CFV gestartet: Wahl", "   CFV gestartet: Lokal"}));
  EXPECT_EQ(Ballots()[0].publicationId.view(), infile[1].id);
  EXPECT_EQ(Ballots()[1].endDate, (dates::Date{2024, 3, 22}));
}

TEST_F(BallotStartTest, RefusedInEveryOtherCaseWithOneShortReply) {
  Run({PrivateMail(kLeader, "Neuer CFV: Ohne Punkte", {"Key: OP", "Nur Text"})});
  std::vector<state::BallotRecord> ballots = Ballots();
  state::BallotRecord running = SampleBallot("Läuft", "QZPUBLIC00");
  state::BallotRecord ended = SampleBallot("Vorbei", "QZPUBLIC01");
  ended.state = state::BallotState::kEnded;
  ballots.push_back(running);
  ballots.push_back(ended);
  WriteBallots(ballots);
  Run({PrivateMail(kLeader, "Starte CFV: Wahl", {"ohne Schlüssel"}),
       PrivateMail(kLeader, "Starte CFV: Wahl", {"Key: WAHL-1997 "}),
       PrivateMail(kLeader, "Starte CFV: Wahl", {"Key: WAHL-1997", "Key: WAHL"}),
       PrivateMail(kLeader, "Starte CFV: Läuft", {"Key: GEHEIMSCHLUESSEL"}),
       PrivateMail(kLeader, "Starte CFV: Vorbei", {"Key: GEHEIMSCHLUESSEL"}),
       PrivateMail(kLeader, "Starte CFV: Ohne Punkte", {"Key: OP"}),
       PrivateMail(kLeader, "Starte CFV: Unbekannt", {"Key: OP"})});
  const auto infile = box.Infile();
  // Each mail gets one reply; the one that starts the ballot also its publication.
  ASSERT_EQ(infile.size(), 8u);
  const Lines wrongKey = {"", "Sie haben nicht den korrekten Schlüssel angegeben."};
  EXPECT_EQ(Text(infile[0]), wrongKey);
  EXPECT_EQ(infile[2].Field('W'), "CFV: Wahl");
  EXPECT_EQ(Text(infile[3]), wrongKey);
  EXPECT_EQ(Text(infile[4]),
            (Lines{"", "Der CFV kann nicht gestartet werden, da er bereits läuft."}));
  EXPECT_EQ(Text(infile[5]),
            (Lines{"", "Der CFV kann nicht gestartet werden, da er bereits beendet ist."}));
  EXPECT_EQ(Text(infile[6]), (Lines{"", "Der CFV kann nicht gestartet werden,",
                                    "da keine Abstimmungspunkte erkannt wurden."}));
  EXPECT_EQ(Text(infile[7]), (Lines{"Nicht gefunden: Starte CFV: Unbekannt"}));
  // A trailing blank of the key line does not count; the second mail starts the ballot.
  EXPECT_EQ(Outcomes(),
            (Lines{"   falscher Schlüssel!", "   CFV gestartet: Wahl", "   falscher Schlüssel!",
                   "   CFV läuft bereits", "   CFV bereits beendet",
                   "   keine Abstimmungspunkte erkannt", "   CFV nicht gefunden"}));
}

TEST_F(BallotStartTest, AnEndDateThatHasPassedIsStartedAllTheSame) {
  Run({PrivateMail(kLeader, "Neuer CFV: Datum",
                   {"Key: D", "Letzte Stimmabgabe: 25.03.2024", "[JA]"})});
  box.environment["TALLYRIX_NOW"] = "20240401120000";
  Run({PrivateMail(kLeader, "Starte CFV: Datum", {"Key: D"})});
  EXPECT_EQ(Outcomes(), (Lines{"   CFV gestartet: Datum"}));
  EXPECT_EQ(Ballots()[1].state, state::BallotState::kRunning);
  EXPECT_EQ(Ballots()[1].endDate, (dates::Date{2024, 3, 25}));
}

// Without its text the publication is empty, but the ballot still runs for its running
// time: a running time left in place would end it at the next check.
TEST_F(BallotStartTest, WithoutItsTextFileTheBallotRunsItsFullTime) {
  std::filesystem::remove(box.path() + "/QZ_CFV00.TXT");
  Run({kStart});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 2u);
  EXPECT_EQ(Text(infile[1]), Lines{});
  EXPECT_EQ(Errors(), (Lines{" * (RunCfv): Datei mit CFV-Text 'QZ_CFV00.TXT' konnte nicht "
                             "geöffnet werden!"}));
  EXPECT_EQ(Ballots()[0].state, state::BallotState::kRunning);
  EXPECT_EQ(Ballots()[0].endDate, (dates::Date{2024, 3, 29}));
}

}  // namespace
}  // namespace program_test
