// A large load: one run of the built tallyrix over an OUTFILE of mixed commands
// (bench::MixedOutfile) against 32 running CFVs with 16,000 votes each, at three sizes of
// the OUTFILE. For each it prints the time, the time per 1,000 mails (flat when the time
// grows linearly in mails) and the peak memory of the run, beside the peak memory of a run
// that only counts one of the ballots: a run holds at most one count at a time, so its
// peak is bounded by its largest count, whatever the number of mails.
//
//   load_bench [largest number of mails]   (default 100000; the sizes are it, 1/2, 1/4)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ballots/vote_line.h"
#include "bench/bench_box.h"
#include "bench/outfile_gen.h"
#include "bench/timed_run.h"
#include "dates/date_time.h"
#include "state/ballot_table.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBallots = state::kBallotSlots;
constexpr std::size_t kVotesPerBallot = 16000;
constexpr const char* kKey = "BENCHSCHLUESSEL";

// The 32 running CFVs for MausNet users, each with the items JA, NEIN and ENTH.
std::string Datafile() {
  std::vector<state::BallotRecord> ballots;
  for (std::size_t slot = 0; slot < kBallots; ++slot) {
    ballots.push_back(
        bench::RunningBallot(bench::BallotName(slot), slot, kKey, {"JA", "NEIN", "ENTH"}));
  }
  return bench::DatafileOf(ballots);
}

// 16,000 votes of as many voters, as SaveVote writes them.
std::string VoteFile(std::size_t slot) {
  std::string bytes;
  const char* const choices[] = {"JA", "NEIN", "ENTH"};
  for (std::size_t i = 0; i < kVotesPerBallot; ++i) {
    ballots::VoteLine line;
    const std::string voter = "Voter " + std::to_string(i) + " of " + std::to_string(slot) +
                              " @ BOX" + std::to_string(i % 50);
    ballots::FormatVoteLine({2024, 3, 14}, {12, 0, static_cast<std::uint16_t>(i % 60)}, false, "",
                            voter, choices[(i + slot) % 3], line);
    bytes.append(line.view()).append("\r\n");
  }
  return bytes;
}

// The box before every run: the ballots with their votes, no log, no INFILE. The ballots'
// files are kept on disk beside it rather than in memory, as a child's peak memory includes
// what the benchmark holds when it starts the child (bench::TimedRun).
struct Box {
  testing_support::ScopedTempDir dir;
  testing_support::ScopedTempDir pristine;

  Box() {
    fs::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box", dir.path(),
             fs::copy_options::recursive);
    // A state request counts the votes, which the sample box keeps to itself; a setting's
    // first assignment counts.
    const std::string settings = dir.Read("TALLYRIX.CFG");
    dir.Write("TALLYRIX.CFG", "AllowPreview := TRUE;\r\n" + settings);
    pristine.Write("TALLYRIX.DAT", Datafile());
    for (std::size_t slot = 0; slot < kBallots; ++slot) {
      pristine.Write(bench::BallotFileName(slot, "VOT"), VoteFile(slot));
    }
  }

  void Reset() const {
    for (const auto& entry : fs::directory_iterator(pristine.path())) {
      fs::copy_file(entry.path(), dir.Join(entry.path().filename().string()),
                    fs::copy_options::overwrite_existing);
    }
    for (const char* name : {"TALLYRIX.LOG", "INFILE.TXT"}) fs::remove(dir.Join(name));
  }
};

struct Figures {
  double seconds = -1;
  long peakKilobytes = 0;
  std::uintmax_t infileBytes = 0;
  std::size_t infileMails = 0;
};

// What the benchmark itself holds now, which a child's peak includes (VmRSS, kB).
long OwnMemory() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  }
  return 0;
}

long ownMemory = 0;

Figures Run(const Box& box, std::string&& outfile) {
  box.Reset();
  box.dir.Write("OUTFILE.TXT", outfile);
  std::string().swap(outfile);
  ownMemory = std::max(ownMemory, OwnMemory());
  Figures figures;
  figures.seconds = bench::TimedRun(box.dir.path(), {TALLYRIX_BINARY}, &figures.peakKilobytes);
  figures.infileBytes = fs::file_size(box.dir.Join("INFILE.TXT"));
  figures.infileMails = bench::MailsInInfile(box.dir.Join("INFILE.TXT"));
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t largest = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  ::setenv("TALLYRIX_NOW", "20240315101530", 1);
  const Box box;

  // The floor of memory: one run that does nothing but count one ballot.
  std::string oneCount = text::Utf8ToCp437(
      "#1@BOX\r\nIM1@BOX\r\nVAnna Beispiel @ DEMO\r\nATallyrix @ BOX\r\nWStand CFV: " +
      bench::BallotName(0) + "\r\nE202403151230\r\n:Key: " + kKey + "\r\n");
  const Figures floor = Run(box, std::move(oneCount));
  // The count's list of votes fills many mail parts.
  if (floor.seconds < 0 || floor.infileMails == 0) {
    std::fputs("tallyrix failed on the single count\n", stderr);
    return 1;
  }
  std::printf("%zu ballots of %zu votes; one count alone: peak %ld kB\n", kBallots, kVotesPerBallot,
              floor.peakKilobytes);
  std::printf("(the benchmark itself holds %ld kB when it starts a run)\n", ownMemory);
  std::printf("%8s %10s %14s %10s %8s %10s\n", "mails", "ms", "ms/1000 mails", "peak kB", "x count",
              "INFILE MB");
  for (const std::size_t mails : {largest / 4, largest / 2, largest}) {
    const Figures f = Run(box, bench::MixedOutfile(mails, kBallots, kKey));
    // Every mail gets its reply; starts, stops and counts write further mails.
    if (f.seconds < 0 || f.infileMails < mails) {
      std::fprintf(stderr, "tallyrix failed on %zu mails or left some unanswered\n", mails);
      return 1;
    }
    std::printf("%8zu %10.0f %14.1f %10ld %8.2f %10.1f\n", mails, f.seconds * 1e3,
                f.seconds * 1e6 / static_cast<double>(mails), f.peakKilobytes,
                static_cast<double>(f.peakKilobytes) / static_cast<double>(floor.peakKilobytes),
                static_cast<double>(f.infileBytes) / 1e6);
  }
  return 0;
}
