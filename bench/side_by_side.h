// Timing the program and its floors side by side in one benchmark run: interleaved rounds,
// the median of each, and the ratios, in a line that can go into a note as it stands.
#ifndef TALLYRIX_BENCH_SIDE_BY_SIDE_H_
#define TALLYRIX_BENCH_SIDE_BY_SIDE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scoped_temp_dir.h"

namespace bench {

// The command line of a side-by-side benchmark: [--rounds N] [--box DIR] [mails ...].
struct BenchArgs {
  int rounds = 15;
  std::string box;  // set: prepare the box there and print the commands instead of timing
  std::vector<std::size_t> mails;
};

// FALSE, with the usage on standard error, when an argument is not understood.
bool ParseBenchArgs(int argc, char** argv, BenchArgs& args);

// The sample box of the source tree, copied into a fresh temporary directory or, with
// --box, into that directory, which is kept.
struct Box {
  testing_support::ScopedTempDir temp;
  std::string dir;
};
bool MakeSampleBox(Box& box, const BenchArgs& args, const std::string& sourceDir);

void WriteFile(const std::string& path, std::string_view bytes);

struct Contestant {
  std::string name;
  std::vector<std::string> args;   // run in the box directory
  std::function<void()> prepare;   // before each run: the files it starts without
  std::function<bool()> finished;  // after each run: it did the whole work
};

// The program, then its floor (binary and positional arguments) plain and lean, all in
// dir, where each writes INFILE.TXT and TALLYRIX.LOG and finds the data file TALLYRIX.DAT.
// The lean floor's byte counts are those of one run of the program, made here and checked
// in its runs; nothing when that run failed.
std::vector<Contestant> ProgramAndFloors(const std::string& dir, const Contestant& program,
                                         const std::string& floorBinary,
                                         const std::vector<std::string>& floorArgs,
                                         std::size_t mails,
                                         const std::function<bool()>& floorFinished);

// Times the contestants, or with --box prints their command lines for counting system calls
// by hand; the exit code of the benchmark.
int RunSideBySide(const BenchArgs& args, const std::string& dir, const std::vector<Contestant>& all,
                  const std::string& what);

}  // namespace bench

#endif  // TALLYRIX_BENCH_SIDE_BY_SIDE_H_
