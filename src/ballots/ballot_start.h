// Starting a ballot: "Starte CFV:" (and "Starte CFO:") fixes the end of voting, publishes
// the call for votes as a public message in the ballot's board and puts the ballot into
// the state running, in which votes are taken.
#ifndef TALLYRIX_BALLOTS_BALLOT_START_H_
#define TALLYRIX_BALLOTS_BALLOT_START_H_

#include <cstddef>

#include "ballots/ballot_kind.h"
#include "state/mail_records.h"

namespace ballots {

// "Starte CFV:": with the ballot's key, a created or stopped ballot with items is started;
// the sender gets one short reply either way.
// REQUIRES: mail is the mail just read, mail::outfilePos at its first body line.
void DoStartCfv(BallotKind kind, state::MailRecord& mail);

// Publishes the slot's ballot (subject "CFV: " + name, follow-up to the daemon, the
// summary and the ballot's text), stores the publication's identifier in publicationId,
// and sets the ballot running. A stopped ballot is published anew.
// REQUIRES: no mail is open.
void RunCfv(std::size_t slot);

// A running time in endDate becomes the date that many days from today; a date stays.
void ResolveEndDate(std::size_t slot);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_START_H_
