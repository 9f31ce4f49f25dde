// A data file of the fuzzer's bytes. A table that was read must survive writing and reading
// again unchanged, record for record.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_box.h"
#include "runlog/run_state.h"
#include "state/ballot_record.h"
#include "state/ballot_table.h"
#include "store/datafile.h"

namespace {

// The used records in slot order; a free record that a damaged file holds between them is
// not written back, so it does not count.
std::string UsedRecords() {
  std::string bytes;
  std::array<char, state::kBallotRecordSize> record{};
  for (const state::BallotRecord& ballot : state::ballotTable) {
    if (ballot.IsFree()) continue;
    state::EncodeBallot(ballot, record);
    bytes.append(record.data(), record.size());
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::BoxDirectory();
  fuzz::WriteBoxFile("TALLYRIX.DAT", data, size);
  runlog::InitRunState();
  state::InitBallotTable();
  const store::DatafileOutcome outcome = store::ReadDatafile();
  if (outcome != store::DatafileOutcome::kRead) return 0;
  const std::string read = UsedRecords();
  if (!store::WriteDatafile()) std::abort();
  state::InitBallotTable();
  if (store::ReadDatafile() != store::DatafileOutcome::kRead) std::abort();
  if (UsedRecords() != read) std::abort();
  return 0;
}
