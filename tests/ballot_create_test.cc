// "Neuer CFV:" as a box sees it: the confirmation in the INFILE, the ballot in the data file
// and its two files in the box directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "tests/support/crlf_lines.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace program_test {
namespace {

using BallotCreateTest = BallotBoxTest;

TEST_F(BallotCreateTest, ConfirmationByteForByteAndTheBallotOnDisk) {
  Run({PrivateMail(kLeader, "Neuer CFV: Wahl", kWahlText)});
  const Lines infile = box.ReadLines("INFILE.TXT");
  ASSERT_FALSE(infile.empty());
  const Lines expected = {
      infile[0],  // "#" and the identifier the writer drew
      "-1@TEST",
      "AAnna @ TEST",
      "WNeuer CFV: Wahl",
      ":",
      ":Folgender CFV wurde angenommen:",
      ":",
      ":Titel: Wahl",
      ":",
      ":Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
      ":",
      ":Abstimmungstyp: Normal",
      ":",
      ":Stimmen pro Wähler:  1",
      ":",
      ":Die Laufzeit des CFV beträgt 14 Tage.",
      ":",
      ":Veröffentlicht wird der CFV in der Gruppe MAUS.WAHL",
      ":",
      ":Verantwortlich für den CFV ist Anna @ TEST",
      ":",
      ":Die Auswertung geht an Anna @ TEST",
      ":",
      ":Folgende Punkte stehen zur Abstimmung:",
      ":          ANNA, BERT, ",
      ":",
      ":Der für Änderungen notwendige Schlüssel lautet: WAHL-1997",
      ":",
      ":--- Text des CFV folgt: ---",
      ":",
      ":Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
      ":Abstimmungstyp: Normal",
      ":Stimmen pro Wähler:  1",
      ":Laufzeit: 14 Tage",
      ":Rückfragen an: Anna @ TEST",
      ":",
      ":Wer soll die Box leiten?",
      ":[ANNA] Anna",
      ":[BERT] Bert",
      ":--- Ende des CFV-Textes ---",
      ":",
      ":" + kSignature,
      ":" + kClosing,
  };
  EXPECT_TRUE(infile[0].starts_with("#QZ")) << infile[0];
  EXPECT_EQ(box.ReadBytes("INFILE.TXT"), testing_support::Cp437Lines(expected));
  EXPECT_EQ(Outcomes(), (Lines{"   Neuer CFV wurde angelegt: Wahl"}));

  EXPECT_EQ(box.ReadLines("QZ_CFV00.TXT"),
            (Lines{"Wer soll die Box leiten?", "[ANNA] Anna", "[BERT] Bert"}));
  EXPECT_TRUE(box.Exists("QZ_CFV00.VOT"));
  EXPECT_EQ(box.ReadBytes("QZ_CFV00.VOT"), "");
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  const state::BallotRecord& ballot = ballots[0];
  EXPECT_EQ(ballot.name.view(), "Wahl");
  EXPECT_EQ(ballot.textFile.view(), "QZ_CFV00.TXT");
  EXPECT_EQ(ballot.voteFile.view(), "QZ_CFV00.VOT");
  EXPECT_EQ(ballot.key.view(), "WAHL-1997");
  EXPECT_EQ(ballot.state, state::BallotState::kCreated);
  EXPECT_EQ(ballot.eligibility, state::Eligibility::kMausNetUsers);
  EXPECT_EQ(ballot.votesPerVoter, 1);
  EXPECT_EQ(ballot.endDate.year, state::kDurationYear);
  EXPECT_EQ(ballot.endDate.day, 14);
  EXPECT_EQ(ballot.items[0].ident.view(), "ANNA");
  EXPECT_EQ(ballot.items[1].ident.view(), "BERT");
  EXPECT_TRUE(ballot.items[2].ident.empty());
  EXPECT_EQ(ballot.initiator.view(), "Anna @ TEST");
  EXPECT_TRUE(ballot.publicationId.empty());
}

TEST_F(BallotCreateTest, TraceLinesOnlyInDebugMode) {
  auto traces = [this] {
    Lines lines;
    for (const std::string& line : box.Log()) {
      if (line.starts_with(" ' (DoNewCfv)") || line.starts_with(" ' (WriteCfvToInfile)")) {
        lines.push_back(line);
      }
    }
    return lines;
  };
  Run({PrivateMail(kLeader, "Neuer CFV: Wahl", kWahlText)});
  EXPECT_EQ(traces(), Lines{});
  Run({PrivateMail(kLeader, "Neuer CFV: Zwei", kWahlText)}, {"-DEBUG"});
  EXPECT_EQ(traces(), (Lines{" ' (DoNewCfv): Datei für CFV-Text 'QZ_CFV01.TXT' wurde angelegt",
                             " ' (DoNewCfv): Datei geschlossen",
                             " ' (WriteCfvToInfile): CFV-Text 'QZ_CFV01.TXT' geöffnet",
                             " ' (WriteCfvToInfile): Datei geschlossen"}));
}

TEST_F(BallotCreateTest, WithoutKeyLineTheBallotGetsSixteenLettersThatALaterRunAccepts) {
  Run({PrivateMail(kLeader, "Neuer CFV: Ohne", {"[JA] ja", "[NEIN] nein"})});
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  const std::string key(ballots[0].key.view());
  ASSERT_EQ(key.size(), 16u);
  for (const char c : key) EXPECT_TRUE(c >= 'A' && c <= 'Z') << key;
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 1u);
  const Lines body = Text(infile[0]);
  EXPECT_NE(
      std::find(body.begin(), body.end(), "Der für Änderungen notwendige Schlüssel lautet: " + key),
      body.end());
  // A leader's text without a class line is local; the board and a copy come from that.
  EXPECT_EQ(ballots[0].eligibility, state::Eligibility::kLocalUsers);
  EXPECT_EQ(ballots[0].group.view(), "TEST.INFO");
  EXPECT_EQ(ballots[0].resultTo.view(), "Anna @ TEST, Protokoll @ TEST");

