// The floor of a run over vote mails: the file I/O that no implementation of such a run can
// avoid, with plain POSIX calls and nothing of the program (floor_io.h: the plain and the
// lean mode). The OUTFILE is read whole in 64 KiB reads; each mail's vote line is appended
// to the vote file with one write, opened and closed for each vote in plain mode and once
// per run in lean mode (O_APPEND both); the reply (the mail's header lines and the
// template) goes into the INFILE and a few lines per mail into the log.
//
//   vote_floor [--lean --mails N --infile-bytes N --log-bytes N --datafile DATAFILE]
//              OUTFILE TEMPLATE VOTEFILE INFILE LOG
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "bench/floor_io.h"

namespace {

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

// The vote file, kept open for the run in lean mode.
struct VoteFile {
  const char* path = nullptr;
  bool keepOpen = false;
  int handle = -1;
};

bool AppendVote(VoteFile& votes, const std::string& line) {
  if (votes.handle < 0) votes.handle = ::open(votes.path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (votes.handle < 0 ||
      ::write(votes.handle, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    return false;
  }
  if (votes.keepOpen) return true;
  const int handle = votes.handle;
  votes.handle = -1;
  return ::close(handle) == 0;
}

bool AnswerVote(std::string_view mail, floors::Run& run, VoteFile& votes) {
  const std::string_view sender = Field(mail, 'V');
  std::string line = "15.03.2024 12:30:00 | " + std::string(sender);
  if (line.size() < 70) line.append(70 - line.size(), ' ');
  line += " | JA\r\n";
  std::string_view text;
  if (!AppendVote(votes, line) || !floors::TemplateText(run, text)) return false;
  const std::string header = "#QZAAAAAA00\r\n-" + std::string(Field(mail, '#')) + "\r\nA" +
                             std::string(sender) + "\r\nW" + std::string(Field(mail, 'W')) + "\r\n";
  return floors::Answer(
      run, {header, text},
      {" < MId: ", Field(mail, 'I'), " von ", sender, ": Stimmabgabe\r\n > QZAAAAAA00:  an ",
       sender, "\r\n   Stimme gezaehlt\r\n"});
}

}  // namespace

int main(int argc, char** argv) {
  floors::Options options;
  const int first = floors::ParseOptions(argc, argv, options);
  if (first < 0 || argc - first != 5) {
    std::fprintf(stderr, "usage: vote_floor %s OUTFILE TEMPLATE VOTEFILE INFILE LOG\n",
                 floors::kOptionsUsage);
    return 2;
  }
  char** const args = argv + first;
  const int outfile = ::open(args[0], O_RDONLY | O_CLOEXEC);
  floors::Run run;
  std::string input;
  if (outfile < 0 || !floors::ReadAll(outfile, input) ||
      !floors::BeginRun(run, options, args[1], args[3], args[4])) {
    return 1;
  }
  VoteFile votes{args[2], options.lean, -1};
  // A mail runs from a line beginning with "#" to the next one.
  std::size_t begin = 0;
  while (begin < input.size()) {
    std::size_t next = input.find("\n#", begin);
    next = next == std::string::npos ? input.size() : next + 1;
    if (!AnswerVote(std::string_view(input).substr(begin, next - begin), run, votes)) return 1;
    begin = next;
  }
  bool ok = votes.handle < 0 || ::close(votes.handle) == 0;
  ok = floors::EndRun(run) && ok;
  return ::close(outfile) == 0 && ok ? 0 : 1;
}
