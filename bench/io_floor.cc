// The floor of a whole run over mails answered from one template: the file I/O that no
// implementation of the run can avoid, with plain POSIX calls and nothing of the program
// (floor_io.h: the plain and the lean mode). It streams the OUTFILE in 64 KiB reads; each
// mail's reply is its own lines and the template, and its lines go into the log.
//
//   io_floor [--lean --mails N --infile-bytes N --log-bytes N --datafile DATAFILE]
//            OUTFILE TEMPLATE INFILE LOG
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bench/floor_io.h"

namespace {

bool AnswerMail(floors::Run& run, std::string_view mail) {
  std::string_view text;
  return floors::TemplateText(run, text) && floors::Answer(run, {mail, text}, {mail});
}

char input[floors::kChunk];
char mail[floors::kChunk];

}  // namespace

int main(int argc, char** argv) {
  floors::Options options;
  const int first = floors::ParseOptions(argc, argv, options);
  if (first < 0 || argc - first != 4) {
    std::fprintf(stderr, "usage: io_floor %s OUTFILE TEMPLATE INFILE LOG\n", floors::kOptionsUsage);
    return 2;
  }
  char** const args = argv + first;
  const int outfile = ::open(args[0], O_RDONLY | O_CLOEXEC);
  floors::Run run;
  if (outfile < 0 || !floors::BeginRun(run, options, args[1], args[2], args[3])) return 1;
  // A mail begins with a line starting with '#'; the bytes of the mail being read are kept
  // in mail[0, mailLength).
  std::size_t mailLength = 0;
  bool lineStart = true;
  ssize_t got;
  while ((got = ::read(outfile, input, sizeof input)) > 0) {
    const char* p = input;
    const char* const end = input + got;
    while (p < end) {
      if (lineStart && *p == '#' && mailLength > 0) {
        if (!AnswerMail(run, {mail, mailLength})) return 1;
        mailLength = 0;
      }
      const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      const char* const lineEnd = lf ? static_cast<const char*>(lf) + 1 : end;
      const std::size_t n = static_cast<std::size_t>(lineEnd - p);
      if (mailLength + n <= sizeof mail) {
        std::memcpy(mail + mailLength, p, n);
        mailLength += n;
      }
      lineStart = lf != nullptr;
      p = lineEnd;
    }
  }
  if (mailLength > 0 && !AnswerMail(run, {mail, mailLength})) return 1;
  const bool ok = got == 0 && floors::EndRun(run);
  return ::close(outfile) == 0 && ok ? 0 : 1;
}
