#include "ballots/counting_area.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace ballots {

namespace {

static_assert(std::is_trivially_copyable_v<VoteSortKey> &&
              std::is_trivially_destructible_v<VoteSortKey>);

// The key array with room for capacity keys, the stored ones copied over. FALSE (the area
// as it was) when memory is short or the capacity beyond the 32-bit indices.
bool ResizeKeys(CountingArea& area, std::size_t capacity) {
  if (capacity > UINT32_MAX) return false;
  std::unique_ptr<VoteSortKey[], FreeKeys> keys(
      static_cast<VoteSortKey*>(::operator new(capacity * sizeof(VoteSortKey), std::nothrow)));
  if (!keys) return false;
  if (area.voteCount != 0) {
    std::memcpy(keys.get(), area.keys.get(), area.voteCount * sizeof(VoteSortKey));
  }
  area.keys = std::move(keys);
  area.keyCapacity = static_cast<std::uint32_t>(capacity);
  return true;
}

// Room for one more vote: the key array doubled when full, a further block of texts when the
// last is full. FALSE (the area as it was) when memory is short.
bool MakeRoom(CountingArea& area) {
  if (area.voteCount == area.keyCapacity &&
      !ResizeKeys(area, std::max(kVotesPerBlock, 2 * std::size_t{area.keyCapacity}))) {
    return false;
  }
  if (area.voteCount == area.textBlocks.size() * kVotesPerBlock) {
    std::unique_ptr<StoredTexts[]> texts(new (std::nothrow) StoredTexts[kVotesPerBlock]);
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

bool ReserveVotes(CountingArea& area, std::size_t votes) {
  return votes <= area.keyCapacity || ResizeKeys(area, votes);
}

bool AddVote(CountingArea& area, const VoteEntry& vote) {
  if (!MakeRoom(area)) return false;
  const std::string_view box = vote.box.view();
  char* chars = CharRoom(area, box.size() + vote.address.size() + vote.choices.size());
  if (chars == nullptr) return false;
  char* end = std::copy(box.begin(), box.end(), chars);
  end = std::copy(vote.address.begin(), vote.address.end(), end);
  std::copy(vote.choices.begin(), vote.choices.end(), end);
  const std::uint32_t i = area.voteCount++;
  VoteSortKey& key = *new (&area.keys[i]) VoteSortKey;
  key.addressKey = vote.addressKey;
  text::FoldNoCase(key.boxKey, box);
  key.userLength = vote.userLength;
  key.withdrawal = vote.withdrawal;
  key.day = vote.day;
  key.seconds = vote.seconds;
  key.index = i;
  area.textBlocks[i / kVotesPerBlock][i % kVotesPerBlock] = {
      chars, static_cast<std::uint16_t>(vote.address.size()),
      static_cast<std::uint16_t>(vote.choices.size()), static_cast<std::uint8_t>(box.size())};
  return true;
}

void ReleaseVoteEntries(CountingArea& area) {
  area = CountingArea{};
}

}  // namespace ballots
