#include "text/sort.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace text {
namespace {

using Indices = std::vector<std::uint32_t>;

bool Smaller(int /*unused*/, std::uint32_t a, std::uint32_t b) {
  return a < b;
}

// Orders indices by a table of keys, as reports order slots by their counts.
bool ByKey(const std::vector<int>& keys, std::uint32_t a, std::uint32_t b) {
  return keys[a] < keys[b];
}

Indices Sorted(Indices v, int lo, int hi) {
  SortIndices(v, lo, hi, Smaller, 0);
  return v;
}

TEST(SortIndicesTest, SmallRanges) {
  struct Case {
    Indices in;
    int lo, hi;
    Indices out;
  };
  const Case cases[] = {
      {{2, 1, 3}, 0, 2, {1, 2, 3}},
      {{3, 2, 1}, 0, 2, {1, 2, 3}},
      {{7}, 0, 0, {7}},
      {{5, 4}, 1, 0, {5, 4}},                    // lo above hi
      {{}, 0, -1, {}},                           // empty array
      {{9, 3, 2, 1, 0}, 1, 3, {9, 1, 2, 3, 0}},  // only the range moves
      {{4, 4, 4, 4}, 0, 3, {4, 4, 4, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sorted(c.in, c.lo, c.hi), c.out) << "range " << c.lo << ".." << c.hi;
  }
}

TEST(SortIndicesTest, TiesKeepInputOrder) {
  // Indices 0..9 by keys with repeats: equal keys must stay in index order.
  const std::vector<int> keys = {3, 1, 3, 2, 1, 3, 2, 1, 0, 3};
  Indices v(keys.size());
  std::iota(v.begin(), v.end(), 0);
  SortIndices(v, 0, static_cast<int>(v.size()) - 1, ByKey, keys);
  EXPECT_EQ(v, (Indices{8, 1, 4, 7, 3, 6, 0, 2, 5, 9}));

  // An order under which nothing compares leaves the range as it was.
  Indices w = {5, 3, 9, 1};
  SortIndices(
      w, 0, 3, [](int, std::uint32_t, std::uint32_t) { return false; }, 0);
  EXPECT_EQ(w, (Indices{5, 3, 9, 1}));
}

TEST(SortIndicesTest, MatchesStableSortOnShuffledRangesWithTies) {
  std::mt19937 random(4711);
  for (const int n : {17, 33, 100, 1000, 5001}) {
    std::vector<int> keys(n);
    for (int& k : keys) k = static_cast<int>(random() % 50);
    Indices v(n);
    std::iota(v.begin(), v.end(), 0);
    std::shuffle(v.begin(), v.end(), random);
    Indices expected = v;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    SortIndices(v, 0, n - 1, ByKey, keys);
    EXPECT_EQ(v, expected) << n << " elements";
  }
}

// Sixteen thousand votes of one voter arrive already ordered; the sort must neither
// degrade to quadratic work nor recurse once per element.
TEST(SortIndicesTest, LongOrderedAndReversedRanges) {
  constexpr int kVotes = 16000;
  Indices ordered(kVotes);
  std::iota(ordered.begin(), ordered.end(), 0);
  Indices reversed(ordered.rbegin(), ordered.rend());

  for (Indices v : {ordered, reversed}) {
    long comparisons = 0;
    SortIndices(
        v, 0, kVotes - 1,
        [](long* count, std::uint32_t a, std::uint32_t b) {
          ++*count;
          return a < b;
        },
        &comparisons);
    EXPECT_EQ(v, ordered);
    EXPECT_LE(comparisons, 16L * kVotes);  // n log2 n is about 14 n
  }
}

// Records sorted themselves, as a count sorts its votes: the same stable order.
TEST(StableSortTest, RecordsMatchStableSortWithTies) {
  struct Record {
    int key;
    std::uint32_t place;
  };
  std::mt19937 random(815);
  for (const int n : {0, 1, 16, 17, 1000, 5001}) {
    std::vector<Record> records(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      records[static_cast<std::size_t>(i)] = {static_cast<int>(random() % 40),
                                              static_cast<std::uint32_t>(i)};
    }
    const auto less = [](const Record& a, const Record& b) { return a.key < b.key; };
    std::vector<Record> expected = records;
    std::stable_sort(expected.begin(), expected.end(), less);
    StableSort(std::span<Record>(records), less);
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].place, expected[i].place) << n << " records, at " << i;
    }
  }
}

// Records as wide as a vote's sort key are merged block by block before the blocks are
// merged: sizes of whole blocks and of a last block shorter by each parity of passes, for
// plain records and for records the buffer must construct.
TEST(StableSortTest, WideRecordsMergedBlockByBlockMatchStableSort) {
  struct Wide {
    int key;
    std::uint32_t place;
    char padding[120];
  };
  struct Named {
    int key;
    std::uint32_t place;
    std::string name;
  };
  constexpr std::size_t kBlock = sort_detail::CacheBlock<Wide>();
  static_assert(kBlock < 2000);
  std::mt19937 random(4711);
  const auto check = [&random]<typename Record>(std::size_t n) {
    std::vector<Record> records(n);
    for (std::size_t i = 0; i < n; ++i) {
      records[i].key = static_cast<int>(random() % 300);
      records[i].place = static_cast<std::uint32_t>(i);
    }
    const auto less = [](const Record& a, const Record& b) { return a.key < b.key; };
    std::vector<Record> expected = records;
    std::stable_sort(expected.begin(), expected.end(), less);
    StableSort(std::span<Record>(records), less);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(records[i].place, expected[i].place) << n << " records, at " << i;
    }
  };
  for (const std::size_t n : {kBlock, 4 * kBlock, 3 * kBlock + 7, 2 * kBlock + 40, 3 * kBlock + 100,
                              5 * kBlock + kBlock / 2 + 3}) {
    check.operator()<Wide>(n);
    check.operator()<Named>(n);
  }
}

}  // namespace
}  // namespace text
