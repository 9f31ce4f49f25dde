// The module registry: every component registers once while it starts, with its version and
// an optional termination procedure. However the program ends (return from main, Halt, any
// std::exit, or a request to stop), the termination procedures run once, newest first.
#ifndef TALLYRIX_RUN_MODULE_REGISTRY_H_
#define TALLYRIX_RUN_MODULE_REGISTRY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dates/date_time.h"
#include "text/fixed_text.h"

namespace run {

using TerminationProc = void (*)();

struct ModuleRecord {
  text::FixedText<21> name;
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  char release = ' ';
  dates::Date date;
  TerminationProc terminate = nullptr;
};

// Room for every component of the program and a few spare.
inline constexpr std::size_t kMaxModules = 24;

extern std::array<ModuleRecord, kMaxModules> moduleRegistry;
// In registration order: moduleRegistry[0, moduleCount).
extern std::size_t moduleCount;

// Empties the registry and registers the registry itself ("ModReg") first.
void InitModuleRegistry();

// Appends a record; a registration beyond kMaxModules is dropped.
void RegisterModule(std::string_view name, std::uint16_t major, std::uint16_t minor, char release,
                    std::uint16_t year, std::uint16_t month, std::uint16_t day,
                    TerminationProc terminate);

// One line of the version report: the name padded to 21, the version (only when major or
// minor is not 0) and the line padded to 35, the date, and "/" + digit for a digit release
// of version 0.0.
text::FixedText<64> VersionLine(const ModuleRecord& record);
// One console line per record, in registration order.
void ReportVersions();

// Calls every termination procedure, newest first, each at most once, then empties the
// registry. A procedure that calls Halt does not stop the remaining ones; a stop request
// arriving meanwhile waits until they are done.
void RunTerminationProcedures();

// Makes RunTerminationProcedures run at every end of the process: std::exit and return
// from main, and a request to stop (SIGTERM, SIGINT, SIGHUP; one that the caller ignores
// stays ignored), which the handler only records and the run carries out at its next stop
// point (fileio/stop_request.h; EndBySignal unless the program sets its own procedure).
// The fatal signals of a run-time failure (bad memory access, arithmetic fault, illegal
// instruction, abort) run only the fault procedure. Either signal then takes its former
// course. SIGPIPE is ignored: a write to a pipe whose reader has gone fails instead.
void InstallTerminationHandlers();

// What the handler of a fault signal does before the signal takes its course, in place of
// the termination procedures, which may allocate and write through buffers: the fault may
// have struck inside either. It must be async-signal-safe.
using FaultProcedure = void (*)();
void SetFaultProcedure(FaultProcedure procedure);

// Runs the termination procedures, then ends the process by the signal: how a request to
// stop ends the run at a stop point.
[[noreturn]] void EndBySignal(int signal);

// An orderly stop with an exit code, e.g. 128 for a data file of the wrong format. The
// termination procedures run; the caller's run counts as not completed.
[[noreturn]] void Halt(int code);

}  // namespace run

#endif  // TALLYRIX_RUN_MODULE_REGISTRY_H_
