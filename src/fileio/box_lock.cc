#include "fileio/box_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "fileio/dos_path.h"
#include "fileio/file_io.h"
#include "fileio/stop_request.h"

namespace fileio {

namespace {

// Short enough that a run which ends lets the next one begin at once, long enough to cost
// nothing while it waits.
constexpr long kRetryNanoseconds = 20'000'000;

int heldHandle = -1;
std::string heldPath;

// The wait is measured on a clock that TALLYRIX_NOW and changes of the host's time leave
// alone.
std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int OpenLockFile(const std::string& path, int flags) {
  for (;;) {
    const int handle = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (handle >= 0 || errno != EINTR) return handle;
    StopPoint();
  }
}

}  // namespace

LockOutcome TakeLock(std::string_view name, std::uint32_t waitSeconds, void (*onWait)()) {
  const std::string path = HostPath(name);
  if (heldHandle >= 0 && path == heldPath) {
    TrustAppendEnds();
    return LockOutcome::kTaken;
  }
  // Read access is all that flock needs, and all that a lock file owned by another user of
  // the box may give.
  const int handle = OpenLockFile(path, O_RDONLY | O_CREAT);
  if (handle < 0) return LockOutcome::kFailed;
  NoteCreated(path);
  const std::int64_t deadline =
      MonotonicNanoseconds() + static_cast<std::int64_t>(waitSeconds) * 1'000'000'000;
  bool told = false;
  while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    StopPoint();
    if (error == EINTR) continue;
    const std::int64_t left = deadline - MonotonicNanoseconds();
    if (error != EWOULDBLOCK || left <= 0) {
      ::close(handle);
      return error == EWOULDBLOCK ? LockOutcome::kBusy : LockOutcome::kFailed;
    }
    if (!told && onWait != nullptr) onWait();
    told = true;
    const timespec pause{0, left < kRetryNanoseconds ? static_cast<long>(left) : kRetryNanoseconds};
    // A signal cuts the pause short; the stop point above sees it on the next round.
    nanosleep(&pause, nullptr);
  }
  heldHandle = handle;
  heldPath = path;
  TrustAppendEnds();
  return LockOutcome::kTaken;
}

bool LockHeldElsewhere(std::string_view name) {
  const std::string path = HostPath(name);
  if (heldHandle >= 0 && path == heldPath) return false;
  const int handle = OpenLockFile(path, O_RDONLY);
  if (handle < 0) return false;
  // A shared lock is refused only while someone holds the exclusive one; it is given back
  // at once.
  const bool held = ::flock(handle, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(handle);
  return held;
}

}  // namespace fileio
