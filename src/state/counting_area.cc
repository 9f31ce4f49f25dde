#include "state/counting_area.h"

#include <new>

namespace state {

std::unique_ptr<CountingArea> countingArea;

namespace {

// One more block of votes and an order array for all of them; FALSE (the area as it was)
// when memory is short. The order is filled only by the count, so it is not copied.
bool Grow(CountingArea& area) {
  const std::size_t capacity = (area.keyBlocks.size() + 1) * kVotesPerBlock;
  std::unique_ptr<VoteSortKey[]> keys(new (std::nothrow) VoteSortKey[kVotesPerBlock]);
  std::unique_ptr<VoteTexts[]> texts(new (std::nothrow) VoteTexts[kVotesPerBlock]);
  std::unique_ptr<std::uint32_t[]> order(new (std::nothrow) std::uint32_t[capacity]);
  if (!keys || !texts || !order) return false;
  area.keyBlocks.push_back(std::move(keys));
  area.textBlocks.push_back(std::move(texts));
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

bool AddVote(const VoteEntry& vote) {
  CountingArea& area = *countingArea;
  if (area.voteCount == area.keyBlocks.size() * kVotesPerBlock && !Grow(area)) return false;
  const std::uint32_t i = area.voteCount++;
  VoteSortKey& key = area.keyBlocks[i / kVotesPerBlock][i % kVotesPerBlock];
  key.addressKey = vote.addressKey;
  key.box = vote.box;
  key.day = vote.day;
  key.seconds = vote.seconds;
  VoteTexts& texts = area.textBlocks[i / kVotesPerBlock][i % kVotesPerBlock];
  texts.address = vote.address;
  texts.choices = vote.choices;
  return true;
}

void ReleaseVoteEntries() {
  if (!countingArea) return;
  countingArea->keyBlocks.clear();
  countingArea->textBlocks.clear();
  countingArea->voteOrder.reset();
  countingArea->voteCount = 0;
}

}  // namespace state
