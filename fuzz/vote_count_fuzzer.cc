// A ballot's vote file read back, counted and written as the result report into a mail.
//
// The first byte chooses the ballot: OMOV (bit 0), the class of voters (bits 1 to 3
// modulo 5: those of Sysops and Betreiber have the box column), the kind (bit 4) and debug
// mode (bit 5). The bytes up to the first line end give the items, identifiers separated
// by blanks; the rest is the vote file. The count's temporary files must be gone after the
// report: the directory that holds them has as many files as before.
//
// With bit 6 the rest is no file but votes, eight bytes each (voter, day, hour, minute, four
// bytes of chosen items), written as the program writes a vote it confirms, on a normal
// ballot open to all. Every line must read back with its voter and vote, and the totals must be
// those of the voters' newest lines.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ballots/ballot_access.h"
#include "ballots/item_ident.h"
#include "ballots/result_report.h"
#include "ballots/vote_count.h"
#include "ballots/vote_line.h"
#include "fileio/dos_path.h"
#include "fileio/file_io.h"
#include "fuzz/fuzz_box.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "text/strings.h"

namespace {

constexpr std::string_view kVoteFile = "QZ_CFV00.VOT";

void PutBallot(std::uint8_t choice, std::string_view items) {
  state::BallotRecord& ballot = state::ballotTable[0];
  ballot = state::BallotRecord{};
  text::Assign(ballot.name, "Fuzz");
  text::Assign(ballot.textFile, "QZ_CFV00.TXT");
  text::Assign(ballot.voteFile, kVoteFile);
  text::Assign(ballot.initiator, "Anna Beispiel @ DEMO");
  ballot.flags = (choice & 1) != 0 ? state::kFlagOmov : 0;
  if ((choice & 16) != 0) ballot.flags |= state::kFlagCfo;
  ballot.eligibility = static_cast<state::Eligibility>(((choice >> 1) & 7) % 5);
  ballot.state = state::BallotState::kRunning;
  std::size_t j = 0;
  while (j < state::kBallotItems && !items.empty()) {
    const std::size_t blank = items.find(' ');
    text::Assign(ballot.items[j++].ident, items.substr(0, blank));
    items.remove_prefix(blank == std::string_view::npos ? items.size() : blank + 1);
  }
}

// The files of the directory where the count keeps its temporary files.
std::size_t TemporaryFiles() {
  std::string dir = fileio::HostPath(state::settings.tmpPath.view());
  if (dir.empty()) dir = ".";
  std::error_code error;
  std::size_t files = 0;
  for (auto it = std::filesystem::directory_iterator(dir, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++files;
  }
  return files;
}

// Addresses and the voter each one is, letter case ignored ("\x94" and "\x99": ö and Ö).
struct Voter {
  std::string_view address;
  int id;
};
constexpr Voter kVoters[] = {{"Vera @ XY1", 0},     {"VERA @ xy1", 0},    {"Otto @ XY2", 1},
                             {"Otto @ XY3", 2},     {"J\x94rg @ XY4", 3}, {"J\x99RG @ XY4", 3},
                             {"Ida Idee @ XY5", 4}, {"Max Muster", 5}};
constexpr int kVoterIds = 6;

struct Expected {
  std::array<float, state::kBallotItems> results{};
  std::uint32_t counted = 0;
  std::uint32_t invalid = 0;
};

// The vote text of a confirmed vote: the chosen items that are valid identifiers, as the
// program joins them; a vote that chose none is invalid.
std::string VoteText(const state::BallotRecord& ballot, std::uint32_t mask,
                     std::vector<std::size_t>& chosen) {
  std::string vote;
  for (std::size_t j = 0; j < state::kBallotItems && !ballot.items[j].ident.empty(); ++j) {
    const std::string_view ident = ballot.items[j].ident.view();
    // What a ballot text's line can hold: a line ends at CR, LF and NUL.
    if ((mask & (1u << j)) == 0 || !ballots::IdentFault(ident).empty() ||
        ident.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string_view::npos) {
      continue;
    }
    if (!vote.empty()) vote += ", ";
    vote += ident;
    // The count takes the first item of an identifier.
    std::size_t first = 0;
    while (!(ballot.items[first].ident == ballot.items[j].ident)) ++first;
    chosen.push_back(first);
  }
  return vote;
}

// Writes the votes as the vote file and says what the count of it must give.
Expected WriteConfirmedVotes(std::string_view votes, const state::BallotRecord& ballot) {
  struct Newest {
    std::uint64_t key = 0;  // day and time, later lines winning ties
    bool present = false;
    bool valid = false;
    std::vector<std::size_t> chosen;
  };
  std::array<Newest, kVoterIds> newest{};
  std::string file;
  for (std::size_t at = 0; at + 8 <= votes.size() && at < 8 * 2000; at += 8) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(votes[at + i]); };
    const Voter& voter = kVoters[byte(0) % std::size(kVoters)];
    const dates::Date date{2024, 3, static_cast<std::uint16_t>(10 + byte(1) % 5)};
    const dates::Time time{static_cast<std::uint16_t>(byte(2) % 24),
                           static_cast<std::uint16_t>(byte(3) % 60), 0};
    const std::uint32_t mask =
        byte(4) | byte(5) << 8 | byte(6) << 16 | std::uint32_t{byte(7)} << 24;
    std::vector<std::size_t> chosen;
    std::string vote = VoteText(ballot, mask, chosen);
    const bool valid = !vote.empty();
    if (!valid) vote = "* ung\x81ltig";
    ballots::VoteLine line;
    ballots::FormatVoteLine(date, time, false, "", voter.address, vote, line);
    ballots::VoteEntry entry;
    bool badTime = false;
    if (ballots::ParseVoteLine(line.view(), false, entry, badTime) !=
            ballots::VoteLineFault::kNone ||
        badTime || entry.address != voter.address || entry.choices != vote) {
      std::abort();
    }
    file.append(line.view()).append("\r\n");
    const std::uint64_t key =
        std::uint64_t{dates::DayNumber(date)} * 86400u + time.hour * 3600u + time.minute * 60u;
    Newest& n = newest[static_cast<std::size_t>(voter.id)];
    if (!n.present || key >= n.key) n = {key, true, valid, chosen};
  }
  fuzz::WriteBoxFile(kVoteFile, file);
  Expected expected;
  for (const Newest& n : newest) {
    if (!n.present) continue;
    ++expected.counted;
    if (!n.valid) ++expected.invalid;
    for (const std::size_t j : n.chosen) expected.results[j] += 1.0f;
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
  const std::string_view items = rest.substr(0, lineEnd);
  rest.remove_prefix(std::min(lineEnd + 1, rest.size()));

  const bool confirmedVotes = (choice & 64) != 0;
  fuzz::BeginRun((choice & 32) != 0);
  PutBallot(confirmedVotes ? choice & ~0x0F : choice, items);
  Expected expected;
  if (confirmedVotes) {
    expected = WriteConfirmedVotes(rest, state::ballotTable[0]);
  } else {
    fuzz::WriteBoxFile(kVoteFile, rest);
  }
  state::ClearMail(state::replyMail);
  text::Assign(state::replyMail.recipient, "Anna Beispiel @ DEMO");
  text::Assign(state::replyMail.subject, "Ergebnis CFV: Fuzz");
  const std::size_t temporaryFiles = TemporaryFiles();
  ballots::BeginShortReply();
  ballots::WriteCfvResult(0);
  store::EndMail();
  if (TemporaryFiles() != temporaryFiles) std::abort();
  if (confirmedVotes) {
    // Counted once more for the totals, which the report only writes.
    ballots::CountingArea votes = ballots::ReadVotes(0);
    const ballots::CountResult count = ballots::CountVotes(0, votes);
    fileio::DeleteFile(count.voteList);
    fileio::DeleteFile(count.boxResults);
    if (count.countedVotes != expected.counted || count.invalidVotes != expected.invalid) {
      std::abort();
    }
    for (std::size_t j = 0; j < state::kBallotItems; ++j) {
      if (state::ballotTable[0].items[j].result != expected.results[j]) std::abort();
    }
  }
  fuzz::EndRun();
  return 0;
}
