/*
 * Pins the exact lines that the confirmation and the summary put into a mail. Each test fills slot
 * 0 through Ballot, adds the settings it is about, and passes one writer to Body, which runs it
 * inside a mail and returns the body lines alone. Expected lines begin with ':', the mark of a
 * body line, and those with umlauts are converted from UTF-8 to code page 437 before the
 * comparison. Between them the tests take both sides of the choices for end date, vote limit, item
 * list and text file.
 */
#include "ballots/ballot_confirmation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ballots/ballot_kind.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "store/infile_writer.h"
#include "tests/support/ballot_mail_fixture.h"
#include "tests/support/crlf_lines.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {
namespace {

using testing_support::Cp437;
using testing_support::Lines;

// Names the items prefix1, prefix2 and so on, so prefix "I" and count 11 give I1 to I11.
void SetItems(state::BallotRecord& ballot, const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i) {
    text::Assign(ballot.items[i].ident, prefix + std::to_string(i + 1));
  }
  // The empty ident is where the writer stops counting, so items left in the slot from before
  // cannot appear. For a count of 32 no end mark is set.
  if (count < 32) text::Assign(ballot.items[count].ident, "");
}

// Adds a prepared ballot and the cutting of the mail to the base fixture, which supplies the
// directory, the mail file and the log.
class ConfirmationTest : public testing_support::BallotMailTest {
 protected:
  // Sets the texts that the writers print and returns the slot itself, so a test goes on changing
  // the live table. Eligibility, flags, votes, end date and items are not touched here: what a
  // test leaves out has the value the table holds after SetUp.
  state::BallotRecord& Ballot(const std::string& name, const std::string& textFile) {
    state::BallotRecord& ballot = state::ballotTable[0];
    text::Assign(ballot.name, name);
    text::Assign(ballot.textFile, textFile);
    text::Assign(ballot.group, "MAUS.INFO");
    text::Assign(ballot.queriesTo, "Bert @ XY1");
    text::Assign(ballot.resultTo, "Anna @ TEST, MAUS.INFO");
    text::Assign(ballot.key, "GEHEIM");
    return ballot;
  }

  // The body lines the writer produced between the header and what EndMail adds.
  template <typename Write>
  Lines Body(Write write) {
    text::FixedText<32> id;
    state::MailRecord mail;
    text::Assign(mail.recipient, "Anna @ TEST");
    store::BeginMail(mail, id);
    // The writers need an open mail, so write must run between BeginMail and EndMail.
    write();
    store::EndMail();
    Lines lines = Infile();
    // Drops the header, since the first line with ':' in front is the first of the body. Reading
    // l[0] is defined for an empty string too and gives a null character, so an empty line is
    // passed over.
    lines.erase(lines.begin(), std::find_if(lines.begin(), lines.end(),
                                            [](const std::string& l) { return l[0] == ':'; }));
    // Two lines are cut off below; this and the next check show that the tail is the one expected
    // and not text of the writer.
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), testing_support::kClosingLine);
    lines.resize(lines.size() - 2);  // the pending empty line and the closing line
    return lines;
  }
};

