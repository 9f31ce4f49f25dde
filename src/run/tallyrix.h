// The program: start-up of every component, the command line, and Main with the phases of
// one run.
#ifndef TALLYRIX_RUN_TALLYRIX_H_
#define TALLYRIX_RUN_TALLYRIX_H_

#include <string>

#include <cstdint>

#include "text/fixed_text.h"

namespace run {

// The whole program; answers the exit code.
int TallyrixMain(int argc, char** argv);

// Initialises every component and registers it with the module registry.
void StartComponents();
// One run after StartComponents: banner, command line, settings and Main; answers the exit
// code. Installs no signal handlers, so that a harness in the same process (a fuzzer) can
// run it again and again.
int RunProgram(int argc, char** argv);

// Opens the log (appending), proves that the data file can be opened or created, opens the
// OUTFILE and creates the INFILE; stops at the first failure and answers why (empty when
// all are open). Files opened before a failure stay open for CloseFiles.
std::string OpenFiles();
// Closes the INFILE and the OUTFILE, writes the closing line and closes the log. An INFILE
// whose mails could not all be written is logged; a log that could not be written is shown
// on the console.
void CloseFiles();

// The phases of one run, each announced on the console.
void Main();

// Tallyrix's termination procedure: the fatal-abort lines, unless the run completed.
void FatalAbort();

// The most that LockWaitSeconds may ask a run to wait for the box's lock: a day.
inline constexpr std::int32_t kMaxLockWaitSeconds = 86400;

}  // namespace run

#endif  // TALLYRIX_RUN_TALLYRIX_H_
