/*
 * Takes a ballot from created or stopped to running and publishes it. DoStartCfv checks the key
 * and the state, changes the table in memory, writes the side file and the data file, and only
 * then replies and publishes. A failure before that point puts the old table back and sends the
 * error template. The publication uses the identifier that SetRunning drew and the table already
 * holds.
 */
#include "ballots/ballot_start.h"
#include "ballots/ballot_access.h"

#include <string>

#include "ballots/ballot_confirmation.h"
#include "ballots/ballot_extras.h"
#include "ballots/ballot_store.h"
#include "ballots/ballot_text.h"
#include "dates/date_time.h"
#include "mail/answer_form.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "runlog/run_summary.h"
#include "state/ballot_table.h"
#include "store/infile_writer.h"
#include "text/strings.h"

namespace ballots {

namespace {

// Only a ballot with a second call needs its start day, and it must be in place before the
// table says the ballot runs.
bool RecordStartDay(std::size_t slot, const KindProperties& kind) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  bool readable = true;
  BallotExtras extras = ReadExtras(ballot, kind.operations.start, readable);
  // Extras that can't be read stop the start, just like a failed write; storing over them would
  // lose what the side file holds.
  if (!readable) return false;
  if (extras.secondCallDays == 0) return true;
  extras.startDay = dates::DayNumber(dates::Today());
  return StoreExtras(ballot, extras, kind.operations.start);
}

}  // namespace

void ResolveEndDate(std::size_t slot) {
  dates::Date& end = state::ballotTable[slot].endDate;
  // A running time of 14 becomes the date 14 days from today. The result is no longer a duration,
  // so a second call changes nothing.
  if (IsDuration(end)) end = dates::AddDays(dates::Today(), end.day);
}

void SetRunning(std::size_t slot) {
  state::BallotRecord& ballot = state::ballotTable[slot];
  // A running time has no day number: without its text the ballot must still run its time.
  ResolveEndDate(slot);
  store::NextMessageId(ballot.publicationId);
  ballot.state = state::BallotState::kRunning;
}

state::MailRecord PublicationHeads(std::size_t slot) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const KindProperties& kind = PropertiesOf(KindOf(ballot));
  state::MailRecord publication;
  text::Assign(publication.subject, kind.run.publicationSubject);
  text::Append(publication.subject, ballot.name);
  publication.followupTo = mail::followupAddress;
  text::Assign(publication.group, ballot.group);
  // The distribution follows the voters: a ballot for local users goes out with 'L', one for any
  // other class with 'N'.
  publication.distribution = ballot.eligibility == state::Eligibility::kLocalUsers ? 'L' : 'N';
  return publication;
}

void RunCfv(std::size_t slot) {
  state::BallotRecord& ballot = state::ballotTable[slot];
  const KindProperties& kind = PropertiesOf(KindOf(ballot));
  state::MailRecord publication = PublicationHeads(slot);
  // The identifier comes from the table and isn't drawn here, so the published mail carries the
  // one that was stored.
  store::BeginMailWithId(publication, ballot.publicationId.view());
  WriteSummaryAndText(slot, kind.operations.run);
  store::EndMail();
}

void DoStartCfv(BallotKind kindId, state::MailRecord& mail) {
  const KindProperties& kind = PropertiesOf(kindId);
  const KindRunTexts& texts = kind.run;
  const std::size_t slot = FindForCommand(kindId, mail);
  if (slot == state::kNoBallot) return;
  // The key is read from the body before any state is looked at, and a wrong key is answered
  // first; such a sender learns nothing about the ballot's state.
  const bool keyGiven = ReadKeyLines(slot);
  // This refers into the table itself, so it shows the changes of SetRunning and, after a restore,
  // the old values again.
  const state::BallotRecord& ballot = state::ballotTable[slot];
  if (!keyGiven) {
    ShortReply({kWrongKey}, std::string(kWrongKeyLog) + "!");
  } else if (ballot.state == state::BallotState::kRunning) {
    ShortReply({texts.startRunning}, texts.startRunningLog);
  } else if (ballot.state == state::BallotState::kEnded) {
    // An empty ident ends the item list, so an empty first one means that the ballot has nothing
    // to vote on.
    ShortReply({texts.startEnded}, texts.startEndedLog);
  } else if (ballot.items[0].ident.empty()) {
    ShortReply({texts.startNoItems, "da keine Abstimmungspunkte erkannt wurden."},
               "   keine Abstimmungspunkte erkannt");
  } else {
    // The reply comes before the publication, and so does its identifier; both are drawn
    // before the table is stored with the publication's.
    text::FixedText<32> replyId;
    store::NextMessageId(replyId);
    // The copy must be taken before SetRunning; it is what brings back the old end date,
    // identifier and state together.
    const TableCopy before = state::ballotTable;
    SetRunning(slot);
    if (!RecordStartDay(slot, kind)) {
      state::ballotTable = before;
      text::Assign(state::PlaceholderValue(state::Placeholder::kFehler), kNotStored);
      mail::DoAnswerForm(&mail, kind.templates.error);
      return;
    }
    // StoreOrRefuse has already restored the table and answered the sender, so nothing is left to
    // do on failure.
    if (!StoreOrRefuse(kind, mail, before, kind.operations.start, ballot.name)) return;
    BeginShortReply(replyId);
    store::WriteMailLine(texts.started);
    store::EndMail();
    // The reply must be ended before this, as RunCfv begins a mail of its own.
    RunCfv(slot);
    runlog::Count(runlog::Tally::kBallotStarted);
    runlog::LogLine(texts.startedLog, ballot.name, "");
  }
}

}  // namespace ballots
