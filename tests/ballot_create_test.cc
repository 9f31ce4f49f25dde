// "Neuer CFV:" and "Neuer CFO:" as a box sees them: the confirmation in the INFILE, the
// ballot in the data file and its two files in the box directory.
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

using BallotCreateTest = EachKind<BallotBoxTest>;
using CfvCreateTest = BallotBoxTest;

// Pins the whole confirmation and everything the creation stores. The settings in the mail are
// worded anew from the record, while the text file keeps only the question and items.
TEST_P(BallotCreateTest, ConfirmationByteForByteAndTheBallotOnDisk) {
  Run({PrivateMail(kLeader, Say("Neuer CFV: Wahl"), kWahlText)});
  const Lines infile = box.ReadLines("INFILE.TXT");
  ASSERT_FALSE(infile.empty());
  // The identifier differs from run to run, so it is taken from the output itself; its prefix is
  // checked separately below. The other lines are spelled out, with the colon that marks each body
  // line.
  const Lines expected = Say(Lines{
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
  });
  EXPECT_TRUE(infile[0].starts_with("#QZ")) << infile[0];
  // Comparing bytes and not lines also pins the character set and the line ends.
  EXPECT_EQ(box.ReadBytes("INFILE.TXT"), testing_support::Cp437Lines(expected));
  EXPECT_EQ(Outcomes(), (Lines{Say("   Neuer CFV wurde angelegt: Wahl")}));

  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.TXT")),
            (Lines{"Wer soll die Box leiten?", "[ANNA] Anna", "[BERT] Bert"}));
  // The vote file exists from the creation on, though empty. Its existence is checked by itself so
  // that a missing file cannot pass for an empty one.
  EXPECT_TRUE(box.Exists(Say("QZ_CFV00.VOT")));
  EXPECT_EQ(box.ReadBytes(Say("QZ_CFV00.VOT")), "");
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  const state::BallotRecord& ballot = ballots[0];
  EXPECT_EQ(ballot.name.view(), "Wahl");
  EXPECT_EQ(ballot.textFile.view(), Say("QZ_CFV00.TXT"));
  EXPECT_EQ(ballot.voteFile.view(), Say("QZ_CFV00.VOT"));
  EXPECT_EQ(ballot.flags, kind->flags);
  EXPECT_EQ(ballot.key.view(), "WAHL-1997");
  EXPECT_EQ(ballot.state, state::BallotState::kCreated);
  EXPECT_EQ(ballot.eligibility, state::Eligibility::kMausNetUsers);
  EXPECT_EQ(ballot.votesPerVoter, 1);
  // This year value marks the end date as a length: the 14 in the day field means 14 days, not the
  // 14th of a month.
  EXPECT_EQ(ballot.endDate.year, state::kDurationYear);
  EXPECT_EQ(ballot.endDate.day, 14);
  EXPECT_EQ(ballot.items[0].ident.view(), "ANNA");
  EXPECT_EQ(ballot.items[1].ident.view(), "BERT");
  // Wahl has two items; the next slot has to be empty.
  EXPECT_TRUE(ballot.items[2].ident.empty());
  EXPECT_EQ(ballot.initiator.view(), "Anna @ TEST");
  // Creating a ballot does not publish it, so there is no publication identifier yet.
  EXPECT_TRUE(ballot.publicationId.empty());
}

