// One record of the box's user file MUSER.DAT. The file belongs to the MAUS box, which
// writes it; the daemon only reads the few fields below. A record is 1024 bytes, and a
// shorter rest at the end of the file is no record.
//
//   offset  size  field
//        0     1  mark: "X" deleted, "S" a sysop of this box, anything else a user
//        3    26  surname: length byte, up to 25 characters
//       29    16  first name: length byte, up to 15 characters
//      141     1  paying mark: not 0 = the user pays
//      867     1  status: 2 also counts as paying
//
// Every other byte is the box's business; the encoder writes zeros there.
#ifndef TALLYRIX_STATE_USER_RECORD_H_
#define TALLYRIX_STATE_USER_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "text/fixed_text.h"

namespace state {

inline constexpr std::size_t kUserRecordSize = 1024;

inline constexpr std::size_t kUserMarkOffset = 0;
inline constexpr std::size_t kUserSurnameOffset = 3;
inline constexpr std::size_t kUserSurnameField = 26;
inline constexpr std::size_t kUserFirstNameOffset = 29;
inline constexpr std::size_t kUserFirstNameField = 16;
inline constexpr std::size_t kUserPayingOffset = 141;
inline constexpr std::size_t kUserStatusOffset = 867;

inline constexpr char kDeletedUserMark = 'X';
inline constexpr char kSysopUserMark = 'S';
inline constexpr std::uint8_t kPayingUserStatus = 2;

struct UserRecord {
  char mark = '\0';
  text::FixedText<kUserSurnameField> surname;      // 25 characters and a NUL
  text::FixedText<kUserFirstNameField> firstName;  // 15 characters and a NUL
  std::uint8_t payingMark = 0;
  std::uint8_t status = 0;
};

using UserBytes = std::span<char, kUserRecordSize>;
using ConstUserBytes = std::span<const char, kUserRecordSize>;

// Writes exactly kUserRecordSize bytes; names longer than their field are cut.
void EncodeUserRecord(const UserRecord& user, UserBytes out);
UserRecord DecodeUserRecord(ConstUserBytes bytes);

// "first name" + " " + "surname", the form in which every check compares a user's name.
text::FixedText<48> UserName(const UserRecord& user);
bool IsDeleted(const UserRecord& user);
bool IsPaying(const UserRecord& user);

}  // namespace state

#endif  // TALLYRIX_STATE_USER_RECORD_H_
