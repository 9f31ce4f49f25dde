// The floor of a whole run: the file I/O that no implementation of the run can avoid, done
// with plain POSIX calls and nothing of the program. It streams the OUTFILE in; for each mail
// it opens, reads and closes the answer template, and streams the reply (the mail's lines and
// the template) into the INFILE and the mail's lines into the log, about the bytes the
// program writes there.
//
//   io_floor OUTFILE TEMPLATE INFILE LOG
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct Output {
  int handle = -1;
  std::size_t used = 0;
  char data[kChunk];
};

bool Flush(Output& out) {
  std::size_t done = 0;
  while (done < out.used) {
    const ssize_t put = ::write(out.handle, out.data + done, out.used - done);
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  out.used = 0;
  return true;
}

bool Append(Output& out, const char* data, std::size_t n) {
  while (n > 0) {
    if (out.used == kChunk && !Flush(out)) return false;
    const std::size_t part = n < kChunk - out.used ? n : kChunk - out.used;
    std::memcpy(out.data + out.used, data, part);
    out.used += part;
    data += part;
    n -= part;
  }
  return true;
}

// The template is read anew for every mail, as a reply is built from the file on disk.
bool AnswerMail(const char* templatePath, Output& infile, Output& log, const char* mail,
                std::size_t n) {
  char text[16 * 1024];
  const int handle = ::open(templatePath, O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  std::size_t got = 0;
  ssize_t r;
  while ((r = ::read(handle, text + got, sizeof text - got)) > 0)
    got += static_cast<std::size_t>(r);
  ::close(handle);
  return r == 0 && Append(infile, mail, n) && Append(infile, text, got) && Append(log, mail, n);
}

Output infile;
Output log;
char input[kChunk];
char mail[kChunk];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: io_floor OUTFILE TEMPLATE INFILE LOG\n", stderr);
    return 2;
  }
  const int outfile = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  infile.handle = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  log.handle = ::open(argv[4], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (outfile < 0 || infile.handle < 0 || log.handle < 0) return 1;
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
        if (!AnswerMail(argv[2], infile, log, mail, mailLength)) return 1;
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
  if (mailLength > 0 && !AnswerMail(argv[2], infile, log, mail, mailLength)) return 1;
  const bool ok = got == 0 && Flush(infile) && Flush(log);
  return ::close(infile.handle) == 0 && ::close(log.handle) == 0 && ok ? 0 : 1;
}
