// Counting a ballot's votes for its result: ReadVotes loads the vote file into the counting
// area (state/counting_area.h), CountVotes sorts, deduplicates and adds up the votes into
// the ballot's item results and writes two temporary files, WriteVoteResult writes the
// totals into the result mail that the caller has begun. Always in this order, for one
// ballot at a time.
//
// Two modes, by the ballot's OMOV flag. Normal: of every voter address only its newest vote
// counts, whatever it says. OMOV: every box has one vote per question, which its voters
// share among the answers they chose.
//
// Items answer the same question when their identifiers begin with the same character (JA
// and NEIN are two questions, AJ and AN two answers to question A); percentages are per
// question. All counts and shares are 32-bit floating-point values.
//
// The temporary files, in TmpPath, both CP437 text with CR LF:
//   voteListFile   one line per counted vote, in counting order. Normal: the address padded
//                  to 50 characters, then the vote. OMOV: box + ": " padded to 10, then the
//                  address, both together padded to 50, then the vote.
//   boxResultFile  OMOV ballots with at least one vote only: for each box " --- " + box +
//                  " --- ", then for each item with a share from that box the identifier
//                  padded to 10 and the share (NumberField 5, 2).
#ifndef TALLYRIX_MAIL_VOTE_COUNT_H_
#define TALLYRIX_MAIL_VOTE_COUNT_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "state/counting_area.h"
#include "text/fixed_text.h"

namespace mail {

// A question per byte value of an identifier's first character.
inline constexpr std::size_t kQuestions = 256;

// The totals of the last count, for WriteVoteResult.
struct CountTotals {
  std::uint32_t countedVotes = 0;
  std::uint32_t invalidVotes = 0;  // counted votes whose text begins with "*"
  std::array<float, kQuestions> groupTotals{};
};
extern CountTotals countTotals;

// Full (DOS) names of the temporary files of the last count; empty when it made none, or
// when one could not be written whole (it is then deleted).
extern text::FixedText<256> voteListFile;
extern text::FixedText<256> boxResultFile;

// Loads every readable line of the ballot's vote file into the counting area; a line that
// cannot be read is logged and passed over, and so is a rest behind the last line end,
// which a crash left of a vote line (fileio::AppendLine).
// REQUIRES: slot < 32; the counting area is allocated and holds no votes.
void ReadVotes(std::size_t slot);

// The orders of the sort: TRUE when vote a comes before vote b. VoteBefore: by address
// (CompareTextNoCase), for one address the newest first (by day, time, then the later line).
// VoteBeforeByBox: by box (letter case ignored), then as VoteBefore.
bool VoteBefore(const state::VoteSortKey& a, const state::VoteSortKey& b);
bool VoteBeforeByBox(const state::VoteSortKey& a, const state::VoteSortKey& b);

// Sorts and counts the votes ReadVotes loaded, sets countTotals and the ballot's item
// results, writes and closes the temporary files and releases the votes.
// REQUIRES: ReadVotes(slot) just before.
void CountVotes(std::size_t slot);

// The body lines of the result.
// REQUIRES: CountVotes(slot) just before; a mail is open (store::BeginMail).
void WriteVoteResult(std::size_t slot);

// A number right-aligned in width characters: blanks, a sign position (blank or "-"), the
// integer digits, ".", the decimals; rounded by adding half a unit of the last decimal. A
// number too long for the width is written whole, so the field grows instead of losing it.
text::FixedText<48> NumberField(float value, std::size_t width, std::size_t decimals);

}  // namespace mail

#endif  // TALLYRIX_MAIL_VOTE_COUNT_H_
