// A whole run of the built tallyrix over an OUTFILE of unknown-command mails, each answered
// from the UNKNOWN.TXT template of the sample box, against the floor: io_floor doing the
// file I/O such a run cannot avoid, on the same OUTFILE in the same box. Both are timed by
// wall clock, the child process included; the reported time is tallyrix's, and the counters
// give both times and their ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/outfile_gen.h"
#include "bench/timed_run.h"
#include "tests/support/scoped_temp_dir.h"

namespace {

using bench::TimedRun;

void BM_WholeRunAgainstFloor(benchmark::State& state) {
  const auto mails = static_cast<std::size_t>(state.range(0));
  testing_support::ScopedTempDir box;
  std::filesystem::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box", box.path(),
                        std::filesystem::copy_options::recursive);
  box.Write("OUTFILE.TXT", bench::UnknownCommandOutfile(mails));
  const std::vector<std::string> tallyrix = {TALLYRIX_BINARY, "/q"};
  const std::vector<std::string> floor = {IO_FLOOR_BINARY, "OUTFILE.TXT", "TEMPLATE/UNKNOWN.TXT",
                                          "FLOOR.INF", "FLOOR.LOG"};
  double tallyrixSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    // Each starts without the files it writes, as the first run of a day does.
    for (const char* name : {"INFILE.TXT", "TALLYRIX.LOG", "FLOOR.INF", "FLOOR.LOG"}) {
      std::filesystem::remove(box.Join(name));
    }
    const double t = TimedRun(box.path(), tallyrix);
    const double f = TimedRun(box.path(), floor);
    if (t < 0 || f < 0) {
      state.SkipWithError(t < 0 ? "tallyrix failed" : "io_floor failed");
      break;
    }
    if (bench::MailsInInfile(box.Join("INFILE.TXT")) != mails) {
      state.SkipWithError("tallyrix did not answer every mail");
      break;
    }
    state.SetIterationTime(t);
    tallyrixSeconds += t;
    floorSeconds += f;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["tallyrix_ms"] = 1000 * tallyrixSeconds / n;
  state.counters["floor_ms"] = 1000 * floorSeconds / n;
  state.counters["ratio"] = floorSeconds > 0 ? tallyrixSeconds / floorSeconds : 0;
  state.counters["mails/s"] = static_cast<double>(mails) * n / tallyrixSeconds;
}

BENCHMARK(BM_WholeRunAgainstFloor)
    ->Arg(1000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
