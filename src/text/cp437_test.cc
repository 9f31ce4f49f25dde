/*
 * Checks the conversions between UTF-8 and code page 437 against bytes written out by hand, in
 * both directions, then ties the two together with a round trip.
 */
#include "text/cp437.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(Cp437Test, LiteralsBecomeCp437Bytes) {
  struct Case {
    std::string_view converted;
    std::string_view bytes;
  };
  constexpr Case cases[] = {
      {"Größe"_cp, "\x47\x72\x94\xE1\x65"},
      {"ÄÖÜäöü"_cp, "\x8E\x99\x9A\x84\x94\x81"},
      {"éñç"_cp, "\x82\xA4\x87"},
      {"½°±"_cp, "\xAB\xF8\xF1"},
      {"\r\n\x1A"_cp, "\r\n\x1A"},  // controls stay as they are
      {"☺⌂§"_cp, "\x01\x7F\x15"},   // glyphs of control bytes map back to them
      {""_cp, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.converted, c.bytes);
}

TEST(Cp437Test, Utf8ToCp437MarksWhatCp437Lacks) {
  // The expected literal is split because "\xE1e" would take the e as a third hex digit.
  EXPECT_EQ(Utf8ToCp437("Straße"),
            "Stra\xE1"
            "e");
  EXPECT_EQ(Utf8ToCp437("a€b"), "a?b");        // three-byte sequence
  EXPECT_EQ(Utf8ToCp437("a😀b"), "a?b");        // four-byte sequence
  EXPECT_EQ(Utf8ToCp437("a\x80\xC3"), "a??");  // stray continuation, cut sequence
}

TEST(Cp437Test, Cp437ToUtf8ShowsGlyphs) {
  EXPECT_EQ(Cp437ToUtf8("\x01"), "\u263A");
  EXPECT_EQ(Cp437ToUtf8("\x7F"), "\u2302");
  // The explicit length carries the text past its NUL, which comes out as a space.
  EXPECT_EQ(Cp437ToUtf8(std::string_view("a\0b", 3)), "a b");
  EXPECT_EQ(Cp437ToUtf8("Größe"_cp), "Größe");
  EXPECT_EQ(Cp437ToUtf8("\xDB\xFF"), "\u2588\u00A0");
}

TEST(Cp437Test, EveryByteButNulSurvivesTheRoundTrip) {
  // Starts at 1: NUL turns into a space, so the way back cannot restore it.
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(byte)), byte) << "byte " << b;
  }
}

}  // namespace
}  // namespace text
