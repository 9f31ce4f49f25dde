// A turn killed at a chosen moment, for whole-program tests. The environment variable
//   TALLYRIX_MAIL_KILL=point
// makes the turn end at once (_exit with status 99, no clean-up, as after a SIGKILL) the first
// time it reaches the point:
//   after-daemon   the daemon's run has ended and its console output is stored; nothing is
//                  committed yet
//   after-commit   the run's spool entry exists; its messages are still in new/
//   mid-delivery   the first mail of a spool entry has been delivered and recorded
// A value of any other form arms nothing. What a setting left behind by mistake can cause
// is what a crash at that point causes, which the next turn repairs.
#ifndef TALLYRIX_GATEWAY_TURN_KILL_H_
#define TALLYRIX_GATEWAY_TURN_KILL_H_

#include <string_view>

namespace gateway {

inline constexpr int kKilledExit = 99;

void KillPoint(std::string_view point);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_TURN_KILL_H_
