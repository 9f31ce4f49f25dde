// What a ballot text may add to a ballot besides its record: result rules, an objection
// period and a second call. The data file's record keeps its layout, which older runs read,
// so these live in a side file beside the ballot's text file: the same base name with
// ".REG" (QZ_CFV03.REG beside QZ_CFV03.TXT), a state file of CP437 lines with CR LF, one
// line each in the form a ballot text writes them:
//   "Annahme: JA 2:1 NEIN, mindestens 15"   a rule (", mindestens n" optional), one per line
//   "Einspruchsfrist: 14 Tage"
//   "Zweiter Aufruf: 7 Tage vor Ende"
//   "Gestartet: 15.03.2024"                 the day of the last start, kept only for a
//                                           ballot with a second call, which never comes
//                                           on that day
// A ballot whose text has none of the first three has no side file.
#ifndef TALLYRIX_BALLOTS_BALLOT_EXTRAS_H_
#define TALLYRIX_BALLOTS_BALLOT_EXTRAS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/ballot_table.h"
#include "text/fixed_text.h"

namespace ballots {

// One question has one rule; more lines than items could name cannot mean anything.
inline constexpr std::size_t kMaxRules = 16;

// Passed when votes(first) * q >= p * votes(second) and votes(first) >= minimum.
struct ResultRule {
  text::FixedText<8> first;
  text::FixedText<8> second;
  std::uint16_t p = 0;
  std::uint16_t q = 0;
  std::uint16_t minimum = 0;  // 0: no minimum
};

struct BallotExtras {
  std::array<ResultRule, kMaxRules> rules{};
  std::size_t ruleCount = 0;
  std::uint16_t objectionDays = 0;   // 0: no objection period
  std::uint16_t secondCallDays = 0;  // 0: no second call
  std::uint32_t startDay = 0;        // day number of the last start; 0: not recorded

  // No line that a ballot text gave: the ballot has no side file.
  bool Empty() const { return ruleCount == 0 && objectionDays == 0 && secondCallDays == 0; }
};

// The keywords of the lines, as ballot texts and the side file write them.
enum class ExtraKeyword : std::uint8_t { kRule, kObjection, kSecondCall, kStarted };
inline constexpr std::string_view kRuleWord = "Annahme:";
inline constexpr std::string_view kObjectionWord = "Einspruchsfrist:";
inline constexpr std::string_view kSecondCallWord = "Zweiter Aufruf:";
inline constexpr std::string_view kStartedWord = "Gestartet:";

// Adds what the value (the text behind the keyword) of a line says to extras. Empty when it
// could; else why not, as the end of a sentence ("sie hat nicht die Form ...").
std::string_view AddExtra(ExtraKeyword keyword, std::string_view value, BallotExtras& extras);

// Why the rule cannot be used on the ballot (an item it names is none of the ballot's), as
// the end of a sentence; empty when it can.
std::string RuleFault(const ResultRule& rule, const state::BallotRecord& ballot);

// "Die Zeile '" + line + "' ist nicht zulässig: " + fault + ".", the "#FEHLER" of a ballot
// text whose line cannot be used.
std::string LineFaultText(std::string_view line, std::string_view fault);

// The lines of the extras in ballot-text form, in the order above; the start day only when
// withStart and recorded.
std::vector<std::string> ExtraLines(const BallotExtras& extras, bool withStart);
// " Tag" for one day, else " Tage".
std::string_view DaysWord(std::uint16_t days);
// "JA 2:1 NEIN, mindestens 15", the rule as its line writes it behind the keyword.
std::string RuleText(const ResultRule& rule);

// "QZ_CFV03.REG" for a ballot whose text file is "QZ_CFV03.TXT".
text::FixedText<14> ExtrasFileOf(const state::BallotRecord& ballot);

// The extras of the ballot from its side file; none without one. A file that exists but
// cannot be read is logged under operation and gives none; readable := FALSE then.
BallotExtras ReadExtras(const state::BallotRecord& ballot, std::string_view operation);
BallotExtras ReadExtras(const state::BallotRecord& ballot, std::string_view operation,
                        bool& readable);

// Puts the extras in place of the ballot's side file through the file layer's atomic
// replacement, or removes the file when they are empty. FALSE, logged under operation,
// when the file could not be written or removed; the old file then stays as it was.
bool StoreExtras(const state::BallotRecord& ballot, const BallotExtras& extras,
                 std::string_view operation);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_EXTRAS_H_
