// The loop over the mails of the OUTFILE: every mail gets one log line, mails from other
// boxes (unless remote access is allowed) and from programs are turned away, public
// messages are passed over, and the subject selects the command whose handler answers.
#ifndef TALLYRIX_RUN_DISPATCH_H_
#define TALLYRIX_RUN_DISPATCH_H_

namespace run {

// The phase " ... ReadOutfile": reads and dispatches every mail of runlog::outfileHandle,
// emptying state::currentMail after each one.
void ProcessOutfile();

}  // namespace run

#endif  // TALLYRIX_RUN_DISPATCH_H_
