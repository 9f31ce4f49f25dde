// The floor of a ballot's count: what no count of a vote file can avoid, in plain C++ and
// POSIX with nothing of the program (bench/count_floor.cc).
#ifndef TALLYRIX_BENCH_COUNT_FLOOR_H_
#define TALLYRIX_BENCH_COUNT_FLOOR_H_

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// What the floor counted: the voters, and for each item the votes of those whose newest
// line names it.
struct FloorCount {
  std::size_t lines = 0;
  std::size_t voters = 0;
  std::vector<std::size_t> totals;
};

// Reads the vote file whole, parses its lines, sorts the voters' keys (by box first when
// byBox) with std::sort, takes each voter's newest line, adds it up on the items and writes
// the sorted list into listPath. FALSE when a file cannot be read or written.
bool CountFloor(const char* votePath, const char* listPath, bool byBox,
                const std::vector<std::string>& items, FloorCount& count);

}  // namespace bench

#endif  // TALLYRIX_BENCH_COUNT_FLOOR_H_
