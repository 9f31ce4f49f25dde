// A run ends cleanly whatever its surroundings do: a console that goes away, a request to
// stop while the run waits, an OUTFILE that is a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace program_test {
namespace {

using Lines = std::vector<std::string>;

const std::string kLogClosing = " schließe Logfile 15.03.2024  10:15:30";

// The vote leader of the settings enters new leaders by mail: a run that changes the list.
const Lines kSettings = {"AllowRemoteAccess := TRUE;", "AL.0.Name := 'Carl Frei @ XY3';"};

Mail NewLeader(const std::string& address) {
  return PrivateMail("Carl Frei @ XY3", "Neuer AL", {address});
}

// Both ends close on exec, so that the program holds only the end it is given.
struct Pipe {
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0) << std::strerror(errno);
    reader = ends[0];
    writer = ends[1];
  }
  ~Pipe() {
    CloseReader();
    CloseWriter();
  }
  void CloseReader() {
    if (reader >= 0) close(reader);
    reader = -1;
  }
  void CloseWriter() {
    if (writer >= 0) close(writer);
    writer = -1;
  }
  int reader = -1;
  int writer = -1;
};

// Writes everything into the pipe, or as much as the reader takes before it goes.
void Feed(int fd, std::string_view bytes) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  sigaction(SIGPIPE, &previous, nullptr);
}

// The program's own mails of a run are whole: the file ends with a line end.
void ExpectWholeLines(const Box& box, std::string_view name) {
  const std::string bytes = box.ReadBytes(name);
  ASSERT_FALSE(bytes.empty()) << name;
  EXPECT_TRUE(bytes.ends_with("\r\n")) << name;
}

TEST(RunEnd, AConsoleThatGoesAwayDoesNotEndTheRun) {
  Box box;
  box.WriteSettings(kSettings);
  std::vector<Mail> mails;
  for (int i = 0; i < 3000; ++i)
    mails.push_back(NewLeader("Neu " + std::to_string(i % 20) + " @ XY5"));
  box.WriteOutfile(mails);
  Pipe console;
  const pid_t pid = box.Start({"-LOGTOSTDOUT"}, {.output = console.writer});
  console.CloseWriter();
  // As "tallyrix -LOGTOSTDOUT | head -c 100" does.
  char head[100];
  EXPECT_GT(read(console.reader, head, sizeof head), 0);
  console.CloseReader();
  const RunResult run = box.Wait(pid);

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  ASSERT_FALSE(box.Log().empty());
  EXPECT_EQ(box.Log().back(), kLogClosing);
  ExpectWholeLines(box, "INFILE.TXT");
  EXPECT_EQ(box.Infile().size(), mails.size());
  Lines list;
  for (int i = 0; i < 20; ++i) list.push_back("+:Neu " + std::to_string(i) + " @ XY5");
  EXPECT_EQ(box.ReadLines("TALLYRIX.ALS"), list);
}

// The signature is a named pipe that nobody writes to: the program waits in opening it, in
// the middle of its first reply, until the stop request comes; the handler records it, and
// the wait ends with it.
TEST(RunEnd, AStopRequestEndsTheRunLikeAFatalFailure) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Box box;
    Lines settings = kSettings;
    settings.push_back("Signature := '@SIGNATUR.TXT';");
    box.WriteSettings(settings);
    box.WriteOutfile({NewLeader("Anna Neu @ XY5")});
    ASSERT_EQ(mkfifo((box.path() + "/SIGNATUR.TXT").c_str(), 0600), 0);
    const pid_t pid = box.Start({});
    ASSERT_GT(pid, 0);
    const bool blocked = WaitUntilBlockedInOpen(pid);
    kill(pid, blocked ? signal : SIGKILL);
    const RunResult run = box.Wait(pid);
    ASSERT_TRUE(blocked) << "the program did not wait for its signature";

    EXPECT_EQ(run.exitCode, -signal);
    const Lines console = run.ConsoleLines();
    ASSERT_GE(console.size(), 3u);
    // The console says why, as the log does.
    EXPECT_EQ(console.end()[-3], std::string(" * Programmabbruch: Abbruch durch Signal SIG") +
                                     sigabbrev_np(signal) + ": 1 Mail des Outfiles unbeantwortet");
    EXPECT_EQ(console.end()[-2], " * Fataler Fehler: Programm abgebrochen!");
    EXPECT_EQ(console.end()[-1], "                   schließe geöffnete Dateien");
    const Lines log = box.Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back(), kLogClosing);
    // The mail whose reply waited for the signature is the one left.
    EXPECT_EQ(log.end()[-2], std::string(" * Abbruch durch Signal SIG") + sigabbrev_np(signal) +
                                 ": 1 Mail des Outfiles unbeantwortet");
    // What was written of the reply before the signature reached the disk.
    ExpectWholeLines(box, "INFILE.TXT");
    const std::vector<Mail> replies = box.Infile();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].Field('A'), "Carl Frei @ XY3");
    EXPECT_EQ(replies[0].body, (Lines{"Anna Neu @ XY5 als AL eingetragen", ""}));
  }
}

