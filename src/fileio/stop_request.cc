/*
 * Polls the recorded signal and hands it to the installed procedure; stopping is set first, so
 * stop points inside that procedure return.
 */
#include "fileio/stop_request.h"

namespace fileio {

volatile std::sig_atomic_t stopSignal = 0;

namespace {
StopProcedure stopProcedure = nullptr;
bool stopping = false;
}  // namespace

void SetStopProcedure(StopProcedure procedure) {
  stopProcedure = procedure;
}

void StopPoint() {
  const int signal = stopSignal;
  if (signal == 0 || stopProcedure == nullptr || stopping) [[likely]]
    return;
  stopping = true;
  stopProcedure(signal);
}

}  // namespace fileio
