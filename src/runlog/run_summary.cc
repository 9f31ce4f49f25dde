/*
 * Keeps one counter per kind of event in a single array; Count raises an entry, Counted reads it,
 * and SummaryLine puts them all into one line of German text.
 */
#include "runlog/run_summary.h"

#include "text/cp437.h"

namespace runlog {

namespace {

// Indexed by the enumerator's value: kProblem is 11, so kTallies has to be 12 and must grow with
// the enum.
std::array<std::uint32_t, kTallies> tallies{};

std::string Of(Tally tally, std::string_view what) {
  return std::to_string(Counted(tally)).append(" ").append(what);
}

}  // namespace

void Count(Tally tally) {
  ++tallies[static_cast<std::size_t>(tally)];
}

std::uint32_t Counted(Tally tally) {
  return tallies[static_cast<std::size_t>(tally)];
}

void ResetTallies() {
  tallies = {};
}

// Each label brings its own separator, so 3 mails read give "Mails 3 gelesen, " before the next
// count.
std::string SummaryLine() {
  return std::string(" - Zusammenfassung: Mails ")
      .append(Of(Tally::kMailRead, "gelesen, "))
      .append(Of(Tally::kMailAnswered, "beantwortet, "))
      .append(Of(Tally::kMailPassedOver, "übergangen; Stimmen "_cp))
      .append(Of(Tally::kVoteCounted, "gezählt, "_cp))
      .append(Of(Tally::kVoteInvalid, "ungültig, "_cp))
      .append(Of(Tally::kVoteNotEntitled, "nicht berechtigt, "))
      .append(Of(Tally::kVoteLate, "zu spät; Abstimmungen "_cp))
      .append(Of(Tally::kBallotCreated, "angelegt, "))
      .append(Of(Tally::kBallotStarted, "gestartet, "))
      .append(Of(Tally::kBallotEnded, "beendet, "))
      .append(Of(Tally::kBallotRemoved, "entfernt; "))
      .append(Of(Tally::kProblem, "Probleme"));
}

}  // namespace runlog
