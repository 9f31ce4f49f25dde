// The loop over the mails of the OUTFILE: every mail gets one log line, mails from other
// boxes (unless remote access is allowed) and from programs are turned away, public
// messages are passed over, and the subject selects the command whose handler answers.
#ifndef TALLYRIX_RUN_DISPATCH_H_
#define TALLYRIX_RUN_DISPATCH_H_

#include <cstdint>

namespace run {

// The phase " ... ReadOutfile": reads and dispatches every mail of runlog::outfileHandle,
// emptying state::currentMail after each one.
void ProcessOutfile();

// For the log of a run that is stopped: the mails of the OUTFILE that have not been dealt
// with, the one being answered included; -1 while no OUTFILE is open and copied yet. Reads
// the rest of the OUTFILE: the run cannot go on afterwards.
std::int64_t UnansweredMails();

}  // namespace run

#endif  // TALLYRIX_RUN_DISPATCH_H_
