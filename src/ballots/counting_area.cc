#include "ballots/counting_area.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace ballots {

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

// Room for chars more characters in the last char block, or a new block.
char* CharRoom(CountingArea& area, std::size_t chars) {
  if (area.charBlocks.empty() || area.charsUsed + chars > kTextBlockSize) {
    std::unique_ptr<char[]> block(new (std::nothrow) char[std::max(chars, kTextBlockSize)]);
    if (!block) return nullptr;
    area.charBlocks.push_back(std::move(block));
    area.charsUsed = 0;
  }
  char* room = area.charBlocks.back().get() + area.charsUsed;
  area.charsUsed += chars;
  return room;
}

}  // namespace

bool AddVote(CountingArea& area, const VoteEntry& vote) {
  if (!MakeRoom(area)) return false;
  char* chars = CharRoom(area, vote.address.size() + vote.choices.size());
  if (chars == nullptr) return false;
  std::copy(vote.address.begin(), vote.address.end(), chars);
  std::copy(vote.choices.begin(), vote.choices.end(), chars + vote.address.size());
  const std::uint32_t i = area.voteCount++;
  VoteSortKey& key = area.keys[i];
  key.addressKey = vote.addressKey;
  key.box = vote.box;
  key.boxKey = {};
  text::FoldNoCase(key.boxKey, vote.box.view());
  key.day = vote.day;
  key.seconds = vote.seconds;
  key.index = i;
  VoteTexts& texts = area.textBlocks[i / kVotesPerBlock][i % kVotesPerBlock];
  texts.address = {chars, vote.address.size()};
  texts.choices = {chars + vote.address.size(), vote.choices.size()};
  return true;
}

void ReleaseVoteEntries(CountingArea& area) {
  area = CountingArea{};
}

}  // namespace ballots
