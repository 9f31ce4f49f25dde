// Timing a whole run of a program, as the benchmarks of a run and of its floor need it.
#ifndef TALLYRIX_BENCH_TIMED_RUN_H_
#define TALLYRIX_BENCH_TIMED_RUN_H_

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// Runs args[0] with args in dir, standard output discarded; the wall-clock seconds it took,
// the child process included, or a negative value when it failed. peakKilobytes, when
// given, receives the child's peak resident memory, which includes what this process holds
// when it starts the child.
double TimedRun(const std::string& dir, std::vector<std::string> args,
                long* peakKilobytes = nullptr);

// The mails of an INFILE (its "#" lines), so that a benchmark can tell that a run answered
// what it was given before its time counts.
std::size_t MailsInInfile(const std::string& path);

}  // namespace bench

#endif  // TALLYRIX_BENCH_TIMED_RUN_H_
