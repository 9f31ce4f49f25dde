/*
 * Repeats a ballot back in German mail text: its settings from the table slot, its rules and
 * periods, and its text file. WriteCfvToInfile writes the long confirmation and near its end calls
 * WriteSummaryAndText, which puts the lines of WriteBallotSummary before those of the text file.
 * All output goes through the store functions into the one mail that is open, so the order of
 * calls is the order of lines. A line is built from pieces with WriteMailText and closed by
 * WriteMailLine or EndMailLine. The confirmation takes the extras from the caller's flags, while
 * the summary reads them from the ballot's extras file.
 */
#include "ballots/ballot_confirmation.h"
#include "ballots/ballot_access.h"

#include <string>

#include "ballots/ballot_extras.h"
#include "ballots/ballot_lines.h"
#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "state/ballot_table.h"
#include "store/infile_writer.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

namespace {

constexpr std::string_view kItemIndent = "          ";
constexpr std::size_t kItemsPerLine = 10;
constexpr std::size_t kTextLineCapacity = 1025;

// Gives an empty line only when nothing is pending on the current one; after WriteMailText the
// same call would just close the started line.
void EmptyLine() {
  store::EndMailLine();
}

void WriteNumber(unsigned n) {
  store::WriteMailText(std::to_string(n));
}

// Nothing for a ballot without limit.
bool WriteVotesPerVoter(std::uint16_t votes) {
  if (votes == state::kVotesNotGiven) return false;
  std::string number = std::to_string(votes);
  // Pads to three columns: 3 becomes "  3", while 1000 is left as it is and follows the colon
  // directly.
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  store::WriteMailText("Stimmen pro Wähler:"_cp);
  store::WriteMailLine(number);
  // The result lets WriteCfvToInfile explain a missing limit in other words; the summary ignores
  // it and has no such line.
  return true;
}

// Items fill the array from the front, so the first empty ident ends the list and entries behind
// it do not count. A full array has no such end mark, which is why the bound is tested before the
// entry is read.
std::size_t ItemCount(const state::BallotRecord& ballot) {
  std::size_t n = 0;
  while (n < state::kBallotItems && !ballot.items[n].ident.empty()) ++n;
  return n;
}

void WriteItems(const state::BallotRecord& ballot) {
  const std::size_t count = ItemCount(ballot);
  if (count == 0) {
    store::WriteMailLine("*Es wurden keine Abstimmungspunkte erkannt!*");
    // Together with the EmptyLine at the end of the function this gives two empty lines after the
    // note.
    EmptyLine();
  } else {
    store::WriteMailLine("Folgende Punkte stehen zur Abstimmung:");
    store::WriteMailText(kItemIndent);
    for (std::size_t i = 0; i < count; ++i) {
      store::WriteMailText(ballot.items[i].ident);
      store::WriteMailText(", ");
      // With 11 items the break comes after the tenth (i = 9) and the eleventh stands on a second
      // indented line. With exactly 10 the break still comes, so a line holding only the indent
      // follows.
      if ((i + 1) % kItemsPerLine == 0) {
        store::EndMailLine();
        store::WriteMailText(kItemIndent);
      }
    }
    store::EndMailLine();
  }
  EmptyLine();
}

// Each rule, the objection period and the second call as the ballot understood them.
void WriteExtras(const BallotExtras& extras) {
  for (std::size_t i = 0; i < extras.ruleCount; ++i) {
    const ResultRule& rule = extras.rules[i];
    store::WriteMailText("Regel ");
    store::WriteMailText(RuleText(rule));
    store::WriteMailText(": angenommen, wenn die Stimmen für "_cp);
    store::WriteMailText(rule.first);
    store::WriteMailText(" mal ");
    // The ratio is written crosswise, which avoids a division: "JA 2:1 NEIN" has p = 2 and q = 1,
    // so the votes for JA times 1 must reach 2 times the votes for NEIN.
    WriteNumber(rule.q);
    store::WriteMailText(" mindestens ");
    WriteNumber(rule.p);
    store::WriteMailText(" mal die Stimmen für "_cp);
    store::WriteMailText(rule.second);
    // 0 means that the rule names no minimum; the parser refuses a written 0, so the two cases
    // cannot be confused.
    if (rule.minimum == 0) {
      store::WriteMailLine(" sind.");
    } else {
      store::WriteMailText(" sind und ");
      store::WriteMailText(rule.first);
      store::WriteMailText(" mindestens ");
      WriteNumber(rule.minimum);
      store::WriteMailLine(" Stimmen hat.");
    }
    EmptyLine();
  }
  if (extras.objectionDays != 0) {
    store::WriteMailText("Einsprüche gegen das Ergebnis sind bis "_cp);
    WriteNumber(extras.objectionDays);
    // DaysWord brings its own leading blank, so 14 and " Tage" join correctly.
    store::WriteMailText(DaysWord(extras.objectionDays));
    store::WriteMailLine(" nach der Auszählung möglich."_cp);
    EmptyLine();
  }
  if (extras.secondCallDays != 0) {
    store::WriteMailText("Ein zweiter Aufruf erscheint ");
    WriteNumber(extras.secondCallDays);
    store::WriteMailText(DaysWord(extras.secondCallDays));
    store::WriteMailLine(" vor dem letzten Abstimmungstag.");
    EmptyLine();
  }
}

// Reads to the end of a file that is already open and leaves closing it to the caller. An empty
// file adds no line.
void CopyTextFile(fileio::File file) {
  text::FixedText<kTextLineCapacity> line;
  while (!fileio::AtEnd(file)) {
    fileio::ReadLine(file, line);
    store::WriteMailLine(line);
  }
}

}  // namespace

