/*
 * Checks the loaders and lookups on files written into a temporary directory: the form in which
 * addresses and names are stored, and the lines for which a file is refused. Lookups use other
 * letter case than the file to show where case matters and where it does not.
 */
#include "gateway/address_lists.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_temp_dir.h"

namespace gateway {
namespace {

TEST(AddressLists, MembersAreLoadedAndLookedUp) {
  testing_support::ScopedTempDir dir;
  // The comment and the empty line must give no entry, and the blanks around the second pair must
  // not reach its address or name.
  dir.Write("members",
            "# who may vote\n\nanna@Example.ORG = Anna Adler\n Bernd.B@x.de=Bernd Bär \n");
  AddressLists lists;
  std::string error;
  ASSERT_TRUE(LoadAddressLists(dir.Join("members"), "", "", lists, error)) << error;
  ASSERT_EQ(lists.members.size(), 2u);
  EXPECT_EQ(lists.members[0].address, "anna@example.org");
  // The two UTF-8 bytes of "ä" become the one byte 0x84; "r" is no hex digit, so the escape ends
  // before it.
  EXPECT_EQ(lists.members[1].name, "Bernd B\x84r");  // CP437
  EXPECT_EQ(MemberByAddress(lists, "anna@EXAMPLE.org"), &lists.members[0]);
  EXPECT_EQ(MemberByAddress(lists, "Anna@example.org"), nullptr);  // the local part is exact
  EXPECT_EQ(MemberByName(lists, "ANNA ADLER"), &lists.members[0]);
  EXPECT_EQ(BoxAddressOf(lists.members[0], "XY1"), "Anna Adler @ XY1");
}

TEST(AddressLists, AFileWithAnUnusableLineIsRefusedWhole) {
  const char* const wrong[] = {
      "a@x.de = Anna\na@X.DE = Other\n",  // an address twice
      "a@x.de = Anna\nb@x.de = anna\n",   // a name twice
      "a@x.de Anna\n",                    // no "="
      "a@x.de = \n",                      // no name
      "a x@y.de = Anna\n",                // no address
      "a@x.de = Anna @ XY1\n",            // a name that looks like an address
  };
  // In the first two files the first line is good, so the refusal has to come from comparing the
  // second line with the member already loaded.
  for (const char* file : wrong) {
    testing_support::ScopedTempDir dir;
    dir.Write("members", file);
    std::vector<Member> members;
    std::string error;
    EXPECT_FALSE(LoadMembers(dir.Join("members"), members, error)) << file;
    EXPECT_FALSE(error.empty());
  }
}

TEST(AddressLists, BoardsAndAllowList) {
  testing_support::ScopedTempDir dir;
  dir.Write("boards", "MAUS.WAHLEN = wahlen@lists.Example.org\n");
  dir.Write("allow", "sysop@example.org\n");
  AddressLists lists;
  std::string error;
  ASSERT_TRUE(LoadAddressLists("", dir.Join("boards"), dir.Join("allow"), lists, error)) << error;
  ASSERT_NE(BoardByName(lists, "maus.wahlen"), nullptr);
  EXPECT_EQ(BoardByName(lists, "maus.wahlen")->address, "wahlen@lists.example.org");
  EXPECT_TRUE(IsAllowed(lists, "sysop@EXAMPLE.org"));
  EXPECT_FALSE(IsAllowed(lists, "other@example.org"));
  // The addresses differ and the names differ in case only, so the refusal rests on the board's
  // name.
  dir.Write("boards", "A = a@x.de\na = b@x.de\n");
  EXPECT_FALSE(LoadAddressLists("", dir.Join("boards"), "", lists, error));
}

}  // namespace
}  // namespace gateway
