#include "state/counting_area.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace state {

std::unique_ptr<CountingArea> countingArea;

namespace {

// Room for one more vote: the key array doubled (the keys copied over) when full, a further
// block of texts when the last is full. FALSE (the area as it was) when memory is short.
bool MakeRoom(CountingArea& area) {
  if (area.voteCount == area.keyCapacity) {
    const std::size_t capacity =
        area.keyCapacity == 0 ? kVotesPerBlock : 2 * std::size_t{area.keyCapacity};
    if (capacity > UINT32_MAX) return false;
    std::unique_ptr<VoteSortKey[]> keys(new (std::nothrow) VoteSortKey[capacity]);
    if (!keys) return false;
    std::copy(area.keys.get(), area.keys.get() + area.voteCount, keys.get());
    area.keys = std::move(keys);
    area.keyCapacity = static_cast<std::uint32_t>(capacity);
  }
  if (area.voteCount == area.textBlocks.size() * kVotesPerBlock) {
    std::unique_ptr<VoteTexts[]> texts(new (std::nothrow) VoteTexts[kVotesPerBlock]);
    if (!texts) return false;
    area.textBlocks.push_back(std::move(texts));
  }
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
  if (!MakeRoom(area)) return false;
  const std::uint32_t i = area.voteCount++;
  VoteSortKey& key = area.keys[i];
  key.addressKey = vote.addressKey;
  key.box = vote.box;
  key.day = vote.day;
  key.seconds = vote.seconds;
  key.index = i;
  VoteTexts& texts = area.textBlocks[i / kVotesPerBlock][i % kVotesPerBlock];
  texts.address = vote.address;
  texts.choices = vote.choices;
  return true;
}

void ReleaseVoteEntries() {
  if (!countingArea) return;
  countingArea->keys.reset();
  countingArea->keyCapacity = 0;
  countingArea->textBlocks.clear();
  countingArea->voteCount = 0;
}

}  // namespace state
