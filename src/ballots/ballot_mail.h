// The mails that a ballot sends beyond the reply to a command: results to the ballot's
// result recipients, and notices in its board that follow up its publication.
#ifndef TALLYRIX_BALLOTS_BALLOT_MAIL_H_
#define TALLYRIX_BALLOTS_BALLOT_MAIL_H_

#include <cstddef>
#include <string_view>

#include "dates/date_time.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"

namespace ballots {

// Who receives the ballot's results: its resultTo, or its initiator when that is empty.
std::string_view ResultRecipients(const state::BallotRecord& ballot);

// Takes the next entry of a comma-separated recipient list: the text before its first ","
// (list keeps what follows the ","), or the whole list (list becomes empty). FALSE when the
// list is empty. An entry may be empty ("a,,b"); it still gives a mail, to nobody.
bool NextRecipient(std::string_view& list, std::string_view& entry);

// Addresses the mail to the entry without its outer blanks: an entry with "@" is the
// recipient; any other names a board, in which the mail is published (group, no recipient).
void AddressTo(state::MailRecord& mail, std::string_view entry);

// Sends state::replyMail from the template as a public notice in the ballot's board, as a
// follow-up of its publication, with subject word + name; "#BERECHTIGUNG", "#REPLYTO" and
// "#ENDE" (ende as DD.MM.YYYY) are set here.
// REQUIRES: replyMail and the other placeholders prepared by the caller (PrepareReply or
// ClearMail).
void SendBoardNotice(std::size_t slot, std::string_view word, std::string_view templateName,
                     dates::Date ende);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_MAIL_H_
