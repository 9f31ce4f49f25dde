// Timing a whole run of a program, as the benchmarks of a run and of its floor need it.
#ifndef TALLYRIX_BENCH_TIMED_RUN_H_
#define TALLYRIX_BENCH_TIMED_RUN_H_

#include <string>
#include <vector>

namespace bench {

// Runs args[0] with args in dir, standard output discarded; the wall-clock seconds it took,
// the child process included, or a negative value when it failed. peakKilobytes, when
// given, receives the child's peak resident memory, which includes what this process holds
// when it starts the child.
double TimedRun(const std::string& dir, std::vector<std::string> args,
                long* peakKilobytes = nullptr);

}  // namespace bench

#endif  // TALLYRIX_BENCH_TIMED_RUN_H_
