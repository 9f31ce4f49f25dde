/*
 * Publishes the second call of a running ballot and marks the ballot so that it happens once.
 * SendSecondCallIfDue first drops ballots that are not running or already marked, and only then
 * reads the extras and asks Due. Once the mark is stored, everything goes into one mail: the
 * announcement, the voters so far, then the ballot's summary and text.
 */
#include "ballots/second_call.h"

#include <string>
#include <vector>

#include "ballots/ballot_confirmation.h"
#include "ballots/ballot_extras.h"
#include "ballots/ballot_kind.h"
#include "ballots/ballot_start.h"
#include "ballots/ballot_store.h"
#include "ballots/vote_count.h"
#include "runlog/log.h"
#include "state/ballot_table.h"
#include "store/infile_writer.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

namespace {

constexpr std::string_view kOperation = "SecondCall";
constexpr std::string_view kVoterIndent = "   ";

bool Due(const state::BallotRecord& ballot, const BallotExtras& extras, std::uint32_t today) {
  // With the end on day 100 and 3 days set, the call is due from day 97 to day 100, except on the
  // start day. Adding the days to today, rather than taking them from end, keeps the unsigned
  // numbers from wrapping below zero.
  const std::uint32_t end = dates::DayNumber(ballot.endDate);
  return extras.secondCallDays != 0 && today <= end && today + extras.secondCallDays >= end &&
         today != extras.startDay;
}

void WriteVoters(std::size_t slot) {
  const std::vector<std::string> voters = CountedVoters(slot);
  if (voters.empty()) {
    store::WriteMailLine("Bisher hat noch niemand abgestimmt.");
    return;
  }
  store::WriteMailLine("Bisher haben abgestimmt (in alphabetischer Reihenfolge):");
  for (const std::string& voter : voters) {
    store::WriteMailText(kVoterIndent);
    store::WriteMailLine(voter);
  }
  store::EndMailLine();
  store::WriteMailLine("Wer hier fehlt, obwohl er schon abgestimmt hat, schicke seine Stimme");
  store::WriteMailLine("bitte noch einmal.");
}

}  // namespace

void SendSecondCallIfDue(std::size_t slot, dates::Date today) {
  state::BallotRecord& ballot = state::ballotTable[slot];
  if (ballot.state != state::BallotState::kRunning ||
      (ballot.flags & state::kFlagSecondCallSent) != 0) {
    return;
  }
  const BallotExtras extras = ReadExtras(ballot, kOperation);
  if (!Due(ballot, extras, dates::DayNumber(today))) return;
  // The copy is the table without the flag, for StoreTable. Because the flag is stored first, a
  // run that breaks off before the mail is finished loses the call rather than publishing it
  // twice.
  const TableCopy before = state::ballotTable;
  ballot.flags |= state::kFlagSecondCallSent;
  if (!StoreTable(before, kOperation, ballot.name)) return;
  const KindProperties& kind = PropertiesOf(KindOf(ballot));
  state::MailRecord call = PublicationHeads(slot);
  text::FixedText<32> id;
  store::BeginMail(call, id);
  store::EndMailLine();
  store::WriteMailLine(kind.extras.secondCallHead);
  store::WriteMailText("Es zählen die Stimmen, die bis zum "_cp);
  store::WriteMailText(dates::DateToString(ballot.endDate, '.'));
  store::WriteMailLine(" geschrieben sind.");
  store::EndMailLine();
  WriteVoters(slot);
  WriteSummaryAndText(slot, kOperation);
  store::EndMail();
  runlog::LogLine(kind.extras.secondCallLog, ballot.name, "");
}

}  // namespace ballots
