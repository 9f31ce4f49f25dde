#include "run/module_registry.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/console.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace run {

std::array<ModuleRecord, kMaxModules> moduleRegistry;
std::size_t moduleCount = 0;

namespace {

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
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

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  RunTerminationProcedures();
  text::ConsoleFlush();
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
  }
  // A fault repeats when the faulting instruction runs again and then takes its former
  // course; a signal that was sent (abort, kill) has to be sent once more.
  if (info == nullptr || info->si_code <= 0) raise(signal);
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
  // Each record leaves the registry before its procedure runs, so a procedure that ends
  // the program again (Halt, a fault) continues with the ones below it.
  while (moduleCount > 0) {
    ModuleRecord& r = moduleRegistry[--moduleCount];
    const TerminationProc terminate = r.terminate;
    r = ModuleRecord{};
    if (terminate != nullptr) terminate();
  }
  terminating = false;
}

void InstallTerminationHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  std::atexit(TerminateAtExit);
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], &action, &previousActions[i]);
  }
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
