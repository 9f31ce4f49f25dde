/*
 * Checks the layout of version lines, the order in which termination procedures run, and how the
 * process behaves at each kind of end. The registry is shared by the whole process, so a test that
 * registers modules first calls InitModuleRegistry. Tests that end the process run their steps in
 * a child process through EXPECT_EXIT; its memory is lost, so the parent judges it by exit status
 * and by what it wrote to stderr.
 */
#include "run/module_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fileio/stop_request.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace run {
namespace {

struct VersionCase {
  std::uint16_t major;
  std::uint16_t minor;
  char release;
  const char* line;  // UTF-8
};

TEST(VersionLine, PadsNameVersionAndDate) {
  // The major number is right-aligned in three columns after the 21 of the name, so 1.2 and 12.0
  // have their dots in the same column, and the date starts after 35 characters whatever the
  // release mark.
  const VersionCase cases[] = {
      {0, 0, ' ', "Name                               17.10.1996"},
      {0, 0, '\0', "Name                               17.10.1996"},
      {0, 0, '5', "Name                               17.10.1996/5"},
      {1, 2, 'a', "Name                   1.2 alpha   17.10.1996"},
      {1, 2, 'b', "Name                   1.2 ß       17.10.1996"},
      {1, 2, 'r', "Name                   1.2         17.10.1996"},
      {1, 2, '3', "Name                   1.2.3       17.10.1996"},
      {12, 0, 'x', "Name                  12.0 x       17.10.1996"},
      {0, 7, ' ', "Name                   0.7         17.10.1996"},
  };
  for (const VersionCase& c : cases) {
    ModuleRecord r;
    text::Assign(r.name, "Name");
    r.major = c.major;
    r.minor = c.minor;
    r.release = c.release;
    r.date = dates::Date{1996, 10, 17};
    // Compared after conversion, because the padding counts CP437 bytes: ß is one byte there but
    // two in UTF-8. A failure prints the mark as a number, since '\0' would not show.
    EXPECT_EQ(text::Cp437ToUtf8(VersionLine(r)), c.line)
        << c.major << "." << c.minor << " mark " << int{c.release};
  }
}

// A TerminationProc is a plain function pointer and cannot capture, so the procedures leave their
// trace in a global.
std::string calls;
void First() {
  calls += "first ";
}
void Second() {
  calls += "second ";
}

TEST(ModuleRegistry, TerminatesNewestFirstAndOnlyOnce) {
  InitModuleRegistry();
  RegisterModule("First", 0, 0, ' ', 1997, 1, 1, First);
  RegisterModule("NoProcedure", 0, 0, ' ', 1997, 1, 1, nullptr);
  RegisterModule("Second", 0, 0, ' ', 1997, 1, 1, Second);
  // Three registrations plus the registry's own record.
  ASSERT_EQ(moduleCount, 4u);
  EXPECT_EQ(moduleRegistry[0].name.view(), "ModReg");
  calls.clear();
  RunTerminationProcedures();
  EXPECT_EQ(calls, "second first ");
  EXPECT_EQ(moduleCount, 0u);
  // The first run emptied the registry, so this one finds nothing to call and the text stays as it
  // was.
  RunTerminationProcedures();
  EXPECT_EQ(calls, "second first ");
}

// Writes to stderr because that is the stream EXPECT_EXIT matches.
void MarkFirst() {
  std::fputs("first-ran\n", stderr);
}
void HaltAgain() {
  Halt(3);
}

// The ways out of the program: each must run the termination procedures.
TEST(ModuleRegistryDeathTest, EveryEndRunsTheTerminationProcedures) {
  // The procedure under test is registered last and so runs before MarkFirst; "first-ran" then
  // proves that the run went on past it.
  const auto setUp = [](TerminationProc second) {
    InitModuleRegistry();
    RegisterModule("First", 0, 0, ' ', 1997, 1, 1, MarkFirst);
    RegisterModule("Second", 0, 0, ' ', 1997, 1, 1, second);
    InstallTerminationHandlers();
  };
  EXPECT_EXIT(
      {
        setUp(nullptr);
        Halt(128);
      },
      testing::ExitedWithCode(128), "first-ran");
  EXPECT_EXIT(
      {
        setUp(nullptr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "first-ran");
  // Halt from inside a termination procedure: the exit code is its own and the remaining
  // procedures still run.
  EXPECT_EXIT(
      {
        setUp(HaltAgain);
        std::exit(0);
      },
      testing::ExitedWithCode(3), "first-ran");
  // A request to stop is only recorded; the next stop point ends the program by it.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // The order of the two texts shows that the procedures run at the stop point and not in the
    // handler. A signal that was not recorded gives exit code 1, which KilledBySignal rejects.
    EXPECT_EXIT(
        {
          setUp(nullptr);
          raise(signal);
          if (fileio::stopSignal != signal) std::exit(1);
          std::fputs("recorded\n", stderr);
          fileio::StopPoint();
        },
        testing::KilledBySignal(signal), "recorded\nfirst-ran")
        << strsignal(signal);
  }
}

// Uses write, which is async-signal-safe, without the terminating NUL. If it fails, _Exit skips
// the exit handlers and the code 9 fails the test.
void FaultProcedure() {
  static constexpr char kText[] = "fault-procedure\n";
  if (write(STDERR_FILENO, kText, sizeof kText - 1) < 0) std::_Exit(9);
}

// A fault may strike inside the termination procedures' own steps: only the fault
// procedure runs, and the signal takes its course.
TEST(ModuleRegistryDeathTest, AFaultRunsOnlyTheFaultProcedure) {
  // Not SIGSEGV, SIGBUS or SIGFPE: AddressSanitizer's handlers of those stand behind ours.
  for (const int signal : {SIGABRT, SIGILL}) {
    // Were HaltAgain called, the child would exit with code 3 instead of dying by the signal. The
    // anchored pattern also rejects any further output.
    EXPECT_EXIT(
        {
          InitModuleRegistry();
          RegisterModule("First", 0, 0, ' ', 1997, 1, 1, HaltAgain);
          InstallTerminationHandlers();
          SetFaultProcedure(FaultProcedure);
          raise(signal);
        },
        testing::KilledBySignal(signal), "^fault-procedure\n$")
        << strsignal(signal);
  }
}

// SIGHUP must be ignored before the handlers are installed, as they respect only what is already
// set. With the read end closed, the write has to return EPIPE; a failed step aborts, which is not
// exit code 0.
TEST(ModuleRegistryDeathTest, AClosedPipeAndAnIgnoredStopRequestDoNotEndTheProgram) {
  EXPECT_EXIT(
      {
        InitModuleRegistry();
        RegisterModule("First", 0, 0, ' ', 1997, 1, 1, MarkFirst);
        signal(SIGHUP, SIG_IGN);
        InstallTerminationHandlers();
        raise(SIGHUP);
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        close(ends[0]);
        if (write(ends[1], "x", 1) != -1 || errno != EPIPE) std::abort();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "first-ran");
}

}  // namespace
}  // namespace run
