// Code page 437 is the character set of every text inside the program and in every file.
// Source files are UTF-8: German literals become CP437 at compile time through the `_cp`
// literal, so no conversion runs on a hot path. The console is UTF-8 and gets its text
// through Cp437ToUtf8.
#ifndef TALLYRIX_TEXT_CP437_H_
#define TALLYRIX_TEXT_CP437_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The Unicode code point shown for each CP437 byte. Control bytes map to their glyphs
// (0x01 is U+263A, 0x7F is U+2302), so a control byte never reaches a terminal as such.
inline constexpr std::array<char32_t, 256> kCp437ToUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

namespace cp437_detail {

// Decodes one UTF-8 sequence at s[i]; advances i past it (past one byte when it is broken).
// Returns 0xFFFFFFFF on a broken sequence.
constexpr char32_t DecodeUtf8(const char* s, std::size_t n, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t length = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    length = 1;
    c = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    c = b0 & 0x07;
  } else {
    i += 1;
    return 0xFFFFFFFF;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = i + k < n ? static_cast<unsigned char>(s[i + k]) : 0;
    if ((b & 0xC0) != 0x80) {
      i += 1;
      return 0xFFFFFFFF;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += length;
  return c;
}

// The CP437 byte of a code point; -1 when CP437 has none. ASCII and its controls map to
// themselves, so literals may hold "\r\n" or "\x1A"; the glyphs of the control bytes (such
// as U+263A) and of 0x7F map back to those bytes, so console text converts back unchanged.
constexpr int FromUnicode(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  for (int b = 1; b < 0x100; ++b) {
    if (kCp437ToUnicode[b] == c) return b;
  }
  return -1;
}

template <std::size_t N>
struct Cp437Literal {
  char chars[N + 1]{};
  std::size_t size = 0;
};

// The converted text of one literal, one instance per literal. The literal arrives as a
// character pack: clang 14 crashes on diagnostics that print a class-type template
// argument, which a literal operator template over a string class would need.
template <char... Utf8>
struct Converted {
  static constexpr Cp437Literal<sizeof...(Utf8)> Make() {
    const char in[] = {Utf8..., '\0'};
    const std::size_t n = sizeof...(Utf8);
    Cp437Literal<n> out;
    std::size_t i = 0;
    while (i < n) {
      const char32_t c = DecodeUtf8(in, n, i);
      const int b = c == 0xFFFFFFFF ? -1 : FromUnicode(c);
      if (b < 0) throw "literal holds a character that code page 437 lacks";
      out.chars[out.size++] = static_cast<char>(b);
    }
    return out;
  }
  static constexpr Cp437Literal<sizeof...(Utf8)> value = Make();
};

}  // namespace cp437_detail

// "Größe"_cp is the CP437 text of the UTF-8 literal, with static storage.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
template <typename Char, Char... Utf8>
consteval std::string_view operator""_cp() {
  static_assert(sizeof(Char) == 1, "_cp takes narrow UTF-8 literals");
  using Text = cp437_detail::Converted<static_cast<char>(Utf8)...>;
  return {Text::value.chars, Text::value.size};
}
#pragma GCC diagnostic pop

// For fixtures and tests, which are written in UTF-8. A character that CP437 lacks
// becomes "?".
std::string Utf8ToCp437(std::string_view utf8);

// Every byte as the UTF-8 form of its CP437 glyph (NUL becomes a blank).
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace text

using text::operator""_cp;

#endif  // TALLYRIX_TEXT_CP437_H_
