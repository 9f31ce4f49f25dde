// The ballot table: the 32 ballots (CFVs and CFOs together) of the box, read from the data
// file at the start of a run and written back at its end.
#ifndef TALLYRIX_STATE_BALLOT_TABLE_H_
#define TALLYRIX_STATE_BALLOT_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dates/date_time.h"
#include "text/fixed_text.h"

namespace state {

inline constexpr std::size_t kBallotSlots = 32;
// Returned by every ballot lookup that finds nothing.
inline constexpr std::size_t kNoBallot = 32;
inline constexpr std::size_t kBallotItems = 32;

// Who may vote; also the index of the per-class settings and texts.
enum class Eligibility : std::uint8_t {
  kAllUsers = 0,
  kMausNetUsers = 1,
  kLocalUsers = 2,
  kSysops = 3,
  kOperators = 4,
};
inline constexpr std::size_t kEligibilityClasses = 5;

// The class as an index into a table of kEligibilityClasses rows; a stored value out of
// range reads as kAllUsers.
std::size_t ClassIndex(Eligibility eligibility);

enum class BallotState : std::uint8_t { kCreated = 0, kRunning = 1, kStopped = 2, kEnded = 3 };

// Bits of BallotRecord::flags.
// The voter may give one item several of the votes ("Optionen mehrfach wählbar").
inline constexpr std::uint16_t kFlagOmov = 1u << 0;
// A ballot on persons: the result names the candidates, not yes and no.
inline constexpr std::uint16_t kFlagPersonenwahl = 1u << 1;
// The ballot is a CFO, not a CFV.
inline constexpr std::uint16_t kFlagCfo = 1u << 2;
// The second call of the ballot has been published; it never comes twice.
inline constexpr std::uint16_t kFlagSecondCallSent = 1u << 3;

inline constexpr std::uint16_t kVotesNotGiven = 65535;
// An endDate of year 9999, month 99 holds a running time in days instead of a date.
inline constexpr std::uint16_t kDurationYear = 9999;
inline constexpr std::uint16_t kDurationMonth = 99;

struct BallotItem {
  text::FixedText<4> ident;
  float result = 0.0f;
};
// The identifier as votes and the count compare it: without blanks at both ends, which a
// ballot stored by an earlier version may hold.
std::string_view ItemIdent(const BallotItem& item);

// One ballot; stored byte for byte (1269 bytes, little-endian) in the data file.
struct BallotRecord {
  text::FixedText<256> name;  // empty = free slot
  text::FixedText<32> publicationId;
  text::FixedText<256> publicationMsgId;
  text::FixedText<14> textFile;
  text::FixedText<14> voteFile;
  std::array<BallotItem, kBallotItems> items{};
  Eligibility eligibility = Eligibility::kAllUsers;
  std::uint16_t flags = 0;
  std::uint16_t votesPerVoter = kVotesNotGiven;
  dates::Date endDate;
  text::FixedText<41> group;
  text::FixedText<50> initiator;
  text::FixedText<50> queriesTo;
  text::FixedText<256> resultTo;
  text::FixedText<32> key;
  BallotState state = BallotState::kCreated;

  bool IsFree() const { return name.empty(); }
  bool IsCfo() const { return (flags & kFlagCfo) != 0; }
};

// Packed: the used slots are 0 to n-1.
extern std::array<BallotRecord, kBallotSlots> ballotTable;

// Marks every slot free.
void InitBallotTable();
std::size_t UsedBallotSlots();
// The lowest free slot, or kNoBallot when the table is full.
std::size_t FreeBallotSlot();
// Moves every later ballot down by one and frees slot 31.
void RemoveBallot(std::size_t slot);

// "Abstimmungsberechtigt ..." for the class; empty for a stored value out of range.
std::string_view EligibilityText(Eligibility eligibility);

}  // namespace state

#endif  // TALLYRIX_STATE_BALLOT_TABLE_H_
