/*
 * Admits one turn per box with a non-blocking flock, and a mark file tells the holder that another
 * turn was turned away. The open descriptor carries the lock through unlocking and retaking, so it
 * is closed only when the turn is over.
 */
#include "gateway/turn_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "gateway/turn_files.h"

namespace gateway {

namespace {

std::string InBox(const std::string& box, const char* name) {
  return box + "/" + name;
}

TurnLockOutcome TryLock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return TurnLockOutcome::kTaken;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? TurnLockOutcome::kBusy : TurnLockOutcome::kFailed;
  }
}

bool SetMark(const std::string& box) {
  // Only the file's presence counts, so setting the mark twice changes nothing.
  const int fd = ::open(InBox(box, kTurnMarkFile).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

TurnLockOutcome TakeTurnLock(const std::string& box, TurnLock& lock) {
  CloseTurnLock(lock);
  lock.box = box;
  lock.fd = ::open(InBox(box, kTurnLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock.fd < 0) return TurnLockOutcome::kFailed;
  return RetakeTurnLock(lock);
}

TurnLockOutcome RetakeTurnLock(TurnLock& lock) {
  const TurnLockOutcome first = TryLock(lock.fd);
  if (first != TurnLockOutcome::kBusy) return first;
  // The mark must come before the second try. In the other order, the holder could unlock and look
  // for it in between, and neither process would do the waiting work.
  if (!SetMark(lock.box)) return TurnLockOutcome::kFailed;
  return TryLock(lock.fd);
}

void UnlockTurn(TurnLock& lock) {
  if (lock.fd >= 0) ::flock(lock.fd, LOCK_UN);
}

void CloseTurnLock(TurnLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);
  // Makes a second close harmless.
  lock.fd = -1;
}

void ClearTurnMark(const std::string& box) {
  RemoveFile(InBox(box, kTurnMarkFile));
}

bool TurnMarkSet(const std::string& box) {
  return PathExists(InBox(box, kTurnMarkFile));
}

}  // namespace gateway
