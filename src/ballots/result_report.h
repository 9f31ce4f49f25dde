// The result report of a ballot: the body of a result mail, counted afresh from the
// ballot's vote file. Written when a ballot ends, when its initiator asks for its state
// and when he stops it.
//
// The report: two empty lines, the totals and the result per item (ballots/vote_count.h), two
// empty lines; for OMOV ballots "Auswertung pro Box:", an empty line, the results per box,
// two empty lines and the heading of the vote list sorted by box, for other ballots the
// heading of the list in alphabetical order; an empty line and the list of counted votes.
// Behind the result per item, after an empty line each, what the ballot's side file and the
// settings add (ballots/ballot_extras.h): a line per result rule, the statistics block of
// ResultStatistics, and in a result mail the objection line.
#ifndef TALLYRIX_BALLOTS_RESULT_REPORT_H_
#define TALLYRIX_BALLOTS_RESULT_REPORT_H_

#include <cstddef>

#include "state/mail_records.h"

namespace ballots {

// Counts the slot's votes and writes the report into the open mail; the count's temporary
// files are copied into it and deleted. The mail stays open.
// The objection line only in a result mail (resultMail): its period runs from the count
// that the result mail reports, not from an interim state.
// REQUIRES: a mail is open (store::BeginMail) and its current body line is empty.
void WriteCfvResult(std::size_t slot, bool resultMail = true);

// The result mail, to each of the ballot's result recipients, each counted afresh. At the
// ballot's end (stop null) it refers to the ballot's publication; after a stop it answers the
// stop's mail and names who stopped the ballot.
void MailResults(std::size_t slot, const state::MailRecord* stop);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_RESULT_REPORT_H_
