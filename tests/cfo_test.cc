// What only the CFO does, as a box sees it: who may create one, the one board of all CFOs
// for senders who are no vote leaders, the address lines that only a leader's text may
// set, the one-time leader it does not use up, and a CFV and a CFO of the same name that
// every command keeps apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/strings.h"

namespace program_test {
namespace {

// Box TEST with the paying local user Lea Lokal and Paul Pleite, who does not pay.
class CfoTest : public BallotBoxTest {
 protected:
  CfoTest() { kind = &kCfoTexts; }

  void SetUp() override {
    BallotBoxTest::SetUp();
    box.WriteBytes("MUSER.DAT", UserFile({{' ', "Lea", "Lokal", true}, {' ', "Paul", "Pleite"}}));
  }

  // The confirmation of a new CFO up to the class sentence.
  static Lines ConfirmationHead(const Mail& mail) {
    const Lines text = Text(mail);
    return Lines(text.begin(), text.begin() + std::min<std::size_t>(7, text.size()));
  }
};

const Lines kTreffText = {"Key: T", "[JA] ja", "[NEIN] nein"};

TEST_F(CfoTest, AUserOfAnotherBoxGetsTheOneBoardOfAllCfos) {
  Lines otherBoard = kTreffText;
  otherBoard.insert(otherBoard.begin(), "Gruppe: ANDERE.GRP");
  Run({PrivateMail("Rita @ FERN", "Neuer CFO: Im Brett", kTreffText),
       PrivateMail("Rita @ FERN", "Neuer CFO: Anderswo", otherBoard)});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 2u);
  EXPECT_EQ(ConfirmationHead(infile[0]),
            (Lines{"", "Folgender CFO wurde angenommen:", "", "Titel: Im Brett", "",
                   "Abstimmungsberechtigt sind alle zahlenden User des MausNet.", ""}));
  EXPECT_EQ(ConfirmationHead(infile[1]),
            (Lines{"", "Folgender CFO wurde angenommen:", "", "Titel: Anderswo", "",
                   "In der gewünschten Gruppe dürfen Sie keinen CFO starten!",
                   "Abstimmungsberechtigt sind alle zahlenden User des MausNet."}));
  EXPECT_TRUE(Contains(Text(infile[1]), "Veröffentlicht wird der CFO in der Gruppe MAUS.GRP"));
  EXPECT_EQ(Outcomes(), (Lines{"   Neuer CFO wurde angelegt: Im Brett",
                               "   Neuer CFO wurde angelegt: Anderswo"}));
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 2u);
  for (const state::BallotRecord& ballot : ballots) {
    EXPECT_EQ(ballot.group.view(), "MAUS.GRP");
    EXPECT_EQ(ballot.eligibility, state::Eligibility::kMausNetUsers);
    EXPECT_EQ(ballot.flags, state::kFlagCfo);
    // DefaultTimeoutCFO, not DefaultTimeoutCFV.
    EXPECT_EQ(ballot.endDate, (dates::Date{state::kDurationYear, state::kDurationMonth, 21}));
  }
}

TEST_F(CfoTest, ALocalUserMustPayAndGetsHisBoardOnlyForLocalVoters) {
  Lines otherBoard = kTreffText;
  otherBoard.insert(otherBoard.begin(), {"Gruppe: ANDERE.GRP", "Abstimmungsberechtigt: Alle"});
  Lines allInDefaultBoard = kTreffText;
  allInDefaultBoard.insert(allInDefaultBoard.begin(), "Abstimmungsberechtigt: Alle");
  Run({PrivateMail("Lea Lokal @ TEST", "Neuer CFO: Anderswo", otherBoard),
       PrivateMail("Lea Lokal @ TEST", "Neuer CFO: Alle", allInDefaultBoard),
       PrivateMail("Paul Pleite @ TEST", "Neuer CFO: Umsonst", kTreffText),
       PrivateMail("Paul Pleite @ TEST", "Neuer CFV: Umsonst", kTreffText)});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 4u);
  EXPECT_EQ(ConfirmationHead(infile[0]),
            (Lines{"", "Folgender CFO wurde angenommen:", "", "Titel: Anderswo", "",
                   "In dieser Gruppe dürfen Sie nur lokale CFOs starten!",
                   "Abstimmungsberechtigt sind alle zahlenden User der lokalen MAUS."}));
  // In the board of all CFOs the class line counts as written: no leader rule for a CFO.
  EXPECT_EQ(
      ConfirmationHead(infile[1]),
      (Lines{"", "Folgender CFO wurde angenommen:", "", "Titel: Alle", "",
             "Abstimmungsberechtigt ist jeder, der eine PM an den Dämon schicken kann.", ""}));
  EXPECT_EQ(Text(infile[2]), (Lines{"Kein AL: Neuer CFO: Umsonst"}));
  EXPECT_EQ(Text(infile[3]), (Lines{"Kein AL: Neuer CFV: Umsonst"}));
  EXPECT_EQ(Outcomes(),
            (Lines{"   Neuer CFO wurde angelegt: Anderswo", "   Neuer CFO wurde angelegt: Alle",
                   "   Absender ist nicht berechtigt einen CFO anzulegen",
                   "   Absender ist nicht berechtigt einen CFV anzulegen"}));
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 2u);
  EXPECT_EQ(ballots[0].group.view(), "ANDERE.GRP");
  EXPECT_EQ(ballots[0].eligibility, state::Eligibility::kLocalUsers);
  EXPECT_EQ(ballots[1].group.view(), "MAUS.GRP");
  EXPECT_EQ(ballots[1].eligibility, state::Eligibility::kAllUsers);
}

