// The work area of a vote count: the votes of one ballot's vote file while they are sorted
// and counted.
//
// The area has room for the votes its reader reserves (ReserveVotes), or kVotesPerBlock at
// first, and grows while a vote file is read, so a count never leaves out a vote for want of
// room.
// Entries and sort indices are 32 bits wide for the same reason. Addresses and votes are
// kept whole, as long as the line that holds them: a vote cut short would count for other
// items than its voter chose.
#ifndef TALLYRIX_BALLOTS_COUNTING_AREA_H_
#define TALLYRIX_BALLOTS_COUNTING_AREA_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "text/fixed_text.h"
#include "text/strings.h"

namespace ballots {

// One line of a vote file, as it is read; its texts lie in the line.
struct VoteEntry {
  // The address as CompareTextNoCase sees it, built once when the line is read: the sort
  // compares every address many times.
  text::NoCaseKey addressKey;
  text::FixedText<8> box;     // NUL in every byte behind its text
  std::uint32_t day = 0;      // day number of the vote's date
  std::uint32_t seconds = 0;  // time of day in seconds
  std::string_view address;
  std::string_view choices;
  // What the count asks of every vote in its order, kept with the sort key so that it reads
  // no vote's texts but those of the votes it takes (see VoteSortKey).
  std::uint8_t userLength = 0;
  bool withdrawal = false;
};

// VoteSortKey::userLength for an address without "@", and for one whose user name is no
// part of its address key ("@" beyond the key's capacity or behind a NUL).
inline constexpr std::uint8_t kNoUser = 0xFE;
inline constexpr std::uint8_t kUserInTexts = 0xFF;

// The area keeps each vote in two parts: what the sort compares, in one compact array that
// the sort reorders in place, and the texts, which stay where they were stored.
struct VoteSortKey {
  text::NoCaseKey addressKey;
  // The box as boxes are compared everywhere, letter case ignored: room for an 8-character
  // box whose umlauts all became two letters, NUL in every byte behind its text.
  text::FixedText<16> boxKey;
  // The user name as an OMOV count compares the voters of one box: the first userLength
  // bytes of addressKey (the address up to its "@", blanks before it left out), or kNoUser,
  // or kUserInTexts. withdrawal: the vote is a withdrawal.
  std::uint8_t userLength = 0;
  bool withdrawal = false;
  std::uint32_t day = 0;
  std::uint32_t seconds = 0;
  std::uint32_t index = 0;  // of the vote's texts, which is also its line's place in the file
};
// The texts of a vote; the views point into the area's character blocks.
struct VoteTexts {
  std::string_view box;
  std::string_view address;
  std::string_view choices;
};
// Where they are kept: box, address and choices one behind the other.
struct StoredTexts {
  const char* chars = nullptr;
  std::uint16_t addressLength = 0;  // a vote line is shorter than 64 KiB
  std::uint16_t choicesLength = 0;
  std::uint8_t boxLength = 0;
};

// The room a count has at first, and the step by which its texts grow: small, so that a
// count of a few votes does not clear megabytes, and large enough that a count of many
// grows in a few steps.
inline constexpr std::size_t kVotesPerBlock = 1024;
// The characters of the texts are kept in blocks of this size; no text is longer than a
// vote line.
inline constexpr std::size_t kTextBlockSize = 64 * 1024;

// The key array's memory, obtained uninitialized: a key is written only when its vote is
// stored, so room reserved beyond the votes is never touched and costs no memory.
struct FreeKeys {
  void operator()(VoteSortKey* keys) const { ::operator delete(keys); }
};

// The votes of one count, owned by it from the reading of the vote file to the end of the
// count.
struct CountingArea {
  // Room for keyCapacity, of which voteCount are stored; doubled when full.
  std::unique_ptr<VoteSortKey[], FreeKeys> keys;
  std::uint32_t keyCapacity = 0;
  std::vector<std::unique_ptr<StoredTexts[]>> textBlocks;
  std::vector<std::unique_ptr<char[]>> charBlocks;
  std::size_t charsUsed = 0;  // of the last char block
  std::uint32_t voteCount = 0;
  bool fileRead = false;  // FALSE when the vote file could not be opened

  std::span<VoteSortKey> Keys() { return {keys.get(), voteCount}; }
  VoteTexts Texts(std::uint32_t index) const {
    const StoredTexts& t = textBlocks[index / kVotesPerBlock][index % kVotesPerBlock];
    const std::string_view chars(t.chars,
                                 std::size_t{t.boxLength} + t.addressLength + t.choicesLength);
    return {chars.substr(0, t.boxLength), chars.substr(t.boxLength, t.addressLength),
            chars.substr(t.boxLength + std::size_t{t.addressLength})};
  }
};

// Room for at least this many votes in all, so that a count of a known file reads it
// without copying its keys as they grow; FALSE (the area as it was) when memory is short,
// which leaves AddVote to grow the room as it goes.
bool ReserveVotes(CountingArea& area, std::size_t votes);
// Stores the vote as the next one, voteCount counting it; FALSE (nothing changed) when
// memory is short.
// REQUIRES: address and choices shorter than 64 KiB, as every text of a vote line is.
bool AddVote(CountingArea& area, const VoteEntry& vote);
// Releases every vote; voteCount := 0.
void ReleaseVoteEntries(CountingArea& area);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_COUNTING_AREA_H_
