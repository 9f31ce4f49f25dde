// The lock of a box, which lets one run at a time change its files: an exclusive flock on
// the lock file beside the data file, taken before the run opens any file for writing and
// held to its end. flock, not fcntl: an fcntl lock is dropped as soon as any descriptor of
// the file is closed. The descriptor closes on exec and the program never closes it, so the
// kernel releases the lock when the process ends, however it ends: a killed run leaves no
// stale lock, and the file itself is never deleted.
#ifndef TALLYRIX_FILEIO_BOX_LOCK_H_
#define TALLYRIX_FILEIO_BOX_LOCK_H_

#include <cstdint>
#include <string_view>

namespace fileio {

enum class LockOutcome : std::uint8_t {
  kTaken,   // held from now on, to the end of the process
  kBusy,    // another process held it for the whole wait
  kFailed,  // the lock file can neither be opened nor created, or cannot be locked
};

// Takes the lock on the file, creating it when missing. While another process holds it,
// tries again until waitSeconds have passed (0: once), and calls onWait (may be null) at the
// first refusal; the wait is a stop point. Taking the lock that this process already holds
// (a harness that runs the program again) answers kTaken at once.
LockOutcome TakeLock(std::string_view name, std::uint32_t waitSeconds, void (*onWait)());

// TRUE when the file exists and another process holds the lock. Opens the file only when it
// exists, for reading, and creates nothing.
bool LockHeldElsewhere(std::string_view name);

}  // namespace fileio

#endif  // TALLYRIX_FILEIO_BOX_LOCK_H_
