// A request to stop from outside (SIGTERM, SIGINT, SIGHUP) is only recorded by its signal
// handler. The run acts on it at its stop points, where no allocation and no update of the
// file layer's records is under way: between mails, at the start of every buffer fill of a
// read, and in every blocking wait (the box's lock, a named pipe). The file layer is the
// lowest layer that waits, so the request lives here.
#ifndef TALLYRIX_FILEIO_STOP_REQUEST_H_
#define TALLYRIX_FILEIO_STOP_REQUEST_H_

#include <csignal>

namespace fileio {

// 0, or the signal that asked the run to stop. Written by the signal handler alone.
extern volatile std::sig_atomic_t stopSignal;

// What ends the run at a stop point: called with the signal, it does not return. None is
// set where nothing installed the handlers (a fuzzer, the unit tests): requests are then
// never recorded either.
using StopProcedure = void (*)(int signal);
void SetStopProcedure(StopProcedure procedure);

// Ends the run through the stop procedure when a stop was requested; returns otherwise, and
// always while the procedure runs, whose own reads pass stop points too.
void StopPoint();

}  // namespace fileio

#endif  // TALLYRIX_FILEIO_STOP_REQUEST_H_
