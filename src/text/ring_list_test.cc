/*
 * Exercises the cursor list on five named entries in two groups, built afresh for each test.
 * Searches by group show where the cursor stands, ForEach reads the contents without moving it,
 * and each entry writes its name to a shared log when destroyed, which shows what the list
 * released and in what order.
 */
#include "text/ring_list.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace text {
namespace {

using Names = std::vector<std::string>;

// An element that notes its destruction, so the tests see when the list releases it.
struct Entry {
  std::string name;
  int group = 0;
  Names* released = nullptr;

  Entry(std::string n, int g, Names* r) : name(std::move(n)), group(g), released(r) {}
  // Append takes its element by value and moves it into the node, so each entry passes through
  // temporaries. Clearing the source's pointer keeps their destructors silent; otherwise a name
  // would be logged before the list released it.
  Entry(Entry&& o) noexcept : name(std::move(o.name)), group(o.group), released(o.released) {
    o.released = nullptr;
  }
  Entry& operator=(Entry&&) = delete;
  ~Entry() {
    if (released) released->push_back(name);
  }
};

bool InGroup(const Entry& e, const int& group) {
  return e.group == group;
}

class ListTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NewList(list));
    // a, c, e are in group 1; b, d in group 2.
    for (const auto& [name, group] : {std::pair{"a", 1}, {"b", 2}, {"c", 1}, {"d", 2}, {"e", 1}}) {
      ASSERT_TRUE(Append(*list, Entry(name, group, &released)));
    }
  }

  // The names found by repeated searches for a group from the current cursor.
  Names SearchAll(int group, bool backwards = false) {
    // Ends with the cursor on the last hit, or where it was when nothing matched, since a failed
    // Search leaves it alone.
    Names found;
    while (Entry* e = Search(*list, backwards, InGroup, group)) found.push_back(e->name);
    return found;
  }

  Names Contents() {
    Names names;
    ForEach(
        *list, false, AcceptAll, 0, [](Entry& e, Names& out) { out.push_back(e.name); }, names);
    return names;
  }

  // Declared before list, so it is destroyed after it: the entries still in the list write here as
  // they go.
  Names released;
  std::unique_ptr<List<Entry>> list;
};

TEST_F(ListTest, SearchGoesOnBehindTheLastHit) {
  ResetCursor(*list);
  EXPECT_EQ(SearchAll(1), (Names{"a", "c", "e"}));
  EXPECT_EQ(Search(*list, false, InGroup, 1), nullptr);  // the cursor stays on "e"
  ASSERT_NE(Search(*list, true, InGroup, 2), nullptr);
  // The sentinel's prev is the last node, "e", so one further back is "d".
  EXPECT_EQ(list->cursor, list->sentinel.prev->prev);  // on "d"

  ResetCursor(*list);
  // From the sentinel, a backward search begins at the last element.
  EXPECT_EQ(SearchAll(2, true), (Names{"d", "b"}));
  ResetCursor(*list);
  EXPECT_EQ(Search(*list, false, InGroup, 3), nullptr);
  EXPECT_EQ(list->cursor, &list->sentinel);
}

TEST_F(ListTest, AppendLeavesTheCursor) {
  ResetCursor(*list);
  ASSERT_EQ(Search(*list, false, InGroup, 2)->name, "b");
  ASSERT_TRUE(Append(*list, Entry("f", 2, &released)));
  EXPECT_EQ(list->count, 6);
  // The cursor is still on "b", so the search finds "d" and then the new "f".
  EXPECT_EQ(SearchAll(2), (Names{"d", "f"}));
}

TEST_F(ListTest, DeleteCurrentReleasesAndLetsSearchContinue) {
  ResetCursor(*list);
  EXPECT_FALSE(DeleteCurrent(*list));
  EXPECT_EQ(list->count, 5);

  while (Search(*list, false, InGroup, 1)) ASSERT_TRUE(DeleteCurrent(*list));
  // Each deletion steps the cursor back, from "c" to "b" for instance, so the next search resumes
  // at "d" and skips nothing.
  EXPECT_EQ(released, (Names{"a", "c", "e"}));
  EXPECT_EQ(list->count, 2);
  EXPECT_EQ(Contents(), (Names{"b", "d"}));

  // After deleting the first element the cursor is back at the sentinel.
  ResetCursor(*list);
  ASSERT_NE(Search(*list, false, InGroup, 2), nullptr);
  ASSERT_TRUE(DeleteCurrent(*list));
  EXPECT_EQ(list->cursor, &list->sentinel);
  EXPECT_FALSE(DeleteCurrent(*list));
  EXPECT_EQ(Contents(), (Names{"d"}));
}

TEST_F(ListTest, ForEachFiltersInBothDirectionsWithoutTheCursor) {
  ResetCursor(*list);
  ASSERT_EQ(Search(*list, false, InGroup, 1)->name, "a");

  Names visited;
  auto note = [](Entry& e, Names& out) { out.push_back(e.name); };
  ForEach(*list, true, InGroup, 1, note, visited);
  EXPECT_EQ(visited, (Names{"e", "c", "a"}));
  visited.clear();
  ForEach(*list, true, AcceptAll, 0, note, visited);
  EXPECT_EQ(visited, (Names{"e", "d", "c", "b", "a"}));

  // The action may change the elements; the cursor is where Search left it.
  ForEach(
      *list, false, InGroup, 2, [](Entry& e, const std::string& s) { e.name += s; },
      std::string("!"));
  EXPECT_EQ(Contents(), (Names{"a", "b!", "c", "d!", "e"}));
  // Starts behind "a", where the cursor stayed through all the ForEach calls.
  EXPECT_EQ(SearchAll(1), (Names{"c", "e"}));
}

TEST_F(ListTest, DisposeReleasesFirstToLast) {
  DisposeList(list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(released, (Names{"a", "b", "c", "d", "e"}));
}

TEST_F(ListTest, NewListReplacesAnOldList) {
  ASSERT_TRUE(NewList(list));
  EXPECT_EQ(released.size(), 5u);
  EXPECT_EQ(list->count, 0);
  ResetCursor(*list);
  EXPECT_EQ(Search(*list, false, InGroup, 1), nullptr);
  EXPECT_FALSE(DeleteCurrent(*list));
}

}  // namespace
}  // namespace text
