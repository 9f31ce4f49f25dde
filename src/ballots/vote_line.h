// One line of a ballot's vote file: written for every vote mail, read back by the count.
//
//   DD.MM.YYYY HH:MM:SS | [box, blanks up to column 25, ": "]address, blanks up to column 70 | vote
//
// The box column stands only in the lines of ballots that Sysops or Betreiber vote on. The
// vote is the chosen item identifiers joined by ", ", or a text beginning with "*" for a
// vote that does not count ("* ungültig", "* nicht abstimmungsberechtigt").
//
// The sender chooses his own address, so it must not be able to end its column: every "|"
// of the address and of the box is written as "!", and a box is read only from the text
// before the second "|". A line thus always reads back as one vote of the sender who sent
// it.
#ifndef TALLYRIX_BALLOTS_VOTE_LINE_H_
#define TALLYRIX_BALLOTS_VOTE_LINE_H_

#include <cstddef>
#include <string_view>

#include "ballots/counting_area.h"
#include "dates/date_time.h"
#include "state/ballot_table.h"
#include "text/cp437.h"
#include "text/fixed_text.h"

namespace ballots {

// The buffer a vote line is built in, and the longest line a count reads.
using VoteLine = text::FixedText<1025>;

// The vote texts of lines that name no item. A withdrawal begins with "*" as well, so that a
// count that does not know it takes it for an invalid vote, never for one of an item.
inline constexpr std::string_view kInvalidVote = "* ungültig"_cp;
inline constexpr std::string_view kNotEntitledVote = "* nicht abstimmungsberechtigt";
inline constexpr std::string_view kWithdrawal = "* zurückgezogen"_cp;

// TRUE for the classes whose vote lines carry the box column: Sysop and Betreiber.
bool HasBoxColumn(state::Eligibility eligibility);

// withBox: the ballot's class is Sysop or Betreiber.
void FormatVoteLine(dates::Date date, dates::Time time, bool withBox, std::string_view box,
                    std::string_view address, std::string_view vote, VoteLine& line);

// Why a line gives no vote.
enum class VoteLineFault {
  kNone,
  kBadDate,
  kNoFirstBar,
  kNoSecondBar,
};

// Reads day, seconds, box (only withBox), address and choices of the line into entry; the
// entry is of use only with kNone, and only while line is: its texts point into it. A time that
// cannot be read is taken as 00:00:00, with badTime := TRUE (else FALSE); the vote still counts.
VoteLineFault ParseVoteLine(std::string_view line, bool withBox, ballots::VoteEntry& entry,
                            bool& badTime);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_VOTE_LINE_H_
