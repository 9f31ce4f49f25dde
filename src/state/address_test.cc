/*
 * Checks the address functions with tables of cases, most of them at the edges: outer blanks, a
 * missing or second "@", an empty box part. The local box name and the program names are global
 * settings, so the tests concerned set them anew for each case.
 */
#include "state/address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/settings.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace state {
namespace {

// In CP437 like the addresses converted below. "Der DÄMON" matches only when the ä of this list is
// upper-cased too.
constexpr std::string_view kDemonNames = "Programm Watchdog System Dämon Daemon Demon"_cp;

TEST(AddressTest, MausNetAddressesHaveABoxWithoutBlankOrDot) {
  struct Case {
    std::string_view address;
    bool mausNet;
  };
  // "anna@" counts because its empty box part holds neither blank nor dot; "a.b@xy1" counts
  // because its dot stands before the "@".
  constexpr Case cases[] = {
      {"anna @ xy1", true}, {"anna @  xy1  ", true},    {"a.b@xy1", true}, {"anna@", true},
      {"anna@a.b", false},  {"anna @ maus net", false}, {"anna", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsMausNetAddress(c.address), c.mausNet) << c.address;
}

TEST(AddressTest, LocalAddressesNameTheLocalBoxExactly) {
  struct Case {
    const char* localBox;
    const char* address;
    bool local;
  };
  // "a@b @ XY1" is split at its first "@" and gives the box "b @ XY1". With no local box set,
  // "Anna @ " is not local although both names are then empty.
  const std::vector<Case> cases = {
      {"XY1", "Anna Muster @ XY1", true},
      {"XY1", "Anna@XY1", true},
      {"XY1", "Anna @   XY1  ", true},
      {"XY1", "Anna @ xy1", false},
      {"XY1", "Anna @ XY12", false},
      {"XY1", "Anna @ X Y1", false},
      {"XY1", "Anna XY1", false},
      {"XY1", "a@b @ XY1", false},
      {"XY1", "Anna @ ", false},
      {"", "Anna @ ", false},
      {"", "Anna", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.localBox) + " / " + c.address);
    text::Assign(localBoxName, c.localBox);
    EXPECT_EQ(IsLocalAddress(c.address), c.local);
  }
}

TEST(AddressTest, ProgramSendersContainOneOfTheDemonNames) {
  struct Case {
    const char* demonNames;
    const char* address;
    bool program;
  };
  // A nullptr stands for kDemonNames, while "" and "   " are lists without any name. In "R2
  // robotnik" the first R passes the first-letter check but fails on the next character; ROBOT is
  // found at index 3.
  const std::vector<Case> cases = {
      {nullptr, "Systembetreuer @ BOX", true},
      {nullptr, "Der DÄMON @ XY1", true},
      {nullptr, "watchdog@xy1", true},
      {nullptr, "Anna Muster @ XY1", false},
      {nullptr, "Dämonen-Jäger @ XY1", true},
      {"  Programm   Robot ", "R2 robotnik @ XY1", true},
      {"  Programm   Robot ", "Anna @ XY1", false},
      {"", "Systembetreuer @ BOX", false},
      {"   ", "Systembetreuer @ BOX", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.demonNames ? c.demonNames : "default") + " / " + c.address);
    InitSettings();
    text::Assign(settings.demonNames, c.demonNames ? std::string_view(c.demonNames) : kDemonNames);
    EXPECT_EQ(IsProgramSender(text::Utf8ToCp437(c.address)), c.program);
  }
}

TEST(AddressTest, NameAndBoxPartsWithoutOuterBlanks) {
  EXPECT_EQ(NamePart(" Anna Muster @ XY1 "), "Anna Muster");
  EXPECT_EQ(BoxPart(" Anna Muster @ XY1 "), "XY1");
  EXPECT_EQ(NamePart("Anna"), "Anna");
  EXPECT_EQ(BoxPart("Anna"), "");
  EXPECT_EQ(BoxPart("a@b @ XY1"), "b @ XY1");
}

}  // namespace
}  // namespace state