// The note stands where the limit would: after the type, only for a ballot without one,
// in the confirmation of a new and of a changed ballot alike.
TEST_P(BallotCreateTest, WithoutALimitTheConfirmationSaysThatEveryVoterMayChooseEveryItem) {
  // Four lines, counting the blank one at the end. Only the first names the ballot kind and so
  // goes through Say.
  const Lines note = {
      Say("Die Stimmen pro Wähler sind nicht begrenzt: Jeder Wähler darf jeden Punkt des CFV "
          "wählen."),
      "Im Ergebnis zählt jeder Punkt für sich; wer JA und NEIN wählt, zählt bei beiden.",
      "Für eine Antwort pro Wähler schreiben Sie z.B. [AJ], [AN] und 'Stimmen pro Wähler: 1'.", ""};
  const Lines unlimited = {"Key: JN", "Laufzeit: 2 Wochen", "Wollen wir?", "[JA] ja",
                           "[NEIN] nein"};
  Lines limited = unlimited;
  // Goes in behind the key line; apart from this line the two texts are the same, so any
  // difference in the confirmation comes from the limit.
  limited.insert(limited.begin() + 1, "Stimmen pro Wähler: 1");
  // Returns an empty body when there is no mail, because a fatal assertion cannot be used in a
  // lambda that returns a value.
  auto confirmation = [this] {
    const auto infile = box.Infile();
    EXPECT_EQ(infile.size(), 1u);
    return infile.empty() ? Lines{} : Text(infile[0]);
  };
  // A blank line follows the type, so the note fills offsets 2 to 5. The check for more than 6
  // lines also makes sure that offset 6, the line after the note, exists.
  auto noteAfterType = [&note](const Lines& body) {
    const auto type = std::find(body.begin(), body.end(), "Abstimmungstyp: Normal");
    return type != body.end() && body.end() - type > 6 && Lines(type + 2, type + 6) == note;
  };
  // Looks for one line from the middle of the note, so a note that is misplaced or incomplete is
  // found as well.
  auto hasNoteLine = [&note](const Lines& body) {
    return std::find(body.begin(), body.end(), note[1]) != body.end();
  };

  Run({PrivateMail(kLeader, Say("Neuer CFV: JaNein"), unlimited)});
  Lines body = confirmation();
  EXPECT_TRUE(noteAfterType(body)) << testing::PrintToString(body);
  const auto type = std::find(body.begin(), body.end(), "Abstimmungstyp: Normal");
  // The expectation above does not end the test when it fails, so this one guards the access to
  // offset 6.
  ASSERT_LT(type + 6, body.end());
  EXPECT_EQ(type[6], Say("Die Laufzeit des CFV beträgt 14 Tage."));

  Run({PrivateMail(kLeader, Say("Ändere CFV: JaNein"), limited)});
  // The iterator found above belongs to the old body and must not be used from here on.
  body = confirmation();
  EXPECT_NE(std::find(body.begin(), body.end(), "Stimmen pro Wähler:  1"), body.end());
  EXPECT_FALSE(hasNoteLine(body)) << testing::PrintToString(body);

  // Back to the first text: the limit set by the change before must not survive.
  Run({PrivateMail(kLeader, Say("Ändere CFV: JaNein"), unlimited)});
  EXPECT_TRUE(noteAfterType(confirmation()));
}

TEST_P(BallotCreateTest, TraceLinesOnlyInDebugMode) {
  auto traces = [this] {
    Lines lines;
    for (const std::string& line : box.Log()) {
      // Keeps the trace lines of these two functions only, so traces from elsewhere do not disturb
      // the comparison.
      if (line.starts_with(Say(" ' (DoNewCfv)")) ||
          line.starts_with(Say(" ' (WriteCfvToInfile)"))) {
        lines.push_back(line);
      }
    }
    return lines;
  };
  Run({PrivateMail(kLeader, Say("Neuer CFV: Wahl"), kWahlText)});
  EXPECT_EQ(traces(), Lines{});
  // A second name is needed because Wahl is taken by now; its ballot gets file number 01.
  Run({PrivateMail(kLeader, Say("Neuer CFV: Zwei"), kWahlText)}, {"-DEBUG"});
  // The order matters: the text file is written and closed before it is opened again for the
  // confirmation.
  EXPECT_EQ(traces(), Say(Lines{" ' (DoNewCfv): Datei für CFV-Text 'QZ_CFV01.TXT' wurde angelegt",
                                " ' (DoNewCfv): Datei geschlossen",
                                " ' (WriteCfvToInfile): CFV-Text 'QZ_CFV01.TXT' geöffnet",
                                " ' (WriteCfvToInfile): Datei geschlossen"}));
}

TEST_P(BallotCreateTest, WithoutKeyLineTheBallotGetsSixteenLettersThatALaterRunAccepts) {
  Run({PrivateMail(kLeader, Say("Neuer CFV: Ohne"), {"[JA] ja", "[NEIN] nein"})});
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  const std::string key(ballots[0].key.view());
  ASSERT_EQ(key.size(), 16u);
  for (const char c : key) EXPECT_TRUE(c >= 'A' && c <= 'Z') << key;
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 1u);
  const Lines body = Text(infile[0]);
  // The sender gave no key, so the confirmation has to tell him the very key that is in the
  // record.
  EXPECT_NE(
      std::find(body.begin(), body.end(), "Der für Änderungen notwendige Schlüssel lautet: " + key),
      body.end());
  // A leader's text without class and board lines: the kind's defaults.
  EXPECT_EQ(ballots[0].eligibility, kind->defaultClass);
  EXPECT_EQ(ballots[0].group.view(), kind->defaultGroup);
  EXPECT_EQ(ballots[0].resultTo.view(), kind->defaultResultTo);

  // Uses the generated key in a new run, which shows that it was stored in a form that later
  // commands accept.
  Run({PrivateMail(kLeader, Say("Starte CFV: Ohne"), {"Key: " + key})});
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV gestartet: Ohne")}));
}

