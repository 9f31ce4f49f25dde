#include "state/counting_area.h"

#include <new>

namespace state {

std::unique_ptr<CountingArea> countingArea;

namespace {

// One more block of entries and an order array for all of them; FALSE (the area as it
// was) when memory is short. The order is filled only by the count, so it is not copied.
bool Grow(CountingArea& area) {
  const std::size_t capacity = (area.blocks.size() + 1) * kVotesPerBlock;
  std::unique_ptr<VoteEntry[]> block(new (std::nothrow) VoteEntry[kVotesPerBlock]);
  std::unique_ptr<std::uint32_t[]> order(new (std::nothrow) std::uint32_t[capacity]);
  if (!block || !order) return false;
  area.blocks.push_back(std::move(block));
  area.voteOrder = std::move(order);
  return true;
}

}  // namespace

bool AllocateCountingArea() {
  if (countingArea) return true;
  countingArea.reset(new (std::nothrow) CountingArea);
  return countingArea != nullptr;
}

void ReleaseCountingArea() {
  countingArea.reset();
}

VoteEntry* AddVoteEntry() {
  CountingArea& area = *countingArea;
  if (area.voteCount == area.blocks.size() * kVotesPerBlock && !Grow(area)) return nullptr;
  VoteEntry& entry = area.Entry(area.voteCount++);
  entry = VoteEntry{};
  return &entry;
}

void ReleaseVoteEntries() {
  if (!countingArea) return;
  countingArea->blocks.clear();
  countingArea->voteOrder.reset();
  countingArea->voteCount = 0;
}

}  // namespace state
