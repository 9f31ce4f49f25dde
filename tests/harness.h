// Whole-program tests: a small box installation in a fresh temporary directory, the built
// tallyrix run inside it with a fixed clock and a controlled environment, and its files read
// back as UTF-8 lines and parsed mails. Tests write their fixtures in UTF-8; the box holds
// CP437 with CR LF line ends, as a real one does.
#ifndef TALLYRIX_TESTS_HARNESS_H_
#define TALLYRIX_TESTS_HARNESS_H_

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/ballot_table.h"
#include "tests/support/scoped_temp_dir.h"

namespace program_test {

// One mail of the OUTFILE or the INFILE: the text of its "#" line, its header lines by key
// letter ('V' sender, 'A' recipient, 'W' subject, ...) and the text of its ":" lines.
struct Mail {
  std::string id;
  std::map<char, std::string> fields;
  std::vector<std::string> body;

  // The header field, empty when the mail has none.
  std::string Field(char key) const;
};

// A private mail to the daemon, as the box hands it over; the box numbers it "<n>@TEST".
Mail PrivateMail(std::string_view sender, std::string_view subject, std::vector<std::string> body);

// Standard input and output of a run, for a test that hands the program a pipe: by default
// standard input is /dev/null and standard output a file that RunResult::console holds.
struct Streams {
  int input = -1;
  int output = -1;
};

// A user and group the program can run as.
struct User {
  uid_t uid;
  gid_t gid;
};

struct RunResult {
  int exitCode = -1;  // the negative signal number when a signal ended the program
  std::string console;
  std::string errors;  // standard error, where only sanitizer reports should appear

  std::vector<std::string> ConsoleLines() const;
};

class Box {
 public:
  // TALLYRIX_NOW of every run unless environment sets it: 15.03.2024 10:15:30.
  static constexpr std::string_view kNow = "20240315101530";

  Box() = default;
  ~Box();
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;

  const std::string& path() const { return dir_.path(); }

  // A text file of the box: UTF-8 lines, written as CP437 with CR LF ends.
  void WriteLines(std::string_view name, const std::vector<std::string>& lines) const;
  void WriteBytes(std::string_view name, std::string_view bytes) const;
  void WriteSettings(const std::vector<std::string>& lines) const {
    WriteLines("TALLYRIX.CFG", lines);
  }
  void WriteOutfile(const std::vector<Mail>& mails, std::string_view name = "OUTFILE.TXT") const;

  bool Exists(std::string_view name) const { return dir_.Exists(name); }
  std::string ReadBytes(std::string_view name) const { return dir_.Read(name); }
  // The file's lines as UTF-8, split at CR LF; a last line without its line end is marked
  // (testing_support::SplitCrlfLines).
  std::vector<std::string> ReadLines(std::string_view name) const;
  std::vector<std::string> Log() const { return ReadLines("TALLYRIX.LOG"); }
  std::vector<Mail> Infile(std::string_view name = "INFILE.TXT") const;

  // Environment variables of the runs (MAUSPATH, TMP, PATH, a later TALLYRIX_NOW, ...);
  // nothing else of the test's environment reaches the program.
  std::map<std::string, std::string> environment;

  // From now on the program runs as a user whom the modes of the box's files bind: "nobody"
  // when the test runs as root (no mode stops root), else the test's own user. With
  // writableDirectory the box directory belongs to that user; without, the user may read
  // it but not create, rename or remove files in it.
  void RunUnprivileged(bool writableDirectory);
  // Gives a file of the box to that user, so that the program may write it.
  void HandOver(std::string_view name) const;

  // Runs tallyrix-check in the box as Run runs tallyrix.
  RunResult RunCheck(const std::vector<std::string>& arguments = {}) const;

  // Runs tallyrix in the box with the arguments (UTF-8) and waits for its end.
  RunResult Run(const std::vector<std::string>& arguments = {}, Streams streams = {}) const;
  // The same in two steps, for a test that acts while the program runs. The program starts
  // with every signal at its default action and none blocked, as a box starts it.
  pid_t Start(const std::vector<std::string>& arguments, Streams streams = {}) const;
  RunResult Wait(pid_t pid) const;
  // Writes the mails as the OUTFILE, runs tallyrix, which must end with exit code 0 and
  // nothing on standard error, and answers the mails of the INFILE.
  std::vector<Mail> RunMails(const std::vector<Mail>& mails) const;

 private:
  pid_t StartProgram(const char* binary, const std::vector<std::string>& arguments,
                     Streams streams) const;

  testing_support::ScopedTempDir dir_;
  testing_support::ScopedTempDir output_;  // console and error output, kept out of the box
  std::optional<User> runAs_;
};

// Waits up to 30 s until the process sleeps inside an open, as the program does in opening a
// named pipe that nobody writes to; FALSE if it never does.
bool WaitUntilBlockedInOpen(pid_t pid);

// The mails in OUTFILE form: CP437 lines with CR LF ends, numbered "<n>@TEST" where the
// mail has no id.
std::string OutfileText(const std::vector<Mail>& mails);

// MAUSVAR.DAT as far as the program reads it: the box name behind its length byte at 63.
std::string MausVarFile(std::string_view boxName);

// A user of the box's user file; names in UTF-8.
struct BoxUser {
  char mark;  // 'S' a sysop of the box, 'X' deleted, anything else a user
  std::string_view firstName;
  std::string_view surname;
  bool pays = false;
};
// MUSER.DAT with these users in this order.
std::string UserFile(const std::vector<BoxUser>& users);

// A running CFV with every field filled: name and publication identifier as given (UTF-8),
// two items, a board, addresses, a key and an end date at the end of 2099.
state::BallotRecord SampleBallot(std::string_view name, std::string_view publicationId);
// The 1269 bytes of the record as the data file stores them.
std::string BallotBytes(const state::BallotRecord& ballot);
// A data file: "TaRx", the version, then the records' bytes.
std::string DatafileBytes(const std::vector<std::string>& records,
                          std::string_view version = "0100");

// The bytes of a file of the source tree, e.g. "examples/box/TEMPLATE/UNKNOWN.TXT".
std::string SourceFile(std::string_view relativePath);

// Splits at "\n"; a last line without one counts too.
std::vector<std::string> SplitLines(std::string_view text);
// The text of a reply: its body without what EndMail adds (the pending empty line, the
// default signature and the closing line); a body that lacks them fails the test.
std::vector<std::string> ReplyText(const Mail& reply);
// The outcome and warning lines of a log ("   " and " ! " at the start).
std::vector<std::string> Outcomes(const std::vector<std::string>& log);

// Parses INFILE text (UTF-8 lines): a "#" line begins a mail, ":" lines are its body, any
// other line a header field.
std::vector<Mail> ParseMails(const std::vector<std::string>& lines);

}  // namespace program_test

#endif  // TALLYRIX_TESTS_HARNESS_H_
