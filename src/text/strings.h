// Text operations over CP437 with the German rules of the program: case folding of a-z and
// ä ö ü only (ß never changes), umlaut transliteration, address normalisation.
// Every operation that writes a text cuts its result to the destination's capacity.
#ifndef TALLYRIX_TEXT_STRINGS_H_
#define TALLYRIX_TEXT_STRINGS_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/fixed_text.h"

namespace text {

inline constexpr std::size_t kNotFound = std::string_view::npos;

// destination := source, cut to the capacity; ended by NUL whenever shorter. Bytes behind
// the NUL are left as they were. Source and destination may overlap.
void Assign(Text dst, std::string_view src);
// Appends src behind the current contents, cut to the capacity.
void Append(Text dst, std::string_view src);
// Appends fill until the text has the width or the capacity is full.
void Pad(Text t, std::size_t width, char fill);
void TrimLeft(Text t);
void TrimRight(Text t);
void Trim(Text t);
// The same trims on a view (blanks only; tabs stay).
std::string_view TrimmedView(std::string_view s);

// The case of CP437 text with the German letters; inline, as every subject and address
// goes through them character by character.
namespace case_tables {

// CP437 codes of the German letters.
inline constexpr unsigned char kLowerAe = 0x84, kUpperAe = 0x8E;
inline constexpr unsigned char kLowerOe = 0x94, kUpperOe = 0x99;
inline constexpr unsigned char kLowerUe = 0x81, kUpperUe = 0x9A;
inline constexpr unsigned char kSharpS = 0xE1;

struct CaseTables {
  std::array<char, 256> upper{};
  std::array<char, 256> lower{};
  std::array<bool, 256> letter{};
};

constexpr CaseTables MakeCaseTables() {
  CaseTables t;
  for (int c = 0; c < 256; ++c) {
    t.upper[c] = t.lower[c] = static_cast<char>(c);
  }
  auto pair = [&t](unsigned char lower, unsigned char upper) {
    t.upper[lower] = static_cast<char>(upper);
    t.lower[upper] = static_cast<char>(lower);
    t.letter[lower] = t.letter[upper] = true;
  };
  for (unsigned char c = 'a'; c <= 'z'; ++c) pair(c, static_cast<unsigned char>(c - 'a' + 'A'));
  pair(kLowerAe, kUpperAe);
  pair(kLowerOe, kUpperOe);
  pair(kLowerUe, kUpperUe);
  t.letter[kSharpS] = true;  // a letter without an upper-case partner
  return t;
}

inline constexpr CaseTables kCaseTables = MakeCaseTables();

}  // namespace case_tables

inline bool IsLetter(char c) {
  return case_tables::kCaseTables.letter[static_cast<unsigned char>(c)];
}
inline char ToUpper(char c) {
  return case_tables::kCaseTables.upper[static_cast<unsigned char>(c)];
}
inline char ToLower(char c) {
  return case_tables::kCaseTables.lower[static_cast<unsigned char>(c)];
}
void UpperCase(Text t);
void LowerCase(Text t);
void NameCase(Text t);
void Transliterate(Text t);
// Upper-cased copy; for comparisons that need no fixed capacity.
std::string UpperCased(std::string_view s);
std::string Transliterated(std::string_view s);

// The source's first byte is a length n; destination := the n characters behind it.
void CountedToText(std::string_view counted, Text dst);
void AddBackslash(Text path);

// Index of the first occurrence; an empty pattern or one longer than the text is never found.
std::size_t Find(std::string_view text, std::string_view pattern, std::size_t from = 0);
// Replaces the first occurrence of old by repl, cutting the result at the capacity; false
// (text unchanged) when old is not found.
bool ReplaceFirst(Text t, std::string_view old, std::string_view repl);
// Find on upper-cased copies of both.
std::size_t PosNoCase(std::string_view pattern, std::string_view text);
// -1, 0 or +1 on the first 50 characters of each, transliterated and upper-cased: "Übersicht"
// equals "UEBERSICHT".
int CompareTextNoCase(std::string_view a, std::string_view b);
// The form of a text that CompareTextNoCase compares, for a caller that compares one text
// many times (a sort) and builds it once: CompareNoCaseKeys(NoCaseKeyOf(a), NoCaseKeyOf(b))
// is CompareTextNoCase(a, b). A key holds NUL in every byte behind its text, so keys compare
// as whole arrays.
using NoCaseKey = FixedText<50>;
NoCaseKey NoCaseKeyOf(std::string_view s);
// key := s (up to a NUL it holds) transliterated and upper-cased, cut to the key's
// capacity: what Assign, Transliterate and UpperCase give, in one pass.
// REQUIRES: key holds NUL in every byte, so that it does so behind its text afterwards.
void FoldNoCase(Text key, std::string_view s);
// -1, 0 or +1 as memcmp orders two arrays of n bytes that hold NUL in every byte behind
// their texts: eight bytes at a time, done at the first eight that are equal and hold a NUL,
// as a sort compares keys many times and most texts are much shorter than their keys.
inline int ComparePaddedKeys(const char* a, const char* b, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
    if (((x - kOnes) & ~x & kHighs) != 0) return 0;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i])
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  }
  return 0;
}
// REQUIRES: both keys from NoCaseKeyOf (or empty).
inline int CompareNoCaseKeys(const NoCaseKey& a, const NoCaseKey& b) {
  // NUL sorts below every character, so a text before its extension still comes first.
  return ComparePaddedKeys(a.data(), b.data(), NoCaseKey::kCapacity);
}

// TRUE when the word occurs in the subject with only blanks before its first occurrence,
// both compared in upper case; position is where the word begins. An empty word never
// matches. Any text may follow the word, so "Listen" is the command "Liste".
bool MatchCommand(std::string_view word, std::string_view subject, std::size_t& position);
bool MatchCommand(std::string_view word, std::string_view subject);

// Address operations on "name @ box".
// Rewrites the address as "Name @ BOX": a MausNet box name (no blank, no dot; also none)
// gets a name-cased name and an upper-cased box, and the result is true; an Internet domain
// (a dot) is lower-cased and the name kept as written; a box part with blanks is name-cased
// with the name. The last two give false.
bool NormalizeAddress(Text address);
// -1, 0 or +1 on normalised copies (128 characters); two MausNet addresses are compared
// transliterated as well, so "Jörg @ XY1" equals "joerg@xy1".
int CompareAddresses(std::string_view a, std::string_view b);

}  // namespace text

#endif  // TALLYRIX_TEXT_STRINGS_H_
