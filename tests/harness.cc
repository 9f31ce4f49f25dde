/*
 * Builds a temporary directory with encoded fixture files, forks and execs a program inside it,
 * and turns what that program leaves behind into values a test can compare. Fixtures start as
 * UTF-8 strings or records, pass through the CP437 and record encoders and land in the box
 * directory; results travel the opposite way through line splitting and mail parsing. Starting and
 * waiting are separate steps that share the two capture files in the output directory, so a run
 * must be waited for before the same box starts another. A change of user has to be requested
 * before the start it is meant for.
 */
#include "tests/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "state/ballot_record.h"
#include "state/mausvar_record.h"
#include "state/user_record.h"
#include "tests/support/crlf_lines.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace program_test {

namespace {

using testing_support::Cp437Lines;

// Passed through so that sanitizer builds keep the options they were started with.
constexpr const char* kPassedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// What the child answers when it could not become the program (cf. the shell's 127).
constexpr int kStartFailed = 127;

// Folds a wait status into one number: a normal exit with 3 gives 3, and an end by signal 11 gives
// -11, so a crash can't pass for an ordinary exit code.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

}  // namespace

std::string Mail::Field(char key) const {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

// The id stays empty, which makes OutfileText number the mail by its position.
Mail PrivateMail(std::string_view sender, std::string_view subject, std::vector<std::string> body) {
  Mail mail;
  mail.fields = {{'V', std::string(sender)},
                 {'A', "Tallyrix @ TEST"},
                 {'W', std::string(subject)},
                 {'E', "202403150900"}};
  mail.body = std::move(body);
  return mail;
}

std::vector<std::string> RunResult::ConsoleLines() const {
  return SplitLines(console);
}

void Box::WriteLines(std::string_view name, const std::vector<std::string>& lines) const {
  dir_.Write(name, Cp437Lines(lines));
}

void Box::WriteBytes(std::string_view name, std::string_view bytes) const {
  dir_.Write(name, bytes);
}

void Box::WriteOutfile(const std::vector<Mail>& mails, std::string_view name) const {
  dir_.Write(name, OutfileText(mails));
}

// Splits the raw bytes first and converts each line afterwards.
std::vector<std::string> Box::ReadLines(std::string_view name) const {
  std::vector<std::string> lines;
  for (const std::string& line : testing_support::SplitCrlfLines(dir_.Read(name))) {
    lines.push_back(text::Cp437ToUtf8(line));
  }
  return lines;
}

std::vector<Mail> Box::Infile(std::string_view name) const {
  return ParseMails(ReadLines(name));
}

// The body of a destructor runs before the members are destroyed, so the mode is restored while
// dir_ still exists.
Box::~Box() {
  // A directory its owner may not write would keep its files from being removed.
  ::chmod(dir_.path().c_str(), 0700);
}

// As root it sets runAs_, which StartProgram applies in the child. Otherwise runAs_ stays empty
// and only the directory mode can change, so with a read-only directory new fixtures must be
// written before this call.
void Box::RunUnprivileged(bool writableDirectory) {
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    runAs_ = nobody ? User{nobody->pw_uid, nobody->pw_gid} : User{65534, 65534};
    ::chmod(dir_.path().c_str(), 0755);
    // The empty name stands for the box directory itself; runAs_ has to be set by now, or HandOver
    // would do nothing.
    if (writableDirectory) HandOver("");
  } else if (!writableDirectory) {
    ::chmod(dir_.path().c_str(), 0555);
  }
}

// Without runAs_ the program runs as the test's own user, so no change of owner is needed.
void Box::HandOver(std::string_view name) const {
  if (runAs_) {
    const std::string path = name.empty() ? dir_.path() : dir_.Join(name);
    EXPECT_EQ(::chown(path.c_str(), runAs_->uid, runAs_->gid), 0) << path;
  }
}

RunResult Box::RunCheck(const std::vector<std::string>& arguments) const {
  return Wait(StartProgram(TALLYRIX_CHECK_BINARY, arguments, {}));
}

pid_t Box::Start(const std::vector<std::string>& arguments, Streams streams) const {
  return StartProgram(TALLYRIX_BINARY, arguments, streams);
}

