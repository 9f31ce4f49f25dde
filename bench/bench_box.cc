/*
 * Builds a data file in memory for benchmark runs. RunningBallot fills one record, taking its file
 * names from BallotFileName, and DatafileOf puts eight header bytes before the encoded records.
 */
#include "bench/bench_box.h"

#include <array>
#include <cstdio>

#include "state/ballot_record.h"
#include "text/strings.h"

namespace bench {

std::string BallotFileName(std::size_t slot, std::string_view extension) {
  char name[16];
  // Slot 7 with TXT gives QZ_CFV07.TXT, 12 characters, which the 16-byte buffer holds with its
  // final zero; the precision .3 cuts a longer extension.
  std::snprintf(name, sizeof name, "QZ_CFV%02zu.%.3s", slot, std::string(extension).c_str());
  return name;
}

state::BallotRecord RunningBallot(std::string_view name, std::size_t slot, std::string_view key,
                                  std::initializer_list<std::string_view> items) {
  constexpr std::string_view kLeader = "Anna Beispiel @ DEMO";
  state::BallotRecord ballot;
  text::Assign(ballot.name, name);
  text::Assign(ballot.publicationId, std::to_string(slot + 1) + "@BOX");
  text::Assign(ballot.textFile, BallotFileName(slot, "TXT"));
  text::Assign(ballot.voteFile, BallotFileName(slot, "VOT"));
  std::size_t j = 0;
  // The caller must pass no more items than the record has places for, as j runs on with the list.
  for (const std::string_view item : items) text::Assign(ballot.items[j++].ident, item);
  ballot.eligibility = state::Eligibility::kMausNetUsers;
  ballot.endDate = {2099, 12, 31};
  text::Assign(ballot.group, "MAUS.INFO");
  text::Assign(ballot.initiator, kLeader);
  text::Assign(ballot.queriesTo, kLeader);
  text::Assign(ballot.resultTo, kLeader);
  text::Assign(ballot.key, key);
  ballot.state = state::BallotState::kRunning;
  return ballot;
}

std::string DatafileOf(const std::vector<state::BallotRecord>& ballots) {
  std::string bytes = "TaRx0100";
  std::array<char, state::kBallotRecordSize> record{};
  for (const state::BallotRecord& ballot : ballots) {
    state::EncodeBallot(ballot, record);
    bytes.append(record.data(), record.size());
  }
  return bytes;
}

}  // namespace bench
