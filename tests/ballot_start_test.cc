// "Starte CFV:" and "Starte CFO:": the reply, the publication in the ballot's board, and the
// running ballot in the data file, whose publication identifier a later log block of the box
// updates.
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

// The service block in which the box names the daemon's own address.
Mail HeadBlock() {
  // The body carries the name and the box that turn up joined in the publication's F field:
  // "UTallyrix" and "ITEST" give "Tallyrix @ TEST". A run without this block publishes under
  // "Poster" instead, as the test of the local ballot shows.
  Mail head;
  head.id = "HEAD";
  head.body = {"UTallyrix", "ITEST"};
  return head;
}

// Runs each test once per entry of kBallotKinds. Subjects and replies are written in the CFV
// wording and passed through Say, so a new text that names the kind has to go through Say as well.
class BallotStartTest : public EachKind<BallotBoxTest> {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    // Needs the box that the base SetUp prepares, so it comes second. Wahl is therefore the first
    // record in the table, and the tests rely on that when they read Ballots()[0].
    CreateWahl();
  }

  Mail Start() const {
    // The key stands on the second line, so each test that uses this mail also checks that free
    // text before the key line does no harm.
    return PrivateMail(kLeader, Say("Starte CFV: Wahl"), {"Bitte starten", "Key: WAHL-1997"});
  }
};

// Two runs: the first starts the ballot and stores the identifier of its publication, the second
// has only the box's log block to go by and must find the ballot through that stored identifier.
TEST_P(BallotStartTest, PublishesTheBallotInItsBoardAndRemembersThePublication) {
  Run({HeadBlock(), Start()});
  const auto infile = box.Infile();
  // ASSERT rather than EXPECT, since it leaves the test on failure and the indexing below would
  // otherwise reach past the end.
  ASSERT_EQ(infile.size(), 2u);
  EXPECT_EQ(infile[0].Field('A'), kLeader);
  EXPECT_EQ(Text(infile[0]), (Lines{"", Say("OK. Der CFV wurde gestartet")}));

  const Mail& publication = infile[1];
  // Compares the whole map, so a field too many fails too: a publication has a board in G but no
  // addressee in A.
  EXPECT_EQ(
      publication.fields,
      (std::map<char, std::string>{
          {'W', Say("CFV: Wahl")}, {'F', "Tallyrix @ TEST"}, {'G', "MAUS.WAHL"}, {'D', "N"}}));
  EXPECT_EQ(Text(publication),
            (Lines{"", "Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
                   "Abstimmungstyp: Normal", "Stimmen pro Wähler:  1",
                   "Letzte Stimmabgabe: 29.03.2024", "Rückfragen an: Anna @ TEST", "",
                   "Wer soll die Box leiten?", "[ANNA] Anna", "[BERT] Bert"}));
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV gestartet: Wahl")}));
  const Lines log = box.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), " > " + publication.id + ":  in MAUS.WAHL"),
            log.end());

  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  EXPECT_EQ(ballots[0].state, state::BallotState::kRunning);
  // The start turns the running time into a date counted from the test clock: 15.03.2024 plus 14
  // days is 29.03.2024.
  EXPECT_EQ(ballots[0].endDate, (dates::Date{2024, 3, 29}));
  EXPECT_EQ(ballots[0].publicationId.view(), publication.id);

  // The box reports under which identifier it filed the publication.
  Mail logBlock;
  logBlock.id = "LOG";
  // The "#" line must repeat the identifier under which the daemon wrote the publication, as that
  // is what the data file holds. The "=" line brings the new identifier and the "!=" line the
  // message identifier.
  logBlock.body = {"#" + publication.id, "=QZNEUEID00", "!=<wahl@test>"};
  Run({logBlock});
  EXPECT_EQ(Ballots()[0].publicationId.view(), "QZNEUEID00");
  EXPECT_EQ(Ballots()[0].publicationMsgId.view(), "<wahl@test>");
}