pid_t Box::StartProgram(const char* binary, const std::vector<std::string>& arguments,
                        Streams streams) const {
  std::vector<std::string> argStrings = {binary};
  argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envStrings;
  // The default clock is added only if the test set none, so the variable never appears twice.
  if (!environment.contains("TALLYRIX_NOW"))
    envStrings.push_back("TALLYRIX_NOW=" + std::string(kNow));
  for (const auto& [name, value] : environment) envStrings.push_back(name + "=" + value);
  for (const char* name : kPassedThrough) {
    if (const char* value = std::getenv(name))
      envStrings.push_back(name + ("=" + std::string(value)));
  }
  // Pointers are taken only once both string vectors are complete, because a growing vector moves
  // its strings and would leave earlier pointers dangling. execve needs a null pointer at the end
  // of each array.
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // Both names are fixed per box and emptied at each start, so a run's output must be read before
  // the next start.
  const std::string console = output_.Join("console");
  const std::string errors = output_.Join("errors");
  // Created here, so that the program's own user need not write the output directory.
  ::close(::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  ::close(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));

  // Strings, arrays and paths are all built before this point, since allocating memory in the
  // child is not async-signal-safe.
  const pid_t pid = ::fork();
  if (pid != 0) return pid < 0 ? -1 : pid;
  // The child: only async-signal-safe calls from here to the exec.
  const int input = streams.input >= 0 ? streams.input : ::open("/dev/null", O_RDONLY);
  // When the test supplies its own output descriptor, the console file stays empty and so does
  // RunResult::console.
  const int output = streams.output >= 0 ? streams.output : ::open(console.c_str(), O_WRONLY);
  const int error = ::open(errors.c_str(), O_WRONLY);
  if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
      ::dup2(error, 2) < 0 || ::chdir(dir_.path().c_str()) != 0) {
    ::_exit(kStartFailed);
  }
  // Ignored signals and the blocked mask survive an exec, so both are reset here. The calls for
  // SIGKILL and SIGSTOP fail without effect.
  for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Groups go first and the user last: after setuid the process would lack the privilege to change
  // its groups.
  if (runAs_ &&
      (::setgroups(0, nullptr) != 0 || ::setgid(runAs_->gid) != 0 || ::setuid(runAs_->uid) != 0)) {
    ::_exit(kStartFailed);
  }
  ::execve(binary, argv.data(), envp.data());
  ::_exit(kStartFailed);
}

// A failed start (-1) or a failed wait leaves exitCode at -1. The files are read after the wait,
// when the program has finished writing.
RunResult Box::Wait(pid_t pid) const {
  RunResult result;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) result.exitCode = ExitCodeOf(status);
  result.console = output_.Read("console");
  result.errors = output_.Read("errors");
  return result;
}

RunResult Box::Run(const std::vector<std::string>& arguments, Streams streams) const {
  return Wait(Start(arguments, streams));
}

// The expectations don't stop the test, so the INFILE is parsed even after a failed run.
std::vector<Mail> Box::RunMails(const std::vector<Mail>& mails) const {
  WriteOutfile(mails);
  const RunResult run = Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  return Infile();
}

