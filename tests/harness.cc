#include "tests/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "state/ballot_record.h"
#include "tests/support/crlf_lines.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace program_test {

namespace {

using testing_support::Cp437Lines;

// Passed through so that sanitizer builds keep the options they were started with.
constexpr const char* kPassedThrough[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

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

pid_t Box::Start(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argStrings = {TALLYRIX_BINARY};
  argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envStrings = {"TALLYRIX_NOW=" + std::string(kNow)};
  for (const auto& [name, value] : environment) envStrings.push_back(name + "=" + value);
  for (const char* name : kPassedThrough) {
    if (const char* value = std::getenv(name))
      envStrings.push_back(name + ("=" + std::string(value)));
  }
  std::vector<char*> argv;
  for (std::string& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  const std::string console = output_.Join("console");
  const std::string errors = output_.Join("errors");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, TALLYRIX_BINARY, &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

RunResult Box::Wait(pid_t pid) const {
  RunResult result;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) result.exitCode = ExitCodeOf(status);
  result.console = output_.Read("console");
  result.errors = output_.Read("errors");
  return result;
}

RunResult Box::Run(const std::vector<std::string>& arguments) const {
  return Wait(Start(arguments));
}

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
  std::string bytes(99, '\0');
  bytes[63] = static_cast<char>(boxName.size());
  bytes.replace(64, boxName.size(), boxName);
  return bytes;
}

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

std::string DatafileBytes(const std::vector<std::string>& records, std::string_view version) {
  std::string bytes = "TaRx" + std::string(version);
  for (const std::string& record : records) bytes += record;
  return bytes;
}

std::string SourceFile(std::string_view relativePath) {
  std::ifstream in(std::string(TALLYRIX_SOURCE_DIR) + "/" + std::string(relativePath),
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ReplyText(const Mail& reply) {
  std::vector<std::string> body = reply.body;
  EXPECT_GE(body.size(), 3u);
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
