// Builds OUTFILEs of many mails for benchmarks: the exchange format the box writes, CP437 with
// CR LF line ends.
#ifndef TALLYRIX_BENCH_OUTFILE_GEN_H_
#define TALLYRIX_BENCH_OUTFILE_GEN_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

// n private mails from local and remote senders, each with an unknown command as subject and
// a few body lines.
std::string UnknownCommandOutfile(std::size_t n);

// n vote mails "CFV: " + ballot from n different MausNet users, each choosing one of the
// items JA and NEIN in a short body.
std::string VoteOutfile(std::size_t n, std::string_view ballot);

}  // namespace bench

#endif  // TALLYRIX_BENCH_OUTFILE_GEN_H_
