/*
 * Maps a stored record to its kind; whatever is not CFO counts as CFV.
 */
#include "ballots/ballot_kind.h"

namespace ballots {

BallotKind KindOf(const state::BallotRecord& ballot) {
  return ballot.IsCfo() ? BallotKind::kCfo : BallotKind::kCfv;
}

}  // namespace ballots
