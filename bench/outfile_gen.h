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

// n mails of every kind a busy box sees, against the ballots named BallotName(0 ..
// ballots - 1), all running with the key: in every 100 mails 84 valid and 2 invalid votes,
// 5 from senders outside MausNet, 2 unknown commands, one request each for the help text,
// the list of help texts and the list of vote leaders, an extension, a new ballot (which a
// full table refuses), a deletion and a stop with a wrong key; every 1,000th mail asks for a
// ballot's state, which counts its votes.
std::string MixedOutfile(std::size_t n, std::size_t ballots, std::string_view key);

std::string BallotName(std::size_t slot);

}  // namespace bench

#endif  // TALLYRIX_BENCH_OUTFILE_GEN_H_
