// The work area of a vote count.
#ifndef TALLYRIX_STATE_COUNTING_AREA_H_
#define TALLYRIX_STATE_COUNTING_AREA_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "text/fixed_text.h"

namespace state {

// One line of a vote file while it is counted.
struct VoteEntry {
  std::uint32_t day = 0;      // day number of the vote's date
  std::uint32_t seconds = 0;  // time of day in seconds
  text::FixedText<8> box;
  text::FixedText<128> address;
  text::FixedText<128> choices;
};

// One count holds at most this many votes.
inline constexpr std::size_t kMaxVotes = 16000;

// Entries are allocated while a vote file is read and all released after its count, so
// outside a count every slot of voteTable is empty.
struct CountingArea {
  std::array<std::unique_ptr<VoteEntry>, kMaxVotes> voteTable;
  std::uint16_t voteCount = 0;
  std::array<std::uint16_t, kMaxVotes> voteOrder{};  // sorted order, indices into voteTable
};

// Absent unless AllocateCountingArea succeeded (only runs with EnableVoteFunctions).
extern std::unique_ptr<CountingArea> countingArea;
// FALSE when memory is short.
bool AllocateCountingArea();
// Releases the area with every entry still in it.
void ReleaseCountingArea();

}  // namespace state

#endif  // TALLYRIX_STATE_COUNTING_AREA_H_
