#include "ballots/vote_count.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "ballots/counting_area.h"
#include "ballots/vote_line.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "state/ballot_table.h"
#include "state/eligibility.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "text/cp437.h"
#include "text/sort.h"
#include "text/strings.h"

namespace ballots {

namespace {

constexpr std::size_t kListAddressColumn = 50;
constexpr std::size_t kListBoxColumn = 10;
constexpr std::size_t kItemColumn = 10;
constexpr std::size_t kIdentLength = 4;
// The vote lines that the program writes are no shorter, CR LF included (the address column
// alone ends at 70), so a file's length bounds its votes: a count reserves their room once.
constexpr std::size_t kShortestVoteLine = 72;

bool IsOmov(const state::BallotRecord& ballot) {
  return (ballot.flags & state::kFlagOmov) != 0;
}

// An item whose identifier is blank (stored so by an earlier version) is of question 0.
std::size_t QuestionOf(std::string_view ident) {
  return ident.empty() ? 0 : static_cast<unsigned char>(ident[0]);
}

text::FixedText<16> RightAligned(std::uint32_t n, std::size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  text::FixedText<16> field;
  text::Assign(field, s);
  return field;
}

void LogSkippedLine(VoteLineFault fault) {
  switch (fault) {
    case VoteLineFault::kBadDate:
      runlog::LogTagged(" * ", "ReadVotes", {"fehlerhaftes Datum in Votefile!"});
      break;
    case VoteLineFault::kNoFirstBar:
      runlog::DebugConsoleLine(" * (ReadVotes): erster Trennstrich fehlt!");
      break;
    case VoteLineFault::kNoSecondBar:
      runlog::DebugConsoleLine(" * (ReadVotes): zweiter Trennstrich fehlt!");
      break;
    case VoteLineFault::kNone:
      break;
  }
}

// Where the user name that UserKey takes of the address stands in its key: the key up to
// its first "@", without the blanks before it. Folding keeps "@" and blanks as they are and
// turns no other character into either.
std::uint8_t UserLengthOf(const text::NoCaseKey& key, std::string_view address) {
  const std::string_view folded = key.view();
  const std::size_t at = folded.find('@');
  if (at == std::string_view::npos) {
    return address.find('@') == std::string_view::npos ? kNoUser : kUserInTexts;
  }
  const std::size_t last = folded.substr(0, at).find_last_not_of(' ');
  return static_cast<std::uint8_t>(last == std::string_view::npos ? 0 : last + 1);
}

// One line of the vote file into the counting area.
void ReadVoteLine(std::string_view line, const state::BallotRecord& ballot, CountingArea& votes) {
  VoteEntry vote;
  bool badTime = false;
  const VoteLineFault fault = ParseVoteLine(line, HasBoxColumn(ballot.eligibility), vote, badTime);
  if (badTime) runlog::LogTagged(" * ", "ReadVotes", {"fehlerhafte Uhrzeit in Votefile!"});
  if (fault != VoteLineFault::kNone) {
    LogSkippedLine(fault);
    return;
  }
  vote.userLength = UserLengthOf(vote.addressKey, vote.address);
  vote.withdrawal = vote.choices == kWithdrawal;
  if (HasBoxColumn(ballot.eligibility) && vote.box.empty()) {
    text::FixedText<8> box;
    state::IsSysop(vote.address, ballot.eligibility == state::Eligibility::kOperators, box);
    text::Assign(vote.box, box.view());
  }
  if (!AddVote(votes, vote)) runlog::LogTagged(" * ", "ReadVotes", {"out of memory!"});
}

// Boxes compare as whole arrays: every box key is NUL behind its text.
int CompareBoxes(const VoteSortKey& a, const VoteSortKey& b) {
  return text::ComparePaddedKeys(a.boxKey.data(), b.boxKey.data(), a.boxKey.kCapacity);
}

// The parts of VoteBefore after the address: the newer vote first.
bool NewerFirst(const VoteSortKey& a, const VoteSortKey& b) {
  if (a.day != b.day) return a.day > b.day;
  if (a.seconds != b.seconds) return a.seconds > b.seconds;
  return a.index > b.index;
}

// What a count adds up while it walks the sorted votes. For OMOV ballots also the shares of
// the box being collected, which are settled when the walk leaves that box.
struct Count {
  Count(state::BallotRecord& b, const CountingArea& v) : ballot(b), votes(v) {}