// Eleven items are one more than a line holds, so the list must wrap. The flags carry no extras,
// and therefore no rule or period stands between items and key.
TEST_F(ConfirmationTest, FullBlockWithLimitsElevenItemsAndTheText) {
  state::BallotRecord& ballot = Ballot("Wahl", "QZ_CFV00.TXT");
  ballot.eligibility = state::Eligibility::kMausNetUsers;
  ballot.flags = state::kFlagOmov | state::kFlagPersonenwahl;
  ballot.votesPerVoter = 3;
  // A duration shows up twice, as "beträgt 14 Tage" in the confirmation and as "Laufzeit: 14 Tage"
  // in the summary.
  ballot.endDate = DurationDate(14);
  SetItems(ballot, "I", 11);
  // The name must be the one given to Ballot; without this file the block would have neither
  // summary nor text between its markers.
  dir.Write("QZ_CFV00.TXT", testing_support::Cp437Lines({"Frage?", "[I1] eins"}));
  ParseFlags flags;
  flags.forcedLocal = true;
  EXPECT_EQ(Body([&] { WriteCfvToInfile(0, flags); }),
            Cp437({
                ":Titel: Wahl",
                ":",
                ":Sie dürfen nur lokale CFVs starten!",
                ":Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
                ":",
                ":Abstimmungstyp: OMOV Personenwahl",
                ":",
                ":Stimmen pro Wähler:  3",
                ":",
                ":Die Laufzeit des CFV beträgt 14 Tage.",
                ":",
                ":Veröffentlicht wird der CFV in der Gruppe MAUS.INFO",
                ":",
                ":Verantwortlich für den CFV ist Bert @ XY1",
                ":",
                ":Die Auswertung geht an Anna @ TEST, MAUS.INFO",
                ":",
                ":Folgende Punkte stehen zur Abstimmung:",
                ":          I1, I2, I3, I4, I5, I6, I7, I8, I9, I10, ",
                ":          I11, ",
                ":",
                ":Der für Änderungen notwendige Schlüssel lautet: GEHEIM",
                ":",
                ":--- Text des CFV folgt: ---",
                ":",
                ":Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
                ":Abstimmungstyp: OMOV Personenwahl",
                ":Stimmen pro Wähler:  3",
                ":Laufzeit: 14 Tage",
                ":Rückfragen an: Bert @ XY1",
                ":",
                ":Frage?",
                ":[I1] eins",
                ":--- Ende des CFV-Textes ---",
            }));
}

// Takes the other branch at each choice. No text file is written to the directory, so opening
// QZ_CFV09.TXT fails and the markers must stand next to each other.
TEST_F(ConfirmationTest, DateNoItemsNoLimitAndAMissingTextFile) {
  state::BallotRecord& ballot = Ballot("Leer", "QZ_CFV09.TXT");
  ballot.eligibility = state::Eligibility::kLocalUsers;
  ballot.endDate = {1997, 12, 31};
  // A count of 0 sets just the end mark in the first entry, which brings the note about missing
  // items and the two empty lines after it.
  SetItems(ballot, "", 0);
  EXPECT_EQ(Body([&] { WriteCfvToInfile(0, {}); }),
            Cp437({
                ":Titel: Leer",
                ":",
                ":Abstimmungsberechtigt sind alle zahlenden User der lokalen MAUS.",
                ":",
                ":Abstimmungstyp: Normal",
                ":",
                ":Die Stimmen pro Wähler sind nicht begrenzt: Jeder Wähler darf jeden Punkt des "
                "CFV wählen.",
                ":Im Ergebnis zählt jeder Punkt für sich; wer JA und NEIN wählt, zählt bei beiden.",
                ":Für eine Antwort pro Wähler schreiben Sie z.B. [AJ], [AN] und 'Stimmen pro "
                "Wähler: 1'.",
                ":",
                ":Die Stimmen müssen bis spätestens 31.12.1997 beim Abstimmungsdämon angekommen "
                "sein.",
                ":",
                ":Veröffentlicht wird der CFV in der Gruppe MAUS.INFO",
                ":",
                ":Verantwortlich für den CFV ist Bert @ XY1",
                ":",
                ":Die Auswertung geht an Anna @ TEST, MAUS.INFO",
                ":",
                ":*Es wurden keine Abstimmungspunkte erkannt!*",
                ":",
                ":",
                ":Der für Änderungen notwendige Schlüssel lautet: GEHEIM",
                ":",
                ":--- Text des CFV folgt: ---",
                ":--- Ende des CFV-Textes ---",
            }));
  // The mail does not mention the missing file, so the log is the place to check it. The expected
  // line also fixes the operation name in its brackets and the quotes around the file name.
  const Lines log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      text::Utf8ToCp437(" * (WriteCfvToInfile): Datei mit CFV-Text 'QZ_CFV09.TXT' "
                                        "konnte nicht geöffnet werden!")),
            log.end());
}

