// The count of one ballot's votes as a result report does it: ReadVotes, CountVotes and
// WriteVoteResult over a vote file of n lines, in normal and OMOV mode, for votes
//   random   from n/2 voters in random order, each voter about twice,
//   one      all from one voter, oldest first (one long run of equal addresses),
//   sorted   from n voters whose lines stand in address order.
// For each case it prints the best of several counts, that time per n log2 n (flat when
// the count grows as n log n) and the ratio to the random case of the same n and mode.
// Then, with the rounds of each pair interleaved so that both see the same machine: the
// count of 16,000 random votes in each mode against the count floor (bench/count_floor.cc)
// over the same file, and the growth of the OMOV count from 16,000 votes to the largest n
// beside that of n log n.
//
//   vote_count_bench [largest n]   (default 160000; the cases are 1000, 16000 and it)
//   vote_count_bench --floor [largest n]   only the comparisons with the floor
//   vote_count_bench --once normal|omov n [counts]   counts of n random votes (default one),
//                                                    for a profiler
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ballots/counting_area.h"
#include "ballots/vote_count.h"
#include "ballots/vote_line.h"
#include "bench/count_floor.h"
#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/strings.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Order { kRandom, kOneVoter, kSorted };
constexpr const char* kOrderNames[] = {"random", "one", "sorted"};
constexpr const char* kVoteFile = "BENCH.VOT";
constexpr const char* kFloorList = "FLOOR.LST";
constexpr std::size_t kFloorVotes = 16000;
constexpr int kBoxes = 64;

std::string Address(std::size_t voter) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Voter %07zu @ BOX%02zu", voter, voter % kBoxes);
  return buffer;
}

std::string Box(std::size_t voter) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "BOX%02zu", voter % kBoxes);
  return buffer;
}

