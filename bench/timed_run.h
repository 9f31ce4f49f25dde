// Timing a whole run of a program, as the benchmarks of a run and of its floor need it.
#ifndef TALLYRIX_BENCH_TIMED_RUN_H_
#define TALLYRIX_BENCH_TIMED_RUN_H_

#include <string>
#include <vector>

namespace bench {

// Runs args[0] with args in dir, standard output discarded; the wall-clock seconds it took,
// the child process included, or a negative value when it failed.
double TimedRun(const std::string& dir, std::vector<std::string> args);

}  // namespace bench

#endif  // TALLYRIX_BENCH_TIMED_RUN_H_
