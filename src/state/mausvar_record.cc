/*
 * Packs the box name as a length byte followed by its characters, and unpacks it again.
 */
#include "state/mausvar_record.h"

#include <algorithm>

namespace state {

namespace {

// Through unsigned char a length byte of 200 stays 200 instead of turning negative, and is then
// cut to maxChars, so the view stays inside the field.
std::string_view CountedField(ConstMausVarBytes bytes, std::size_t offset, std::size_t maxChars) {
  const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(bytes[offset]), maxChars);
  return {bytes.data() + offset + 1, n};
}

}  // namespace

void EncodeMausVar(std::string_view boxName, MausVarBytes out) {
  std::fill(out.begin(), out.end(), '\0');
  const std::size_t n = std::min(boxName.size(), kMausVarBoxNameChars);
  out[kMausVarBoxNameOffset] = static_cast<char>(n);
  std::copy_n(boxName.begin(), n, out.begin() + kMausVarBoxNameOffset + 1);
}

std::string_view DecodeMausVarBoxName(ConstMausVarBytes bytes) {
  const std::string_view name = CountedField(bytes, kMausVarBoxNameOffset, kMausVarBoxNameChars);
  if (!name.empty()) return name;
  return CountedField(bytes, kMausVarShortNameOffset, kMausVarShortNameChars);
}

}  // namespace state