  VoteTexts Texts(const VoteSortKey& vote) const { return votes.Texts(vote.index); }

  state::BallotRecord& ballot;
  const CountingArea& votes;
  CountResult result;
  fileio::File voteList = nullptr;
  fileio::File boxResults = nullptr;
  // The box being collected, as its first vote in counting order writes it, and its key.
  text::FixedText<8> currentBox;
  text::FixedText<16> currentBoxKey;
  std::array<float, state::kBallotItems> boxItemShares{};
  std::array<float, kQuestions> boxGroupCounts{};
};

void WriteListLine(Count& count, const VoteSortKey& vote) {
  // Room for the columns and a whole vote line's texts.
  text::FixedText<kListAddressColumn + VoteLine::kCapacity> line;
  const VoteTexts texts = count.Texts(vote);
  if (IsOmov(count.ballot)) {
    text::Assign(line, texts.box);
    text::Append(line, ": ");
    text::Pad(line, kListBoxColumn, ' ');
  }
  text::Append(line, texts.address);
  text::Pad(line, kListAddressColumn, ' ');
  text::Append(line, texts.choices);
  fileio::WriteLine(count.voteList, line);
}

// The index of the item the part names, or kBallotItems.
std::size_t ItemNamed(const state::BallotRecord& ballot, std::string_view part) {
  for (std::size_t j = 0; j < state::kBallotItems; ++j) {
    const std::string_view ident = state::ItemIdent(ballot.items[j]);
    if (!ident.empty() && ident == part) return j;
  }
  return state::kBallotItems;
}

// Settles the shares of the box being collected: every question the box answered adds 1.0,
// split among the answers in proportion to its voters' choices. Votes without a box belong
// to no box, so their shares are dropped.
void CloseBox(Count& count) {
  state::BallotRecord& ballot = count.ballot;
  if (!count.currentBox.empty()) {
    fileio::WriteLine(count.boxResults,
                      std::string(" --- ") + std::string(count.currentBox.view()) + " --- ");
  }
  for (std::size_t j = 0; j < state::kBallotItems && !ballot.items[j].ident.empty(); ++j) {
    const std::size_t c = QuestionOf(state::ItemIdent(ballot.items[j]));
    if (!count.currentBox.empty() && count.boxGroupCounts[c] != 0.0f) {
      const float share = count.boxItemShares[j] / count.boxGroupCounts[c];
      ballot.items[j].result += share;
      count.result.groupTotals[c] += share;
      if (share != 0.0f) {
        text::FixedText<64> line;
        text::Assign(line, state::ItemIdent(ballot.items[j]));
        text::Pad(line, kItemColumn, ' ');
        text::Append(line, NumberField(share, 5, 2));
        fileio::WriteLine(count.boxResults, line);
      }
    }
    count.boxItemShares[j] = 0.0f;
  }
  count.boxGroupCounts = {};
}

// The line the count takes of a voter.
void CountVote(Count& count, const VoteSortKey& vote) {
  CountStatistics& statistics = count.result.statistics;
  const std::string_view choices = count.Texts(vote).choices;
  WriteListLine(count, vote);
  ++count.result.countedVotes;
  if (choices.starts_with('*')) {
    ++count.result.invalidVotes;
    ++(choices == kNotEntitledVote ? statistics.notEntitled : statistics.invalid);
    return;
  }
  ++statistics.valid;
  const bool omov = IsOmov(count.ballot);
  if (omov && !(vote.boxKey == count.currentBoxKey)) {
    CloseBox(count);
    text::Assign(count.currentBox, count.Texts(vote).box);
    count.currentBoxKey = vote.boxKey;
  }
  std::size_t from = 0;
  while (from <= choices.size()) {
    const std::size_t comma = std::min(choices.find(',', from), choices.size());
    // Trimmed before it is cut: the parts behind the first follow a blank, and a cut first
    // would lose the last character of a four-character identifier.
    const std::string_view part = text::TrimmedView(
        text::TrimmedView(choices.substr(from, comma - from)).substr(0, kIdentLength));
    from = comma + 1;
    const std::size_t j = ItemNamed(count.ballot, part);
    if (j == state::kBallotItems) continue;
    const std::size_t c = QuestionOf(state::ItemIdent(count.ballot.items[j]));
    if (omov) {
      count.boxItemShares[j] += 1.0f;
      count.boxGroupCounts[c] += 1.0f;
    } else {
      count.ballot.items[j].result += 1.0f;
      count.result.groupTotals[c] += 1.0f;
    }
  }
}

// The user name of an address, as OMOV compares voters of one box.
text::NoCaseKey UserKey(std::string_view address) {
  text::FixedText<128> name;
  text::Assign(name, address.substr(0, address.find('@')));
  text::TrimRight(name);
  return text::NoCaseKeyOf(name);
}

// The user key of an OMOV vote, from its sort key where it can; previous for an address
// without "@".
text::NoCaseKey UserOf(const CountingArea& area, const VoteSortKey& vote,
                       const text::NoCaseKey& previous) {
  if (vote.userLength == kNoUser) return previous;
  if (vote.userLength == kUserInTexts) return UserKey(area.Texts(vote.index).address);
  text::NoCaseKey user;
  std::memcpy(user.data(), vote.addressKey.data(), vote.userLength);
  return user;
}

// Calls take(lines, user) with the lines of every voter of the sorted votes, in their order.
// A voter is an address (letter case ignored; user is its key); on an OMOV ballot a user
// name of a box, where an address without "@" names no user of its own and is taken as the
// voter before it.
template <class Take>
void ForEachVoter(const CountingArea& area, std::span<const VoteSortKey> votes, bool omov,
                  Take take) {
  text::NoCaseKey previousUser;
  std::size_t first = 0;
  for (std::size_t i = 0; i <= votes.size(); ++i) {
    bool newVoter = i == votes.size();
    text::NoCaseKey user;
    if (!newVoter && !omov) {
      user = votes[i].addressKey;
      newVoter = i > 0 && text::CompareNoCaseKeys(user, votes[i - 1].addressKey) != 0;
    } else if (!newVoter) {
      user = UserOf(area, votes[i], previousUser);
      newVoter = i > 0 && (CompareBoxes(votes[i], votes[i - 1]) != 0 ||
                           text::CompareNoCaseKeys(user, previousUser) != 0);
    }
    if (newVoter && i > first) {
      take(votes.subspan(first, i - first), omov ? previousUser : votes[first].addressKey);
      first = i;
    }
    previousUser = user;
  }
}

// The line the count takes of a voter's lines (in counting order): the first that is newer
// than his newest withdrawal; null when that withdrawal is his newest line. A voter's lines
// stand newest first unless an OMOV voter wrote from several addresses, of which the first
// counts.
const VoteSortKey* CountedLine(std::span<const VoteSortKey> lines, const VoteSortKey*& withdrawal) {
  withdrawal = nullptr;
  for (const VoteSortKey& line : lines) {
    if (!line.withdrawal) continue;
    if (withdrawal == nullptr || NewerFirst(line, *withdrawal)) withdrawal = &line;
  }
  for (const VoteSortKey& line : lines) {
    if (withdrawal == nullptr || NewerFirst(line, *withdrawal)) return &line;
  }
  return nullptr;
}

// Counts the voter's line the count takes, or his withdrawal.
void CountVoter(Count& count, std::span<const VoteSortKey> lines) {
  ++count.result.statistics.voters;
  const VoteSortKey* withdrawal = nullptr;
  const VoteSortKey* counted = CountedLine(lines, withdrawal);
  if (counted == nullptr) {
    ++count.result.statistics.withdrawn;
  } else {
    CountVote(count, *counted);
  }
}

// Sorted as the count takes them: by voter, each voter's newest first.
void SortVotes(std::span<VoteSortKey> keys, bool omov) {
  // The records themselves are sorted, not indices to them: the merge passes then read
  // and write memory in order, which keeps a count of many votes in the caches.
  if (omov) {
    text::StableSort(keys, [](const auto& a, const auto& b) { return VoteBeforeByBox(a, b); });
  } else {
    text::StableSort(keys, [](const auto& a, const auto& b) { return VoteBefore(a, b); });
  }
}

void TraceSortedVotes(const Count& count, std::span<const VoteSortKey> votes) {
  for (const VoteSortKey& vote : votes) {
    runlog::TraceBuiltLine([&count, &vote] {
      std::string line(RightAligned(vote.day, 7).view());
      line += ' ';
      line += RightAligned(vote.seconds, 7).view();
      line += " - ";
      line += count.Texts(vote).address;
      return line;
    });
  }
}

// Creates a temporary file in TmpPath; name := its full name.
bool CreateCountFile(fileio::File& f, text::FixedText<256>& name) {
  std::string path(state::settings.tmpPath.view());
  if (!fileio::CreateTempFile(f, path, fileio::Access::kWriteOnly)) return false;
  text::Assign(name, path);
  return true;
}

// A list that did not reach its file whole is dropped, so that the result mail says it is
// missing instead of showing part of it as all.
void CloseCountFile(fileio::File& f, text::FixedText<256>& name, std::string_view number) {
  if (fileio::CloseFile(f)) return;
  runlog::LogTagged(" * ", "CountVotes",
                    {"temporäre Datei "_cp, number, " konnte nicht geschrieben werden!"});
  if (!fileio::DeleteFile(name) && fileio::FileExists(name)) {
    runlog::LogTagged(" * ", "CountVotes",
                      {"temporäre Datei '"_cp, name, "' konnte nicht gelöscht werden!"_cp});
  }
  name = {};
}

void WriteResultLine(std::string_view label, std::uint32_t n) {
  store::WriteMailText(label);
  store::WriteMailLine(RightAligned(n, 7));
}

}  // namespace

CountingArea ReadVotes(std::size_t slot) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const std::string_view name = ballot.voteFile.view();
  CountingArea votes;
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) {
    runlog::LogTagged(" * ", "ReadVotes", {"Konnte Votefile '"_cp, name, "' nicht öffnen!"_cp});
    return votes;
  }
  runlog::TraceTagged("ReadVotes", {"Votefile '", name, "' geöffnet"_cp});
  votes.fileRead = true;
  // A rest behind the last line end is a vote line that a crash cut short: its sender was
  // never told it counts, and what is left of it may name other items than he chose.
  const std::uint32_t whole = fileio::WholeLinesLength(f);
  if (whole < fileio::FileLength(f)) {
    runlog::LogTagged(" ! ", "ReadVotes",
                      {"unvollständige letzte Zeile im Votefile übergangen"_cp});
  }
  if (whole != 0) ReserveVotes(votes, whole / kShortestVoteLine + 1);
  VoteLine line;
  while (fileio::GetPos(f) < whole) {
    fileio::ReadLine(f, line);
    ReadVoteLine(line.view(), ballot, votes);
  }
  fileio::CloseFile(f);
  runlog::TraceTagged("ReadVotes",
                      {"insgesamt ", std::to_string(votes.voteCount), " Stimmen gelesen"});
  runlog::TraceTagged("ReadVotes", {"Datei geschlossen"});
  return votes;
}

