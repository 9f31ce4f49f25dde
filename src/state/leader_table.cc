/*
 * Holds the global leader table and resets each entry to default.
 */
#include "state/leader_table.h"

namespace state {

std::array<LeaderEntry, kLeaderSlots> leaderTable;

void InitLeaderTable() {
  leaderTable.fill(LeaderEntry{});
}

}  // namespace state
