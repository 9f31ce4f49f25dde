// The second call of a ballot whose text has "Zweiter Aufruf: n Tage vor Ende": once, in
// the first run without /q from n days before its last voting day on, it is published a
// second time in its board under the heads of its publication, with the voters so far.
#ifndef TALLYRIX_BALLOTS_SECOND_CALL_H_
#define TALLYRIX_BALLOTS_SECOND_CALL_H_

#include <cstddef>

#include "dates/date_time.h"

namespace ballots {

// Publishes the second call of the slot's running ballot when it is due today: not yet
// published (kFlagSecondCallSent), today on or after n days before the last voting day and
// not after it, and not the day of its start. The flag is stored before the publication
// is written; a table that cannot be stored leaves the call to a later run.
// REQUIRES: no mail is open.
void SendSecondCallIfDue(std::size_t slot, dates::Date today);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_SECOND_CALL_H_
