// Builds OUTFILEs of many mails for benchmarks: the exchange format the box writes, CP437 with
// CR LF line ends.
#ifndef TALLYRIX_BENCH_OUTFILE_GEN_H_
#define TALLYRIX_BENCH_OUTFILE_GEN_H_

#include <cstddef>
#include <string>

namespace bench {

// n private mails from local and remote senders, each with an unknown command as subject and
// a few body lines.
std::string UnknownCommandOutfile(std::size_t n);

}  // namespace bench

#endif  // TALLYRIX_BENCH_OUTFILE_GEN_H_
