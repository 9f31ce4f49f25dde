// A whole run of the built tallyrix over an OUTFILE of 16,000 unknown-command mails, each
// answered from the UNKNOWN.TXT template of the sample box. Reports mails per second of
// wall time, the child process included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/outfile_gen.h"
#include "tests/support/scoped_temp_dir.h"

extern char** environ;

namespace {

int RunTallyrix(const std::string& dir) {
  std::string quiet = "/q";
  char* argv[] = {const_cast<char*>(TALLYRIX_BINARY), quiet.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, TALLYRIX_BINARY, &actions, nullptr, argv, environ) == 0) {
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

void BM_WholeRunUnknownCommands(benchmark::State& state) {
  const auto mails = static_cast<std::size_t>(state.range(0));
  testing_support::ScopedTempDir box;
  std::filesystem::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box", box.path(),
                        std::filesystem::copy_options::recursive);
  const std::string outfile = bench::UnknownCommandOutfile(mails);
  for (auto _ : state) {
    state.PauseTiming();
    box.Write("OUTFILE.TXT", outfile);
    std::filesystem::remove(box.Join("TALLYRIX.LOG"));
    state.ResumeTiming();
    if (RunTallyrix(box.path()) != 0) state.SkipWithError("tallyrix failed");
  }
  state.counters["mails/s"] =
      benchmark::Counter(static_cast<double>(mails) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_WholeRunUnknownCommands)
    ->Arg(1000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
