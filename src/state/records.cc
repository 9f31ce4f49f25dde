/*
 * Holds the tables, mail records and placeholder values that the program shares, and the functions
 * that change them. Ballots stay packed from slot 0: FreeBallotSlot gives the next slot to fill,
 * and RemoveBallot closes the gap that a removed one leaves. For a reply, PrepareReply sets the
 * first placeholder values, SetEligibilityText can add the eligibility, and FillPlaceholders puts
 * the values into a template line. The help lists and the counting area are absent until created.
 */
#include "state/records.h"

#include "runlog/program.h"

#include <new>

#include "text/cp437.h"
#include "text/strings.h"

namespace state {

std::array<BallotRecord, kBallotSlots> ballotTable;
std::array<LeaderEntry, kLeaderSlots> leaderTable;
MailRecord currentMail;
MailRecord replyMail;

const std::array<std::string_view, kPlaceholderCount> kPlaceholderWords = {
    "#ADRESSE", "#STIMME",  "#ENDE",         "#FEHLER",  "#BERECHTIGUNG",
    "#EINGANG", "#REPLYTO", "#ZIELADRESSEN", "#BETREFF",
};
std::array<text::FixedText<256>, kPlaceholderCount> placeholderValues;

std::unique_ptr<CountingArea> countingArea;
std::unique_ptr<text::List<HelpEntry>> helpEntries;
std::unique_ptr<text::List<VolumeEntry>> helpVolumes;

namespace {

// Indexed by Eligibility.
constexpr std::array<std::string_view, 5> kEligibilityTexts = {
    "Abstimmungsberechtigt ist jeder, der eine PM an den Dämon schicken kann."_cp,
    "Abstimmungsberechtigt sind alle zahlenden User des MausNet."_cp,
    "Abstimmungsberechtigt sind alle zahlenden User der lokalen MAUS."_cp,
    "Abstimmungsberechtigt sind alle im ISB aufgeführten Sysops des MausNet."_cp,
    "Abstimmungsberechtigt sind alle im ISB aufgeführten Betreiber des MausNet."_cp,
};

void ClearPlaceholders() {
  for (auto& value : placeholderValues) value = {};
}

}  // namespace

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

// Removing slot 2 of 0 to 4 moves 3 to 2 and 4 to 3, and slot 4 gets the free slot behind it. In a
// full table slot 31 would stay as a double of 30, so its name is emptied. kNoBallot changes
// nothing.
void RemoveBallot(std::size_t slot) {
  if (slot >= kBallotSlots) return;
  for (std::size_t i = slot; i + 1 < kBallotSlots; ++i) ballotTable[i] = ballotTable[i + 1];
  // Only the name marks the slot free; the rest stays until the slot is reused.
  ballotTable[kBallotSlots - 1].name[0] = '\0';
}

void InitLeaderTable() {
  leaderTable.fill(LeaderEntry{});
}

void ClearMail(MailRecord& mail) {
  mail = MailRecord{};
  ClearPlaceholders();
}

void PrepareReply(const MailRecord& incoming) {
  // The incoming record may be replyMail itself, so read it before emptying.
  const MailRecord in = incoming;
  replyMail = MailRecord{};
  replyMail.refId = in.id;
  replyMail.refMsgId = in.msgId;
  replyMail.recipient = in.sender;
  replyMail.subject = in.subject;
  text::Assign(replyMail.programName, runlog::kProgramName);
  replyMail.distribution = 'N';

  // Clearing comes first, or it would wipe the values set below.
  ClearPlaceholders();
  placeholderValues[phAdresse] = in.sender;
  placeholderValues[phBetreff] = in.subject;
  text::Assign(placeholderValues[phEingang], dates::DateToString(dates::Today(), '.'));
}

// A text put in for an earlier word is searched again for the later ones; a word without a value
// stays as it is.
void FillPlaceholders(text::Text line) {
  for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
    if (placeholderValues[i].empty()) continue;
    text::ReplaceFirst(line, kPlaceholderWords[i], placeholderValues[i]);
  }
}

void SetEligibilityText(std::size_t slot) {
  auto& value = placeholderValues[phBerechtigung];
  // Emptied before the checks, so that an invalid slot or class leaves no text of an earlier
  // ballot.
  value = {};
  if (slot >= kBallotSlots) return;
  const std::uint8_t eligibility = ballotTable[slot].eligibility;
  if (eligibility < kEligibilityTexts.size()) text::Assign(value, kEligibilityTexts[eligibility]);
}

bool CreateHelpLists() {
  return text::NewList(helpEntries) && text::NewList(helpVolumes);
}

void DisposeHelpLists() {
  text::DisposeList(helpVolumes);
  text::DisposeList(helpEntries);
}

bool AllocateCountingArea() {
  if (countingArea) return true;
  // With nothrow a shortage of memory gives a null pointer, which the return value reports,
  // instead of an exception.
  countingArea.reset(new (std::nothrow) CountingArea);
  return countingArea != nullptr;
}

void ReleaseCountingArea() {
  countingArea.reset();
}

}  // namespace state
