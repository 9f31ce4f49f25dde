/*
 * Converts text between UTF-8 and CP437 at run time, using the table and decoder that also serve
 * the `_cp` literals.
 */
#include "text/cp437.h"

namespace text {

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Moves i on by at least one byte, so the loop ends even on broken input.
    const char32_t c = cp437_detail::DecodeUtf8(utf8.data(), utf8.size(), i);
    const int b = c == 0xFFFFFFFF ? -1 : cp437_detail::FromUnicode(c);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 4);
  for (const char ch : cp437) {
    const auto b = static_cast<unsigned char>(ch);
    char32_t c = kCp437ToUnicode[b];
    if (c == 0) c = U' ';
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Three bytes are enough for the table's highest values: 0x03 is U+2665 and becomes E2 99
      // A5.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace text