// Polls every 2 ms and reopens the file each time to get a fresh state. An unreadable file yields
// an empty word, which matches nothing, so the loop runs on to the deadline.
bool WaitUntilBlockedInOpen(pid_t pid) {
  // The first field of /proc/<pid>/syscall is the number of the call the process sleeps
  // in, or "running".
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    std::string call;
    in >> call;
    if (call == std::to_string(SYS_openat)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The counter advances for mails with an id too: one without an id in second place becomes
// "#2@TEST". Header lines come out in key order, A before E, V and W, because the map sorts them.
std::string OutfileText(const std::vector<Mail>& mails) {
  std::vector<std::string> lines;
  int number = 0;
  for (const Mail& mail : mails) {
    ++number;
    lines.push_back("#" + (mail.id.empty() ? std::to_string(number) + "@TEST" : mail.id));
    for (const auto& [key, value] : mail.fields) lines.push_back(key + value);
    for (const std::string& line : mail.body) lines.push_back(":" + line);
  }
  return Cp437Lines(lines);
}

std::string MausVarFile(std::string_view boxName) {
  std::array<char, state::kMausVarSize> bytes{};
  state::EncodeMausVar(boxName, bytes);
  return std::string(bytes.data(), bytes.size());
}

std::string UserFile(const std::vector<BoxUser>& users) {
  std::string bytes;
  std::array<char, state::kUserRecordSize> record{};
  for (const BoxUser& u : users) {
    state::UserRecord user;
    user.mark = u.mark;
    // Converting before assigning makes an umlaut take one byte of the field instead of two.
    text::Assign(user.firstName, text::Utf8ToCp437(u.firstName));
    text::Assign(user.surname, text::Utf8ToCp437(u.surname));
    user.payingMark = u.pays ? 1 : 0;
    state::EncodeUserRecord(user, record);
    bytes.append(record.data(), record.size());
  }
  return bytes;
}

// Both results, 12.5 and 3.0, are exact in binary floating point, so they can be compared for
// equality after a round trip. The end date lies far beyond the default clock of 2024.
state::BallotRecord SampleBallot(std::string_view name, std::string_view publicationId) {
  state::BallotRecord ballot;
  text::Assign(ballot.name, text::Utf8ToCp437(name));
  text::Assign(ballot.publicationId, text::Utf8ToCp437(publicationId));
  text::Assign(ballot.publicationMsgId, "<" + text::Utf8ToCp437(publicationId) + "@test>");
  text::Assign(ballot.textFile, "QZ_CFV01.TXT");
  text::Assign(ballot.voteFile, "QZ_CFV01.VOT");
  text::Assign(ballot.items[0].ident, "JA");
  ballot.items[0].result = 12.5f;
  text::Assign(ballot.items[1].ident, "NEIN");
  ballot.items[1].result = 3.0f;
  ballot.eligibility = state::Eligibility::kMausNetUsers;
  ballot.votesPerVoter = 1;
  ballot.endDate = {2099, 12, 31};
  text::Assign(ballot.group, "MAUS.INFO");
  text::Assign(ballot.initiator, "Anna @ TEST");
  text::Assign(ballot.queriesTo, "Anna @ TEST");
  text::Assign(ballot.resultTo, "Anna @ TEST, MAUS.INFO");
  text::Assign(ballot.key, "GEHEIMSCHLUESSEL");
  ballot.state = state::BallotState::kRunning;
  return ballot;
}

std::string BallotBytes(const state::BallotRecord& ballot) {
  std::array<char, state::kBallotRecordSize> bytes{};
  state::EncodeBallot(ballot, bytes);
  return std::string(bytes.data(), bytes.size());
}

// Nothing separates the parts: with the default version the first record begins at offset 8, and
// after a 1269-byte ballot the second begins at 1277.
std::string DatafileBytes(const std::vector<std::string>& records, std::string_view version) {
  std::string bytes = "TaRx" + std::string(version);
  for (const std::string& record : records) bytes += record;
  return bytes;
}

// Binary mode keeps the line ends as stored; a file that can't be opened gives an empty string.
std::string SourceFile(std::string_view relativePath) {
  std::ifstream in(std::string(TALLYRIX_SOURCE_DIR) + "/" + std::string(relativePath),
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ReplyText(const Mail& reply) {
  std::vector<std::string> body = reply.body;
  EXPECT_GE(body.size(), 3u);
  // The expectation above only records a failure, so this return keeps the indexing below in
  // range. A body of five lines yields its first two.
  if (body.size() < 3) return body;
  EXPECT_EQ(body[body.size() - 3], "");
  EXPECT_EQ(body[body.size() - 2], "<Diese Nachricht wurde automatisch erzeugt>");
  body.resize(body.size() - 3);
  return body;
}

std::vector<std::string> Outcomes(const std::vector<std::string>& log) {
  std::vector<std::string> outcomes;
  for (const std::string& line : log) {
    if (line.starts_with("   ") || line.starts_with(" ! ")) outcomes.push_back(line);
  }
  return outcomes;
}

// "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a" and an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Lines ahead of the first "#" are dropped, and a repeated header key keeps its last value. Empty
// lines are skipped before their first character is examined; an empty body line survives because
// it arrives as ":".
std::vector<Mail> ParseMails(const std::vector<std::string>& lines) {
  std::vector<Mail> mails;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      mails.push_back(Mail{line.substr(1), {}, {}});
    } else if (mails.empty()) {
      continue;
    } else if (line[0] == ':') {
      mails.back().body.push_back(line.substr(1));
    } else {
      mails.back().fields[line[0]] = line.substr(1);
    }
  }
  return mails;
}

}  // namespace program_test
