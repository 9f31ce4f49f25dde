#include "ballots/expiry_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ballots/ballot_extras.h"
#include "ballots/ballot_kind.h"
#include "ballots/ballot_mail.h"
#include "ballots/ballot_store.h"
#include "ballots/result_report.h"
#include "ballots/second_call.h"
#include "dates/date_time.h"
#include "runlog/log.h"
#include "runlog/run_summary.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "text/strings.h"

namespace ballots {

namespace {

// A ballot stays in the table for this many days after its end.
constexpr std::uint32_t kKeepDays = 30;
constexpr std::string_view kOperation = "CheckCFVs";

// Votes written by the last voting day still arrive over the network for a while; they count
// by the day they were written, so the ballot takes them for this many days more.
std::uint32_t GraceDays() {
  return std::min(state::settings.voteGraceDays, kMaxVoteGraceDays);
}

// Its result goes out only once the end is stored. Otherwise the ballot runs on, as it
// does in a run with /q, and a later run ends it and mails the result then; FALSE.
bool End(std::size_t slot, dates::Date today) {
  state::BallotRecord& ballot = state::ballotTable[slot];
  const KindProperties& properties = PropertiesOf(KindOf(ballot));
  const TableCopy before = state::ballotTable;
  ballot.state = state::BallotState::kEnded;
  if (!StoreTable(before, kOperation, ballot.name)) return false;
  MailResults(slot, nullptr);
  state::ClearMail(state::replyMail);
  text::Assign(state::PlaceholderValue(state::Placeholder::kZieladressen), ballot.resultTo);
  SendBoardNotice(slot, properties.run.endSubject, properties.templates.ended, today);
  runlog::LogLine(properties.run.expiredLog, ballot.name, "");
  runlog::Count(runlog::Tally::kBallotEnded);
  return true;
}

// The files go once the table without the ballot is stored; one that cannot be deleted
// stays behind. FALSE, and the ballot stays, when the table cannot be stored.
bool Remove(std::size_t slot) {
  const state::BallotRecord removed = state::ballotTable[slot];
  runlog::LogLine(PropertiesOf(KindOf(removed)).run.removedLog, removed.name, "");
  const TableCopy before = state::ballotTable;
  state::RemoveBallot(slot);
  if (!StoreTable(before, kOperation, removed.name)) return false;
  runlog::Count(runlog::Tally::kBallotRemoved);
  DeleteBallotFile(kOperation, removed.textFile);
  DeleteBallotFile(kOperation, removed.voteFile);
  if (!removed.textFile.empty()) DeleteBallotFile(kOperation, ExtrasFileOf(removed));
  return true;
}

}  // namespace

// A ballot whose end was never set would otherwise go with its files at once.
bool HoldsEndDate(const state::BallotRecord& ballot) {
  return ballot.endDate.year != state::kDurationYear && ballot.endDate.year != 0;
}

std::uint32_t EndingDay(const state::BallotRecord& ballot) {
  return dates::DayNumber(ballot.endDate) + GraceDays() + 1;
}

std::uint32_t RemovalDay(const state::BallotRecord& ballot) {
  return dates::DayNumber(ballot.endDate) + kKeepDays + 1;
}

void CheckCfvs() {
  const dates::Date today = dates::Today();
  const std::uint32_t todayNumber = dates::DayNumber(today);
  std::size_t slot = 0;
  while (slot < state::kBallotSlots) {
    const state::BallotRecord& ballot = state::ballotTable[slot];
    if (ballot.IsFree()) {
      ++slot;
      continue;
    }
    SendSecondCallIfDue(slot, today);
    // A ballot whose end is not stored is not removed either: its result was never mailed.
    const bool endStored = ballot.state != state::BallotState::kRunning ||
                           todayNumber < EndingDay(ballot) || End(slot, today);
    // The next ballot has moved into a slot whose ballot was removed, and is examined next.
    if (!(endStored && HoldsEndDate(ballot) && todayNumber >= RemovalDay(ballot) && Remove(slot))) {
      ++slot;
    }
  }
}

}  // namespace ballots
