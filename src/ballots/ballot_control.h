// What the initiator of a ballot (whoever knows its key) can do while it runs: move its end
// to a later day ("Verlängere CFV:"), ask for its state and the count so far ("Stand
// CFV:"), and stop it before its end ("Beende CFV:"). Each command names the ballot in its
// subject and gives the key in a body line "Key: ...". An extension and a stop are also
// announced in the ballot's board; a stop sends the count so far to every result recipient.
#ifndef TALLYRIX_BALLOTS_BALLOT_CONTROL_H_
#define TALLYRIX_BALLOTS_BALLOT_CONTROL_H_

#include "ballots/ballot_kind.h"
#include "state/mail_records.h"

namespace ballots {

// "Verlängere CFV:": a body line "Letzte Stimmabgabe: DD.MM.YYYY" gives the new last day of
// voting, which must lie after the current one.
void DoTimeCfv(BallotKind kind, state::MailRecord& mail);
// "Stand CFV:": the state, and the count unless the ballot runs and AllowPreview is off.
void DoStandCfv(BallotKind kind, state::MailRecord& mail);
// "Beende CFV:": a running ballot becomes stopped.
void DoStopCfv(BallotKind kind, state::MailRecord& mail);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_CONTROL_H_
