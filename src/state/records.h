// The records that every subsystem shares for the whole run: the ballot table, the
// vote-leader table, the two mail records and the template placeholder values.
#ifndef TALLYRIX_STATE_RECORDS_H_
#define TALLYRIX_STATE_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "dates/date_time.h"
#include "text/fixed_text.h"
#include "text/ring_list.h"

namespace state {

inline constexpr std::size_t kBallotSlots = 32;
// Returned by every ballot lookup that finds nothing.
inline constexpr std::size_t kNoBallot = 32;
inline constexpr std::size_t kBallotItems = 32;

enum Eligibility : std::uint8_t {
  allUsers = 0,
  mausNetUsers = 1,
  localUsers = 2,
  sysops = 3,
  operators = 4,
};

enum BallotState : std::uint8_t { created = 0, running = 1, stopped = 2, ended = 3 };

inline constexpr std::uint16_t kFlagOmov = 1u << 0;
inline constexpr std::uint16_t kFlagPersonenwahl = 1u << 1;
inline constexpr std::uint16_t kFlagCfo = 1u << 2;

inline constexpr std::uint16_t kVotesNotGiven = 65535;
// An endDate of year 9999, month 99 holds a running time in days instead of a date.
inline constexpr std::uint16_t kDurationYear = 9999;
inline constexpr std::uint16_t kDurationMonth = 99;

struct BallotItem {
  text::FixedText<4> ident;
  float result = 0.0f;
};

// One ballot; stored byte for byte (1269 bytes, little-endian) in the data file.
struct BallotRecord {
  text::FixedText<256> name;  // empty = free slot
  text::FixedText<32> publicationId;
  text::FixedText<256> publicationMsgId;
  text::FixedText<14> textFile;
  text::FixedText<14> voteFile;
  std::array<BallotItem, kBallotItems> items{};
  std::uint8_t eligibility = allUsers;
  std::uint16_t flags = 0;
  std::uint16_t votesPerVoter = kVotesNotGiven;
  dates::Date endDate;
  text::FixedText<41> group;
  text::FixedText<50> initiator;
  text::FixedText<50> queriesTo;
  text::FixedText<256> resultTo;
  text::FixedText<32> key;
  std::uint8_t state = created;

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

enum LeaderSource : std::uint8_t { fromSettings = 0, fromList = 1, oneTime = 2 };

struct LeaderEntry {
  text::FixedText<128> name;  // empty = unused
  std::uint8_t source = fromSettings;
};

inline constexpr std::size_t kLeaderSlots = 32;
inline constexpr std::size_t kNoLeader = 32;
// Packed from entry 0 on.
extern std::array<LeaderEntry, kLeaderSlots> leaderTable;

// Every entry empty.
void InitLeaderTable();

// Who may receive a help text: a sender of this level or a higher one.
enum HelpAccess : std::uint8_t {
  accessWorld = 0,
  accessMausNet = 1,
  accessSysop = 2,
  accessChef = 3
};

struct HelpEntry {
  text::FixedText<41> command;  // the subject that requests the text
  text::FixedText<1024> info;   // its line in the list of help texts
  text::FixedText<256> file;
  std::uint8_t access = accessWorld;
  bool hidden = false;  // not shown in the list of help texts
};

// Bytes of help text mailed to one address in this run.
struct VolumeEntry {
  text::FixedText<128> address;
  std::int32_t bytesSent = 0;
};

// In the order of the help-text list file; absent outside Main.
extern std::unique_ptr<text::List<HelpEntry>> helpEntries;
// Empty at the start of every run; absent outside Main.
extern std::unique_ptr<text::List<VolumeEntry>> helpVolumes;

// Both lists created empty; FALSE when memory is short.
bool CreateHelpLists();
// Releases both lists with every entry.
void DisposeHelpLists();

// One incoming or outgoing mail's header fields.
struct MailRecord {
  text::FixedText<40> id;
  text::FixedText<40> refId;
  text::FixedText<256> msgId;
  text::FixedText<256> refMsgId;
  text::FixedText<256> sender;
  text::FixedText<256> recipient;
  text::FixedText<256> subject;
  text::FixedText<256> followupTo;
  text::FixedText<256> oText;
  text::FixedText<16> dateTime;
  text::FixedText<41> group;
  text::FixedText<81> programName;
  char distribution = 'N';
};

extern MailRecord currentMail;
extern MailRecord replyMail;

// The placeholder words of the answer templates, in the order in which they are replaced.
enum Placeholder : std::size_t {
  phAdresse,
  phStimme,
  phEnde,
  phFehler,
  phBerechtigung,
  phEingang,
  phReplyTo,
  phZieladressen,
  phBetreff,
  kPlaceholderCount,
};
extern const std::array<std::string_view, kPlaceholderCount> kPlaceholderWords;
extern std::array<text::FixedText<256>, kPlaceholderCount> placeholderValues;

// Empties replyMail and fills it as the answer to `incoming`; resets the placeholders.
void PrepareReply(const MailRecord& incoming);
// Empties every text field, distribution 'N', and empties all placeholder values.
void ClearMail(MailRecord& mail);
// Replaces the first occurrence of each placeholder word whose value is not empty.
void FillPlaceholders(text::Text line);
// "#BERECHTIGUNG" := the eligibility text of the slot's ballot (empty for no ballot).
void SetEligibilityText(std::size_t slot);

// One line of a vote file while it is counted.
struct VoteEntry {
  std::uint32_t day = 0;      // day number of the vote's date
  std::uint32_t seconds = 0;  // time of day in seconds
  text::FixedText<8> box;
  text::FixedText<128> address;
  text::FixedText<128> choices;
};

// One count holds at most this many votes.
inline constexpr std::size_t kMaxVotes = 16000;

// The counting work area: entries are allocated while a vote file is read and all released
// after its count, so outside a count every slot of voteTable is empty.
struct CountingArea {
  std::array<std::unique_ptr<VoteEntry>, kMaxVotes> voteTable;
  std::uint16_t voteCount = 0;
  std::array<std::uint16_t, kMaxVotes> voteOrder{};  // sorted order, indices into voteTable
};

// Absent unless AllocateCountingArea succeeded (only runs with EnableVoteFunctions).
extern std::unique_ptr<CountingArea> countingArea;
// FALSE when memory is short.
bool AllocateCountingArea();
// Releases the area with every entry still in it.
void ReleaseCountingArea();

}  // namespace state

#endif  // TALLYRIX_STATE_RECORDS_H_
