/*
 * Ends the process at the point the environment names, flushing stdio first because _exit would
 * not.
 */
#include "gateway/turn_kill.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace gateway {

void KillPoint(std::string_view point) {
  const char* armed = std::getenv("TALLYRIX_MAIL_KILL");
  if (armed == nullptr || point != armed) return;
  std::fflush(nullptr);
  _exit(kKilledExit);
}

}  // namespace gateway