bool VoteBefore(const VoteSortKey& a, const VoteSortKey& b) {
  const int c = text::CompareNoCaseKeys(a.addressKey, b.addressKey);
  if (c != 0) return c < 0;
  return NewerFirst(a, b);
}

bool VoteBeforeByBox(const VoteSortKey& a, const VoteSortKey& b) {
  const int c = CompareBoxes(a, b);
  if (c != 0) return c < 0;
  return VoteBefore(a, b);
}

CountResult CountVotes(std::size_t slot, CountingArea& votes) {
  state::BallotRecord& ballot = state::ballotTable[slot];
  for (state::BallotItem& item : ballot.items) item.result = 0.0f;
  Count count(ballot, votes);
  CountResult& result = count.result;
  if (!CreateCountFile(count.voteList, result.voteList)) {
    runlog::LogTagged(" * ", "CountVotes", {"temporäre Datei 1 konnte nicht angelegt werden!"_cp});
    ReleaseVoteEntries(votes);
    return result;
  }
  runlog::TraceTagged("CountVotes", {"temporäre Datei 1 '"_cp, result.voteList, "' angelegt"});

  const std::span<VoteSortKey> keys = votes.Keys();
  const bool omov = IsOmov(ballot);
  SortVotes(keys, omov);
  TraceSortedVotes(count, keys);

  result.statistics.mails = static_cast<std::uint32_t>(keys.size());
  if (keys.empty()) {
    runlog::TraceTagged("CountVotes", {"keine Stimmen zu zählen"_cp});
  } else if (!omov) {
    ForEachVoter(votes, keys, false,
                 [&count](auto lines, const auto&) { CountVoter(count, lines); });
  } else if (!CreateCountFile(count.boxResults, result.boxResults)) {
    runlog::LogTagged(" * ", "CountVotes", {"temporäre Datei 2 konnte nicht angelegt werden!"_cp});
  } else {
    runlog::TraceTagged("CountVotes", {"temporäre Datei 2 '"_cp, result.boxResults, "' angelegt"});
    ForEachVoter(votes, keys, true,
                 [&count](auto lines, const auto&) { CountVoter(count, lines); });
    CloseBox(count);
    CloseCountFile(count.boxResults, result.boxResults, "2");
    runlog::TraceTagged("CountVotes", {"temporäre Datei 2 geschlossen"_cp});
  }

  result.statistics.replaced = result.statistics.mails - result.statistics.voters;
  ReleaseVoteEntries(votes);
  CloseCountFile(count.voteList, result.voteList, "1");
  runlog::TraceTagged("CountVotes", {"temporäre Datei 1 geschlossen"_cp});
  return result;
}

