// "Liste": a vote leader gets every ballot of the table, CFVs and CFOs alike, one block
// each with its name, who may vote, its type and limits, its end, its board, the people
// responsible, its key and its state.
//
// Ballots for the users of this box (class localUsers) are shown only to a local leader:
// one whose entry in the vote-leader table names an address of this box. The entry
// decides, not the sender's address, so a sysop found through an entry SYSOP is never
// local.
#ifndef TALLYRIX_BALLOTS_BALLOT_LIST_H_
#define TALLYRIX_BALLOTS_BALLOT_LIST_H_

#include "state/mail_records.h"

namespace ballots {

// The reply to a "Liste" mail; a sender who is no vote leader gets NOT_AL.TXT (also a
// local sysop: the listing shows the keys).
void DoListCfvs(state::MailRecord& mail);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_LIST_H_