TEST_P(BallotCreateTest, ARejectedBallotLeavesNeitherSlotNorFilesAndFreesItsNumber) {
  // Each limit is tried at its edge. 6 days is one short of the minimum, the items number 10 + 8 +
  // 8 + 7 = 33 against a maximum of 32, and 1 week is exactly the 7 days allowed.
  Run({PrivateMail(kLeader, Say("Neuer CFV: Kurz"), {"Laufzeit: 6 Tage", "[JA]"}),
       PrivateMail(
           kLeader, Say("Neuer CFV: Viele"),
           {"[1] [2] [3] [4] [5] [6] [7] [8] [9] [10]", "[11] [12] [13] [14] [15] [16] [17] [18]",
            "[19] [20] [21] [22] [23] [24] [25] [26]", "[27] [28] [29] [30] [31] [32] [33]"}),
       PrivateMail(kLeader, Say("Neuer CFV: Lang"), {"Laufzeit: 1 Woche", "[JA]"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 3u);
  EXPECT_EQ(Text(infile[0]), (Lines{Say("Fehler: Ein CFV muß mindestens 7 Tage laufen.")}));
  EXPECT_EQ(Text(infile[1]),
            (Lines{"Fehler: Sie haben zu viele Abstimmungspunkte angegeben (Maximum: 32)."}));
  EXPECT_EQ(Outcomes(), Say(Lines{"   falsche oder unvollständige Angaben",
                                  "   falsche oder unvollständige Angaben",
                                  "   Neuer CFV wurde angelegt: Lang"}));
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  EXPECT_EQ(ballots[0].name.view(), "Lang");
  // The accepted ballot comes third but gets number 00: a refusal frees its number within the same
  // run.
  EXPECT_EQ(ballots[0].textFile.view(), Say("QZ_CFV00.TXT"));
  EXPECT_FALSE(box.Exists(Say("QZ_CFV01.TXT")));
  EXPECT_FALSE(box.Exists(Say("QZ_CFV01.VOT")));
}

TEST_P(BallotCreateTest, WhichNamesAreTaken) {
  // The second name equals the first, since outer blanks are dropped and "ue" counts as "ü". The
  // third differs in the case of its first letter and is a name of its own. An empty name gets the
  // same answer as a taken one.
  Run({PrivateMail(kLeader, Say("Neuer CFV: Grün"), {"[JA]"}),
       PrivateMail(kLeader, Say("Neuer CFV:  Gruen "), {"[JA]"}),
       PrivateMail(kLeader, Say("Neuer CFV: grün"), {"[JA]"}),
       PrivateMail(kLeader, Say("Neuer CFV:"), {"[JA]"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 4u);
  const Lines taken = {Say("Fehler: Es existiert bereits ein CFV unter gleichem Namen.")};
  EXPECT_EQ(Text(infile[1]), taken);
  EXPECT_EQ(Text(infile[3]), taken);
  EXPECT_EQ(Outcomes(),
            Say(Lines{"   Neuer CFV wurde angelegt: Grün", "   CFV existiert bereits",
                      "   Neuer CFV wurde angelegt: grün", "   CFV existiert bereits"}));
}

// Run for CFVs only, so the texts are written out without Say.
TEST_F(CfvCreateTest, OnlyVoteLeadersMayCreateAndAOneTimeLeaderOnlyOne) {
  // The 1 before the name marks a leader who may create one ballot.
  box.WriteLines("TALLYRIX.ALS", {"1:Olga @ TEST"});
  // Olga's second mail is refused in the same run, so her right is used up at once and not only
  // when the list is written back.
  Run({PrivateMail("Lea @ TEST", "Neuer CFV: Lea", {"[JA]"}),
       PrivateMail("Olga @ TEST", "Neuer CFV: Grün", {"[JA]"}),
       PrivateMail("Olga @ TEST", "Neuer CFV: Zweiter", {"[JA]"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 3u);
  EXPECT_EQ(Text(infile[0]), (Lines{"Kein AL: Neuer CFV: Lea"}));
  EXPECT_EQ(Text(infile[2]), (Lines{"Kein AL: Neuer CFV: Zweiter"}));
  EXPECT_EQ(Outcomes(), (Lines{"   Absender ist nicht berechtigt einen CFV anzulegen",
                               "   Neuer CFV wurde angelegt: Grün",
                               "   Absender ist nicht berechtigt einen CFV anzulegen"}));
  // The one-time leader is used up, and the list says so after the run.
  EXPECT_FALSE(box.Exists("TALLYRIX.ALS"));
}

// The setting opens creation to users of this box only: Rita writes from another one and is still
// refused.
TEST_F(CfvCreateTest, LocalUsersMayCreateWhenAllowedButOnlyLocalBallots) {
  WriteSettings({"AllowLocalCFVs := TRUE;"});
  Run({PrivateMail("Lea @ TEST", "Neuer CFV: Lea", {"Abstimmungsberechtigt: Alle", "[JA]"}),
       PrivateMail("Rita @ FERN", "Neuer CFV: Rita", {"[JA]"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 2u);
  const Lines confirmation = Text(infile[0]);
  ASSERT_GE(confirmation.size(), 7u);
  // Lea asked for all voters. Her ballot is not refused but narrowed to local voters, and this
  // notice stands at index 5, where the class line stands in an ordinary confirmation, pushing
  // that line to 6.
  EXPECT_EQ(confirmation[5], "Sie dürfen nur lokale CFVs starten!");
  EXPECT_EQ(confirmation[6], "Abstimmungsberechtigt sind alle zahlenden User der lokalen MAUS.");
  EXPECT_EQ(Text(infile[1]), (Lines{"Kein AL: Neuer CFV: Rita"}));
}

TEST_P(BallotCreateTest, AFullTableTakesNoFurtherBallot) {
  std::vector<state::BallotRecord> full;
  // 32 ballots fill the table.
  for (int i = 0; i < 32; ++i) {
    state::BallotRecord ballot = SampleBallot("B" + std::to_string(i), "");
    // Gives the numbers 10 to 41, so no two of these ballots share a text file.
    text::Assign(ballot.textFile, "QZ_CFV" + std::to_string(10 + i) + ".TXT");
    // Marks the 16 ballots at odd places as CFOs. The table then holds both kinds, and the refusal
    // shows that the limit counts all ballots together and not each kind by itself.
    if (i % 2 == 1) ballot.flags = state::kFlagCfo;
    full.push_back(ballot);
  }
  WriteBallots(full);
  Run({PrivateMail(kLeader, Say("Neuer CFV: Noch einer"), {"[JA]"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 1u);
  EXPECT_EQ(Text(infile[0]), (Lines{"Fehler: " + kind->fullTable}));
  EXPECT_EQ(Outcomes(), (Lines{kind->fullTableLog}));
  // The table is neither extended nor is an old ballot overwritten.
  EXPECT_EQ(Ballots().size(), 32u);
}

// A ballot whose text file was never created still owns its number: a new ballot must not
// take it and empty that ballot's vote file.
TEST_P(BallotCreateTest, NoTwoBallotsShareAFile) {
  state::BallotRecord ohneText = Sample("Ohne Text", "");
  text::Assign(ohneText.textFile, Say("QZ_CFV00.TXT"));
  text::Assign(ohneText.voteFile, Say("QZ_CFV00.VOT"));
  WriteBallots({ohneText});
  // Gives the vote file some content, so that emptying it would be noticed. The text file is left
  // out on purpose: looking for a free number by text files on disk alone would pick 00.
  box.WriteLines(Say("QZ_CFV00.VOT"), {"eine Stimme"});
  Run({PrivateMail(kLeader, Say("Neuer CFV: Neu"), {"[JA]"})});
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 2u);
  // Number 00 is passed over because a record names it, and both files of the new ballot carry the
  // same next number.
  EXPECT_EQ(ballots[1].textFile.view(), Say("QZ_CFV01.TXT"));
  EXPECT_EQ(ballots[1].voteFile.view(), Say("QZ_CFV01.VOT"));
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.VOT")), (Lines{"eine Stimme"}));
}

// Covers only the tests written with TEST_P; those of CfvCreateTest are not parameterized and run
// once.
INSTANTIATE_TEST_SUITE_P(Kinds, BallotCreateTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
