// A mail full of brackets writes a bounded number of log lines, for votes and ballot texts
// of both kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ballot_box.h"
#include "tests/harness.h"

namespace program_test {
namespace {

using IdentLogTest = EachKind<BallotBoxTest>;

// The log lines that begin with the tag of the operation.
Lines Tagged(const Lines& log, const std::string& tag) {
  Lines lines;
  std::copy_if(log.begin(), log.end(), std::back_inserter(lines),
               [&](const std::string& line) { return line.find(tag) != std::string::npos; });
  return lines;
}

std::string Repeated(std::string_view piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

TEST_P(IdentLogTest, AVoteFullOfLongIdentifiersLogsTenLinesAndACount) {
  CreateWahl();
  Run({PrivateMail(kLeader, Say("Starte CFV: Wahl"), {"Key: WAHL-1997"})});
  Run({PrivateMail("Vera @ XY1", Say("CFV: Wahl"),
                   {Repeated("[ZULANGX]", 60), Repeated("[ZULANGX]", 60)})});
  const Lines lines = Tagged(box.Log(), Say("(DoVote"));
  ASSERT_EQ(lines.size(), 11u);
  // A vote's line keeps its ":".
  EXPECT_TRUE(lines[0].starts_with(" * (" + kind->voteOperation + "): Kennung zu lang: :[ZULANGX]"))
      << lines[0];
  EXPECT_EQ(lines[10],
            " ! (" + kind->voteOperation + "): 110 weitere Meldungen zu Kennungen übergangen");
}

// Too long identifiers and items beyond the 32nd count together.
TEST_P(IdentLogTest, ABallotTextFullOfItemsLogsTenLinesAndACount) {
  Lines text = kWahlText;
  std::string items;
  for (int i = 0; i < 40; ++i) items += "[I" + std::to_string(i) + "]";
  text.push_back(items);
  text.push_back(Repeated("[ZULANGX]", 5));
  Run({PrivateMail(kLeader, Say("Neuer CFV: Wahl"), text)});
  const std::string tag = Say("(ReadCfv)");
  const Lines lines = Tagged(box.Log(), tag);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.find("zu viele") != std::string::npos; }),
      10);
  EXPECT_EQ(lines[10], " ! " + tag + ": 5 weitere Meldungen zu Kennungen übergangen");
}

INSTANTIATE_TEST_SUITE_P(Kinds, IdentLogTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
