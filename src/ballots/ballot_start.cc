#include "ballots/ballot_start.h"

#include <string>

#include "ballots/ballot_confirmation.h"
#include "ballots/ballot_text.h"
#include "dates/date_time.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "state/ballot_table.h"
#include "store/infile_writer.h"
#include "text/strings.h"

namespace ballots {

void ResolveEndDate(std::size_t slot) {
  dates::Date& end = state::ballotTable[slot].endDate;
  if (IsDuration(end)) end = dates::AddDays(dates::Today(), end.day);
}

void RunCfv(std::size_t slot) {
  state::BallotRecord& ballot = state::ballotTable[slot];
  const KindProperties& kind = PropertiesOf(KindOf(ballot));
  state::MailRecord publication;
  text::Assign(publication.subject, kind.run.publicationSubject);
  text::Append(publication.subject, ballot.name);
  publication.followupTo = mail::followupAddress;
  text::Assign(publication.group, ballot.group);
  publication.distribution = ballot.eligibility == state::Eligibility::kLocalUsers ? 'L' : 'N';
  // Before the text file is opened: without its text the ballot still runs its full time
  // instead of ending at the next check (a running time has no day number).
  ResolveEndDate(slot);
  store::BeginMail(publication, ballot.publicationId);
  WriteSummaryAndText(slot, kind.operations.run);
  store::EndMail();
  ballot.state = state::BallotState::kRunning;
}

void DoStartCfv(BallotKind kindId, state::MailRecord& mail) {
  const KindProperties& kind = PropertiesOf(kindId);
  const KindRunTexts& texts = kind.run;
  const std::size_t slot = FindForCommand(kindId, mail);
  if (slot == state::kNoBallot) return;
  const bool keyGiven = ReadKeyLines(slot);
  const state::BallotRecord& ballot = state::ballotTable[slot];
  BeginShortReply();
  if (!keyGiven) {
    store::WriteMailLine(kWrongKey);
    runlog::LogLine(std::string(kWrongKeyLog) + "!");
  } else if (ballot.state == state::BallotState::kRunning) {
    store::WriteMailLine(texts.startRunning);
    runlog::LogLine(texts.startRunningLog);
  } else if (ballot.state == state::BallotState::kEnded) {
    store::WriteMailLine(texts.startEnded);
    runlog::LogLine(texts.startEndedLog);
  } else if (ballot.items[0].ident.empty()) {
    store::WriteMailLine(texts.startNoItems);
    store::WriteMailLine("da keine Abstimmungspunkte erkannt wurden.");
    runlog::LogLine("   keine Abstimmungspunkte erkannt");
  } else {
    store::WriteMailLine(texts.started);
    store::EndMail();
    RunCfv(slot);
    runlog::LogLine(texts.startedLog, ballot.name, "");
    return;
  }
  store::EndMail();
}

}  // namespace ballots