// The address lines of a text from a sender who is no vote leader are part of its text:
// they are published, and the result goes to him and to the copy address all the same.
TEST_F(CfoTest, AddressLinesOfANonLeaderArePublishedButSetNothing) {
  WriteSettings({"CopyToCFOs := 'Kopie @ TEST';", "TmpPath := 'TMP\\';"});
  std::filesystem::create_directories(box.path() + "/TMP");
  box.WriteLines("TEMPLATE/O_END.TXT", {"Ergebnis an #ZIELADRESSEN"});
  Lines text = {"Key: T", "Auswertung an: Bert @ XY1", "Rückfragen an: Bert @ XY1", "[JA] ja",
                "[NEIN] nein"};
  Run({PrivateMail("Rita @ FERN", "Neuer CFO: Treffen", text),
       PrivateMail("Rita @ FERN", "Starte CFO: Treffen", {"Key: T"})});
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  EXPECT_EQ(ballots[0].resultTo.view(), "Rita @ FERN, Kopie @ TEST");
  EXPECT_EQ(ballots[0].queriesTo.view(), "Rita @ FERN");
  EXPECT_EQ(
      box.ReadLines("QZ_CFO00.TXT"),
      (Lines{"Auswertung an: Bert @ XY1", "Rückfragen an: Bert @ XY1", "[JA] ja", "[NEIN] nein"}));
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 3u);
  EXPECT_EQ(infile[2].Field('W'), "CFO: Treffen");
  EXPECT_EQ(Text(infile[2]),
            (Lines{"", "Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
                   "Abstimmungstyp: Normal", "Letzte Stimmabgabe: 05.04.2024",
                   "Rückfragen an: Rita @ FERN", "", "Auswertung an: Bert @ XY1",
                   "Rückfragen an: Bert @ XY1", "[JA] ja", "[NEIN] nein"}));

  box.environment["TALLYRIX_NOW"] = "20240406080000";
  Run({});
  const auto results = box.Infile();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].Field('A'), "Rita @ FERN");
  EXPECT_EQ(results[1].Field('A'), "Kopie @ TEST");
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(results[i].Field('W'), "Auszählung CFO: Treffen");
  EXPECT_EQ(results[2].Field('W'), "CFO beendet: Treffen");
  // At a later clock than Text expects in the closing line.
  EXPECT_EQ(results[2].body[0], "Ergebnis an Rita @ FERN, Kopie @ TEST");
}

TEST_F(CfoTest, AOneTimeLeaderCreatesAnyNumberOfCfosButOneCfv) {
  box.WriteLines("TALLYRIX.ALS", {"1:Olga @ TEST"});
  Run({PrivateMail("Olga @ TEST", "Neuer CFO: Eins", kTreffText),
       PrivateMail("Olga @ TEST", "Neuer CFO: Zwei", kTreffText),
       PrivateMail("Olga @ TEST", "Neuer CFV: Drei", kTreffText),
       PrivateMail("Olga @ TEST", "Neuer CFV: Vier", kTreffText),
       // Used up, she is a local user who does not pay.
       PrivateMail("Olga @ TEST", "Neuer CFO: Fünf", kTreffText)});
  EXPECT_EQ(Outcomes(),
            (Lines{"   Neuer CFO wurde angelegt: Eins", "   Neuer CFO wurde angelegt: Zwei",
                   "   Neuer CFV wurde angelegt: Drei",
                   "   Absender ist nicht berechtigt einen CFV anzulegen",
                   "   Absender ist nicht berechtigt einen CFO anzulegen"}));
  EXPECT_EQ(Ballots().size(), 3u);
  EXPECT_FALSE(box.Exists("TALLYRIX.ALS"));
}

