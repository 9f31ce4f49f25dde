// A failing disk on demand, for whole-program tests. The environment variable
//   TALLYRIX_FAULT=kind:n:error[:lasting]
// makes the n-th call to the operating system of that kind, counted from the start of the
// program, fail with the error, and with ":lasting" every later call of the kind as well
// (a full disk). kind is open, read, write, flush, fsync, rename or delete (the kinds of
// fileio::Fault), n a number from 1, error ENOSPC or EIO; "write:3:ENOSPC" fails the third
// write. The program behaves exactly as on a disk that fails that way: it stores nothing it
// cannot store and says so, which is all a setting left behind by mistake can cause.
//
// It is read once, when the program starts; a value of any other form arms nothing. Both
// are shown on the console, and at the end of the run how many calls were failed.
#ifndef TALLYRIX_RUN_FAULT_SETTING_H_
#define TALLYRIX_RUN_FAULT_SETTING_H_

#include <cstdint>
#include <string_view>

#include "fileio/file_io.h"

namespace run {

struct FaultSetting {
  fileio::Fault kind = fileio::Fault::kNone;
  std::uint32_t nth = 0;
  int error = 0;
  bool lasting = false;
};

// TRUE and setting := the fault that the value describes; FALSE, setting unchanged, for a
// value of any other form.
bool ParseFaultSetting(std::string_view value, FaultSetting& setting);

// Arms the fault of TALLYRIX_FAULT, when set, and tells the console.
void ArmFaultFromEnvironment();

// The console line with the number of calls failed, when a fault was armed.
void ReportInjectedFaults();

}  // namespace run

#endif  // TALLYRIX_RUN_FAULT_SETTING_H_
