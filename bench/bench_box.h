// The ballots of the benchmarks' boxes, as the data file stores them.
#ifndef TALLYRIX_BENCH_BENCH_BOX_H_
#define TALLYRIX_BENCH_BENCH_BOX_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "state/ballot_table.h"

namespace bench {

// The slot's ballot files: QZ_CFVnn.TXT, QZ_CFVnn.VOT.
std::string BallotFileName(std::size_t slot, std::string_view extension);

// A running CFV for MausNet users in the slot's files, started by the sample box's vote
// leader, who receives its results; it ends in 2099.
state::BallotRecord RunningBallot(std::string_view name, std::size_t slot, std::string_view key,
                                  std::initializer_list<std::string_view> items);

// A data file holding the ballots in this order.
std::string DatafileOf(const std::vector<state::BallotRecord>& ballots);

}  // namespace bench

#endif  // TALLYRIX_BENCH_BENCH_BOX_H_
