// A whole run of the built tallyrix over an OUTFILE of vote mails for one running CFV in
// the sample box, each vote recorded in the vote file and answered from V_VOTEOK.TXT,
// against its floor vote_floor, plain and lean (floor_io.h), in the same benchmark run.
// Prints the median times of interleaved rounds, wall clock with the child process, and
// tallyrix's ratio to each floor.
//
//   vote_run_bench [--rounds N] [--box DIR] [mails]   (default 16000)
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_box.h"
#include "bench/outfile_gen.h"
#include "bench/side_by_side.h"

namespace {

constexpr const char* kVoteFile = "QZ_CFV00.VOT";

// The running CFV "Wahl" for MausNet users, with the items JA and NEIN.
std::string Datafile() {
  return bench::DatafileOf({bench::RunningBallot("Wahl", 0, "BENCHSCHLUESSEL", {"JA", "NEIN"})});
}

std::size_t LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchArgs args;
  if (!bench::ParseBenchArgs(argc, argv, args)) return 2;
  const std::size_t mails = args.mails.empty() ? 16000 : args.mails.front();
  bench::Box box;
  if (!bench::MakeSampleBox(box, args, TALLYRIX_SOURCE_DIR)) return 1;
  const std::string dir = box.dir;
  bench::WriteFile(dir + "/OUTFILE.TXT", bench::VoteOutfile(mails, "Wahl"));
  // Each run begins with the ballot's data file, an empty vote file and no log or INFILE.
  const auto prepare = [dir, datafile = Datafile()] {
    bench::WriteFile(dir + "/TALLYRIX.DAT", datafile);
    bench::WriteFile(dir + "/" + kVoteFile, "");
    for (const char* name : {"/INFILE.TXT", "/TALLYRIX.LOG"}) std::filesystem::remove(dir + name);
  };
  const auto recorded = [dir, mails] { return LinesOf(dir + "/" + kVoteFile) == mails; };
  const bench::Contestant program = {"tallyrix", {TALLYRIX_BINARY, "/q"}, prepare, recorded};
  const std::vector<bench::Contestant> all = bench::ProgramAndFloors(
      dir, program, VOTE_FLOOR_BINARY,
      {"OUTFILE.TXT", "TEMPLATE/V_VOTEOK.TXT", kVoteFile, "INFILE.TXT", "TALLYRIX.LOG"}, mails,
      recorded);
  return bench::RunSideBySide(args, dir, all, std::to_string(mails) + " vote mails");
}