void WriteBallotSummary(std::size_t slot) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  EmptyLine();
  ballots::WriteEligibilityLine(ballot.eligibility);
  ballots::WriteTypeLine(ballot.flags);
  WriteVotesPerVoter(ballot.votesPerVoter);
  ballots::WriteEndLine(ballot.endDate);
  store::WriteMailText("Rückfragen an: "_cp);
  store::WriteMailLine(ballot.queriesTo);
  // The extras are read from the file at each call, so this block shows what was stored, not what
  // a running parse holds. FALSE leaves out the start day.
  for (const std::string& line : ExtraLines(ReadExtras(ballot, "WriteBallotSummary"), false)) {
    store::WriteMailLine(line);
  }
  EmptyLine();
}

bool WriteSummaryAndText(std::size_t slot, std::string_view operation) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const KindProperties& kind = PropertiesOf(KindOf(ballot));
  fileio::File file = nullptr;
  // The file is opened before anything is written, so a failure cannot leave a summary without its
  // text in the mail.
  if (!fileio::OpenFile(file, ballot.textFile, fileio::Access::kReadOnly)) {
    runlog::LogTag(" * ", operation);
    runlog::LogPart("Datei mit ");
    // textFileWord has to bring the opening quote, as the next piece after the name starts with
    // the closing one: "CFV-Text 'QZ_CFV09.TXT' konnte ...".
    runlog::LogLine(kind.lifecycle.textFileWord, ballot.textFile,
                    "' konnte nicht geöffnet werden!"_cp);
    return false;
  }
  runlog::TraceTagged(operation, {kind.lifecycle.textFileWord, ballot.textFile, "' geöffnet"_cp});
  WriteBallotSummary(slot);
  CopyTextFile(file);
  fileio::CloseFile(file);
  runlog::TraceTagged(operation, {"Datei geschlossen"});
  return true;
}

void WriteCfvToInfile(std::size_t slot, const ParseFlags& flags) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const KindProperties& kind = PropertiesOf(KindOf(ballot));
  const KindConfirmationTexts& texts = kind.confirmation;

  store::WriteMailText("Titel: ");
  store::WriteMailLine(ballot.name);
  EmptyLine();
  // These notes have no empty line after them and stand directly above the eligibility line. The
  // second one is skipped for a kind that has no text for it.
  if (flags.forcedLocal) store::WriteMailLine(texts.forcedLocalNote);
  if (flags.groupReset && !texts.groupResetNote.empty()) {
    store::WriteMailLine(texts.groupResetNote);
  }
  // The wording differs from that of the summary: local users are "alle zahlenden User der lokalen
  // MAUS." here and "alle User der MAUS TEST" there.
  store::WriteMailLine(state::EligibilityText(ballot.eligibility));
  EmptyLine();
  ballots::WriteTypeLine(ballot.flags);
  EmptyLine();
  if (!WriteVotesPerVoter(ballot.votesPerVoter)) {
    // Items with different first letters are separate questions, so without a limit a
    // yes-and-no ballot lets one voter say both.
    store::WriteMailLine(texts.unlimitedVotes);
    store::WriteMailLine(
        "Im Ergebnis zählt jeder Punkt für sich; wer JA und NEIN wählt, zählt bei beiden."_cp);
    store::WriteMailLine(
        "Für eine Antwort pro Wähler schreiben Sie z.B. [AJ], [AN] und 'Stimmen pro Wähler: 1'."_cp);
  }
  EmptyLine();
  // endDate holds either a calendar date or a duration; in a duration the day field is the number
  // of days, so 14 there reads "14 Tage".
  if (IsDuration(ballot.endDate)) {
    store::WriteMailText(texts.runTime);
    WriteNumber(ballot.endDate.day);
    store::WriteMailLine(" Tage.");
  } else {
    store::WriteMailText("Die Stimmen müssen bis spätestens "_cp);
    store::WriteMailText(dates::DateToString(ballot.endDate, '.'));
    store::WriteMailLine(" beim Abstimmungsdämon angekommen sein."_cp);
  }
  EmptyLine();
  store::WriteMailText(texts.board);
  store::WriteMailLine(ballot.group);
  EmptyLine();
  store::WriteMailText(texts.responsible);
  store::WriteMailLine(ballot.queriesTo);
  EmptyLine();
  store::WriteMailText("Die Auswertung geht an ");
  store::WriteMailLine(ballot.resultTo);
  EmptyLine();
  WriteItems(ballot);
  WriteExtras(flags.extras);
  store::WriteMailText("Der für Änderungen notwendige Schlüssel lautet: "_cp);
  store::WriteMailLine(ballot.key);
  EmptyLine();
  store::WriteMailLine(texts.textBegins);
  // The result is not needed here: when the text file cannot be opened, the two marker lines
  // simply follow each other.
  WriteSummaryAndText(slot, kind.operations.writeToInfile);
  store::WriteMailLine(texts.textEnds);
}

}  // namespace ballots
