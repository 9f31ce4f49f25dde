// The stored form of one BallotRecord: 1269 bytes, every field byte-aligned, numbers
// little-endian. The same bytes are one record of the data file, so this layout must never
// change without a new major version of that file.
//
//   offset  size  field
//        0   256  name
//      256    32  publicationId
//      288   256  publicationMsgId
//      544    14  textFile
//      558    14  voteFile
//      572   256  items: 32 x (ident 4 bytes, result IEEE-754 single, 4 bytes)
//      828     1  eligibility
//      829     2  flags
//      831     2  votesPerVoter
//      833     6  endDate: year, month, day, 2 bytes each
//      839    41  group
//      880    50  initiator
//      930    50  queriesTo
//      980   256  resultTo
//     1236    32  key
//     1268     1  state
//
// Text fields are stored with all their bytes, also those behind the NUL.
#ifndef TALLYRIX_STATE_BALLOT_RECORD_H_
#define TALLYRIX_STATE_BALLOT_RECORD_H_

#include <cstddef>
#include <span>

#include "state/ballot_table.h"

namespace state {

inline constexpr std::size_t kBallotRecordSize = 1269;

inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kPublicationIdOffset = 256;
inline constexpr std::size_t kPublicationMsgIdOffset = 288;
inline constexpr std::size_t kTextFileOffset = 544;
inline constexpr std::size_t kVoteFileOffset = 558;
inline constexpr std::size_t kItemsOffset = 572;
inline constexpr std::size_t kItemSize = 8;
inline constexpr std::size_t kItemResultOffset = 4;  // within one item
inline constexpr std::size_t kEligibilityOffset = 828;
inline constexpr std::size_t kFlagsOffset = 829;
inline constexpr std::size_t kVotesPerVoterOffset = 831;
inline constexpr std::size_t kEndDateOffset = 833;
inline constexpr std::size_t kGroupOffset = 839;
inline constexpr std::size_t kInitiatorOffset = 880;
inline constexpr std::size_t kQueriesToOffset = 930;
inline constexpr std::size_t kResultToOffset = 980;
inline constexpr std::size_t kKeyOffset = 1236;
inline constexpr std::size_t kStateOffset = 1268;

using BallotBytes = std::span<char, kBallotRecordSize>;
using ConstBallotBytes = std::span<const char, kBallotRecordSize>;

// Writes exactly kBallotRecordSize bytes.
void EncodeBallot(const BallotRecord& ballot, BallotBytes out);
// Sets every field of the record from the bytes.
void DecodeBallot(ConstBallotBytes in, BallotRecord& ballot);

}  // namespace state

#endif  // TALLYRIX_STATE_BALLOT_RECORD_H_
