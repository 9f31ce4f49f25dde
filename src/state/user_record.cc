/*
 * Translates between the 1024 bytes of a user record and a UserRecord, and answers questions about
 * the decoded user. Names pass through a pair of helpers for counted fields, which keep to the
 * field's size in both directions. Decoding copies the marks as they stand; IsDeleted and IsPaying
 * interpret them later.
 */
#include "state/user_record.h"

#include <algorithm>
#include <cstring>

#include "text/strings.h"

namespace state {

namespace {

// A length byte and the characters behind it; the field's unused bytes stay zero.
void EncodeCounted(std::string_view value, std::span<char> field) {
  // The length byte takes one place: a 16-byte field stores at most 15 characters.
  const std::size_t n = std::min(value.size(), field.size() - 1);
  field[0] = static_cast<char>(n);
  std::memcpy(field.data() + 1, value.data(), n);
}

// A length byte that claims more than its field holds is taken as the whole field.
void DecodeCounted(std::span<const char> field, text::Text out) {
  text::CountedToText(std::string_view(field.data(), field.size()), out);
}

}  // namespace

void EncodeUserRecord(const UserRecord& user, UserBytes out) {
  // Needed because the writes below touch only the marks and the used part of the names.
  std::fill(out.begin(), out.end(), '\0');
  out[kUserMarkOffset] = user.mark;
  EncodeCounted(user.surname.view(), out.subspan(kUserSurnameOffset, kUserSurnameField));
  EncodeCounted(user.firstName.view(), out.subspan(kUserFirstNameOffset, kUserFirstNameField));
  out[kUserPayingOffset] = static_cast<char>(user.payingMark);
  out[kUserStatusOffset] = static_cast<char>(user.status);
}

UserRecord DecodeUserRecord(ConstUserBytes bytes) {
  UserRecord user;
  user.mark = bytes[kUserMarkOffset];
  DecodeCounted(bytes.subspan(kUserSurnameOffset, kUserSurnameField), user.surname);
  DecodeCounted(bytes.subspan(kUserFirstNameOffset, kUserFirstNameField), user.firstName);
  user.payingMark = static_cast<std::uint8_t>(bytes[kUserPayingOffset]);
  user.status = static_cast<std::uint8_t>(bytes[kUserStatusOffset]);
  return user;
}

text::FixedText<48> UserName(const UserRecord& user) {
  // At most 15 + 1 + 25 = 41 characters, so the name is never cut.
  text::FixedText<48> name;
  text::Assign(name, user.firstName.view());
  text::Append(name, " ");
  text::Append(name, user.surname.view());
  return name;
}

bool IsDeleted(const UserRecord& user) {
  return user.mark == kDeletedUserMark;
}

bool IsPaying(const UserRecord& user) {
  return user.payingMark != 0 || user.status == kPayingUserStatus;
}

}  // namespace state