VoterLine CountedLineOf(std::size_t slot, std::string_view sender, std::string_view box) {
  const bool omov = IsOmov(state::ballotTable[slot]);
  CountingArea votes = ReadVotes(slot);
  const std::span<VoteSortKey> keys = votes.Keys();
  SortVotes(keys, omov);
  text::FixedText<16> boxKey;
  text::FoldNoCase(boxKey, box);
  const text::NoCaseKey senderKey = omov ? UserKey(sender) : text::NoCaseKeyOf(sender);
  VoterLine found;
  if (!votes.fileRead) found.kind = VoterLine::kUnreadable;
  ForEachVoter(votes, keys, omov, [&](std::span<const VoteSortKey> lines, const auto& user) {
    if (found.kind != VoterLine::kNone || text::CompareNoCaseKeys(user, senderKey) != 0 ||
        (omov && !(lines[0].boxKey == boxKey))) {
      return;
    }
    const VoteSortKey* withdrawal = nullptr;
    const VoteSortKey* counted = CountedLine(lines, withdrawal);
    const VoteSortKey& line = counted != nullptr ? *counted : *withdrawal;
    found = {counted != nullptr ? VoterLine::kVote : VoterLine::kWithdrawn, line.day, line.seconds,
             std::string(votes.Texts(line.index).choices)};
  });
  return found;
}

