// The part of the box's settings file MAUSVAR.DAT that the daemon reads: the name of the
// local box. The file belongs to the MAUS box; the daemon never writes it.
//
//   offset  size  field
//       50     4  short box name of older installations: length byte, up to 3 characters
//       63     8  box name: length byte, up to 7 characters; empty in older installations
//
// Only the first 99 bytes count; every other byte is the box's business, and the encoder
// writes zeros there.
#ifndef TALLYRIX_STATE_MAUSVAR_RECORD_H_
#define TALLYRIX_STATE_MAUSVAR_RECORD_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace state {

inline constexpr std::size_t kMausVarSize = 99;
inline constexpr std::size_t kMausVarShortNameOffset = 50;
inline constexpr std::size_t kMausVarShortNameChars = 3;
inline constexpr std::size_t kMausVarBoxNameOffset = 63;
inline constexpr std::size_t kMausVarBoxNameChars = 7;

using MausVarBytes = std::span<char, kMausVarSize>;
using ConstMausVarBytes = std::span<const char, kMausVarSize>;

// Writes exactly kMausVarSize bytes: the box name (cut to 7 characters) at offset 63.
void EncodeMausVar(std::string_view boxName, MausVarBytes out);
// The box name at offset 63, or the short name at 50 when that one is empty. A length byte
// that claims more than its field holds counts as the field's size.
std::string_view DecodeMausVarBoxName(ConstMausVarBytes bytes);

}  // namespace state

#endif  // TALLYRIX_STATE_MAUSVAR_RECORD_H_
