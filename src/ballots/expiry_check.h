// Ballots end by themselves. Every run that is not quiet looks at every ballot before it
// reads its mails: a running ballot whose last voting day has passed is ended, its result
// mailed to each of its result recipients and its end announced in its board; a ballot
// whose end date lies more than 30 days back is removed with its files, whatever its state.
// A ballot that still holds a running time (never started) is never removed by age.
#ifndef TALLYRIX_BALLOTS_EXPIRY_CHECK_H_
#define TALLYRIX_BALLOTS_EXPIRY_CHECK_H_

namespace ballots {

// Examines every used slot once, in slot order.
void CheckCfvs();

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_EXPIRY_CHECK_H_