// The reply first, under the lower identifier, then the publication under the next one,
// which the data file names.
TEST_P(BallotStartTest, TheReplyComesBeforeThePublicationByteForByte) {
  // Begins a new log, so that the lines searched for below can only come from the run that starts
  // the ballot and not from SetUp.
  std::filesystem::remove(box.path() + "/TALLYRIX.LOG");
  Run({HeadBlock(), Start()});
  const std::string closing = ": Tallyrix 0.97ß                             15.03.2024  10:15:30";
  const Lines infile = Say(Lines{"#QZDMDHGS00",
                                 "-2@TEST",
                                 "AAnna @ TEST",
                                 "WStarte CFV: Wahl",
                                 ":",
                                 ":OK. Der CFV wurde gestartet",
                                 ":",
                                 ":<Diese Nachricht wurde automatisch erzeugt>",
                                 closing,
                                 "#QZDMDHGS01",
                                 "WCFV: Wahl",
                                 "FTallyrix @ TEST",
                                 "GMAUS.WAHL",
                                 "DN",
                                 ":",
                                 ":Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
                                 ":Abstimmungstyp: Normal",
                                 ":Stimmen pro Wähler:  1",
                                 ":Letzte Stimmabgabe: 29.03.2024",
                                 ":Rückfragen an: Anna @ TEST",
                                 ":",
                                 ":Wer soll die Box leiten?",
                                 ":[ANNA] Anna",
                                 ":[BERT] Bert",
                                 ":",
                                 ":<Diese Nachricht wurde automatisch erzeugt>",
                                 closing});
  EXPECT_EQ(box.ReadLines("INFILE.TXT"), infile);
  EXPECT_EQ(Ballots()[0].publicationId.view(), "QZDMDHGS01");
  const Lines log = box.Log();
  const auto reply = std::find(log.begin(), log.end(), " > QZDMDHGS00:  an Anna @ TEST");
  EXPECT_NE(reply, log.end());
  // Searches from the reply's line onwards instead of from the beginning, which checks the order
  // in the log as well: a publication logged before the reply would not be found.
  EXPECT_NE(std::find(reply, log.end(), " > QZDMDHGS01:  in MAUS.WAHL"), log.end());
}