std::vector<std::string> CountedVoters(std::size_t slot) {
  const bool omov = IsOmov(state::ballotTable[slot]);
  CountingArea votes = ReadVotes(slot);
  const std::span<VoteSortKey> keys = votes.Keys();
  SortVotes(keys, omov);
  std::vector<std::string> voters;
  ForEachVoter(votes, keys, omov, [&](std::span<const VoteSortKey> lines, const auto&) {
    const VoteSortKey* withdrawal = nullptr;
    const VoteSortKey* counted = CountedLine(lines, withdrawal);
    if (counted == nullptr || votes.Texts(counted->index).choices == kNotEntitledVote) return;
    voters.emplace_back(votes.Texts(counted->index).address);
  });
  ReleaseVoteEntries(votes);
  std::stable_sort(voters.begin(), voters.end(), [](const std::string& a, const std::string& b) {
    return text::CompareTextNoCase(a, b) < 0;
  });
  return voters;
}

std::int64_t CountVoters(std::size_t slot) {
  const bool omov = IsOmov(state::ballotTable[slot]);
  CountingArea votes = ReadVotes(slot);
  if (!votes.fileRead) return -1;
  const std::span<VoteSortKey> keys = votes.Keys();
  SortVotes(keys, omov);
  std::int64_t voters = 0;
  ForEachVoter(votes, keys, omov, [&voters](auto, const auto&) { ++voters; });
  return voters;
}