// The reader goes back to line starts: a subject continued in the body, a log block between
// the mails, a mail without body.
std::string SeekingOutfile() {
  Mail continued = PrivateMail("Carl Frei @ XY3", "Neuer ##", {"## AL", "Bert Neu @ XY6"});
  Mail noBody = PrivateMail("Carl Frei @ XY3", "Neuer AL", {});
  return "#LOG\r\n:#QZALT01\r\n:=QZNEU01\r\n" +
         OutfileText({NewLeader("Anna Neu @ XY5"), continued, noBody,
                      PrivateMail("Carl Frei @ XY3", "AL Liste", {"Bitte"})});
}

TEST(RunEnd, AnOutfileThatIsAPipeIsAnsweredLikeAFile) {
  Box box;
  box.WriteSettings(kSettings);
  std::filesystem::create_directory(box.path() + "/TMP");
  box.environment["TMP"] = box.path() + "/TMP";
  const std::string outfile = SeekingOutfile();
  box.WriteBytes("OUTFILE.TXT", outfile);
  ASSERT_EQ(box.Run().exitCode, 0);
  const std::string fromFile = box.ReadBytes("INFILE.TXT");
  const std::string listFromFile = box.ReadBytes("TALLYRIX.ALS");
  ASSERT_EQ(box.Infile().size(), 3u);
  std::filesystem::remove(box.path() + "/TALLYRIX.ALS");
  std::filesystem::remove(box.path() + "/OUTFILE.TXT");

  Pipe input;
  const pid_t pid = box.Start({"/oStdIn"}, {.input = input.reader});
  input.CloseReader();
  Feed(input.writer, outfile);
  input.CloseWriter();
  const RunResult run = box.Wait(pid);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(box.ReadBytes("INFILE.TXT"), fromFile);
  EXPECT_EQ(box.ReadBytes("TALLYRIX.ALS"), listFromFile);
  EXPECT_TRUE(std::filesystem::is_empty(box.path() + "/TMP")) << "the copy was not removed";
}

TEST(RunEnd, AnOutfilePipeThatCannotBeCopiedIsReported) {
  Box box;
  box.WriteSettings(kSettings);
  box.environment["TMP"] = box.path() + "/MISSING";
  Pipe input;
  const pid_t pid = box.Start({"/oStdIn"}, {.input = input.reader});
  input.CloseReader();
  Feed(input.writer, OutfileText({NewLeader("Anna Neu @ XY5")}));
  input.CloseWriter();
  const RunResult run = box.Wait(pid);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(
      run.ConsoleLines().back(),
      " * Programmabbruch: Konnte Outfile 'StdIn' nicht lesen: keine temporäre Kopie möglich!");
  const Lines log = box.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], " * Konnte Outfile 'StdIn' nicht lesen: keine temporäre Kopie möglich!");
  EXPECT_EQ(log[2], kLogClosing);
  EXPECT_FALSE(box.Exists("INFILE.TXT"));
}

}  // namespace
}  // namespace program_test
