/*
 * Checks that the global ballot table stays packed: ballots fill the slots from 0 on, and the
 * first free slot comes right behind them. Each test starts with FillTable, since the table
 * outlives a single test.
 */
#include "state/ballot_table.h"

#include <gtest/gtest.h>

#include <string>

#include "text/strings.h"

namespace state {
namespace {

void FillTable(std::size_t used) {
  InitBallotTable();
  for (std::size_t slot = 0; slot < used; ++slot) {
    text::Assign(ballotTable[slot].name, "Wahl " + std::to_string(slot));
    text::Assign(ballotTable[slot].key, "KEY" + std::to_string(slot));
  }
}

TEST(BallotTableTest, FullTableHasNoFreeSlot) {
  FillTable(kBallotSlots);
  EXPECT_EQ(UsedBallotSlots(), kBallotSlots);
  EXPECT_EQ(FreeBallotSlot(), kNoBallot);
}

TEST(BallotTableTest, RemovingMovesLaterBallotsDownAndFreesTheLastSlot) {
  FillTable(kBallotSlots);
  RemoveBallot(5);
  EXPECT_EQ(ballotTable[4].name.view(), "Wahl 4");
  // Slots 6 to 31 have moved to 5 to 30, so slot 5 now holds "Wahl 6".
  for (std::size_t slot = 5; slot < kBallotSlots - 1; ++slot) {
    EXPECT_EQ(ballotTable[slot].name.view(), "Wahl " + std::to_string(slot + 1));
  }
  EXPECT_TRUE(ballotTable[31].IsFree());
  EXPECT_EQ(UsedBallotSlots(), kBallotSlots - 1);
  EXPECT_EQ(FreeBallotSlot(), 31u);
  // The freed slot keeps its old contents behind the name's NUL until it is reused.
  EXPECT_EQ(ballotTable[31].key.view(), "KEY31");
  EXPECT_EQ(ballotTable[31].name[1], 'a');
}

TEST(BallotTableTest, RemoveAtTheEdges) {
  FillTable(3);
  // Removing kNoBallot leaves the table as it is; removing the last used slot has nothing to move.
  RemoveBallot(kNoBallot);
  EXPECT_EQ(UsedBallotSlots(), 3u);
  RemoveBallot(2);
  EXPECT_EQ(UsedBallotSlots(), 2u);
  EXPECT_EQ(FreeBallotSlot(), 2u);
  RemoveBallot(0);
  EXPECT_EQ(ballotTable[0].name.view(), "Wahl 1");
  EXPECT_EQ(FreeBallotSlot(), 1u);
}

}  // namespace
}  // namespace state