void WriteVoteResult(std::size_t slot, const CountResult& count) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const bool omov = IsOmov(ballot);
  WriteResultLine("Abgegebene Stimmen gesamt:", count.countedVotes);
  WriteResultLine("davon ungültig:           "_cp, count.invalidVotes);
  store::WriteMailLine("");
  store::WriteMailLine(omov ? "Ergebnis der Abstimmung"
                            : "Von den gültigen Stimmen entfielen auf"_cp);
  char previousQuestion = '\0';
  for (std::size_t j = 0; j < state::kBallotItems && !ballot.items[j].ident.empty(); ++j) {
    const state::BallotItem& item = ballot.items[j];
    const std::string_view ident = state::ItemIdent(item);
    const char question = static_cast<char>(QuestionOf(ident));
    if (j == 0 || question != previousQuestion) store::EndMailLine();
    previousQuestion = question;

    text::FixedText<48> result = NumberField(item.result, 7, omov ? 2 : 0);
    // A count of whole votes is shown without its decimal point.
    if (!omov) result[result.size() - 1] = '\0';
    const float total = count.groupTotals[QuestionOf(ident)];
    const float percent = total == 0.0f ? 0.0f : item.result * 100.0f / total;
    store::WriteMailText(ident);
    store::WriteMailText(result);
    store::WriteMailText(item.result == 1.0f ? " Stimme  (" : " Stimmen (");
    store::WriteMailText(NumberField(percent, 6, 1));
    store::WriteMailLine("%)");
  }
}

text::FixedText<48> NumberField(float value, std::size_t width, std::size_t decimals) {
  const double unit = std::pow(10.0, static_cast<double>(decimals));
  const auto divisor = static_cast<unsigned long long>(unit);
  const auto scaled = static_cast<unsigned long long>(std::floor(std::fabs(value) * unit + 0.5));
  std::string field(1, value < 0.0f ? '-' : ' ');
  field += std::to_string(scaled / divisor);
  field += '.';
  if (decimals > 0) {
    const std::string fraction = std::to_string(scaled % divisor);
    field.append(decimals - fraction.size(), '0');
    field += fraction;
  }
  if (field.size() < width) field.insert(0, width - field.size(), ' ');
  text::FixedText<48> s;
  text::Assign(s, field);
  return s;
}

}  // namespace ballots
