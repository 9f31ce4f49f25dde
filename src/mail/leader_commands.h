// The mail commands that maintain and show the vote-leader table: "Neuer AL" enters the
// addresses of the body, "Lösche AL" removes them, "AL Liste" mails the table.
//
// Body of "Neuer AL" and "Lösche AL": one address ("name @ box") per line; "Neuer AL"
// takes "Einmal:" in front of an address for a leader who may create one CFV only. Every
// address is normalised ("Anna Beispiel @ XY1") before it is looked up, entered, removed
// or answered.
//
// The two maintenance commands are open to vote leaders and to sysops of the local box;
// the list is open to them as well, or to everybody with AllowListALs. One-time leaders
// are shown only to a sender who is a vote leader himself.
#ifndef TALLYRIX_MAIL_LEADER_COMMANDS_H_
#define TALLYRIX_MAIL_LEADER_COMMANDS_H_

#include "state/mail_records.h"

namespace mail {

// Each answers the sender with one reply and writes one outcome line per change (or one
// for a mail that changed nothing). The table reaches TALLYRIX.ALS at the end of the run.
// REQUIRES: mail is the mail just read, its body not yet read.
void DoNewAL(state::MailRecord& mail);
void DoDeleteAL(state::MailRecord& mail);
void DoListAL(state::MailRecord& mail);

}  // namespace mail

#endif  // TALLYRIX_MAIL_LEADER_COMMANDS_H_
