// Counting a ballot's votes for its result: ReadVotes loads the vote file into a counting
// area (ballots/counting_area.h), CountVotes sorts, deduplicates and adds up the votes into
// the ballot's item results and writes two temporary files, WriteVoteResult writes the
// totals into the result mail that the caller has begun. Each hands the next what it made.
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
//   voteList       one line per counted vote, in counting order. Normal: the address padded
//                  to 50 characters, then the vote. OMOV: box + ": " padded to 10, then the
//                  address, both together padded to 50, then the vote.
//   boxResults     OMOV ballots with at least one vote only: for each box " --- " + box +
//                  " --- ", then for each item with a share from that box the identifier
//                  padded to 10 and the share (NumberField 5, 2).
#ifndef TALLYRIX_BALLOTS_VOTE_COUNT_H_
#define TALLYRIX_BALLOTS_VOTE_COUNT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ballots/counting_area.h"
#include "text/fixed_text.h"

namespace ballots {

// A question per byte value of an identifier's first character.
inline constexpr std::size_t kQuestions = 256;

// Where the vote mails of a count went: every line of the vote file is one of mails, every
// voter's newest line is valid, invalid, not entitled or a withdrawal, and each of his older
// lines is replaced. mails = voters + replaced.
struct CountStatistics {
  std::uint32_t mails = 0;
  std::uint32_t voters = 0;
  std::uint32_t valid = 0;
  std::uint32_t invalid = 0;
  std::uint32_t notEntitled = 0;
  std::uint32_t replaced = 0;
  std::uint32_t withdrawn = 0;
};

// What a count gives besides the ballot's item results. Of a voter's lines those older than
// his newest withdrawal do not count: a voter whose newest line withdraws his vote is left
// out of the count altogether.
struct CountResult {
  std::uint32_t countedVotes = 0;
  std::uint32_t invalidVotes = 0;  // counted votes whose text begins with "*"
  CountStatistics statistics;
  std::array<float, kQuestions> groupTotals{};
  // Full (DOS) names of the temporary files, which the caller copies and deletes; empty
  // when the count made none, or when one could not be written whole (it is then deleted).
  text::FixedText<256> voteList;
  text::FixedText<256> boxResults;
};

// Every readable line of the ballot's vote file; a line that cannot be read is logged and
// passed over, and so is a rest behind the last line end, which a crash left of a vote line
// (fileio::AppendLine).
// REQUIRES: slot < 32.
CountingArea ReadVotes(std::size_t slot);

// The orders of the sort: TRUE when vote a comes before vote b. VoteBefore: by address
// (CompareTextNoCase), for one address the newest first (by day, time, then the later line).
// VoteBeforeByBox: by box (letter case ignored), then as VoteBefore.
bool VoteBefore(const VoteSortKey& a, const VoteSortKey& b);
bool VoteBeforeByBox(const VoteSortKey& a, const VoteSortKey& b);

// Sorts and counts the votes read from the slot's vote file, sets the ballot's item
// results, writes and closes the temporary files and releases the votes.
CountResult CountVotes(std::size_t slot, CountingArea& votes);

// What the count takes of the voter it takes the sender for, read from the slot's vote file:
// by his address, on an OMOV ballot by his box (as the class's test found it) and his user
// name. The line that counts, or his withdrawal; kUnreadable when the vote file could not be
// read, which tells nothing about his vote.
struct VoterLine {
  enum Kind { kNone, kVote, kWithdrawn, kUnreadable };
  Kind kind = kNone;
  std::uint32_t day = 0;      // day number of the vote mail
  std::uint32_t seconds = 0;  // its time of day
  std::string vote;
};
VoterLine CountedLineOf(std::size_t slot, std::string_view sender, std::string_view box);

// The voters whose line the count takes is a vote, valid or invalid (neither a withdrawal
// nor the line of a sender not entitled), each by the address of that line, in alphabetical
// order (letter case ignored), read from the slot's vote file.
std::vector<std::string> CountedVoters(std::size_t slot);

// The voters of the slot's vote file as CountVotes takes them (CountStatistics::voters),
// found without counting, so that nothing is written; -1 when the vote file cannot be read.
std::int64_t CountVoters(std::size_t slot);

// The body lines of the result of the count.
// REQUIRES: a mail is open (store::BeginMail); the item results are the count's.
void WriteVoteResult(std::size_t slot, const CountResult& count);

// A number right-aligned in width characters: blanks, a sign position (blank or "-"), the
// integer digits, ".", the decimals; rounded by adding half a unit of the last decimal. A
// number too long for the width is written whole, so the field grows instead of losing it.
text::FixedText<48> NumberField(float value, std::size_t width, std::size_t decimals);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_VOTE_COUNT_H_
