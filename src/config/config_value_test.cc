/*
 * Checks the handling of a configuration value stage by stage, mostly with tables that pair an
 * input with the expected result: cutting off the comment, replacing environment references,
 * decoding codes and quotes, and parsing numbers and booleans. The encoding tests then join the
 * stages by running the encoder's output through cut, replace and decode in that order and
 * comparing it with the text that went in. The process environment is shared state, so tests that
 * need a variable set it first and unset it afterwards.
 */
#include "config/config_value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace config {
namespace {

// Trimming comes before cutting, so the blanks in front of the semicolon survive in "5   ". A
// doubled quote toggles the quoted state twice and leaves it as it was, while an unclosed quote
// keeps the semicolon in "'offen;".
TEST(CutValueTest, TrimsAndCutsAtFirstSemicolonOutsideQuotes) {
  const struct {
    std::string_view after;
    std::string_view value;
  } cases[] = {
      {" 5;", "5"},
      {"5", "5"},
      {"   5   ; Kommentar", "5   "},
      {" 5 ;", "5 "},
      {" 'a;b' ; Kommentar", "'a;b' "},
      {" a;b;", "a"},
      {" 'it''s;' ;", "'it''s;' "},
      {"   ;", ""},
      {" 'offen;", "'offen;"},
      {"\t5;", "\t5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutValue(c.after), c.value) << "after := [" << c.after << "]";
  }
}

// Environment variables of the tests, set and restored around each case.
class EnvReferenceTest : public ::testing::Test {
 protected:
  // TLX_UNSET is removed explicitly so that its case does not depend on the environment the tests
  // are started in.
  EnvReferenceTest() {
    ::setenv("TLX_DIR", "C:\\TMP", 1);
    ::setenv("TLX_OUTER", "%TLX_DIR%\\SUB", 1);
    ::setenv("TLX_SELF", "%TLX_SELF%x", 1);
    ::unsetenv("TLX_UNSET");
  }
  ~EnvReferenceTest() override {
    for (const char* name : {"TLX_DIR", "TLX_OUTER", "TLX_SELF"}) ::unsetenv(name);
  }
};

TEST_F(EnvReferenceTest, ReplacesReferencesAgainFromTheStart) {
  // Quotes and semicolons mean nothing at this stage. "100%%" holds a reference with an empty
  // name, which finds no variable and leaves "100"; the single percent sign of "50%" has no
  // partner and stays.
  const struct {
    std::string_view raw;
    std::string_view value;
  } cases[] = {
      {"%TLX_DIR%\\NAME", "C:\\TMP\\NAME"},
      {"%TLX_UNSET%\\NAME", "\\NAME"},
      {"50%", "50%"},
      {"'%TLX_DIR%'", "'C:\\TMP'"},
      {"%TLX_OUTER%", "C:\\TMP\\SUB"},
      {"%TLX_DIR%;%TLX_DIR%", "C:\\TMP;C:\\TMP"},
      {"100%%", "100"},
      {"%tlx_dir%", ""},  // names are taken as written
  };
  for (const auto& c : cases) {
    std::string value(c.raw);
    EXPECT_EQ(ReplaceEnvReferences(value), EnvResult::kReplaced) << c.raw;
    EXPECT_EQ(value, c.value) << c.raw;
  }
}

TEST_F(EnvReferenceTest, NameOfMoreThan80CharactersStopsTheReplacing) {
  const std::string name80(80, 'N');
  std::string value = "%" + name80 + "%%TLX_DIR%";
  EXPECT_EQ(ReplaceEnvReferences(value), EnvResult::kReplaced);
  EXPECT_EQ(value, "C:\\TMP") << "an unset name of 80 characters is replaced by nothing";

  // One character over the limit ends the loop before anything is replaced, so the valid reference
  // behind it stays too.
  const std::string tooLong = "%" + std::string(81, 'N') + "%%TLX_DIR%";
  value = tooLong;
  EXPECT_EQ(ReplaceEnvReferences(value), EnvResult::kNameTooLong);
  EXPECT_EQ(value, tooLong);
}

TEST_F(EnvReferenceTest, SelfReferenceEndsAtTheLimit) {
  std::string value = "A%TLX_SELF%";
  EXPECT_EQ(ReplaceEnvReferences(value), EnvResult::kTooManyReplacements);
  // Each round turns %TLX_SELF% into %TLX_SELF%x, adding one letter. The result has 1 + 10 + 128 =
  // 139 characters, short enough that the cut at 255 does not disturb the count.
  EXPECT_EQ(value, "A%TLX_SELF%" + std::string(kMaxEnvReplacements, 'x'));
}

TEST_F(EnvReferenceTest, ResultIsCutAt255Characters) {
  const std::string long300(300, 'L');
  ::setenv("TLX_DIR", long300.c_str(), 1);
  std::string value = "%TLX_DIR%";
  EXPECT_EQ(ReplaceEnvReferences(value), EnvResult::kReplaced);
  EXPECT_EQ(value, std::string(kMaxValueLength, 'L'));
}

TEST(DecodeValueTest, CodesOutsideQuotesThenQuotes) {
  using namespace std::string_literals;
  // The expected text is a std::string because one case contains a zero character, which a plain
  // literal would end at. The literal after \xFF is split because the hex escape would otherwise
  // take in the 5.
  const struct {
    std::string_view raw;
    std::string decoded;
  } cases[] = {
      {"'a'#65'b'", "aAb"},
      {"##1", "#1"},
      {"#300", "#300"},
      {"#", "#"},
      {"#x", "#x"},
      {"#2555",
       "\xFF"
       "5"},
      {"#0065",
       "\x06"
       "5"},
      {"'Zeile 1'#13#10'Zeile 2'", "Zeile 1\r\nZeile 2"},
      {"'#65'", "#65"},
      {"'it''s'", "it's"},
      {"''", "'"},
      {"'", ""},
      {"a#0b", "a\0b"s},
      {"###65", "#A"},
      {"#39", ""},  // the code's quote is removed like a written one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeValue(c.raw), c.decoded) << c.raw;
  }
}

TEST(RemoveQuotesTest, DoubledQuoteLeavesOne) {
  EXPECT_EQ(RemoveQuotes("'A.CFG'"), "A.CFG");
  EXPECT_EQ(RemoveQuotes("'O''NEIL.CFG'"), "O'NEIL.CFG");
  EXPECT_EQ(RemoveQuotes("#65"), "#65");
}

TEST(ParseWordTest, DigitsOnlyWithinRange) {
  const struct {
    std::string_view value;
    bool ok;
    std::uint16_t result;
  } cases[] = {
      {"5", true, 5},    {"  12", true, 12},  {"65535", true, 65535}, {"0", true, 0},
      {"5 ", false, 5},  {"12x3", false, 12}, {"65536", false, 6553}, {"", false, 0},
      {"   ", false, 0}, {"-1", false, 0},    {"+1", false, 0},       {"\t1", false, 0},
  };
  for (const auto& c : cases) {
    // The start value 777 differs from the expected results, so a failing parse that left result
    // untouched would show. For "65536" the last digit would pass 65535, which leaves 6553.
    std::uint16_t result = 777;
    EXPECT_EQ(ParseWord(c.value, result), c.ok) << "[" << c.value << "]";
    EXPECT_EQ(result, c.result) << "[" << c.value << "]";
  }
}

TEST(ParseLongIntTest, OptionalMinusAnd32BitRange) {
  // The lowest number is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
  // before the minus applies. Blanks are skipped only before the sign, so "- 5" takes no digit.
  const struct {
    std::string_view value;
    bool ok;
    std::int32_t result;
  } cases[] = {
      {"16000", true, 16000},
      {" -7", true, -7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 214748364},
      {"-2147483649", false, -214748364},
      {"-12x", false, -12},
      {"-", false, 0},
      {"- 5", false, 0},
      {"+5", false, 0},
      {"1 ", false, 1},
  };
  for (const auto& c : cases) {
    std::int32_t result = 777;
    EXPECT_EQ(ParseLongInt(c.value, result), c.ok) << "[" << c.value << "]";
    EXPECT_EQ(result, c.result) << "[" << c.value << "]";
  }
}

TEST(ParseBooleanTest, ExactTrueOrFalsePrefix) {
  const struct {
    std::string_view value;
    bool ok;
    bool result;
  } cases[] = {
      {"TRUE", true, true},    {"true", true, true},     {"False", true, false},
      {"FALSE ", true, false}, {"falsch", false, false}, {"TRUE ", false, false},
      {"ja", false, false},    {" TRUE", false, false},  {"'TRUE'", false, false},
  };
  for (const auto& c : cases) {
    // Both start values are tried because a failure must leave result unchanged, and a single one
    // could match a wrongly written value by chance.
    for (const bool before : {false, true}) {
      bool result = before;
      EXPECT_EQ(ParseBoolean(c.value, result), c.ok) << "[" << c.value << "]";
      EXPECT_EQ(result, c.ok ? c.result : before) << "[" << c.value << "]";
    }
  }
}

// What the reader makes of a raw value written as "name := raw;" and a comment.
std::string ReadBack(const std::string& raw) {
  // CutValue returns a view into the temporary string, so it must be copied within this statement.
  std::string value(CutValue(raw + "; Kommentar"));
  EXPECT_EQ(ReplaceEnvReferences(value), EnvResult::kReplaced);
  return DecodeValue(value);
}

TEST(EncodeValueTest, OrdinaryTextsStandBetweenQuotes) {
  const struct {
    std::string_view text;
    std::string_view raw;
  } cases[] = {
      {"Urnen", "'Urnen'"},   {"it's", "'it''s'"}, {"'", "''"},
      {"50%", "'50'#037"},    {"%1", "#037'1'"},   {"", "#039"},
      {"a;b #1", "'a;b #1'"},
  };
  for (const auto& c : cases) {
    std::string raw;
    EXPECT_EQ(EncodeValue(c.text, kMaxValueLength, raw), c.text.size()) << c.text;
    EXPECT_EQ(raw, c.raw) << c.text;
  }
}

TEST(EncodeValueTest, EveryTextComesBackOrItsLongestPrefixThatFits) {
  ::setenv("TALLYRIX_TEST_REF", "ersetzt", 1);
  // These texts hold characters the reader treats specially, and long runs that cost one, two or
  // four raw characters each. At 255, for example, 63 percent signs fit as codes (252 characters).
  const std::string hostile[] = {
      "Info mit 'Zitat' und ''zwei'' Quotes'",
      "'am Anfang",
      "%TALLYRIX_TEST_REF% und 100%%",
      "Semikolon; danach # und ## und #65 und #",
      "  Blanks an beiden Enden  ",
      "Zeile\r\nZeile\x1A"
      "Ende",
      "%'%'%;%#%",
      std::string(1024, 'x'),
      std::string(300, '\''),
      std::string(300, '%'),
      "17%" + std::string(400, '7'),
  };
  for (const std::string& text : hostile) {
    // 4 is the smallest limit EncodeValue allows; there a run of x gives 'xx', two characters and
    // their quotes.
    for (const std::size_t maxRaw :
         {std::size_t{4}, std::size_t{5}, std::size_t{20}, std::size_t{231}, kMaxValueLength}) {
      SCOPED_TRACE(text.substr(0, 40) + " in " + std::to_string(maxRaw));
      std::string raw;
      const std::size_t taken = EncodeValue(text, maxRaw, raw);
      EXPECT_LE(raw.size(), maxRaw);
      EXPECT_EQ(ReadBack(raw), text.substr(0, taken));
      if (taken < text.size()) {
        std::string longer;
        // One more character must not fit, which shows that the prefix taken was the longest.
        EXPECT_LT(EncodeValue(text.substr(0, taken + 1), maxRaw, longer), taken + 1);
      }
    }
  }
  ::unsetenv("TALLYRIX_TEST_REF");
}

}  // namespace
}  // namespace config
