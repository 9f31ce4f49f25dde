// Ballots end by themselves. Every run that is not quiet looks at every ballot before it
// reads its mails: a running ballot whose last voting day lies more than VoteGraceDays days
// back is ended, its result mailed to each of its result recipients and its end announced in
// its board; a ballot whose end date lies more than 30 days back is removed with its files,
// whatever its state. A ballot that still holds a running time (never started) is never
// removed by age. A running ballot whose second call is due gets it (ballots/second_call.h).
#ifndef TALLYRIX_BALLOTS_EXPIRY_CHECK_H_
#define TALLYRIX_BALLOTS_EXPIRY_CHECK_H_

#include <cstdint>

#include "state/ballot_table.h"

namespace ballots {

// The most days that VoteGraceDays holds a ballot open after its last voting day; a larger
// value counts as this.
inline constexpr std::uint16_t kMaxVoteGraceDays = 7;

// Only a ballot with an end date ages: not one that still holds its running time, nor one
// whose end was never set (year 0).
bool HoldsEndDate(const state::BallotRecord& ballot);
// Of a ballot that holds an end date, the day numbers of the first day on which a run ends
// it (if it is still running then) and of the first on which a run removes it.
std::uint32_t EndingDay(const state::BallotRecord& ballot);
std::uint32_t RemovalDay(const state::BallotRecord& ballot);

// Examines every used slot once, in slot order.
void CheckCfvs();

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_EXPIRY_CHECK_H_
