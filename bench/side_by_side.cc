/*
 * Times the program against its floors on the same box and prints the ratio of their medians.
 * ParseBenchArgs and MakeSampleBox set up the run, ProgramAndFloors builds the list of
 * contestants, and RunSideBySide takes their medians or, with --box, prints their commands. An
 * empty list of contestants or of medians stands for a failure already reported to stderr, and
 * RunSideBySide turns it into a result of 1. The program must come first in the list, since the
 * ratios are taken against it.
 */
#include "bench/side_by_side.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "bench/timed_run.h"

namespace bench {

namespace {

std::size_t FileSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

// Each contestant runs once untimed, then once in each round, the rounds beginning with
// each contestant in turn; the median seconds of each, or nothing when a run failed or did
// not finish its work.
std::vector<double> MedianSeconds(const std::string& dir, const std::vector<Contestant>& all,
                                  int rounds) {
  std::vector<std::vector<double>> seconds(all.size());
  for (int round = -1; round < rounds; ++round) {
    for (std::size_t k = 0; k < all.size(); ++k) {
      // Round -1 is the untimed one, and max keeps it from turning into a huge unsigned offset.
      // With three contestants round 1 runs them in the order 1, 2, 0.
      const std::size_t c = (k + static_cast<std::size_t>(std::max(round, 0))) % all.size();
      all[c].prepare();
      const double t = TimedRun(dir, all[c].args);
      if (t < 0 || !all[c].finished()) {
        std::fprintf(stderr, "%s failed or did not finish its work\n", all[c].name.c_str());
        return {};
      }
      if (round >= 0) seconds[c].push_back(t);
    }
  }
  std::vector<double> medians;
  for (std::vector<double>& times : seconds) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    // An even count takes the mean of the middle two: 1, 2, 4, 9 give 3. At least one round is
    // needed, or times would be empty and the index would lie outside it.
    medians.push_back(n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2);
  }
  return medians;
}

}  // namespace

bool ParseBenchArgs(int argc, char** argv, BenchArgs& args) {
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--rounds" || arg == "--box") && i + 1 < argc) {
      const char* const value = argv[++i];
      if (arg == "--box") {
        args.box = value;
      } else {
        args.rounds = std::atoi(value);
      }
      // atoi gives 0 for text that is no number, so such a count of rounds is refused here. A
      // directory starting with a dash is refused as well, which catches an option standing where
      // the value belongs.
      ok = args.rounds > 0 && !args.box.starts_with('-');
    } else {
      char* end = nullptr;
      args.mails.push_back(std::strtoul(argv[i], &end, 10));
      // A last --rounds or --box without a value ends up here too and fails, as strtoul reads no
      // number from it and gives 0.
      ok = args.mails.back() > 0 && *end == '\0';
    }
  }
  if (!ok) std::fprintf(stderr, "usage: %s [--rounds N] [--box DIR] [mails ...]\n", argv[0]);
  return ok;
}

bool MakeSampleBox(Box& box, const BenchArgs& args, const std::string& sourceDir) {
  box.dir = args.box.empty() ? box.temp.path() : std::filesystem::absolute(args.box).string();
  std::error_code ec;
  std::filesystem::create_directories(box.dir, ec);
  // overwrite_existing lets a directory from an earlier call be used again; files there that the
  // sample box lacks stay.
  std::filesystem::copy(
      sourceDir + "/examples/box", box.dir,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
      ec);
  return !ec;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<Contestant> ProgramAndFloors(const std::string& dir, const Contestant& program,
                                         const std::string& floorBinary,
                                         const std::vector<std::string>& floorArgs,
                                         std::size_t mails,
                                         const std::function<bool()>& floorFinished) {
  // This run does not enter the medians: it leaves the INFILE and log whose sizes the lean floor
  // must reach.
  program.prepare();
  if (TimedRun(dir, program.args) < 0 || !program.finished()) {
    std::fputs("tallyrix failed or did not finish its work\n", stderr);
    return {};
  }
  const std::string infile = dir + "/INFILE.TXT";
  const std::string log = dir + "/TALLYRIX.LOG";
  const std::size_t infileBytes = FileSize(infile);
  const std::size_t logBytes = FileSize(log);
  std::vector<std::string> plain = {floorBinary};
  plain.insert(plain.end(), floorArgs.begin(), floorArgs.end());
  std::vector<std::string> lean = {floorBinary,      "--lean",
                                   "--mails",        std::to_string(mails),
                                   "--infile-bytes", std::to_string(infileBytes),
                                   "--log-bytes",    std::to_string(logBytes),
                                   "--datafile",     "TALLYRIX.DAT"};
  // The options go before the positional arguments because ParseOptions stops at the first
  // argument without dashes.
  lean.insert(lean.end(), floorArgs.begin(), floorArgs.end());
  const std::string name = std::filesystem::path(floorBinary).filename().string();
  // Captures by copy, as the function outlives the locals of this call.
  const auto leanFinished = [=] {
    return floorFinished() && FileSize(infile) == infileBytes && FileSize(log) == logBytes;
  };
  return {program,
          {name, plain, program.prepare, floorFinished},
          {"lean " + name, lean, program.prepare, leanFinished}};
}

int RunSideBySide(const BenchArgs& args, const std::string& dir, const std::vector<Contestant>& all,
                  const std::string& what) {
  if (all.empty()) return 1;
  if (!args.box.empty()) {
    for (const Contestant& c : all) c.prepare();
    std::printf("%s in %s, each command on a box prepared afresh by the same benchmark call:\n",
                what.c_str(), dir.c_str());
    for (const Contestant& c : all) {
      std::string command = "cd " + dir + " &&";
      for (const std::string& a : c.args) command += " " + a;
      std::printf("  %s\n", command.c_str());
    }
    return 0;
  }
  const std::vector<double> medians = MedianSeconds(dir, all, args.rounds);
  if (medians.empty()) return 1;
  std::string line;
  char part[160];
  for (std::size_t c = 0; c < all.size(); ++c) {
    std::snprintf(part, sizeof part, "%s%s %.1f ms", c == 0 ? "" : " | ", all[c].name.c_str(),
                  medians[c] * 1e3);
    line += part;
    if (c == 0) continue;
    // The program's median over the floor's: 30 ms against 10 ms prints (3.00×).
    std::snprintf(part, sizeof part, " (%.2f×)", medians[0] / medians[c]);
    line += part;
  }
  std::printf("%s, medians of %d interleaved rounds:\n  %s\n", what.c_str(), args.rounds,
              line.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace bench