// Wahl is put back into the table as a stopped ballot with an old publication identifier, then
// both ballots are started in one run. Each start gives a reply and a publication, so the
// publications are at 1 and 3.
TEST_P(BallotStartTest, ALocalBallotIsPublishedLocallyAndAStoppedOneAgain) {
  Run({PrivateMail(kLeader, Say("Neuer CFV: Lokal"),
                   {"Key: L", "Abstimmungsberechtigt: lokal", "Laufzeit: 7", "[JA]"})});
  std::vector<state::BallotRecord> ballots = Ballots();
  ASSERT_EQ(ballots.size(), 2u);
  ballots[0].state = state::BallotState::kStopped;
  // A leftover from an earlier publication; the restart has to overwrite it with the identifier of
  // the new one, which is checked at the end.
  text::Assign(ballots[0].publicationId, "QZALTEID00");
  WriteBallots(ballots);
  Run({Start(), PrivateMail(kLeader, Say("Starte CFV: Lokal"), {"Key: L"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 4u);
  EXPECT_EQ(infile[1].Field('W'), Say("CFV: Wahl"));
  EXPECT_EQ(infile[1].Field('F'), "Poster");
  EXPECT_EQ(infile[1].Field('D'), "N");
  EXPECT_EQ(infile[3].Field('W'), Say("CFV: Lokal"));
  // The mail that created Lokal named no board, so the ballot gets the kind's board for local
  // ballots; the D field changes from "N" to "L" with it.
  EXPECT_EQ(infile[3].Field('G'), kind->localGroup);
  EXPECT_EQ(infile[3].Field('D'), "L");
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV gestartet: Wahl"), Say("   CFV gestartet: Lokal")}));
  EXPECT_EQ(Ballots()[0].publicationId.view(), infile[1].id);
  // The running time of 7 days from 15.03.2024 ends on 22.03.2024.
  EXPECT_EQ(Ballots()[1].endDate, (dates::Date{2024, 3, 22}));
}

// The refusals depend on the order of the mails: the second one really starts Wahl, so the third
// meets a running ballot and is still refused for its key. The key is thus checked before the
// state.
TEST_P(BallotStartTest, RefusedInEveryOtherCaseWithOneShortReply) {
  // The text has no line with an option in brackets, so the ballot can be created but not started.
  Run({PrivateMail(kLeader, Say("Neuer CFV: Ohne Punkte"), {"Key: OP", "Nur Text"})});
  std::vector<state::BallotRecord> ballots = Ballots();
  state::BallotRecord running = Sample("Läuft", "QZPUBLIC00");
  state::BallotRecord ended = Sample("Vorbei", "QZPUBLIC01");
  ended.state = state::BallotState::kEnded;
  ballots.push_back(running);
  ballots.push_back(ended);
  WriteBallots(ballots);
  Run({PrivateMail(kLeader, Say("Starte CFV: Wahl"), {"ohne Schlüssel"}),
       PrivateMail(kLeader, Say("Starte CFV: Wahl"), {"Key: WAHL-1997 "}),
       PrivateMail(kLeader, Say("Starte CFV: Wahl"), {"Key: WAHL-1997", "Key: WAHL"}),
       PrivateMail(kLeader, Say("Starte CFV: Läuft"), {"Key: GEHEIMSCHLUESSEL"}),
       PrivateMail(kLeader, Say("Starte CFV: Vorbei"), {"Key: GEHEIMSCHLUESSEL"}),
       PrivateMail(kLeader, Say("Starte CFV: Ohne Punkte"), {"Key: OP"}),
       PrivateMail(kLeader, Say("Starte CFV: Unbekannt"), {"Key: OP"})});
  const auto infile = box.Infile();
  // Each mail gets one reply; the one that starts the ballot also its publication.
  ASSERT_EQ(infile.size(), 8u);
  const Lines wrongKey = {"", "Sie haben nicht den korrekten Schlüssel angegeben."};
  EXPECT_EQ(Text(infile[0]), wrongKey);
  // Index 1 is the reply to the successful start and 2 its publication, which shifts the replies
  // to all later mails by one.
  EXPECT_EQ(infile[2].Field('W'), Say("CFV: Wahl"));
  EXPECT_EQ(Text(infile[3]), wrongKey);
  EXPECT_EQ(Text(infile[4]),
            (Lines{"", Say("Der CFV kann nicht gestartet werden, da er bereits läuft.")}));
  EXPECT_EQ(Text(infile[5]),
            (Lines{"", Say("Der CFV kann nicht gestartet werden, da er bereits beendet ist.")}));
  EXPECT_EQ(Text(infile[6]), (Lines{"", Say("Der CFV kann nicht gestartet werden,"),
                                    "da keine Abstimmungspunkte erkannt wurden."}));
  EXPECT_EQ(Text(infile[7]), (Lines{Say("Nicht gefunden: Starte CFV: Unbekannt")}));
  // A trailing blank of the key line does not count; the second mail starts the ballot.
  EXPECT_EQ(Outcomes(), (Lines{"   falscher Schlüssel!", Say("   CFV gestartet: Wahl"),
                               "   falscher Schlüssel!", Say("   CFV läuft bereits"),
                               Say("   CFV bereits beendet"), "   keine Abstimmungspunkte erkannt",
                               Say("   CFV nicht gefunden")}));
}

TEST_P(BallotStartTest, AnEndDateThatHasPassedIsStartedAllTheSame) {
  Run({PrivateMail(kLeader, Say("Neuer CFV: Datum"),
                   {"Key: D", "Letzte Stimmabgabe: 25.03.2024", "[JA]"})});
  // The ballot is created while its date still lies ahead and the clock is moved only afterwards,
  // from 15.03. to 01.04.2024, a week past the last voting day.
  box.environment["TALLYRIX_NOW"] = "20240401120000";
  Run({PrivateMail(kLeader, Say("Starte CFV: Datum"), {"Key: D"})});
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV gestartet: Datum")}));
  // The run that starts the ballot does not end it as well, although its date is over, and the
  // fixed date stays as it was given.
  EXPECT_EQ(Ballots()[1].state, state::BallotState::kRunning);
  EXPECT_EQ(Ballots()[1].endDate, (dates::Date{2024, 3, 25}));
}

// Without its text the publication is empty, but the ballot still runs for its running
// time: a running time left in place would end it at the next check.
TEST_P(BallotStartTest, WithoutItsTextFileTheBallotRunsItsFullTime) {
  std::filesystem::remove(box.path() + Say("/QZ_CFV00.TXT"));
  Run({Start()});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 2u);
  // The publication is still sent, so the reply keeps its companion and the count of two holds;
  // only its text is missing, and the error log names the file.
  EXPECT_EQ(Text(infile[1]), Lines{});
  EXPECT_EQ(Errors(), (Lines{Say(" * (RunCfv): Datei mit CFV-Text 'QZ_CFV00.TXT' konnte nicht "
                                 "geöffnet werden!")}));
  EXPECT_EQ(Ballots()[0].state, state::BallotState::kRunning);
  // Before the start this field holds a running time, marked by kDurationYear and kDurationMonth
  // with the days as its day. It must become a real date even when the text cannot be read.
  EXPECT_EQ(Ballots()[0].endDate, (dates::Date{2024, 3, 29}));
}

// Without this line the TEST_P bodies above would have no parameter to run with. KindName makes
// the suffix of each test name, which must differ between the kinds.
INSTANTIATE_TEST_SUITE_P(Kinds, BallotStartTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
