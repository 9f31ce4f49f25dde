/*
 * Pins the byte layout of a user record against an array filled by hand, and checks that long
 * names and false length bytes stay within their fields.
 */
#include "state/user_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "text/strings.h"

namespace state {
namespace {

TEST(UserRecordTest, EncodesTheGoldenBytes) {
  UserRecord user;
  user.mark = 'S';
  text::Assign(user.firstName, "Anna");
  text::Assign(user.surname, "Beispiel");
  user.payingMark = 1;
  user.status = 2;

  std::array<char, kUserRecordSize> out;
  // Filled with a value other than zero, so a byte that the encoder leaves untouched differs from
  // the golden array.
  out.fill('\x55');
  EncodeUserRecord(user, out);

  std::array<char, kUserRecordSize> golden{};
  // Offsets stand as plain numbers, so a changed layout constant fails here.
  golden[0] = 'S';
  golden[3] = 8;
  std::string("Beispiel").copy(&golden[4], 8);
  golden[29] = 4;
  std::string("Anna").copy(&golden[30], 4);
  golden[141] = 1;
  golden[867] = 2;
  EXPECT_EQ(std::string(out.data(), out.size()), std::string(golden.data(), golden.size()));

  const UserRecord back = DecodeUserRecord(out);
  EXPECT_EQ(back.mark, 'S');
  EXPECT_EQ(back.firstName.view(), "Anna");
  EXPECT_EQ(back.surname.view(), "Beispiel");
  EXPECT_EQ(back.payingMark, 1);
  EXPECT_EQ(back.status, 2);
  EXPECT_EQ(UserName(back).view(), "Anna Beispiel");
}

TEST(UserRecordTest, NamesStayInsideTheirFields) {
  UserRecord user;
  text::Assign(user.firstName, std::string(30, 'f'));
  text::Assign(user.surname, std::string(30, 's'));
  std::array<char, kUserRecordSize> out{};
  EncodeUserRecord(user, out);
  EXPECT_EQ(out[kUserSurnameOffset], 25);
  EXPECT_EQ(out[kUserFirstNameOffset], 15);
  // The surname's last character, at 3 + 25 = 28, directly before the first name's length byte.
  EXPECT_EQ(out[kUserFirstNameOffset - 1], 's');
  // Offset 45, the first byte behind the first name's field, must stay zero.
  EXPECT_EQ(out[kUserFirstNameOffset + 16], '\0');

  // A length byte that claims more than the field holds reads only the field.
  out[kUserSurnameOffset] = static_cast<char>(200);
  // In a signed char 200 becomes -56, so the decoder has to take the length byte as unsigned.
  out[kUserFirstNameOffset] = static_cast<char>(200);
  const UserRecord back = DecodeUserRecord(out);
  EXPECT_EQ(back.surname.view(), std::string(25, 's'));
  EXPECT_EQ(back.firstName.view(), std::string(15, 'f'));
}

}  // namespace
}  // namespace state