// Senders who are no vote leaders cannot fill the table with CFOs that are never started:
// each may hold MaxOpenCfosPerUser (by default 2) that have not ended, and all of them
// together MaxOpenCfosOthers; a vote leader has no limit.
TEST_F(CfoTest, SendersWhoAreNoLeadersHoldOnlySoManyCfosThatHaveNotEnded) {
  WriteSettings({"MaxOpenCfosOthers := 3;"});
  const std::string perUser =
      "Fehler: Von Ihnen gibt es schon 2 CFOs, die nicht beendet sind; mehr sind nicht erlaubt.";
  const std::string others =
      "Fehler: Von Absendern, die keine Abstimmungsleiter sind, gibt es schon 3 CFOs, die nicht "
      "beendet sind; mehr sind nicht erlaubt.";
  auto create = [](const std::string& sender, const std::string& name) {
    return PrivateMail(sender, "Neuer CFO: " + name, kTreffText);
  };
  Run({create("Rita @ FERN", "R1"), create("Rita @ FERN", "R2"), create("Rita @ FERN", "R3"),
       create("rita@fern", "R4"), create("Lea Lokal @ TEST", "L1"), create("Nils @ NORD", "N1"),
       create(kLeader, "A1"), create(kLeader, "A2")});
  auto replies = [this] {
    Lines lines;
    for (const Mail& reply : box.Infile()) {
      const Lines text = Text(reply);
      const auto first = std::find_if(text.begin(), text.end(), [](auto& l) { return !l.empty(); });
      lines.push_back(first == text.end() ? "" : *first);
    }
    return lines;
  };
  const std::string accepted = "Folgender CFO wurde angenommen:";
  EXPECT_EQ(replies(),
            (Lines{accepted, accepted, perUser, perUser, accepted, others, accepted, accepted}));
  EXPECT_EQ(Outcomes(),
            (Lines{"   Neuer CFO wurde angelegt: R1", "   Neuer CFO wurde angelegt: R2",
                   "   Zu viele offene CFOs des Absenders", "   Zu viele offene CFOs des Absenders",
                   "   Neuer CFO wurde angelegt: L1", "   Zu viele offene CFOs von Nicht-ALs",
                   "   Neuer CFO wurde angelegt: A1", "   Neuer CFO wurde angelegt: A2"}));

  // An ended CFO no longer counts, a stopped or running one does (/q: the running one,
  // which has no end date, is not ended by the run).
  std::vector<state::BallotRecord> ballots = Ballots();
  ASSERT_EQ(ballots.size(), 5u);
  ballots[0].state = state::BallotState::kEnded;
  ballots[1].state = state::BallotState::kStopped;
  ballots[2].state = state::BallotState::kRunning;
  WriteBallots(ballots);
  Run({create("Rita @ FERN", "R3"), create("Rita @ FERN", "R4"), create("Nils @ NORD", "N1"),
       create(kLeader, "A3")},
      {"/q"});
  EXPECT_EQ(replies(), (Lines{accepted, perUser, others, accepted}));
  EXPECT_EQ(Ballots().size(), 7u);
}

// Both kinds' templates, each naming its kind.
class SameNameTest : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    WriteSettings({"AllowPreview := TRUE;", "TmpPath := 'TMP\\';"});
    std::filesystem::create_directories(box.path() + "/TMP");
    for (const KindTexts* k : kBallotKinds) {
      for (const char* name : {"VOTEOK", "VOTEER", "NOTFOU", "ERROR", "NEWTIM", "BREAK", "END"}) {
        box.WriteLines("TEMPLATE/" + k->Template(std::string(name) + ".TXT"),
                       {k->word + " " + name + ": #STIMME #FEHLER"});
      }
    }
  }

  // The replies to the mails, in order, each as its subject and its first line that is not
  // empty; the other mails of the run (publications, notices, results) are left out.
  Lines Replies(const std::vector<Mail>& mails) {
    Run(mails);
    Lines subjects;
    for (const Mail& mail : mails) subjects.push_back(mail.Field('W'));
    Lines replies;
    for (const Mail& mail : box.Infile()) {
      if (!Contains(subjects, mail.Field('W'))) continue;
      for (const std::string& line : Text(mail)) {
        if (line.empty()) continue;
        replies.push_back(mail.Field('W') + " | " + line);
        break;
      }
    }
    return replies;
  }
};