TEST_F(ConfirmationTest, CfoNotesTenItemsAndTheLocalSummary) {
  state::BallotRecord& ballot = Ballot("Treffen", "QZ_CFO00.TXT");
  // This flag makes the ballot a CFO, which changes the fixed texts but adds no word to the type
  // line: that still reads "Normal".
  ballot.flags = state::kFlagCfo;
  ballot.eligibility = state::Eligibility::kLocalUsers;
  // Four digits are wider than the padding, so the number must follow the colon without a blank.
  ballot.votesPerVoter = 1000;
  // One-digit day and month show that the date is written with leading zeros, as 03.01.1997.
  ballot.endDate = {1997, 1, 3};
  SetItems(ballot, "A", 10);
  // An empty file can be opened, so the summary appears and its last empty line is followed at
  // once by the end marker.
  dir.Write("QZ_CFO00.TXT", "");
  // The braces fill ParseFlags by position, and the two true values bring the two notes expected
  // in head. A member added between them would shift their meaning.
  const Lines body = Body([&] { WriteCfvToInfile(0, {true, false, true, {}, {}, {}}); });
  const Lines head(body.begin(), body.begin() + 5);
  EXPECT_EQ(head,
            Cp437({":Titel: Treffen", ":", ":In dieser Gruppe dürfen Sie nur lokale CFOs starten!",
                   ":In der gewünschten Gruppe dürfen Sie keinen CFO starten!",
                   ":Abstimmungsberechtigt sind alle zahlenden User der lokalen MAUS."}));
  // Ten items fill the line exactly, so the wrap leaves a line with nothing but the indent before
  // the empty one.
  const Lines items = {":Folgende Punkte stehen zur Abstimmung:",
                       ":          A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, ", ":          ", ":"};
  // Looks for the lines as one unbroken run anywhere in the body; this test does not compare the
  // whole block.
  EXPECT_NE(std::search(body.begin(), body.end(), items.begin(), items.end()), body.end());
  const Lines summary = Cp437(
      {":--- Text des CFO folgt: ---", ":", ":Abstimmungsberechtigt sind alle User der MAUS TEST",
       ":Abstimmungstyp: Normal", ":Stimmen pro Wähler:1000", ":Letzte Stimmabgabe: 03.01.1997",
       ":Rückfragen an: Bert @ XY1", ":", ":--- Ende des CFO-Textes ---"});
  EXPECT_NE(std::search(body.begin(), body.end(), summary.begin(), summary.end()), body.end());
  EXPECT_NE(std::find(body.begin(), body.end(),
                      text::Utf8ToCp437(":Die Stimmen müssen bis spätestens 03.01.1997 beim "
                                        "Abstimmungsdämon angekommen sein.")),
            body.end());
}

TEST_F(ConfirmationTest, SummaryWithoutLimitAndEveryClassEnding) {
  // The class of local users is missing here because its summary line is checked in the test
  // above.
  const std::vector<std::pair<state::Eligibility, std::string>> classes = {
      {state::Eligibility::kAllUsers, "alle, die per E-Mail eine Stimme abgeben können."},
      {state::Eligibility::kMausNetUsers, "alle zahlenden User des MausNet."},
      {state::Eligibility::kSysops, "alle Sysops des MausNet."},
      {state::Eligibility::kOperators, "alle Betreiber einer Box im MausNet."},
  };
  for (const auto& [eligibility, ending] : classes) {
    SCOPED_TRACE(ending);
    // Body returns everything from the first ':' line on, so a mail left by the pass before would
    // spoil the comparison. The calls stay paired: this TearDown ends the SetUp of the framework
    // or of the last pass, and the framework ends the final one.
    TearDown();
    SetUp();
    state::BallotRecord& ballot = Ballot("Wahl", "QZ_CFV00.TXT");
    ballot.endDate = DurationDate(21);
    ballot.eligibility = eligibility;
    // The summary is called directly, so no text file is needed. No limit is set, and hence no
    // line for the votes may appear.
    EXPECT_EQ(Body([] { WriteBallotSummary(0); }),
              Cp437({":", ":Abstimmungsberechtigt sind " + ending, ":Abstimmungstyp: Normal",
                     ":Laufzeit: 21 Tage", ":Rückfragen an: Bert @ XY1", ":"}));
  }
}

}  // namespace
}  // namespace ballots
