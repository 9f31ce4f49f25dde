// What the floors of a run (io_floor, vote_floor) share: plain POSIX calls and nothing of
// the program. Each floor runs in one of two modes:
//
// - plain: what the program's steps do per mail, taken literally: the answer template is
//   opened, read and closed for every mail; the reply (the mail's lines and the template)
//   and a few log lines are streamed out as they come;
// - lean (--lean): the least I/O that shows the same bytes: the template is read once per
//   run, INFILE and log get exactly the byte counts that the benchmark measured in the
//   program's own run of the same OUTFILE (--mails N --infile-bytes N --log-bytes N, each
//   mail's share spread evenly, its natural reply repeated or cut to fit), and the data
//   file (--datafile NAME) is read once and replaced once, with the syscalls of the
//   program's atomic replacement.
//
// Output goes through 64 KiB buffers in both modes, written a whole buffer at a time.
#ifndef TALLYRIX_BENCH_FLOOR_IO_H_
#define TALLYRIX_BENCH_FLOOR_IO_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace floors {

constexpr std::size_t kChunk = 64 * 1024;

bool ReadAll(int handle, std::string& out);

struct Options {
  bool lean = false;
  std::size_t mails = 0;
  std::size_t infileBytes = 0;
  std::size_t logBytes = 0;
  const char* datafile = nullptr;
};

// Reads the leading options; the index of the first positional argument, or -1 when an
// option is not understood or the lean ones are incomplete.
int ParseOptions(int argc, char** argv, Options& options);

// The usage line of the options, for a floor's own usage text.
extern const char* const kOptionsUsage;

// An output stream with one 64 KiB buffer.
struct Stream {
  int handle = -1;
  std::vector<char> data = std::vector<char>(kChunk);
  std::size_t used = 0;
};

bool Flush(Stream& out);
bool Put(Stream& out, std::string_view bytes);

// Bytes spread over a number of parts as evenly as whole bytes allow.
struct Quota {
  std::size_t total = 0;
  std::size_t parts = 0;
  std::size_t part = 0;
};

// One run of a floor: its INFILE (emptied), its log (appended to), the answer template, and
// in lean mode the sizes and the data file.
struct Run {
  Options options;
  const char* templatePath = nullptr;
  std::string templateText;  // lean mode: read once by BeginRun
  Stream infile;
  Stream log;
  Quota infileQuota;
  Quota logQuota;
  std::string datafile;
};

bool BeginRun(Run& run, const Options& options, const char* templatePath, const char* infilePath,
              const char* logPath);

// The text of the answer template: read from disk on every call in plain mode.
bool TemplateText(Run& run, std::string_view& text);

// One mail's reply into the INFILE and its lines into the log, each given in pieces; in lean
// mode each is repeated or cut to the mail's share of the byte count.
bool Answer(Run& run, std::initializer_list<std::string_view> reply,
            std::initializer_list<std::string_view> logLines);

// Flushes and closes INFILE and log; in lean mode also replaces the data file.
bool EndRun(Run& run);

}  // namespace floors

#endif  // TALLYRIX_BENCH_FLOOR_IO_H_
