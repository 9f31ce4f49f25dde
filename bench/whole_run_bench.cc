// A whole run of the built tallyrix over an OUTFILE of unknown-command mails, each answered
// from the UNKNOWN.TXT template of the sample box, against its floor io_floor, plain and
// lean (floor_io.h), on the same OUTFILE in the same box. Prints the median times of
// interleaved rounds, wall clock with the child process, and tallyrix's ratio to each floor.
//
//   whole_run_bench [--rounds N] [--box DIR] [mails ...]   (default 1000 16000)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/outfile_gen.h"
#include "bench/side_by_side.h"
#include "bench/timed_run.h"

namespace {

int Measure(const bench::BenchArgs& args, std::size_t mails) {
  bench::Box box;
  if (!bench::MakeSampleBox(box, args, TALLYRIX_SOURCE_DIR)) return 1;
  const std::string dir = box.dir;
  bench::WriteFile(dir + "/OUTFILE.TXT", bench::UnknownCommandOutfile(mails));
  // Each starts without the files it writes, as the first run of a day does; the data file
  // stays what the program's first run made it.
  const auto prepare = [dir] {
    for (const char* name : {"/INFILE.TXT", "/TALLYRIX.LOG"}) std::filesystem::remove(dir + name);
  };
  const auto answered = [dir, mails] { return bench::MailsInInfile(dir + "/INFILE.TXT") == mails; };
  const bench::Contestant program = {"tallyrix", {TALLYRIX_BINARY, "/q"}, prepare, answered};
  const std::vector<bench::Contestant> all =
      bench::ProgramAndFloors(dir, program, IO_FLOOR_BINARY,
                              {"OUTFILE.TXT", "TEMPLATE/UNKNOWN.TXT", "INFILE.TXT", "TALLYRIX.LOG"},
                              mails, [] { return true; });
  return bench::RunSideBySide(args, dir, all, std::to_string(mails) + " unknown-command mails");
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchArgs args;
  if (!bench::ParseBenchArgs(argc, argv, args)) return 2;
  if (args.mails.empty()) args.mails = {1000, 16000};
  for (const std::size_t mails : args.mails) {
    if (const int status = Measure(args, mails); status != 0) return status;
  }
  return 0;
}
