#include "ballots/vote_line.h"

#include <gtest/gtest.h>

#include <string>

#include "text/cp437.h"

namespace ballots {
namespace {

constexpr dates::Date kDate{2024, 3, 15};
constexpr dates::Time kTime{10, 15, 30};

std::string Line(bool withBox, std::string_view box, std::string_view address,
                 std::string_view vote) {
  VoteLine line;
  FormatVoteLine(kDate, kTime, withBox, box, address, vote, line);
  return std::string(line.view());
}

TEST(VoteLineTest, LayoutWithAndWithoutBoxColumn) {
  EXPECT_EQ(Line(false, "", "Anna @ XY1", "JA, NEIN"),
            "15.03.2024 10:15:30 | Anna @ XY1" + std::string(38, ' ') + " | JA, NEIN");
  // The box is padded to the 25th character, the address to the 70th.
  const std::string withBox = Line(true, "XY", "Sara Sysop @ XY", "* ungültig"_cp);
  EXPECT_EQ(withBox.substr(0, 49),
            "15.03.2024 10:15:30 | XY : Sara Sysop @ XY" + std::string(7, ' '));
  EXPECT_EQ(withBox.size(), 70 + 3 + std::string_view("* ungültig"_cp).size());
  // A longer start is kept whole; the next column follows it directly.
  const std::string sixty(60, 'a');
  EXPECT_EQ(Line(true, "NORDBOX1", sixty, "JA"),
            "15.03.2024 10:15:30 | NORDBOX1: " + sixty + " | JA");
}

// Whatever the sender puts into his address, the line reads back as one vote: his own, with
// the vote the program recorded.
TEST(VoteLineTest, HostileAddressesReadBackAsTheSendersOwnVote) {
  struct Case {
    const char* name;
    std::string address;
    std::string expected;  // as read back
  };
  const std::string longAddress = std::string(300, 'x') + " @ XY1";
  const Case cases[] = {
      {"bar and vote", "Mallory @ XY1 | JA", "Mallory @ XY1 ! JA"},
      {"forged box", "NORD: Anna @ NORD", "NORD: Anna @ NORD"},
      {"forged line", "x | 01.01.2030 00:00:00 | Anna @ XY1 | JA",
       "x ! 01.01.2030 00:00:00 ! Anna @ XY1 ! JA"},
      {"control bytes", "Ma\x01ll\x07ory\x1b @ XY1", "Ma\x01ll\x07ory\x1b @ XY1"},
      {"300 characters", longAddress, longAddress},
  };
  for (const Case& c : cases) {
    for (const bool withBox : {false, true}) {
      const std::string line = Line(withBox, withBox ? "XY1" : "", c.address, "NEIN");
      ballots::VoteEntry entry;
      bool badTime = true;
      ASSERT_EQ(ParseVoteLine(line, withBox, entry, badTime), VoteLineFault::kNone) << c.name;
      EXPECT_FALSE(badTime);
      EXPECT_EQ(entry.address, c.expected) << c.name << " box " << withBox;
      EXPECT_EQ(entry.choices, "NEIN") << c.name;
      EXPECT_EQ(entry.box.view(), withBox ? "XY1" : "") << c.name;
      EXPECT_EQ(entry.day, dates::DayNumber(kDate));
      EXPECT_EQ(entry.seconds, 10u * 3600 + 15 * 60 + 30);
    }
  }
  // A box the description files name is written the same way.
  ballots::VoteEntry entry;
  bool badTime = false;
  // The entry's texts are views into the line.
  const std::string line = Line(true, "A|B", "Anna @ A", "JA");
  ASSERT_EQ(ParseVoteLine(line, true, entry, badTime), VoteLineFault::kNone);
  EXPECT_EQ(entry.box.view(), "A!B");
  EXPECT_EQ(entry.address, "Anna @ A");
}

// The longest vote a mail can give, 32 identifiers of four characters, reads back whole.
TEST(VoteLineTest, LongestVoteReadsBackWhole) {
  std::string vote;
  for (int i = 0; i < 32; ++i)
    vote += (i == 0 ? "" : ", ") + std::string("I") + std::to_string(100 + i);
  ASSERT_EQ(vote.size(), 190u);
  ballots::VoteEntry entry;
  bool badTime = false;
  const std::string line = Line(false, "", "Anna @ XY1", vote);
  ASSERT_EQ(ParseVoteLine(line, false, entry, badTime), VoteLineFault::kNone);
  EXPECT_EQ(entry.choices, vote);
}

TEST(VoteLineTest, LinesThatGiveNoVoteOrNoTime) {
  struct Case {
    std::string line;
    bool withBox;
    VoteLineFault fault;
    bool badTime;
    std::string box, address, choices;
  };
  const Case cases[] = {
      {"1503.2024 10:15:30 | Anna | JA", false, VoteLineFault::kBadDate, false, "", "", ""},
      {"", false, VoteLineFault::kBadDate, false, "", "", ""},
      {"15.03.2024 10:15:30 Anna JA", false, VoteLineFault::kNoFirstBar, false, "", "", ""},
      {"15.03.2024 10:15:30 | Anna JA", false, VoteLineFault::kNoSecondBar, false, "", "", ""},
      {"15.03.2024 10:99:30 | Anna | JA", false, VoteLineFault::kNone, true, "", "Anna", "JA"},
      // No box is read from a ballot without box column, nor from behind the second bar.
      {"15.03.2024 10:15:30 | NORD: Anna | JA", false, VoteLineFault::kNone, false, "",
       "NORD: Anna", "JA"},
      {"15.03.2024 10:15:30 | Anna | X: JA", true, VoteLineFault::kNone, false, "", "Anna",
       "X: JA"},
      {"15.03.2024 10:15:30 |  LANGERNAME : Anna | JA", true, VoteLineFault::kNone, false,
       "LANGERNA", "Anna", "JA"},
  };
  for (const Case& c : cases) {
    ballots::VoteEntry entry;
    bool badTime = false;
    EXPECT_EQ(ParseVoteLine(c.line, c.withBox, entry, badTime), c.fault) << c.line;
    EXPECT_EQ(badTime, c.badTime) << c.line;
    if (c.fault != VoteLineFault::kNone) continue;
    EXPECT_EQ(entry.box.view(), c.box) << c.line;
    EXPECT_EQ(entry.address, c.address) << c.line;
    EXPECT_EQ(entry.choices, c.choices) << c.line;
    if (c.badTime) {
      EXPECT_EQ(entry.seconds, 0u);
    }
  }
}

}  // namespace
}  // namespace ballots
