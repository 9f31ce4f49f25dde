// "tallyrix-mail run": one whole turn of the gateway on a box: recovery, delivery of what
// is spooled, the new messages through the daemon, commit, delivery.
//
// The files of a turn in the box, beside the gateway's lock (turn_lock.h) and spool
// (turn_spool.h); the box's own OUTFILE and INFILE names stay the box's:
//   GWOUT.TXT   the OUTFILE made of the inbox's new messages
//   GWIN.TXT    the daemon's INFILE of the run
//   GWPEND.TXT  the run's list of messages (the spool's NAMES.TXT format), written before
//               the daemon starts: a turn that finds it knows that a run was under way
//   GWCON.TXT   the daemon's console output with the turn's line of its exit status, which
//               tells a later turn whether that run ended whole
// A turn ends with 0 when everything went, 1 when the daemon's run did not end whole or some
// mail waits in the spool for the next turn, 2 when it could not work on the box at all.
#ifndef TALLYRIX_GATEWAY_MAIL_TURN_H_
#define TALLYRIX_GATEWAY_MAIL_TURN_H_

#include "gateway/gateway_options.h"

namespace gateway {

inline constexpr const char* kTurnOutfile = "GWOUT.TXT";
inline constexpr const char* kTurnInfile = "GWIN.TXT";
inline constexpr const char* kTurnRunList = "GWPEND.TXT";
inline constexpr const char* kTurnConsole = "GWCON.TXT";

int RunTurn(const GatewayOptions& options);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_MAIL_TURN_H_
