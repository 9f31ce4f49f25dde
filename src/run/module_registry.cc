#include "run/module_registry.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fileio/stop_request.h"
#include "text/console.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace run {

std::array<ModuleRecord, kMaxModules> moduleRegistry;
std::size_t moduleCount = 0;

namespace {

// The run-time failures (bad memory access, arithmetic fault, illegal instruction, abort)
// and, behind them, the requests to stop from outside (kill, Ctrl-C, a terminal hanging up).
constexpr std::array<int, 8> kFatalSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                              SIGABRT, SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kFirstStopRequest = 5;
std::array<struct sigaction, kFatalSignals.size()> previousActions{};
bool handlersInstalled = false;
bool terminating = false;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view ReleaseText(const char& release) {
  switch (release) {
    case 'a':
      return "alpha";
    case 'b':
      return "ß"_cp;
    case 'r':
    case '\0':
      return {};
    default:
      return {&release, 1};
  }
}

FaultProcedure faultProcedure = nullptr;

// The previous action of the signal comes back, so that raising it again takes its former
// course.
void RestorePreviousAction(int signal) {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
  }
}

// Only async-signal-safe steps: the run may have been stopped inside an allocation or an
// update of the file layer's records.
void OnFault(int signal) {
  if (faultProcedure != nullptr) faultProcedure();
  RestorePreviousAction(signal);
  // The signal stays blocked until the handler returns and then takes its former course;
  // a fault would repeat anyway, but a signal that was sent has to be sent once more.
  raise(signal);
}

// The run looks at the request at its next stop point (fileio/stop_request.h).
void OnStopRequest(int signal) {
  fileio::stopSignal = signal;
}

// The fatal signals from the index on.
sigset_t SignalSet(std::size_t first) {
  sigset_t set;
  sigemptyset(&set);
  for (std::size_t i = first; i < kFatalSignals.size(); ++i) sigaddset(&set, kFatalSignals[i]);
  return set;
}

void TerminateAtExit() {
  RunTerminationProcedures();
}

}  // namespace

void InitModuleRegistry() {
  moduleRegistry = {};
  moduleCount = 0;
  RegisterModule("ModReg", 0, 0, ' ', 1996, 10, 17, nullptr);
}

void RegisterModule(std::string_view name, std::uint16_t major, std::uint16_t minor, char release,
                    std::uint16_t year, std::uint16_t month, std::uint16_t day,
                    TerminationProc terminate) {
  if (moduleCount >= kMaxModules) return;
  ModuleRecord& r = moduleRegistry[moduleCount++];
  r = ModuleRecord{};
  text::Assign(r.name, name);
  r.major = major;
  r.minor = minor;
  r.release = release;
  r.date = dates::Date{year, month, day};
  r.terminate = terminate;
}

text::FixedText<64> VersionLine(const ModuleRecord& record) {
  text::FixedText<64> line;
  text::Assign(line, record.name.view());
  text::Pad(line, 21, ' ');
  const bool versioned = record.major != 0 || record.minor != 0;
  if (versioned) {
    char major[8];
    std::snprintf(major, sizeof major, "%3u", static_cast<unsigned>(record.major));
    text::Append(line, major);
    text::Append(line, ".");
    text::Append(line, std::to_string(record.minor));
    text::Append(line, IsDigit(record.release) ? "." : " ");
    text::Append(line, ReleaseText(record.release));
  }
  text::Pad(line, 35, ' ');
  text::Append(line, dates::DateToString(record.date, '.'));
  if (!versioned && IsDigit(record.release)) {
    text::Append(line, "/");
    text::Append(line, {&record.release, 1});
  }
  return line;
}

void ReportVersions() {
  for (std::size_t i = 0; i < moduleCount; ++i) text::ConsoleLine(VersionLine(moduleRegistry[i]));
}

void RunTerminationProcedures() {
  terminating = true;
  // A stop request waits until the files are closed; it would close them a second time.
  const sigset_t stopRequests = SignalSet(kFirstStopRequest);
  sigset_t previousMask;
  sigprocmask(SIG_BLOCK, &stopRequests, &previousMask);
  // Each record leaves the registry before its procedure runs, so a procedure that ends
  // the program again (Halt, a fault) continues with the ones below it.
  while (moduleCount > 0) {
    ModuleRecord& r = moduleRegistry[--moduleCount];
    const TerminationProc terminate = r.terminate;
    r = ModuleRecord{};
    if (terminate != nullptr) terminate();
  }
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  terminating = false;
}

void InstallTerminationHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  std::atexit(TerminateAtExit);
  fileio::SetStopProcedure(EndBySignal);
  // A console whose reader has gone must not end the run; its writes just fail.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  // Without SA_RESTART: a wait in a system call ends with the signal, so the stop point
  // behind it sees the request. A second request takes the signal's default course.
  action.sa_flags = SA_RESETHAND;
  action.sa_mask = SignalSet(0);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], nullptr, &previousActions[i]);
    // A stop request that the caller chose to ignore (nohup, a background job) stays so.
    const bool ignored =
        (previousActions[i].sa_flags & SA_SIGINFO) == 0 && previousActions[i].sa_handler == SIG_IGN;
    if (i >= kFirstStopRequest && ignored) continue;
    action.sa_handler = i >= kFirstStopRequest ? OnStopRequest : OnFault;
    sigaction(kFatalSignals[i], &action, nullptr);
  }
}

void SetFaultProcedure(FaultProcedure procedure) {
  faultProcedure = procedure;
}

void EndBySignal(int signal) {
  RunTerminationProcedures();
  text::ConsoleFlush();
  RestorePreviousAction(signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // A caller's own handler took the signal and returned.
  std::_Exit(128 + signal);
}

void Halt(int code) {
  if (terminating) {
    // std::exit must not be entered again from inside the termination procedures.
    RunTerminationProcedures();
    std::fflush(nullptr);
    std::_Exit(code);
  }
  std::exit(code);
}

}  // namespace run