TEST_F(SameNameTest, ACfvAndACfoOfTheSameNameLiveSideBySide) {
  const std::string all = "Abstimmungsberechtigt: Alle";
  Run({PrivateMail(kLeader, "Neuer CFV: Wahl", {"Key: V", all, "[JA] ja", "[NEIN] nein"}),
       PrivateMail(kLeader, "Neuer CFO: Wahl", {"Key: O", all, "[A] a", "[B] b"}),
       PrivateMail(kLeader, "Neuer CFO: Wahl", {"Key: O", all, "[A] a"})});
  EXPECT_EQ(Outcomes(), (Lines{"   Neuer CFV wurde angelegt: Wahl",
                               "   Neuer CFO wurde angelegt: Wahl", "   CFO existiert bereits"}));

  EXPECT_EQ(
      Replies({PrivateMail(kLeader, "Ändere CFO: Wahl", {"Key: O", all, "[A] a", "[B] b", "[C] c"}),
               PrivateMail(kLeader, "Starte CFV: Wahl", {"Key: O"}),
               PrivateMail(kLeader, "Starte CFV: Wahl", {"Key: V"}),
               PrivateMail(kLeader, "Starte CFO: Wahl", {"Key: O"})}),
      (Lines{"Ändere CFO: Wahl | Der CFO wurde wie folgt geändert:",
             "Starte CFV: Wahl | Sie haben nicht den korrekten Schlüssel angegeben.",
             "Starte CFV: Wahl | OK. Der CFV wurde gestartet",
             "Starte CFO: Wahl | OK. Der CFO wurde gestartet"}));
  EXPECT_EQ(box.ReadLines("QZ_CFV00.TXT"), (Lines{"[JA] ja", "[NEIN] nein"}));
  EXPECT_EQ(box.ReadLines("QZ_CFO00.TXT"), (Lines{"[A] a", "[B] b", "[C] c"}));

  EXPECT_EQ(
      Replies({PrivateMail("Vera @ XY1", "CFV: Wahl", {"[JA]"}),
               PrivateMail("Vera @ XY1", "CFO: Wahl", {"[C]"}),
               PrivateMail("Vera @ XY1", "CFV: Wahl", {"[C]"}),
               PrivateMail(kLeader, "Verlängere CFO: Wahl",
                           {"Key: O", "Letzte Stimmabgabe: 30.04.2024"}),
               PrivateMail(kLeader, "Beende CFV: Wahl", {"Key: V"}),
               PrivateMail(kLeader, "Stand CFO: Wahl", {"Key: O"}),
               PrivateMail(kLeader, "Lösche CFV: Wahl", {"Key: V"})}),
      (Lines{"CFV: Wahl | CFV VOTEOK: JA #FEHLER", "CFO: Wahl | CFO VOTEOK: C #FEHLER",
             "CFV: Wahl | CFV VOTEER: * ungültig Sie haben keinen Abstimmungspunkt angegeben.",
             "Verlängere CFO: Wahl | Letzte Stimmabgabe: 30.04.2024",
             "Beende CFV: Wahl | OK, der CFV wurde abgebrochen.",
             "Stand CFO: Wahl | Der CFO läuft zur Zeit.",
             "Lösche CFV: Wahl | OK. Der CFV wurde gelöscht"}));
  EXPECT_FALSE(box.Exists("QZ_CFV00.VOT"));
  ASSERT_EQ(box.ReadLines("QZ_CFO00.VOT").size(), 1u);
  EXPECT_TRUE(box.ReadLines("QZ_CFO00.VOT")[0].ends_with(" | C"));
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  EXPECT_EQ(ballots[0].flags, state::kFlagCfo);
  EXPECT_EQ(ballots[0].state, state::BallotState::kRunning);
  EXPECT_EQ(ballots[0].endDate, (dates::Date{2024, 4, 30}));

  // The CFO's end: its result, its notice and its log line.
  box.environment["TALLYRIX_NOW"] = "20240501080000";
  Run({});
  const auto ended = box.Infile();
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].Field('W'), "Auszählung CFO: Wahl");
  EXPECT_EQ(ended[1].Field('W'), "CFO beendet: Wahl");
  EXPECT_EQ(ended[1].body[0], "CFO END: #STIMME #FEHLER");
  EXPECT_TRUE(Contains(box.Log(), " - CFO abgelaufen: Wahl"));
  EXPECT_EQ(Ballots()[0].state, state::BallotState::kEnded);
}

}  // namespace
}  // namespace program_test
