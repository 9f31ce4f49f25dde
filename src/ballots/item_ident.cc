/*
 * Cuts the identifiers out of a line, one bracket pair at a time, and limits the log lines about
 * them. The caller repeats NextBracket on the shrinking rest until it gives kNone; IdentFault
 * judges characters only, not length. An IdentLogBudget lives across all lines of a mail, and
 * Finish comes after the last one.
 */
#include "ballots/item_ident.h"

#include <cstdint>
#include <string>

#include "ballots/ballot_access.h"
#include "runlog/log.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

Bracket NextBracket(std::string_view& rest, std::string_view& ident, std::string_view& from) {
  const std::size_t open = rest.find('[');
  if (open == std::string_view::npos) return Bracket::kNone;
  const std::size_t close = rest.find(']');
  if (close == std::string_view::npos) return Bracket::kNone;
  from = rest;
  rest.remove_prefix(close + 1);
  // In "A] [JA]" the stray "]" ends this step and ident keeps its old value; the next call starts
  // behind it and finds JA.
  if (close < open) return Bracket::kTooLong;
  ident = text::TrimmedView(from.substr(open + 1, close - open - 1));
  return ident.size() > kMaxIdentLength ? Bracket::kTooLong : Bracket::kIdent;
}

std::string_view IdentFault(std::string_view ident) {
  if (ident.empty()) return "sie ist leer";
  if (ident.find('*') != std::string_view::npos) return "sie enthält \"*\""_cp;
  if (ident.find(',') != std::string_view::npos) return "sie enthält \",\""_cp;
  if (ident.find('|') != std::string_view::npos) return "sie enthält \"|\""_cp;
  if (ident.find(' ') != std::string_view::npos) return "sie enthält ein Leerzeichen"_cp;
  return {};
}

void IdentLogBudget::Log(std::string_view prefix, std::string_view problem, std::string_view what) {
  // Of 13 problems ten are written and passedOver ends at 3.
  if (written == kMaxLines) {
    ++passedOver;
    return;
  }
  ++written;
  runlog::LogTag(prefix, operation);
  runlog::LogLine(problem, what, "");
}

void IdentLogBudget::Finish() const {
  if (passedOver == 0) return;
  runlog::LogTagged(" ! ", operation,
                    {std::to_string(passedOver), " weitere Meldungen zu Kennungen übergangen"_cp});
}

}  // namespace ballots