  Run({PrivateMail(kLeader, "Starte CFV: Ohne", {"Key: " + key})});
  EXPECT_EQ(Outcomes(), (Lines{"   CFV gestartet: Ohne"}));
}

TEST_F(BallotCreateTest, ARejectedBallotLeavesNeitherSlotNorFilesAndFreesItsNumber) {
  Run({PrivateMail(kLeader, "Neuer CFV: Kurz", {"Laufzeit: 6 Tage", "[JA]"}),
       PrivateMail(
           kLeader, "Neuer CFV: Viele",
           {"[1] [2] [3] [4] [5] [6] [7] [8] [9] [10]", "[11] [12] [13] [14] [15] [16] [17] [18]",
            "[19] [20] [21] [22] [23] [24] [25] [26]", "[27] [28] [29] [30] [31] [32] [33]"}),
       PrivateMail(kLeader, "Neuer CFV: Lang", {"Laufzeit: 1 Woche", "[JA]"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 3u);
  EXPECT_EQ(Text(infile[0]), (Lines{"Fehler: Ein CFV muß mindestens 7 Tage laufen."}));
  EXPECT_EQ(Text(infile[1]),
            (Lines{"Fehler: Sie haben zu viele Abstimmungspunkte angegeben (Maximum: 32)."}));
  EXPECT_EQ(Outcomes(),
            (Lines{"   falsche oder unvollständige Angaben",
                   "   falsche oder unvollständige Angaben", "   Neuer CFV wurde angelegt: Lang"}));
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  EXPECT_EQ(ballots[0].name.view(), "Lang");
  EXPECT_EQ(ballots[0].textFile.view(), "QZ_CFV00.TXT");
  EXPECT_FALSE(box.Exists("QZ_CFV01.TXT"));
  EXPECT_FALSE(box.Exists("QZ_CFV01.VOT"));
}

TEST_F(BallotCreateTest, WhoMayCreateAndWhichNamesAreTaken) {
  box.WriteLines("TALLYRIX.ALS", {"1:Olga @ TEST"});
  Run({PrivateMail("Lea @ TEST", "Neuer CFV: Lea", {"[JA]"}),
       PrivateMail("Olga @ TEST", "Neuer CFV: Grün", {"[JA]"}),
       PrivateMail("Olga @ TEST", "Neuer CFV: Zweiter", {"[JA]"}),
       PrivateMail(kLeader, "Neuer CFV:  Gruen ", {"[JA]"}),
       PrivateMail(kLeader, "Neuer CFV: grün", {"[JA]"}),
       PrivateMail(kLeader, "Neuer CFV:", {"[JA]"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 6u);
  EXPECT_EQ(Text(infile[0]), (Lines{"Kein AL: Neuer CFV: Lea"}));
  EXPECT_EQ(Text(infile[2]), (Lines{"Kein AL: Neuer CFV: Zweiter"}));
  EXPECT_EQ(Text(infile[3]), (Lines{"Fehler: Es existiert bereits ein CFV unter gleichem Namen."}));
  EXPECT_EQ(Text(infile[5]), (Lines{"Fehler: Es existiert bereits ein CFV unter gleichem Namen."}));
  EXPECT_EQ(Outcomes(), (Lines{"   Absender ist nicht berechtigt einen CFV anzulegen",
                               "   Neuer CFV wurde angelegt: Grün",
                               "   Absender ist nicht berechtigt einen CFV anzulegen",
                               "   CFV existiert bereits", "   Neuer CFV wurde angelegt: grün",
                               "   CFV existiert bereits"}));
  // The one-time leader is used up, and the list says so after the run.
  EXPECT_FALSE(box.Exists("TALLYRIX.ALS"));
}

TEST_F(BallotCreateTest, LocalUsersMayCreateWhenAllowedButOnlyLocalBallots) {
  WriteSettings({"AllowLocalCFVs := TRUE;"});
  Run({PrivateMail("Lea @ TEST", "Neuer CFV: Lea", {"Abstimmungsberechtigt: Alle", "[JA]"}),
       PrivateMail("Rita @ FERN", "Neuer CFV: Rita", {"[JA]"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 2u);
  const Lines confirmation = Text(infile[0]);
  ASSERT_GE(confirmation.size(), 7u);
  EXPECT_EQ(confirmation[5], "Sie dürfen nur lokale CFVs starten!");
  EXPECT_EQ(confirmation[6], "Abstimmungsberechtigt sind alle zahlenden User der lokalen MAUS.");
  EXPECT_EQ(Text(infile[1]), (Lines{"Kein AL: Neuer CFV: Rita"}));
}

TEST_F(BallotCreateTest, AFullTableTakesNoFurtherBallot) {
  std::vector<state::BallotRecord> full;
  for (int i = 0; i < 32; ++i) {
    state::BallotRecord ballot = SampleBallot("B" + std::to_string(i), "");
    text::Assign(ballot.textFile, "QZ_CFV" + std::to_string(10 + i) + ".TXT");
    if (i % 2 == 1) ballot.flags = state::kFlagCfo;
    full.push_back(ballot);
  }
  WriteBallots(full);
  Run({PrivateMail(kLeader, "Neuer CFV: Noch einer", {"[JA]"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 1u);
  EXPECT_EQ(Text(infile[0]), (Lines{"Fehler: Es laufen schon 32 CFVs bzw. CFOs. Mehr kann "
                                    "Tallyrix 0.97ß nicht gleichzeitig verwalten."}));
  EXPECT_EQ(Outcomes(), (Lines{"   Zu viele CFVs/CFOs"}));
  EXPECT_EQ(Ballots().size(), 32u);
}

// A ballot whose text file was never created still owns its number: a new ballot must not
// take it and empty that ballot's vote file.
TEST_F(BallotCreateTest, NoTwoBallotsShareAFile) {
  state::BallotRecord ohneText = SampleBallot("Ohne Text", "");
  text::Assign(ohneText.textFile, "QZ_CFV00.TXT");
  text::Assign(ohneText.voteFile, "QZ_CFV00.VOT");
  WriteBallots({ohneText});
  box.WriteLines("QZ_CFV00.VOT", {"eine Stimme"});
  Run({PrivateMail(kLeader, "Neuer CFV: Neu", {"[JA]"})});
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 2u);
  EXPECT_EQ(ballots[1].textFile.view(), "QZ_CFV01.TXT");
  EXPECT_EQ(ballots[1].voteFile.view(), "QZ_CFV01.VOT");
  EXPECT_EQ(box.ReadLines("QZ_CFV00.VOT"), (Lines{"eine Stimme"}));
}

}  // namespace
}  // namespace program_test
