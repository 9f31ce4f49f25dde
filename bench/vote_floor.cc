// The floor of a run over vote mails: the file I/O that no implementation of such a run can
// avoid, with plain POSIX calls and nothing of the program. The OUTFILE is read as a stream;
// for each mail the vote file is opened, one vote line appended and closed, and the answer
// template opened, read and closed; the reply (the mail's header lines and the template)
// goes into the INFILE and a few lines per mail into the log, both written as streams.
//
//   vote_floor OUTFILE TEMPLATE VOTEFILE INFILE LOG
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// An output stream with one large buffer.
struct Stream {
  int handle = -1;
  std::string buffer;

  bool Flush() {
    std::size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t put = ::write(handle, buffer.data() + done, buffer.size() - done);
      if (put <= 0) return false;
      done += static_cast<std::size_t>(put);
    }
    buffer.clear();
    return true;
  }
  bool Put(std::string_view s) {
    buffer.append(s);
    return buffer.size() < (1u << 16) || Flush();
  }
};

bool ReadAll(int handle, std::string& out) {
  char chunk[1 << 16];
  ssize_t got;
  while ((got = ::read(handle, chunk, sizeof chunk)) > 0)
    out.append(chunk, static_cast<std::size_t>(got));
  return got == 0;
}

// The header line of the mail with this key ("V" sender, "W" subject).
std::string_view Field(std::string_view mail, char key) {
  std::size_t at = 0;
  while (at < mail.size()) {
    const std::size_t end = mail.find('\n', at);
    const std::string_view line = mail.substr(at, end - at);
    if (!line.empty() && line[0] == key)
      return line.substr(1, line.size() > 1 ? line.size() - 2 : 0);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return {};
}

bool AnswerVote(std::string_view mail, const char* templatePath, const char* votePath,
                Stream& infile, Stream& log) {
  const std::string_view sender = Field(mail, 'V');
  std::string line = "15.03.2024 12:30:00 | " + std::string(sender);
  if (line.size() < 70) line.append(70 - line.size(), ' ');
  line += " | JA\r\n";
  const int vote = ::open(votePath, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (vote < 0 || ::write(vote, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
      ::close(vote) != 0) {
    return false;
  }
  const int form = ::open(templatePath, O_RDONLY | O_CLOEXEC);
  std::string text;
  if (form < 0 || !ReadAll(form, text) || ::close(form) != 0) return false;
  const std::string header = "#QZAAAAAA00\r\n-" + std::string(Field(mail, '#')) + "\r\nA" +
                             std::string(sender) + "\r\nW" + std::string(Field(mail, 'W')) + "\r\n";
  return infile.Put(header) && infile.Put(text) && log.Put(" < MId: ") &&
         log.Put(Field(mail, 'I')) && log.Put(" von ") && log.Put(sender) &&
         log.Put(": Stimmabgabe\r\n > QZAAAAAA00:  an ") && log.Put(sender) &&
         log.Put("\r\n   Stimme gezaehlt\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: vote_floor OUTFILE TEMPLATE VOTEFILE INFILE LOG\n", stderr);
    return 2;
  }
  const int outfile = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  Stream infile{::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666), {}};
  Stream log{::open(argv[5], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666), {}};
  std::string input;
  if (outfile < 0 || infile.handle < 0 || log.handle < 0 || !ReadAll(outfile, input)) return 1;
  // A mail runs from a line beginning with "#" to the next one.
  std::size_t begin = 0;
  while (begin < input.size()) {
    std::size_t next = input.find("\n#", begin);
    next = next == std::string::npos ? input.size() : next + 1;
    if (!AnswerVote(std::string_view(input).substr(begin, next - begin), argv[2], argv[3], infile,
                    log)) {
      return 1;
    }
    begin = next;
  }
  const bool ok = infile.Flush() && log.Flush();
  return ::close(infile.handle) == 0 && ::close(log.handle) == 0 && ::close(outfile) == 0 && ok ? 0
                                                                                                : 1;
}
