// A whole run of the built tallyrix over an OUTFILE of unknown-command mails, each answered
// from the UNKNOWN.TXT template of the sample box, against the floor: io_floor doing the
// file I/O such a run cannot avoid, on the same OUTFILE in the same box. Both are timed by
// wall clock, the child process included; the reported time is tallyrix's, and the counters
// give both times and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/outfile_gen.h"
#include "tests/support/scoped_temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program in dir with standard output discarded; the seconds it took, negative when
// it failed.
double TimedRun(const std::string& dir, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int status = -1;
  const Clock::time_point start = Clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return status == 0 ? seconds : -1.0;
}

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
