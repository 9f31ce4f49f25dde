/*
 * Checks the text operations on CP437 text at the edges where they can go wrong: a full text
 * without a NUL, a result longer than its capacity, a source lying in its own destination, and
 * letters whose folding grows the text. Most tests walk a table of cases, load each input into a
 * Buffer of a chosen capacity, run one operation on it and compare either the text up to its NUL
 * or all the bytes. Operations that come in two forms, in place and as a copy, or stepwise and in
 * one pass, are held against each other. The tests share no state.
 */
#include "text/strings.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "text/cp437.h"

namespace text {
namespace {

using namespace std::string_view_literals;

// A text of the given capacity holding `start`, with '#' in every byte behind it, so a
// test sees what an operation does to the bytes behind the NUL.
struct Buffer {
  std::vector<char> bytes;
  Buffer(std::string_view start, std::size_t capacity) : bytes(capacity, '#') {
    // Assign writes a NUL only when start is shorter than the capacity: "abc" in 8 bytes gives
    // "abc", NUL and four '#', while a start of 8 or more leaves neither NUL nor '#'.
    Assign(bytes, start);
  }
  // Implicit, so that a Buffer can be passed straight to an operation that takes a Text; what the
  // operation writes lands in bytes.
  operator Text() { return bytes; }  // NOLINT
  std::string_view view() const { return View(bytes); }
  // The whole capacity including the bytes behind the NUL, which view() hides.
  std::string raw() const { return {bytes.begin(), bytes.end()}; }
};

// Applies a text operation to `in` in a text of the given capacity.
std::string Applied(void (*op)(Text), std::string_view in, std::size_t capacity = 64) {
  Buffer b(in, capacity);
  op(b);
  return std::string(b.view());
}

TEST(AssignTest, CutsEndsAndKeepsTheBytesBehind) {
  // One character below the capacity is the longest text that still gets a NUL. As the array
  // starts out full of 'x', the NUL at index 255 can only come from Assign.
  FixedText<256> full;
  full.bytes.fill('x');
  Assign(full, std::string(255, 'a'));
  EXPECT_EQ(full.view(), std::string(255, 'a'));
  EXPECT_EQ(full[255], '\0');

  // The start fills all 6 bytes, so no '#' is left. "xy" then overwrites "ab" and its NUL replaces
  // 'c', which leaves "def" behind it.
  Buffer b("abcdef", 6);
  Assign(b, "xy");
  EXPECT_EQ(b.raw(), "xy\0def"sv);
  Assign(b, "12345678");
  EXPECT_EQ(b.raw(), "123456");  // cut, and full without NUL

  // The source starts two bytes into the destination, so the copy has to cope with the overlap.
  Buffer self("abcdef", 8);
  Assign(self, self.view().substr(2));
  EXPECT_EQ(self.view(), "cdef");
}

TEST(AppendTest, CutsAtTheCapacity) {
  Buffer b("ab", 4);
  Append(b, "cdef");
  EXPECT_EQ(b.raw(), "abcd");
  Append(b, "x");
  EXPECT_EQ(b.raw(), "abcd");
  // The text is appended to itself: the view's length of 2 is fixed before the call, so the
  // growing text does not feed the copy further.
  Buffer doubled("ab", 8);
  Append(doubled, doubled.view());
  EXPECT_EQ(doubled.view(), "abab");
}

TEST(PadTest, FillsToTheWidthOrTheCapacity) {
  struct Case {
    std::string_view in;
    std::size_t width;
    std::string_view raw;
  };
  // The width is a lower bound and never cuts: "abcdef" padded to 3 stays whole. "ab" to 5 gets
  // three dots and a NUL and keeps two '#'; "ab" to 20 stops at the 8 bytes of the buffer and has
  // no NUL.
  constexpr Case cases[] = {
      {"ab", 5, "ab...\0##"sv},  {"ab", 20, "ab......"sv}, {"abcdef", 3, "abcdef\0#"sv},
      {"abc", 3, "abc\0####"sv}, {"", 2, "..\0#####"sv},
  };
  for (const Case& c : cases) {
    Buffer b(c.in, 8);
    Pad(b, c.width, '.');
    EXPECT_EQ(b.raw(), c.raw) << c.in << " to " << c.width;
  }
}

TEST(TrimTest, RemovesBlanksOnly) {
  struct Case {
    std::string_view in, left, right, both;
  };
  // A tab stops the trim even with blanks beyond it: " \t" loses its blank from the left, but
  // nothing from the right.
  constexpr Case cases[] = {
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\ta\t ", "\ta\t ", "\ta\t", "\ta\t"},
      {" \t", "\t", " \t", "\t"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"x", "x", "x", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Applied(TrimLeft, c.in), c.left) << "'" << c.in << "'";
    EXPECT_EQ(Applied(TrimRight, c.in), c.right) << "'" << c.in << "'";
    EXPECT_EQ(Applied(Trim, c.in), c.both) << "'" << c.in << "'";
    EXPECT_EQ(TrimmedView(c.in), c.both) << "'" << c.in << "'";
  }
  // A full text has no NUL to start from.
  EXPECT_EQ(Applied(Trim, "  ab", 4), "ab");
}

TEST(CaseTest, FoldsOnlyTheCasePairs) {
  struct Case {
    std::string_view in, upper, lower, name, transliterated;
  };
  // In the name column a letter is raised when no letter stands before it and lowered otherwise,
  // so the digit in "MÜLLER2nd" starts a new word and gives "Müller2Nd". As ß counts as a letter,
  // the 'e' of "ßen" stays small. Transliteration always adds a small second letter, hence
  // "AeRGER".
  constexpr Case cases[] = {
      {"straße"_cp, "STRAßE"_cp, "straße"_cp, "Straße"_cp, "strasse"},
      {"ÄRGER"_cp, "ÄRGER"_cp, "ärger"_cp, "Ärger"_cp, "AeRGER"},
      {"Größe"_cp, "GRÖßE"_cp, "größe"_cp, "Größe"_cp, "Groesse"},
      {"o'NEIL-smith", "O'NEIL-SMITH", "o'neil-smith", "O'Neil-Smith", "o'NEIL-smith"},
      {"anna-lena MÜLLER2nd x.y"_cp, "ANNA-LENA MÜLLER2ND X.Y"_cp, "anna-lena müller2nd x.y"_cp,
       "Anna-Lena Müller2Nd X.Y"_cp, "anna-lena MUeLLER2nd x.y"},
      // é, Ç and ñ have no partner here; they are no letters either, so they end words.
      {"éa ÇA ñb"_cp, "éA ÇA ñB"_cp, "éa Ça ñb"_cp, "éA ÇA ñB"_cp, "éa ÇA ñb"_cp},
      {"ßen"_cp, "ßEN"_cp, "ßen"_cp, "ßen"_cp, "ssen"},
  };
  for (const Case& c : cases) {
    // Failure messages need UTF-8, as the raw CP437 bytes of an umlaut would not be readable
    // there.
    const std::string shown = Cp437ToUtf8(c.in);
    EXPECT_EQ(Applied(UpperCase, c.in), c.upper) << shown;
    EXPECT_EQ(UpperCased(c.in), c.upper) << shown;
    EXPECT_EQ(Applied(LowerCase, c.in), c.lower) << shown;
    EXPECT_EQ(Applied(NameCase, c.in), c.name) << shown;
    EXPECT_EQ(Applied(Transliterate, c.in), c.transliterated) << shown;
    EXPECT_EQ(Transliterated(c.in), c.transliterated) << shown;
  }
}

TEST(CaseTest, LettersAreTheLatinAndTheSevenGerman) {
  std::string letters;
  // The letters are collected in code order, which is why the expected umlauts run ü ä Ä ö Ö Ü ß
  // (0x81, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0xE1) and not alphabetically.
  for (int c = 1; c < 256; ++c) {
    if (IsLetter(static_cast<char>(c))) letters.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyzüäÄöÖÜß"_cp);
}

TEST(TransliterateTest, GrowsUpToTheCapacity) {
  struct Case {
    std::string_view in;
    std::size_t capacity;
    std::string_view out;
  };
  // Each umlaut and ß grows by one byte, so the 5 characters of "Größe" need 7. With 5 bytes the
  // second 's' and the 'e' fall off. With 3 the buffer already holds only "Grö", and only the 'o'
  // of the pair fits.
  constexpr Case cases[] = {
      {"Größe"_cp, 7, "Groesse"},                          // exactly full
      {"Größe"_cp, 5, "Groes"},   {"Größe"_cp, 3, "Gro"},  // the pair of ö loses its second half
      {"ÄÖÜ"_cp, 6, "AeOeUe"},    {"aü"_cp, 2, "au"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Applied(Transliterate, c.in, c.capacity), c.out) << c.capacity;
  }
}

TEST(CountedToTextTest, TakesTheCountedCharacters) {
  struct Case {
    std::string_view counted;
    std::size_t capacity;
    std::string_view out;
  };
  // The literals are split behind the count because a hex escape takes in every hex digit that
  // follows, and 'a' to 'f' are such digits. The leading NUL needs the sv suffix, as a view made
  // from a plain literal would end before it.
  const Case cases[] = {
      {"\x03"
       "abcdef",
       16, "abc"},
      {"\0abc"sv, 16, ""},
      {"\x09"
       "abc",
       16, "abc"},  // the count runs past the source
      {"\x05"
       "abcdef",
       2, "ab"},
      {"", 16, ""},
  };
  for (const Case& c : cases) {
    // The old contents show that a count of 0 and an empty source really clear the destination.
    Buffer b("old", c.capacity);
    CountedToText(c.counted, b);
    EXPECT_EQ(b.view(), c.out);
  }
}

// An empty path stays empty, since a lone backslash would name the root directory. A full text has
// no room for the backslash and stays as it is.
TEST(AddBackslashTest, CompletesADirectory) {
  EXPECT_EQ(Applied(AddBackslash, "C:"), "C:\\");
  EXPECT_EQ(Applied(AddBackslash, ""), "");
  EXPECT_EQ(Applied(AddBackslash, "HELP\\"), "HELP\\");
  EXPECT_EQ(Applied(AddBackslash, "ABCD", 4), "ABCD");
}

TEST(FindTest, FirstOccurrence) {
  EXPECT_EQ(Find("abcabc", "bc"), 1u);
  // The result counts from the start of the text, not from the index where the search begins.
  EXPECT_EQ(Find("abcabc", "bc", 2), 4u);
  EXPECT_EQ(Find("abcabc", "bc", 5), kNotFound);
  EXPECT_EQ(Find("abc", ""), kNotFound);
  EXPECT_EQ(Find("abc", "abcd"), kNotFound);
  EXPECT_EQ(Find("", ""), kNotFound);
}

TEST(ReplaceFirstTest, ReplacesTheFirstAndCutsAtTheCapacity) {
  struct Case {
    std::string_view in;
    std::size_t capacity;
    std::string_view old, repl;
    bool replaced;
    std::string_view out;
  };
  // The tail behind the replacement is what gets cut: "abcdefgh" with "XYZ" for "b" would be the
  // 10 characters "aXYZcdefgh" and keeps 8, "aXYZcdef". When the replacement alone fills the
  // capacity, nothing of the tail remains.
  constexpr Case cases[] = {
      {"Hallo #NAME!", 64, "#NAME", "Anna", true, "Hallo Anna!"},
      {"aXaX", 64, "X", "Y", true, "aYaX"},
      {"abc", 64, "x", "y", false, "abc"},
      {"abc", 64, "", "y", false, "abc"},
      {"abcdefgh", 8, "b", "XYZ", true, "aXYZcdef"},  // a full text loses its tail
      {"abcd", 6, "d", "12345", true, "abc123"},
      {"abcd", 6, "a", "123456", true, "123456"},
      {"abcdefgh", 8, "cd", "", true, "abefgh"},
      {"abcdefgh", 8, "abcdefgh", "z", true, "z"},
  };
  for (const Case& c : cases) {
    Buffer b(c.in, c.capacity);
    EXPECT_EQ(ReplaceFirst(b, c.old, c.repl), c.replaced) << c.in;
    EXPECT_EQ(b.view(), c.out) << c.in;
  }
  // A replacement taken from the text itself.
  Buffer self("ab-cd", 16);
  // Putting two characters in place of one moves the tail "cd" from index 3 to 4, over the bytes
  // the replacement views. Read only after that move, the replacement would be "cc".
  EXPECT_TRUE(ReplaceFirst(self, "-", self.view().substr(3)));
  EXPECT_EQ(self.view(), "abcdcd");
}

TEST(PosNoCaseTest, ComparesUpperCased) {
  // The pattern comes first here, the other way round from Find. Positions count CP437 bytes, one
  // for each letter, so "ÜBER" stands at 6.
  EXPECT_EQ(PosNoCase("über"_cp, "Hilfe ÜBER alles"_cp), 6u);
  EXPECT_EQ(PosNoCase("key:", "Mein KEY: abc"), 5u);
  EXPECT_EQ(PosNoCase("ß"_cp, "STRASSE"), kNotFound);
  EXPECT_EQ(PosNoCase("", "abc"), kNotFound);
  EXPECT_EQ(PosNoCase("abcd", "ABC"), kNotFound);
}

TEST(CompareTextNoCaseTest, TransliteratesAndFoldsFiftyCharacters) {
  // clang 14 cannot run the _cp literal inside a dynamic initializer; a constexpr can.
  constexpr std::string_view kUebersicht = "Hilfe Übersicht"_cp, kStrasse = "Straße"_cp,
                             kE = "é"_cp, kOe = "ö"_cp;
  const std::string fifty(50, 'x');
  struct Case {
    std::string a, b;
    int result;
  };
  // The last two rows sit on the limit of 50. A difference in character 51 does not count, and 49
  // 'x' with "ö" becomes 51 characters whose final 'E' is cut, which leaves the same key as 49 'x'
  // with "o".
  const Case cases[] = {
      {std::string(kUebersicht), "HILFE UEBERSICHT", 0},
      {std::string(kStrasse), "STRASSE", 0},
      {"abc", "ABD", -1},
      {"abd", "ABC", 1},
      {"ab", "abc", -1},
      {"", "", 0},
      {std::string(kE), "z", 1},  // codes compare unsigned
      {fifty + "a", fifty + "b", 0},
      {fifty.substr(1) + std::string(kOe), fifty.substr(1) + "o", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareTextNoCase(c.a, c.b), c.result) << Cp437ToUtf8(c.a) << " / " << c.b;
  }
}

TEST(ViewTest, EndsAtTheFirstNulWhereverItStands) {
  // Bytes just above NUL and high bytes around it, where a word-wise test could slip.
  const std::string fillers[] = {std::string(1, '\x01'), "\x80", "\xff", "a"};
  // The capacities cover every remainder modulo 8 and several full words of eight bytes, so the
  // NUL falls on each place in a word and in the bytes left over.
  for (std::size_t capacity = 1; capacity <= 72; ++capacity) {
    for (const std::string& filler : fillers) {
      // With nul equal to the capacity no NUL is written, and the view must then span all the
      // bytes.
      for (std::size_t nul = 0; nul <= capacity; ++nul) {
        std::vector<char> bytes(capacity, filler[0]);
        // In a subtraction test like the one in ComparePaddedKeys, a NUL borrows from the next
        // higher byte: 0x01 - 0x01 - 1 gives 0xFF, which marks that byte as a NUL too.
        if (nul < capacity) bytes[nul] = '\0';
        // A second NUL behind the first, and borrow-prone bytes behind that.
        if (nul + 1 < capacity) bytes[nul + 1] = '\x01';
        if (nul + 2 < capacity) bytes[nul + 2] = '\0';
        EXPECT_EQ(View(bytes).size(), nul) << capacity << " " << nul;
        EXPECT_EQ(View(bytes).data(), bytes.data());
      }
    }
  }
}

TEST(FoldNoCaseTest, IsAssignTransliterateAndUpperCaseAtEveryCapacity) {
  constexpr std::string_view kMixed = "Grüße aus Öhringen"_cp, kPairs = "ÄÖÜäöüß"_cp;
  // kPairs grows from 7 to 14 characters, so every odd capacity below that cuts a pair in half.
  // The last input is built with its length of 5 to keep the NUL inside it, at which both ways
  // must stop.
  const std::string inputs[] = {std::string(kMixed), std::string(kPairs), "plain ascii", "",
                                std::string("ab\0cd", 5)};
  for (const std::string& input : inputs) {
    for (std::size_t capacity = 1; capacity <= 24; ++capacity) {
      // FoldNoCase requires a key that is NUL throughout, so the buffers start that way and not
      // with '#'.
      std::vector<char> stepwise(capacity, '\0'), folded(capacity, '\0');
      Assign(stepwise, input);
      Transliterate(stepwise);
      UpperCase(stepwise);
      FoldNoCase(folded, input);
      EXPECT_EQ(View(folded), View(stepwise)) << Cp437ToUtf8(input) << " in " << capacity;
      // Behind the text every byte stays NUL, so that keys compare as whole arrays.
      const std::size_t end = View(folded).size();
      EXPECT_TRUE(std::all_of(folded.begin() + static_cast<std::ptrdiff_t>(end), folded.end(),
                              [](char c) { return c == '\0'; }));
    }
  }
}

TEST(AddressTest, NormalizeAddress) {
  struct Case {
    std::string_view in;
    std::string_view out;
    bool mausNet;
  };
  // Blanks around the "@" are dropped and one is put on each side. Without an "@" the whole text
  // is the name, and the result is still true.
  constexpr Case cases[] = {
      {"anna BEISPIEL@xy1", "Anna Beispiel @ XY1", true},
      {"  hans  @  xy2  ", "Hans @ XY2", true},
      {"jörg müller@xy1"_cp, "Jörg Müller @ XY1"_cp, true},
      {"ohne box", "Ohne Box", true},
      {"a@b@c", "A @ B@C", true},  // split at the first "@"
      {"HaNs.Meier@Example.COM", "HaNs.Meier @ example.com", false},
      {"anna@A.B", "anna @ a.b", false},
      {"anna @ maus net", "Anna @ Maus Net", false},
  };
  for (const Case& c : cases) {
    Buffer b(c.in, 256);
    EXPECT_EQ(NormalizeAddress(b), c.mausNet) << c.in;
    EXPECT_EQ(b.view(), c.out) << c.in;
  }

  // The buffer already cuts the input to "anna@xy123". The blanks around "@" make that 12
  // characters, of which 10 fit.
  Buffer small("anna@xy1234", 10);
  EXPECT_TRUE(NormalizeAddress(small));
  EXPECT_EQ(small.view(), "Anna @ XY1");

  // The name is limited to 128 characters by itself: 130 become 'A' and 127 'a', although the 256
  // bytes would hold them all, and the box is kept.
  Buffer longName(std::string(130, 'a') + "@xy1", 256);
  NormalizeAddress(longName);
  EXPECT_EQ(longName.view(), "A" + std::string(127, 'a') + " @ XY1");
}

TEST(AddressTest, CompareAddresses) {
  struct Case {
    std::string_view a, b;
    int result;
  };
  // Where the name is kept as written, its codes decide: 'a' (0x61) sorts above 'A' (0x41), and
  // 'ö' (0x94) above 'o' (0x6F).
  constexpr Case cases[] = {
      {"Jörg Müller @ XY1"_cp, "joerg mueller@xy1", 0},
      {"anna@xy1", "ANNA @ XY1", 0},
      {"anna@xy1", "bert@xy1", -1},
      {"Anna@Example.COM", "Anna@example.com", 0},
      {"anna@a.b", "ANNA@A.B", 1},      // the name of a domain address keeps its case
      {"Jörg@a.b"_cp, "Joerg@a.b", 1},  // and is not transliterated
      {"Jörg@xy1"_cp, "Joerg@a.b", 1},  // nor when only one is a MausNet address
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareAddresses(c.a, c.b), c.result) << Cp437ToUtf8(c.a) << " / " << c.b;
    // Swapped arguments must give the opposite sign, which an ordering needs to be consistent.
    EXPECT_EQ(CompareAddresses(c.b, c.a), -c.result) << Cp437ToUtf8(c.a) << " / " << c.b;
  }
}

TEST(MatchCommandTest, OnlyBlanksMayStandBeforeTheFirstOccurrence) {
  struct Case {
    const char* word;
    const char* subject;
    bool match;
    std::size_t position;
  };
  // The position is also reported when the match fails because other text stands before the word:
  // "Re: Neuer CFV: Test" gives false and 4. Only the first occurrence is judged. Case is folded
  // but umlauts are not transliterated, so "Verlängere" does not match "Verlaengere".
  const std::vector<Case> cases = {
      {"Neuer CFV:", "Neuer CFV: Test", true, 0},
      {"Neuer CFV:", "  neuer cfv: Test", true, 2},
      {"Neuer CFV:", "Re: Neuer CFV: Test", false, 4},
      {"Neuer CFV:", "AW:Neuer CFV: Test", false, 3},
      {"Neuer CFV:", "\tNeuer CFV: Test", false, 1},
      {"Liste", "Listen", true, 0},
      {"Liste", "AL Liste", false, 3},
      {"AL Liste", "al liste", true, 0},
      {"CFV:", "Stand CFV: Wahl", false, 6},
      {"Stand CFV:", "Stand CFV: Wahl", true, 0},
      {"CFV:", "x CFV: y CFV:", false, 2},
      {"CFV:", "CFV", false, kNotFound},
      {"Ändere CFV:", "ÄNDERE cfv: Wahl", true, 0},
      {"Lösche Hilfe:", "  lÖsche hilfe: Urnen", true, 2},
      {"Verlängere CFO:", "Verlaengere CFO: Wahl", false, kNotFound},
      {"Grüße", "GRÜßE", true, 0},
      {"Grüße", "GRÜSSE", false, kNotFound},
      {"", "Liste", false, kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " / " + c.subject);
    // The case tables work on single CP437 bytes, while an umlaut takes two bytes in UTF-8 and
    // would not be folded.
    const std::string word = Utf8ToCp437(c.word);
    const std::string subject = Utf8ToCp437(c.subject);
    // No case expects 99, so a position that MatchCommand fails to set shows up.
    std::size_t position = 99;
    EXPECT_EQ(MatchCommand(word, subject, position), c.match);
    // Where the word does not occur at all, the test makes no demand on the position.
    if (c.position != kNotFound) {
      EXPECT_EQ(position, c.position);
    }
  }
}

}  // namespace
}  // namespace text
