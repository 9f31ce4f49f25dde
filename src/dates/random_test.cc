/*
 * Checks the seeded generator, the seed computed from the clock, and the ballot keys drawn from
 * the system's source. The generator has one state for the whole process, so tests that depend on
 * its sequence call Randomize first. The seed tests go through TALLYRIX_NOW and InitClock, and
 * their fixture resets both.
 */
#include "dates/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "dates/date_time.h"

namespace dates {
namespace {

// Reseeds on each call, so two calls with one seed give equal lists whatever was drawn before.
std::vector<std::uint32_t> Draws(std::uint32_t seed, int count) {
  Randomize(seed);
  std::vector<std::uint32_t> values;
  for (int i = 0; i < count; ++i) values.push_back(Random());
  return values;
}

// Replayed runs must draw the temporary names and help-file numbers of the original run, so
// the generator's sequence is fixed, with its wrap modulo 2^32.
TEST(RandomTest, SequenceOfASeedIsFixed) {
  EXPECT_EQ(Draws(0, 4),
            (std::vector<std::uint32_t>{1013904223u, 1196435762u, 3519870697u, 2868466484u}));
  // The seed is -1 modulo 2^32, so the step gives 1013904223 - 1664525 = 1012239698.
  EXPECT_EQ(Draws(0xFFFFFFFFu, 1), std::vector<std::uint32_t>{1012239698u});
  EXPECT_EQ(Draws(4711, 50), Draws(4711, 50));
  EXPECT_NE(Draws(4711, 50), Draws(4712, 50));
}

TEST(RandomTest, RandomRangeStaysWithinItsBounds) {
  struct Case {
    std::uint16_t low, high;
  };
  const Case cases[] = {{65, 90}, {0, 9999}, {7, 7}, {0, 65535}, {65535, 65535}};
  Randomize(1);
  for (const Case& c : cases) {
    std::set<std::uint16_t> seen;
    for (int i = 0; i < 5000; ++i) {
      const std::uint16_t v = RandomRange(c.low, c.high);
      ASSERT_GE(v, c.low);
      ASSERT_LE(v, c.high);
      seen.insert(v);
    }
    // Only narrow ranges must be hit completely: 5000 draws are ample for 26 values but not for
    // 10000.
    if (c.high - c.low < 26) {
      EXPECT_EQ(seen.size(), c.high - c.low + 1u) << c.low << ".." << c.high;
    }
  }
  // Bounds the wrong way round must not divide by an empty range.
  EXPECT_EQ(RandomRange(5, 4), 5);
}

TEST(RandomTest, RandomRangeTakesOneStepPerCall) {
  const std::vector<std::uint32_t> plain = Draws(99, 3);
  Randomize(99);
  EXPECT_EQ(RandomRange(0, 9999), plain[0] % 10000);
  EXPECT_EQ(RandomRange(65, 90), 65 + plain[1] % 26);
  // Two range calls used up two steps, so the third plain value comes next.
  EXPECT_EQ(Random(), plain[2]);
}

class SeedTest : public testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("TALLYRIX_NOW");
    InitClock();
  }
};

TEST_F(SeedTest, SeedFollowsTheStartDateAndTime) {
  struct Case {
    const char* now;
    std::uint32_t seed;
  };
  // For 2040 the sum is 4415040000 + 2529000 + 86400 = 4417655400; less 2^32 that leaves
  // 122688104.
  const Case cases[] = {
      // 45296 s + 97 * 31536000 + 8 * 2529000 + 16 * 86400
      {"19970816123456", 3080651696u},
      {"20301231235959", 4132792799u},
      // 140 * 31536000 exceeds 32 bits: the sum wraps.
      {"20400101000000", 122688104u},
  };
  for (const Case& c : cases) {
    ::setenv("TALLYRIX_NOW", c.now, 1);
    InitClock();
    EXPECT_EQ(SeedFromClock(), c.seed) << c.now;
  }
}

bool IsKey(std::string_view key) {
  if (key.size() != 16) return false;
  for (const char c : key) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

TEST(BallotKeyTest, SixteenCapitalLettersEndedByNul) {
  text::FixedText<32> key;
  key.bytes.fill('#');
  ASSERT_TRUE(NewBallotKey(key));
  EXPECT_TRUE(IsKey(key.view())) << key.view();
  EXPECT_EQ(key[16], '\0');
  EXPECT_EQ(key[17], '#');  // bytes behind the NUL are left alone

  // The smallest field that is accepted: 16 letters and the NUL.
  text::FixedText<17> tight;
  ASSERT_TRUE(NewBallotKey(tight));
  EXPECT_TRUE(IsKey(tight.view())) << tight.view();
}

// The fill shows that a refusal writes nothing, not even a NUL.
TEST(BallotKeyTest, TooSmallAFieldIsRefused) {
  text::FixedText<16> key;
  key.bytes.fill('#');
  EXPECT_FALSE(NewBallotKey(key));
  EXPECT_EQ(key.view(), std::string(16, '#'));
}

TEST(BallotKeyTest, KeysUseEveryLetterAndDoNotFollowTheSeed) {
  std::set<char> letters;
  std::set<std::string> keys;
  for (int i = 0; i < 200; ++i) {
    Randomize(1);  // a predictable generator would repeat its key here
    text::FixedText<32> key;
    ASSERT_TRUE(NewBallotKey(key));
    ASSERT_TRUE(IsKey(key.view())) << key.view();
    letters.insert(key.view().begin(), key.view().end());
    keys.insert(std::string(key.view()));
  }
  // 200 keys hold 3200 letters, so a missing one points to a faulty mapping and not to chance.
  EXPECT_EQ(letters.size(), 26u);
  EXPECT_EQ(keys.size(), 200u);
}

}  // namespace
}  // namespace dates
