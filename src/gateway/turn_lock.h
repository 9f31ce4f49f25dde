// The gateway's own lock on a box, apart from the daemon's TALLYRIX.LCK: it covers the whole
// turn (recovery, spool, the daemon's run, commit), which the daemon's lock cannot. An
// exclusive flock on GWMAIL.LCK in the box. A turn that finds it held leaves the mark
// GWMAIL.MRK and ends; the holder looks for the mark after unlocking and, when it is set,
// takes the lock again and does another turn, so that a message delivered during a turn does
// not wait for the next delivery.
#ifndef TALLYRIX_GATEWAY_TURN_LOCK_H_
#define TALLYRIX_GATEWAY_TURN_LOCK_H_

#include <string>

namespace gateway {

inline constexpr const char* kTurnLockFile = "GWMAIL.LCK";
inline constexpr const char* kTurnMarkFile = "GWMAIL.MRK";

enum class TurnLockOutcome { kTaken, kBusy, kFailed };

struct TurnLock {
  std::string box;
  int fd = -1;
};

// Never waits. When the lock is held elsewhere, the mark is set and the lock tried once more:
// a holder that unlocked before the mark was there has not looked for it, so the lock is free
// then and this turn takes it.
TurnLockOutcome TakeTurnLock(const std::string& box, TurnLock& lock);
// Tries the lock held by this process's descriptor again after UnlockTurn.
TurnLockOutcome RetakeTurnLock(TurnLock& lock);
void UnlockTurn(TurnLock& lock);
void CloseTurnLock(TurnLock& lock);

// The holder clears the mark before it looks at the inbox: what came before is seen by this
// turn.
void ClearTurnMark(const std::string& box);
bool TurnMarkSet(const std::string& box);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_TURN_LOCK_H_
