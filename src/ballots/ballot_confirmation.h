// The two fixed blocks of mail text that describe a ballot: the confirmation, which tells
// the initiator how his ballot text was understood (and gives the key), and the summary of
// the ballot's settings in the words of the ballot text, which heads the published ballot
// and the text part of the confirmation. Both write body lines into the mail the caller
// has begun and leave it open.
#ifndef TALLYRIX_BALLOTS_BALLOT_CONFIRMATION_H_
#define TALLYRIX_BALLOTS_BALLOT_CONFIRMATION_H_

#include <cstddef>
#include <string_view>

#include "ballots/ballot_text.h"

namespace ballots {

// The confirmation of the slot's ballot, of the slot's kind: title, notes of the parse
// (flags), who may vote, type, the votes per voter or what their lack of a limit means, end
// of voting, board, responsible person, result recipients, items, key, then the summary and
// the text file between two marker lines.
// REQUIRES: a mail is open and its current body line is empty; slot is used.
void WriteCfvToInfile(std::size_t slot, const ParseFlags& flags);

// The summary: an empty line, "Abstimmungsberechtigt sind ...", "Abstimmungstyp:", the
// votes per voter when limited, "Laufzeit:" or "Letzte Stimmabgabe:", "Rückfragen an:",
// an empty line.
// REQUIRES: as for WriteCfvToInfile.
void WriteBallotSummary(std::size_t slot);

// The summary and every line of the slot's text file as body lines; operation names the
// caller in the log lines. When the text file cannot be opened, only the log line and
// FALSE: the mail gets neither summary nor text.
bool WriteSummaryAndText(std::size_t slot, std::string_view operation);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_CONFIRMATION_H_
