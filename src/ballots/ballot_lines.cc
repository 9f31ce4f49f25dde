/*
 * Writes a ballot's properties as lines of mail text, into the mail that is open at the time. Each
 * function puts its line together from pieces and ends it itself, so a caller can string them in
 * any order. They keep no state of their own.
 */
#include "ballots/ballot_lines.h"

#include <array>
#include <string>
#include <string_view>

#include "state/settings.h"
#include "store/infile_writer.h"
#include "text/cp437.h"

namespace ballots {

namespace {

// Behind "Abstimmungsberechtigt sind ", indexed by ClassIndex; the local class names the
// box behind its text.
struct ClassEnding {
  std::string_view text;
  bool localBox;
};
constexpr std::array<ClassEnding, state::kEligibilityClasses> kClassEndings = {{
    {"alle, die per E-Mail eine Stimme abgeben können."_cp, false},
    {"alle zahlenden User des MausNet.", false},
    {"alle User der MAUS ", true},
    {"alle Sysops des MausNet.", false},
    {"alle Betreiber einer Box im MausNet.", false},
}};

}  // namespace

void WriteEligibilityLine(state::Eligibility eligibility) {
  // ClassIndex picks the row, so the rows must stay in its order; a swapped row would announce the
  // wrong voters.
  const ClassEnding& ending = kClassEndings[state::ClassIndex(eligibility)];
  store::WriteMailText("Abstimmungsberechtigt sind ");
  store::WriteMailText(ending.text);
  if (ending.localBox) store::WriteMailText(state::localBoxName);
  store::EndMailLine();
}

void WriteTypeLine(std::uint16_t flags) {
  store::WriteMailText("Abstimmungstyp:");
  if ((flags & state::kFlagOmov) != 0) store::WriteMailText(" OMOV");
  if ((flags & state::kFlagPersonenwahl) != 0) store::WriteMailText(" Personenwahl");
  if ((flags & (state::kFlagOmov | state::kFlagPersonenwahl)) == 0) {
    store::WriteMailText(" Normal");
  }
  store::EndMailLine();
}

void WriteEndLine(const dates::Date& endDate) {
  // The year tells the two forms apart: with kDurationYear the day field is a count, so day 14
  // gives "Laufzeit: 14 Tage".
  if (endDate.year == state::kDurationYear) {
    store::WriteMailText("Laufzeit: ");
    store::WriteMailText(std::to_string(endDate.day));
    store::WriteMailLine(" Tage");
  } else {
    store::WriteMailText("Letzte Stimmabgabe: ");
    store::WriteMailLine(dates::DateToString(endDate, '.'));
  }
}

}  // namespace ballots
