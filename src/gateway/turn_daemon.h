// The daemon's run inside a turn, and how the turn knows afterwards that it ended whole.
#ifndef TALLYRIX_GATEWAY_TURN_DAEMON_H_
#define TALLYRIX_GATEWAY_TURN_DAEMON_H_

#include <string>
#include <string_view>
#include <vector>

#include "gateway/gateway_options.h"

namespace gateway {

// --tallyrix, else the tallyrix beside this program's executable, else "tallyrix" from PATH.
std::string DaemonProgram(const GatewayOptions& options);

// Runs program in the box with the arguments, its console output (standard output and
// error) going into the file consolePath. The descriptor keepFd (the turn's lock) stays open
// in the daemon, so that a daemon that outlives a killed turn keeps every other turn away
// until it ends. When it has ended, a last line "tallyrix-mail: exit status N" (or
// "tallyrix-mail: signal N") is added to the file and the file is flushed to the disk, since
// a later turn decides by it whether the run's INFILE is committed. False, with a reason, when
// the program could not be started.
bool RunDaemon(const std::string& program, const std::string& box,
               const std::vector<std::string>& arguments, const std::string& consolePath,
               int keepFd, std::string& error);

// The run ended whole: the daemon exited with 0, and its console shows that it read the whole
// OUTFILE (" - Outfile gelesen") and closed its log (" schließe Logfile ", the last line that
// a run writes after storing everything). The daemon exits with 0 also when it stops with
// " * Programmabbruch". Without the status line (a turn killed while the daemon ended), the
// console lines decide, and a line " * Programmabbruch" means not whole.
bool RunEndedWhole(std::string_view console);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_TURN_DAEMON_H_
