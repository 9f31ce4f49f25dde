// The work area of a vote count: the votes of one ballot's vote file while they are sorted
// and counted.
//
// The area has room for kVotesPerBlock votes at first and grows by further blocks of that
// size while a vote file is read, so a count never leaves out a vote for want of room.
// Entries and sort indices are 32 bits wide for the same reason.
#ifndef TALLYRIX_STATE_COUNTING_AREA_H_
#define TALLYRIX_STATE_COUNTING_AREA_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "text/fixed_text.h"
#include "text/strings.h"

namespace state {

// One line of a vote file, as it is read.
struct VoteEntry {
  // The address as CompareTextNoCase sees it, built once when the line is read: the sort
  // compares every address many times.
  text::NoCaseKey addressKey;
  text::FixedText<8> box;     // NUL in every byte behind its text
  std::uint32_t day = 0;      // day number of the vote's date
  std::uint32_t seconds = 0;  // time of day in seconds
  text::FixedText<128> address;
  text::FixedText<128> choices;
};

// The area keeps each vote in two parts: what the sort compares, in one compact array that
// the sort reorders in place, and the texts, which stay where they were stored.
struct VoteSortKey {
  text::NoCaseKey addressKey;
  text::FixedText<8> box;
  std::uint32_t day = 0;
  std::uint32_t seconds = 0;
  std::uint32_t index = 0;  // of the vote's texts, which is also its line's place in the file
};
struct VoteTexts {
  text::FixedText<128> address;
  text::FixedText<128> choices;
};

// The room a count has at first, and the step by which its texts grow.
inline constexpr std::size_t kVotesPerBlock = 16000;

// Outside a count the area holds no votes (voteCount 0, nothing allocated).
struct CountingArea {
  std::unique_ptr<VoteSortKey[]> keys;  // room for keyCapacity; doubled when full
  std::uint32_t keyCapacity = 0;
  std::vector<std::unique_ptr<VoteTexts[]>> textBlocks;
  std::uint32_t voteCount = 0;

  std::span<VoteSortKey> Keys() { return {keys.get(), voteCount}; }
  const VoteTexts& Texts(std::uint32_t index) const {
    return textBlocks[index / kVotesPerBlock][index % kVotesPerBlock];
  }
};

// Absent unless AllocateCountingArea succeeded (only runs with EnableVoteFunctions).
extern std::unique_ptr<CountingArea> countingArea;
// FALSE when memory is short.
bool AllocateCountingArea();
// Releases the area with every entry still in it.
void ReleaseCountingArea();

// Stores the vote as the next one, voteCount counting it; FALSE (nothing changed) when
// memory is short.
// REQUIRES: countingArea is present.
bool AddVote(const VoteEntry& vote);
// Releases every vote; voteCount := 0.
void ReleaseVoteEntries();

}  // namespace state

#endif  // TALLYRIX_STATE_COUNTING_AREA_H_
