/*
 * Carries out three mail commands on a ballot: moving its end, telling its state and count, and
 * stopping it. Each command looks up the slot, then checks the key from the body, and only after
 * that the state of the ballot. The two commands that change the table copy it first, change the
 * slot in place and hand the copy to StoreOrRefuse; if that returns FALSE they end there. Replies,
 * results and board notices for a change therefore follow a successful store.
 */
#include "ballots/ballot_control.h"
#include "ballots/ballot_access.h"

#include <cstddef>
#include <string_view>

#include "ballots/ballot_mail.h"
#include "ballots/ballot_store.h"
#include "ballots/result_report.h"
#include "dates/date_time.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "state/ballot_table.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

namespace {

// The commands on a running ballot log a wrong key with an exclamation mark.
constexpr std::string_view kWrongKeyOutcome = "   falscher Schlüssel!"_cp;
// Serves twice: as the word searched for in the body and as the label of the new date in the
// reply.
constexpr std::string_view kDateWord = "Letzte Stimmabgabe:";

// The state is used as an index, so stateLines must keep the order of the enumeration. A value
// past its end gives an empty text and thus an empty line instead of a read outside the array.
std::string_view StateLine(const KindProperties& properties, state::BallotState s) {
  const auto index = static_cast<std::size_t>(s);
  return index < properties.control.stateLines.size() ? properties.control.stateLines[index]
                                                      : std::string_view();
}

// What the body of an extension gives: whether the key is right, and the last date line.
struct Extension {
  bool keyOk = false;
  bool dateOk = false;
  // Stands for the case that no date line is found at all; a date that is unreadable or too early
  // puts its own text here.
  std::string_view message = "Keine neue Datumsangabe gefunden.";
  dates::Date date;
};

// A line with "Key:" is a key line only, also when it names the date as well.
void ReadExtension(const KindProperties& properties, std::size_t slot, Extension& extension) {
  text::FixedText<32> key;
  mail::BodyReader body = mail::BeginBody();
  for (std::string_view line; body.Next(line);) {
    if (KeyOfLine(line, key)) {
      // The last key line decides: a right key followed by a wrong one counts as wrong.
      extension.keyOk = key == state::ballotTable[slot].key;
      continue;
    }
    // The word may stand anywhere in the line and in any letter case; the date is all that follows
    // it.
    const std::size_t at = text::PosNoCase(kDateWord, line);
    if (at == text::kNotFound) continue;
    const std::string_view value = text::TrimmedView(line.substr(at + kDateWord.size()));
    dates::Date date;
    // Parsing goes into a local date, so an unreadable line after a good one changes neither date
    // nor dateOk and the earlier date stands. A later good line replaces it.
    if (dates::ParseDate(value, '.', date)) {
      extension.date = date;
      extension.dateOk = true;
    } else {
      runlog::LogTagged(" * ", properties.operations.extend,
                        {"ungültige Datumsangabe: "_cp, value});
      extension.message = "Ungültige Datumsangabe!"_cp;
    }
  }
}

}  // namespace

void DoTimeCfv(BallotKind kind, state::MailRecord& mail) {
  const std::size_t slot = FindForCommand(kind, mail);
  if (slot == state::kNoBallot) return;
  const KindProperties& properties = PropertiesOf(kind);
  state::BallotRecord& ballot = state::ballotTable[slot];
  Extension extension;
  ReadExtension(properties, slot, extension);
  if (!extension.keyOk) {
    ShortReply({kWrongKey}, kWrongKeyOutcome);
    return;
  }
  if (ballot.state != state::BallotState::kRunning) {
    ShortReply({properties.run.extendNotRunning}, properties.control.notRunningLog);
    return;
  }
  // Compared as day numbers, and the same day is refused too: with an end on 31.12.1997 the first
  // date accepted is 01.01.1998.
  if (extension.dateOk && dates::DayNumber(extension.date) <= dates::DayNumber(ballot.endDate)) {
    extension.message = "Neues Datum kleiner oder gleich altem Datum!";
    extension.dateOk = false;
  }
  // Three cases meet here, each with its own message: no date line, an unreadable date, and a date
  // that is not later.
  if (!extension.dateOk) {
    ShortReply({extension.message, "Datum für letzte Stimmabgabe nicht geändert."_cp},
               "   Datum nicht geändert"_cp);
    return;
  }
  // Must be taken before endDate changes, since StoreOrRefuse is given the table as it was.
  const TableCopy before = state::ballotTable;
  ballot.endDate = extension.date;
  if (!StoreOrRefuse(properties, mail, before, properties.operations.extend, ballot.name)) return;
  BeginShortReply();
  store::WriteMailText(kDateWord);
  store::WriteMailText(" ");
  store::WriteMailLine(dates::DateToString(ballot.endDate, '.'));
  store::EndMail();
  state::PrepareReply(mail);
  // ballot refers to the slot itself, so the notice carries the new end date.
  SendBoardNotice(slot, properties.control.extendWord, properties.templates.newTime,
                  ballot.endDate);
}

void DoStandCfv(BallotKind kind, state::MailRecord& mail) {
  const std::size_t slot = FindForCommand(kind, mail);
  if (slot == state::kNoBallot) return;
  const KindProperties& properties = PropertiesOf(kind);
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const bool keyOk = ReadKeyLines(slot);
  // Begun before the branch because both outcomes write into this one reply, which is ended once
  // at the bottom. Nothing in the table changes here, so no copy and no store are needed.
  BeginShortReply();
  if (!keyOk) {
    store::WriteMailLine(kWrongKey);
    runlog::LogLine(kWrongKeyOutcome);
  } else {
    store::WriteMailLine(StateLine(properties, ballot.state));
    // The lock holds just while voting runs; a ballot in another state gets its count whatever the
    // setting.
    if (ballot.state == state::BallotState::kRunning && !state::settings.allowPreview) {
      store::EndMailLine();
      store::WriteMailLine(properties.control.previewLocked);
      store::EndMailLine();
      runlog::LogLine("   Zwischenstand verweigert");
    } else {
      WriteCfvResult(slot, false);
      runlog::LogLine("   Zwischenstand zugestellt");
    }
  }
  store::EndMail();
}

void DoStopCfv(BallotKind kind, state::MailRecord& mail) {
  const std::size_t slot = FindForCommand(kind, mail);
  if (slot == state::kNoBallot) return;
  const KindProperties& properties = PropertiesOf(kind);
  state::BallotRecord& ballot = state::ballotTable[slot];
  if (!ReadKeyLines(slot)) {
    ShortReply({kWrongKey}, kWrongKeyOutcome);
    return;
  }
  if (ballot.state != state::BallotState::kRunning) {
    ShortReply({properties.run.stopNotRunning}, properties.control.notRunningLog);
    return;
  }
  const TableCopy before = state::ballotTable;
  ballot.state = state::BallotState::kStopped;
  if (!StoreOrRefuse(properties, mail, before, properties.operations.stop, ballot.name)) return;
  BeginShortReply();
  store::WriteMailLine(properties.control.stopped);
  // The short reply is closed before MailResults and the board notice start on mails of their own.
  store::EndMail();
  MailResults(slot, &mail);
  state::PrepareReply(mail);
  // Set after PrepareReply and before SendBoardNotice, so that the result recipients are in the
  // placeholder when the notice is made.
  text::Assign(state::PlaceholderValue(state::Placeholder::kZieladressen), ballot.resultTo);
  SendBoardNotice(slot, properties.control.stopWord, properties.templates.stopped, ballot.endDate);
  runlog::LogLine("   ", properties.control.stopWord, ballot.name);
}

}  // namespace ballots
