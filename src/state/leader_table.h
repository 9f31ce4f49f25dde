// The vote leaders (ALs) of the run: who may create ballots.
#ifndef TALLYRIX_STATE_LEADER_TABLE_H_
#define TALLYRIX_STATE_LEADER_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/fixed_text.h"

namespace state {

enum class LeaderSource : std::uint8_t { kFromSettings = 0, kFromList = 1, kOneTime = 2 };

struct LeaderEntry {
  text::FixedText<128> name;  // empty = unused
  LeaderSource source = LeaderSource::kFromSettings;
};

inline constexpr std::size_t kLeaderSlots = 32;
inline constexpr std::size_t kNoLeader = 32;
// Packed from entry 0 on.
extern std::array<LeaderEntry, kLeaderSlots> leaderTable;

// Every entry empty.
void InitLeaderTable();

}  // namespace state

#endif  // TALLYRIX_STATE_LEADER_TABLE_H_
