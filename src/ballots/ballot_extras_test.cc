/*
 * Checks that extra lines of a ballot text survive a round trip: AddExtra parses a value into a
 * BallotExtras, and ExtraLines turns that back into text for comparison. The first test runs a
 * table of single values, accepted and refused, each on its own. The second collects several lines
 * in one object, where duplicates and output order matter.
 */
#include "ballots/ballot_extras.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/cp437.h"

namespace ballots {
namespace {

// What each form of a line becomes: the side-file line it gives, or why it gives none.
TEST(BallotExtrasTest, LinesReadAsWrittenOrRefused) {
  struct Case {
    ExtraKeyword keyword;
    std::string_view value;
    // Accepted input comes back normalized: brackets, extra blanks and the case of the keywords
    // are gone, so "[JA] 3:2 [NEIN]" gives "JA 3:2 NEIN".
    std::string line;  // as ExtraLines writes it back; empty when refused
    std::string_view fault;
  };
  const std::string_view kRuleForm =
      "sie hat nicht die Form 'Annahme: JA 2:1 NEIN' oder 'Annahme: JA 2:1 NEIN, mindestens 15'";
  // Also the answer for a missing number ("2:") and for 70000, which exceeds the 65535 that the
  // 16-bit fields of a rule can hold.
  const std::string_view kNumbers = "die Zahlen müssen ganz und größer als 0 sein"_cp;
  const Case cases[] = {
      {ExtraKeyword::kRule,
       " JA 2:1 NEIN, mindestens 15 ",
       "Annahme: JA 2:1 NEIN, mindestens 15",
       {}},
      {ExtraKeyword::kRule, "[JA] 3:2 [NEIN]", "Annahme: JA 3:2 NEIN", {}},
      {ExtraKeyword::kRule, "AJ  1:1  AN ,  MINDESTENS  7", "Annahme: AJ 1:1 AN, mindestens 7", {}},
      {ExtraKeyword::kRule, "JA 2:1 NEIN mindestens 15", "", kRuleForm},
      {ExtraKeyword::kRule, "JA 2 NEIN", "", kRuleForm},
      {ExtraKeyword::kRule, "JA 2:1 NEIN, wenigstens 15", "", kRuleForm},
      {ExtraKeyword::kRule, "JA 2:1 NEIN, mindestens", "", kRuleForm},
      {ExtraKeyword::kRule, "FUENFX 2:1 NEIN", "", kRuleForm},
      {ExtraKeyword::kRule, "JA -2:1 NEIN", "", kNumbers},
      {ExtraKeyword::kRule, "JA 2: NEIN", "", kNumbers},
      {ExtraKeyword::kRule, "JA 70000:1 NEIN", "", kNumbers},
      {ExtraKeyword::kObjection, "1 Tag", "Einspruchsfrist: 1 Tag", {}},
      {ExtraKeyword::kObjection, "14 tage", "Einspruchsfrist: 14 Tage", {}},
      {ExtraKeyword::kObjection, "0 Tage", "", kNumbers},
      {ExtraKeyword::kObjection, "14", "", "sie hat nicht die Form 'Einspruchsfrist: 14 Tage'"},
      {ExtraKeyword::kSecondCall, "7 Tage vor Ende", "Zweiter Aufruf: 7 Tage vor Ende", {}},
      {ExtraKeyword::kSecondCall, "7 Tage vor dem Ende", "",
       "sie hat nicht die Form 'Zweiter Aufruf: 7 Tage vor Ende'"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, since rules add up and a repeated period is refused.
    BallotExtras extras;
    const std::string value = text::Utf8ToCp437(c.value);
    EXPECT_EQ(AddExtra(c.keyword, value, extras), c.fault) << c.value;
    const std::vector<std::string> lines = ExtraLines(extras, true);
    // A refused value must leave no trace in extras, so no line at all may come out.
    EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line})
        << c.value;
  }
}

// The side file's own lines read back into the same extras, the start day too; a second
// objection period is refused rather than taken over the first.
TEST(BallotExtrasTest, SideFileLinesReadBack) {
  BallotExtras extras;
  EXPECT_EQ(AddExtra(ExtraKeyword::kRule, "JA 2:1 NEIN", extras), "");
  EXPECT_EQ(AddExtra(ExtraKeyword::kSecondCall, "3 Tage vor Ende", extras), "");
  EXPECT_EQ(AddExtra(ExtraKeyword::kStarted, "15.03.2024", extras), "");
  EXPECT_EQ(AddExtra(ExtraKeyword::kObjection, "5 Tage", extras), "");
  // The refusal must also keep the stored 5, which the next check shows.
  EXPECT_EQ(AddExtra(ExtraKeyword::kObjection, "6 Tage", extras),
            "diese Angabe steht schon einmal im Text");
  // The order is fixed by ExtraLines, not by the calls: the objection period was added last but
  // comes second.
  EXPECT_EQ(ExtraLines(extras, true),
            (std::vector<std::string>{"Annahme: JA 2:1 NEIN", "Einspruchsfrist: 5 Tage",
                                      "Zweiter Aufruf: 3 Tage vor Ende", "Gestartet: 15.03.2024"}));
  // Four lines less the start day.
  EXPECT_EQ(ExtraLines(extras, false).size(), 3u);
  EXPECT_FALSE(extras.Empty());
  EXPECT_TRUE(BallotExtras{}.Empty());
}

}  // namespace
}  // namespace ballots
