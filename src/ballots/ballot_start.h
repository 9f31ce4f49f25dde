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
// the sender gets one short reply either way. A ballot with a second call has the day of
// its start recorded in its side file (ballots/ballot_extras.h) before the table is stored.
// REQUIRES: mail is the mail just read, its body not yet read.
void DoStartCfv(BallotKind kind, state::MailRecord& mail);

// The change of a start, made in the table before it is stored: the end of voting fixed
// (ResolveEndDate), the identifier of the publication drawn into publicationId, the state
// running. A stopped ballot gets a new identifier, as it is published anew.
void SetRunning(std::size_t slot);

// The heads of the slot's publication: subject "CFV: " + name, so that a reply to it is a
// vote, follow-up to the daemon, the ballot's board and distribution.
state::MailRecord PublicationHeads(std::size_t slot);

// Publishes the slot's ballot under its publicationId (subject "CFV: " + name, follow-up to
// the daemon, the summary and the ballot's text).
// REQUIRES: SetRunning stored; no mail is open.
void RunCfv(std::size_t slot);

// A running time in endDate becomes the date that many days from today; a date stays.
void ResolveEndDate(std::size_t slot);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_START_H_