// The vote file: every line as SaveVote writes it, with the box column of a Sysop ballot.
void WriteVoteFile(std::size_t n, Order order, std::mt19937& random, const char* name = kVoteFile) {
  std::vector<std::size_t> voters(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (order) {
      case Order::kRandom:
        voters[i] = random() % std::max<std::size_t>(1, n / 2);
        break;
      case Order::kOneVoter:
        voters[i] = 0;
        break;
      case Order::kSorted:
        voters[i] = i;
        break;
    }
  }
  std::string bytes;
  bytes.reserve(n * 110);
  ballots::VoteLine line;
  const dates::Date first = {2024, 3, 1};
  for (std::size_t i = 0; i < n; ++i) {
    // Stamps rise through the file, one vote every few seconds over the days.
    const std::uint32_t seconds = static_cast<std::uint32_t>(i * 7);
    const dates::Date date = dates::AddDays(first, static_cast<std::uint16_t>(seconds / 86400));
    const dates::Time time = {static_cast<std::uint16_t>(seconds % 86400 / 3600),
                              static_cast<std::uint16_t>(seconds % 3600 / 60),
                              static_cast<std::uint16_t>(seconds % 60)};
    ballots::FormatVoteLine(date, time, true, Box(voters[i]), Address(voters[i]),
                            random() % 3 == 0 ? "NEIN" : "JA", line);
    bytes.append(line.view());
    bytes += "\r\n";
  }
  std::FILE* f = std::fopen(name, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// One count with its result lines; the temporary files are removed afterwards, untimed.
double CountOnce() {
  const Clock::time_point start = Clock::now();
  ballots::CountingArea votes = ballots::ReadVotes(0);
  const ballots::CountResult count = ballots::CountVotes(0, votes);
  text::FixedText<40> id;
  store::BeginMail(state::replyMail, id);
  ballots::WriteVoteResult(0, count);
  store::EndMail();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  fileio::DeleteFile(count.voteList);
  fileio::DeleteFile(count.boxResults);
  return seconds;
}

int RepetitionsFor(std::size_t n) {
  return n <= 1000 ? 50 : (n <= 20000 ? 10 : 3);
}

double BestOf(std::size_t n) {
  double best = 1e9;
  for (int i = 0; i < RepetitionsFor(n); ++i) best = std::min(best, CountOnce());
  return best;
}

// The floor over the same vote file; negative when it failed.
double FloorOnce(bool omov, const char* voteFile = kVoteFile) {
  bench::FloorCount count;
  const Clock::time_point start = Clock::now();
  const bool ok = bench::CountFloor(voteFile, kFloorList, omov, {"JA", "NEIN"}, count);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return ok ? seconds : -1;
}

bool FloorFailed() {
  std::fputs("count floor failed\n", stderr);
  return false;
}

void SetMode(bool omov) {
  state::ballotTable[0].flags = omov ? state::kFlagOmov : 0;
}

// The program's count and the floor's of kFloorVotes random votes, rounds interleaved.
bool CompareWithFloor(std::mt19937& random) {
  std::printf("\n%-7s %8s %12s %10s %8s\n", "mode", "votes", "program ms", "floor ms", "ratio");
  for (const bool omov : {false, true}) {
    SetMode(omov);
    WriteVoteFile(kFloorVotes, Order::kRandom, random);
    double program = 1e9;
    double floor = 1e9;
    for (int i = 0; i < 3 * RepetitionsFor(kFloorVotes); ++i) {
      program = std::min(program, CountOnce());
      const double f = FloorOnce(omov);
      if (f < 0) return FloorFailed();
      floor = std::min(floor, f);
    }
    std::printf("%-7s %8zu %12.2f %10.2f %8.2f\n", omov ? "OMOV" : "normal", kFloorVotes,
                program * 1e3, floor * 1e3, program / floor);
  }
  return true;
}

// OMOV over random votes at kFloorVotes and at the largest n, rounds interleaved, and the
// floor over the same files: how much of the growth the machine's caches give any count.
bool OmovGrowth(std::size_t largest, std::mt19937& random) {
  SetMode(true);
  constexpr const char* kSmall = "SMALL.VOT";
  constexpr const char* kLarge = "LARGE.VOT";
  WriteVoteFile(kFloorVotes, Order::kRandom, random, kSmall);
  WriteVoteFile(largest, Order::kRandom, random, kLarge);
  state::BallotRecord& ballot = state::ballotTable[0];
  double small = 1e9;
  double large = 1e9;
  double floorSmall = 1e9;
  double floorLarge = 1e9;
  for (int i = 0; i < RepetitionsFor(largest) + 2; ++i) {
    text::Assign(ballot.voteFile, kSmall);
    for (int k = 0; k < 3; ++k) {
      small = std::min(small, CountOnce());
      const double f = FloorOnce(true, kSmall);
      if (f < 0) return FloorFailed();
      floorSmall = std::min(floorSmall, f);
    }
    text::Assign(ballot.voteFile, kLarge);
    large = std::min(large, CountOnce());
    const double f = FloorOnce(true, kLarge);
    if (f < 0) return FloorFailed();
    floorLarge = std::min(floorLarge, f);
  }
  text::Assign(ballot.voteFile, kVoteFile);
  const double nLogN = static_cast<double>(largest) * std::log2(static_cast<double>(largest)) /
                       (static_cast<double>(kFloorVotes) * std::log2(double{kFloorVotes}));
  std::printf("\nOMOV random %8s %12s %10s  (n log n: %.1f times)\n", "votes", "program ms",
              "floor ms", nLogN);
  std::printf("%20zu %12.2f %10.2f\n", kFloorVotes, small * 1e3, floorSmall * 1e3);
  std::printf("%20zu %12.2f %10.2f\n", largest, large * 1e3, floorLarge * 1e3);
  std::printf("%20s %11.1fx %9.1fx\n", "growth", large / small, floorLarge / floorSmall);
  return true;
}

void SetUpRun() {
  runlog::InitRunState();
  state::InitSettings();
  state::settings.maxMessageSize = 16000;
  store::InitInfileWriter();
  fileio::CreateFile(runlog::infileHandle, "INFILE.TXT", fileio::Access::kWriteOnly,
                     fileio::CreateKind::kReplace);
  fileio::CreateFile(runlog::logFile, "TALLYRIX.LOG", fileio::Access::kWriteOnly,
                     fileio::CreateKind::kReplace);
  state::InitBallotTable();
  state::BallotRecord& ballot = state::ballotTable[0];
  text::Assign(ballot.name, "Bench");
  text::Assign(ballot.voteFile, kVoteFile);
  text::Assign(ballot.items[0].ident, "JA");
  text::Assign(ballot.items[1].ident, "NEIN");
  ballot.eligibility = state::Eligibility::kSysops;
}

}  // namespace

int main(int argc, char** argv) {
  testing_support::ScopedTempDir dir;
  testing_support::ScopedCurrentDir cwd(dir.path());
  SetUpRun();
  std::mt19937 random(4711);
  if (argc >= 4 && std::string(argv[1]) == "--once") {
    SetMode(std::string(argv[2]) == "omov");
    WriteVoteFile(std::strtoul(argv[3], nullptr, 10), Order::kRandom, random);
    const long counts = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 1;
    for (long i = 0; i < counts; ++i) std::printf("%.2f ms\n", CountOnce() * 1e3);
    return 0;
  }
  const bool onlyFloor = argc > 1 && std::string(argv[1]) == "--floor";
  const int sizeArgument = onlyFloor ? 2 : 1;
  const std::size_t largest =
      argc > sizeArgument ? std::strtoul(argv[sizeArgument], nullptr, 10) : 160000;

  if (!onlyFloor) {
    std::printf("%-7s %-7s %8s %10s %14s %10s\n", "mode", "order", "votes", "ms", "ns/(n log2 n)",
                "x random");
  }
  for (const bool omov : {false, true}) {
    if (onlyFloor) break;
    SetMode(omov);
    for (const std::size_t n : {std::size_t{1000}, std::size_t{16000}, largest}) {
      double randomTime = 0;
      for (const Order order : {Order::kRandom, Order::kOneVoter, Order::kSorted}) {
        WriteVoteFile(n, order, random);
        const double seconds = BestOf(n);
        if (order == Order::kRandom) randomTime = seconds;
        const double perNLogN = seconds * 1e9 / (static_cast<double>(n) * std::log2(n));
        std::printf("%-7s %-7s %8zu %10.2f %14.2f %10.2f\n", omov ? "OMOV" : "normal",
                    kOrderNames[static_cast<int>(order)], n, seconds * 1e3, perNLogN,
                    seconds / randomTime);
      }
    }
  }
  const bool ok = CompareWithFloor(random) && OmovGrowth(largest, random);
  fileio::CloseFile(runlog::infileHandle);
  fileio::CloseFile(runlog::logFile);
  return ok ? 0 : 1;
}
