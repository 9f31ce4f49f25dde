// Casting a vote: a mail whose subject is the kind's vote word ("CFV:") and a ballot's name,
// with the chosen items in square brackets in its body, as in the ballot text ("[JA]").
//
// Every vote mail in time for a running ballot gives exactly one line in the ballot's vote
// file (ballots/vote_line.h), whether it is valid, invalid ("* ungültig") or from a sender who
// may not vote ("* nicht abstimmungsberechtigt"); which of a voter's lines counts is decided
// by the count. A vote for a ballot that is not running, and one written after the ballot's
// last voting day, is answered and recorded nowhere, so it never replaces a vote in time. A
// valid vote whose line cannot be written is not confirmed: its sender is asked to vote again.
#ifndef TALLYRIX_BALLOTS_VOTE_H_
#define TALLYRIX_BALLOTS_VOTE_H_

#include <cstddef>
#include <string_view>

#include "ballots/ballot_kind.h"
#include "dates/date_time.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"

namespace ballots {

// The handler of the kind's vote word ("CFV:", "CFO:").
void DoVote(BallotKind kind, state::MailRecord& mail);

// "Zurückziehen CFV:": under the same conditions as a vote (a running ballot, a mail in
// time), a voter whose line that the count takes is a vote gets a withdrawal line, which
// leaves him out of the count until he votes again. Nothing is written for a sender without
// such a line.
void DoWithdrawVote(BallotKind kind, state::MailRecord& mail);

// "Meine Stimme CFV:": tells the sender what the count takes of him, as long as the ballot
// is in the table; reads the vote file and changes nothing.
void DoQueryVote(BallotKind kind, state::MailRecord& mail);

// TRUE when the identifier equals (exactly) one of the slot's items, up to the first item
// without identifier; both without blanks at their ends.
bool IsBallotItem(std::size_t slot, std::string_view ident);

// When a vote mail was written: its date stamp, when that names a valid date and time of day
// (dates::ParseValidTimestamp); otherwise the run's date and time.
struct VoteStamp {
  dates::Date date;
  dates::Time time;
  bool fromMail = false;
};
VoteStamp StampOf(const state::MailRecord& mail);

// A vote counts by the day it was written: TRUE when that is on or before the ballot's last
// voting day, however late the mail arrives.
bool IsInTime(const state::BallotRecord& ballot, const VoteStamp& stamp);

// Appends the vote line of the mail to the slot's vote file, stamped with the vote's date and
// time, with the box column for ballots of Sysops and Betreiber. The line goes into the file
// in one write and on a line of its own, even behind a line torn by a crash
// (fileio::AppendToKeptFile, which keeps the vote file open for the next vote of the run).
// FALSE, and a log line, when the line is not in the file.
bool SaveVote(std::size_t slot, const state::MailRecord& mail, const VoteStamp& stamp,
              std::string_view box, std::string_view vote);

// Closes the vote files that the run's votes kept open; at the run's end, while the log is
// still open.
void CloseVoteFiles();

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_VOTE_H_
