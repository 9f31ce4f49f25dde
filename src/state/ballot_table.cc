/*
 * Holds the ballots in memory and keeps them packed from slot 0. FreeBallotSlot finds the place
 * for a new ballot, which counts as used once it has a name, and RemoveBallot closes the gap it
 * makes.
 */
#include "state/ballot_table.h"

#include "text/cp437.h"
#include "text/strings.h"

namespace state {

// The result points into the item and is valid only as long as the item stays unchanged.
std::string_view ItemIdent(const BallotItem& item) {
  return text::TrimmedView(item.ident.view());
}

std::array<BallotRecord, kBallotSlots> ballotTable;

namespace {

// Indexed by ClassIndex.
constexpr std::array<std::string_view, kEligibilityClasses> kEligibilityTexts = {
    "Abstimmungsberechtigt ist jeder, der eine PM an den Dämon schicken kann."_cp,
    "Abstimmungsberechtigt sind alle zahlenden User des MausNet."_cp,
    "Abstimmungsberechtigt sind alle zahlenden User der lokalen MAUS."_cp,
    "Abstimmungsberechtigt sind alle im ISB aufgeführten Sysops des MausNet."_cp,
    "Abstimmungsberechtigt sind alle im ISB aufgeführten Betreiber des MausNet."_cp,
};

}  // namespace

// A stored 7 becomes row 0 here, while EligibilityText returns no text for it.
std::size_t ClassIndex(Eligibility eligibility) {
  const auto index = static_cast<std::size_t>(eligibility);
  return index < kEligibilityClasses ? index : 0;
}

void InitBallotTable() {
  ballotTable.fill(BallotRecord{});
}

std::size_t UsedBallotSlots() {
  std::size_t used = 0;
  for (const auto& ballot : ballotTable) {
    if (!ballot.IsFree()) ++used;
  }
  return used;
}

std::size_t FreeBallotSlot() {
  for (std::size_t slot = 0; slot < kBallotSlots; ++slot) {
    if (ballotTable[slot].IsFree()) return slot;
  }
  return kNoBallot;
}

// Later ballots change their slot number, so a number kept from before the call may name another
// ballot. kNoBallot is 32 and is ignored.
void RemoveBallot(std::size_t slot) {
  if (slot >= kBallotSlots) return;
  // The last step is i = 30, which copies slot 31 down.
  for (std::size_t i = slot; i + 1 < kBallotSlots; ++i) ballotTable[i] = ballotTable[i + 1];
  // Only the name marks the slot free; the rest stays until the slot is reused.
  ballotTable[kBallotSlots - 1].name[0] = '\0';
}

std::string_view EligibilityText(Eligibility eligibility) {
  const auto index = static_cast<std::size_t>(eligibility);
  return index < kEligibilityClasses ? kEligibilityTexts[index] : std::string_view();
}

}  // namespace state
