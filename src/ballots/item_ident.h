// The identifiers in square brackets by which a ballot text names its items and a vote
// chooses them, found the same way in both.
//
// An identifier is what stands between a "[" and the first "]" behind it, without blanks at
// both ends ("[ JA ]" is JA), of one to four characters. The count reads a vote as the
// identifiers joined by ", " and takes a vote beginning with "*" as invalid, and a vote line
// is split at "|": so a ballot item must hold none of "*", ",", "|" nor an inner blank.
#ifndef TALLYRIX_BALLOTS_ITEM_IDENT_H_
#define TALLYRIX_BALLOTS_ITEM_IDENT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ballots {

inline constexpr std::size_t kMaxIdentLength = 4;

enum class Bracket {
  kNone,     // no further pair in the line
  kIdent,    // ident holds the identifier, trimmed
  kTooLong,  // longer than four characters, or a "]" before the "["
};

// The next bracket pair of rest. from := what is left of the line at the pair (for the log
// lines, which show it); rest := what follows its "]".
Bracket NextBracket(std::string_view& rest, std::string_view& ident, std::string_view& from);

// Why the identifier cannot be a ballot item, as the end of a sentence ("sie ist leer");
// empty when it can.
std::string_view IdentFault(std::string_view ident);

// The log lines written per identifier or item of one mail: the first kMaxLines, then at
// the end one line of how many more were passed over. A mail full of brackets would else
// fill the log.
struct IdentLogBudget {
  static constexpr std::size_t kMaxLines = 10;

  // Writes prefix + "(" + operation + "): " + problem + what as a line while the budget lasts.
  void Log(std::string_view prefix, std::string_view problem, std::string_view what);
  // The line of the lines passed over, if any.
  void Finish() const;

  std::string_view operation;
  std::size_t written = 0;
  std::size_t passedOver = 0;
};

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_ITEM_IDENT_H_
