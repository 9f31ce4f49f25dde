// A whole run of the built tallyrix over an OUTFILE of vote mails for one running CFV in
// the sample box, each vote recorded in the vote file and answered from V_VOTEOK.TXT,
// measured against vote_floor, the I/O such a run cannot avoid, in the same benchmark run.
// Prints the best of several runs of each (interleaved, so that both see the same machine)
// and their ratio.
//
//   vote_run_bench [mails]   (default 16000)
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/outfile_gen.h"
#include "bench/timed_run.h"
#include "state/ballot_record.h"
#include "state/ballot_table.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/strings.h"

namespace {

constexpr int kRepetitions = 5;
constexpr const char* kVoteFile = "QZ_CFV00.VOT";

// The running CFV "Wahl" for MausNet users, with the items JA and NEIN.
std::string Datafile() {
  state::BallotRecord ballot;
  text::Assign(ballot.name, "Wahl");
  text::Assign(ballot.publicationId, "1@BOX");
  text::Assign(ballot.textFile, "QZ_CFV00.TXT");
  text::Assign(ballot.voteFile, kVoteFile);
  text::Assign(ballot.items[0].ident, "JA");
  text::Assign(ballot.items[1].ident, "NEIN");
  ballot.eligibility = state::Eligibility::kMausNetUsers;
  ballot.endDate = {2099, 12, 31};
  text::Assign(ballot.group, "MAUS.INFO");
  text::Assign(ballot.initiator, "Anna Beispiel @ DEMO");
  text::Assign(ballot.queriesTo, "Anna Beispiel @ DEMO");
  text::Assign(ballot.key, "BENCHSCHLUESSEL");
  ballot.state = state::BallotState::kRunning;
  std::array<char, state::kBallotRecordSize> bytes{};
  state::EncodeBallot(ballot, bytes);
  return "TaRx0100" + std::string(bytes.data(), bytes.size());
}

// Each run begins with an empty vote file and no log.
void Prepare(const testing_support::ScopedTempDir& box, const std::string& datafile) {
  box.Write("TALLYRIX.DAT", datafile);
  box.Write(kVoteFile, "");
  std::filesystem::remove(box.Join("TALLYRIX.LOG"));
  std::filesystem::remove(box.Join("INFILE.TXT"));
}

std::size_t LinesOf(const std::string& bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mails = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16000;
  testing_support::ScopedTempDir box;
  std::filesystem::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box", box.path(),
                        std::filesystem::copy_options::recursive);
  box.Write("OUTFILE.TXT", bench::VoteOutfile(mails, "Wahl"));
  const std::string datafile = Datafile();

  double program = 1e9;
  double floor = 1e9;
  for (int i = 0; i < kRepetitions; ++i) {
    Prepare(box, datafile);
    const double t = bench::TimedRun(box.path(), {TALLYRIX_BINARY, "/q"});
    if (t < 0 || LinesOf(box.Read(kVoteFile)) != mails) {
      std::fputs("tallyrix failed or did not record every vote\n", stderr);
      return 1;
    }
    program = std::min(program, t);

    Prepare(box, datafile);
    const double f =
        bench::TimedRun(box.path(), {VOTE_FLOOR_BINARY, "OUTFILE.TXT", "TEMPLATE/V_VOTEOK.TXT",
                                     kVoteFile, "INFILE.TXT", "TALLYRIX.LOG"});
    if (f < 0) {
      std::fputs("vote_floor failed\n", stderr);
      return 1;
    }
    floor = std::min(floor, f);
  }
  std::printf("%zu vote mails, best of %d runs each\n", mails, kRepetitions);
  std::printf("tallyrix   %9.1f ms\n", program * 1e3);
  std::printf("vote_floor %9.1f ms\n", floor * 1e3);
  std::printf("ratio      %9.2f\n", program / floor);
  return 0;
}
