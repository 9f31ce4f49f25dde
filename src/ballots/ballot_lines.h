// Lines that describe a ballot in the keywords of the ballot text, so that what the daemon
// shows of a ballot reads like what its initiator wrote: the listing of the ballots and
// the summary at the head of a published ballot both write them. Each writes one whole
// body line into the mail that the caller has begun.
#ifndef TALLYRIX_BALLOTS_BALLOT_LINES_H_
#define TALLYRIX_BALLOTS_BALLOT_LINES_H_

#include <cstdint>

#include "dates/date_time.h"
#include "state/ballot_table.h"

namespace ballots {

// "Abstimmungsberechtigt sind " and who that is; the local class names the local box.
void WriteEligibilityLine(state::Eligibility eligibility);

// "Abstimmungstyp:" with " OMOV" and " Personenwahl" by the flags, " Normal" for neither
// (the CFO bit does not count).
void WriteTypeLine(std::uint16_t flags);

// "Laufzeit: n Tage" for a ballot that still holds its running time, else
// "Letzte Stimmabgabe: " and the date as DD.MM.YYYY.
void WriteEndLine(const dates::Date& endDate);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_LINES_H_
