/*
 * Converts a BallotRecord to and from its stored bytes field by field, so that neither the padding
 * nor the byte order of the machine gets into them. EncodeBallot drives a Writer and DecodeBallot
 * a Reader through the same sequence of fields. Both work at a running position, and the offset
 * passed along is only compared with it. The compile-time checks tie these offsets to the
 * capacities of the text fields, so a changed field concerns the header's offsets, this chain and
 * both functions together.
 */
#include "state/ballot_record.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>

namespace state {

namespace {

// The layout is a chain: each field starts where the one before it ends.
static_assert(kPublicationIdOffset == kNameOffset + decltype(BallotRecord::name)::kCapacity);
static_assert(kPublicationMsgIdOffset ==
              kPublicationIdOffset + decltype(BallotRecord::publicationId)::kCapacity);
static_assert(kTextFileOffset ==
              kPublicationMsgIdOffset + decltype(BallotRecord::publicationMsgId)::kCapacity);
static_assert(kVoteFileOffset == kTextFileOffset + decltype(BallotRecord::textFile)::kCapacity);
static_assert(kItemsOffset == kVoteFileOffset + decltype(BallotRecord::voteFile)::kCapacity);
static_assert(kItemResultOffset == decltype(BallotItem::ident)::kCapacity);
static_assert(kItemSize == kItemResultOffset + 4);
// 572 + 32 * 8 = 828.
static_assert(kEligibilityOffset == kItemsOffset + kBallotItems * kItemSize);
static_assert(kFlagsOffset == kEligibilityOffset + 1);
static_assert(kVotesPerVoterOffset == kFlagsOffset + 2);
static_assert(kEndDateOffset == kVotesPerVoterOffset + 2);
static_assert(kGroupOffset == kEndDateOffset + 6);
static_assert(kInitiatorOffset == kGroupOffset + decltype(BallotRecord::group)::kCapacity);
static_assert(kQueriesToOffset == kInitiatorOffset + decltype(BallotRecord::initiator)::kCapacity);
static_assert(kResultToOffset == kQueriesToOffset + decltype(BallotRecord::queriesTo)::kCapacity);
static_assert(kKeyOffset == kResultToOffset + decltype(BallotRecord::resultTo)::kCapacity);
static_assert(kStateOffset == kKeyOffset + decltype(BallotRecord::key)::kCapacity);
static_assert(kBallotRecordSize == kStateOffset + 1);
// The bit casts need a float of 4 bytes, and the stored bits mean the same number only in the IEEE
// format.
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

// Appends fields in layout order; `at` is the field's documented offset, checked in debug
// builds so that a field written out of order cannot slip through.
struct Writer {
  // A view of the caller's buffer: the fields are written straight into it.
  BallotBytes out;
  std::size_t pos = 0;

  // The bytes go to pos, not to `at`, so the order of the calls alone decides where a field lands.
  void Bytes(std::size_t at, std::span<const char> bytes) {
    assert(pos == at);
    (void)at;
    std::memcpy(out.data() + pos, bytes.data(), bytes.size());
    pos += bytes.size();
  }
  void U8(std::size_t at, std::uint8_t v) {
    const char b[1] = {static_cast<char>(v)};
    Bytes(at, b);
  }
  // Shifts put the low byte first on every machine: 1997 is 0x07CD and is written as CD 07.
  void U16(std::size_t at, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    Bytes(at, b);
  }
  void U32(std::size_t at, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    Bytes(at, b);
  }
};

// The counterpart of Writer: it takes the fields in the same order and moves pos past each one.
// Values are passed on as they are, without a range check.
struct Reader {
  ConstBallotBytes in;
  std::size_t pos = 0;

  void Bytes(std::size_t at, std::span<char> bytes) {
    assert(pos == at);
    (void)at;
    std::memcpy(bytes.data(), in.data() + pos, bytes.size());
    pos += bytes.size();
  }
  // A plain char may be signed; the cast keeps a byte such as 0xCD from turning negative when it
  // is widened.
  std::uint8_t Byte() { return static_cast<std::uint8_t>(in[pos++]); }
  std::uint8_t U8(std::size_t at) {
    assert(pos == at);
    (void)at;
    return Byte();
  }
  std::uint16_t U16(std::size_t at) {
    assert(pos == at);
    (void)at;
    // Read in a statement of its own, because the operands of | have no fixed order of evaluation
    // and both calls to Byte move pos.
    const std::uint16_t lo = Byte();
    return static_cast<std::uint16_t>(lo | (Byte() << 8));
  }
  std::uint32_t U32(std::size_t at) {
    // The low half comes first, again as a separate step; the second U16 checks its own offset,
    // two bytes further on.
    const std::uint32_t lo = U16(at);
    return lo | (static_cast<std::uint32_t>(U16(at + 2)) << 16);
  }
};

}  // namespace

void EncodeBallot(const BallotRecord& b, BallotBytes out) {
  Writer w{out};
  w.Bytes(kNameOffset, b.name.bytes);
  w.Bytes(kPublicationIdOffset, b.publicationId.bytes);
  w.Bytes(kPublicationMsgIdOffset, b.publicationMsgId.bytes);
  w.Bytes(kTextFileOffset, b.textFile.bytes);
  w.Bytes(kVoteFileOffset, b.voteFile.bytes);
  for (std::size_t i = 0; i < kBallotItems; ++i) {
    // Item 1 starts at 572 + 8 = 580, and its result at 584.
    const std::size_t item = kItemsOffset + i * kItemSize;
    w.Bytes(item, b.items[i].ident.bytes);
    // The bits of the float are stored, not its value converted to an integer, which would turn
    // 1.5 into 1.
    w.U32(item + kItemResultOffset, std::bit_cast<std::uint32_t>(b.items[i].result));
  }
  w.U8(kEligibilityOffset, static_cast<std::uint8_t>(b.eligibility));
  w.U16(kFlagsOffset, b.flags);
  w.U16(kVotesPerVoterOffset, b.votesPerVoter);
  w.U16(kEndDateOffset, b.endDate.year);
  w.U16(kEndDateOffset + 2, b.endDate.month);
  w.U16(kEndDateOffset + 4, b.endDate.day);
  w.Bytes(kGroupOffset, b.group.bytes);
  w.Bytes(kInitiatorOffset, b.initiator.bytes);
  w.Bytes(kQueriesToOffset, b.queriesTo.bytes);
  w.Bytes(kResultToOffset, b.resultTo.bytes);
  w.Bytes(kKeyOffset, b.key.bytes);
  w.U8(kStateOffset, static_cast<std::uint8_t>(b.state));
  // Notices a field missing at the end, where no later offset check follows.
  assert(w.pos == kBallotRecordSize);
}

void DecodeBallot(ConstBallotBytes in, BallotRecord& b) {
  Reader r{in};
  r.Bytes(kNameOffset, b.name.bytes);
  r.Bytes(kPublicationIdOffset, b.publicationId.bytes);
  r.Bytes(kPublicationMsgIdOffset, b.publicationMsgId.bytes);
  r.Bytes(kTextFileOffset, b.textFile.bytes);
  r.Bytes(kVoteFileOffset, b.voteFile.bytes);
  for (std::size_t i = 0; i < kBallotItems; ++i) {
    const std::size_t item = kItemsOffset + i * kItemSize;
    r.Bytes(item, b.items[i].ident.bytes);
    b.items[i].result = std::bit_cast<float>(r.U32(item + kItemResultOffset));
  }
  // A number without an enumerator is kept, so encoding writes the same byte again; ClassIndex and
  // EligibilityText deal with it on use.
  b.eligibility = static_cast<Eligibility>(r.U8(kEligibilityOffset));
  b.flags = r.U16(kFlagsOffset);
  b.votesPerVoter = r.U16(kVotesPerVoterOffset);
  b.endDate.year = r.U16(kEndDateOffset);
  b.endDate.month = r.U16(kEndDateOffset + 2);
  b.endDate.day = r.U16(kEndDateOffset + 4);
  r.Bytes(kGroupOffset, b.group.bytes);
  r.Bytes(kInitiatorOffset, b.initiator.bytes);
  r.Bytes(kQueriesToOffset, b.queriesTo.bytes);
  r.Bytes(kResultToOffset, b.resultTo.bytes);
  r.Bytes(kKeyOffset, b.key.bytes);
  b.state = static_cast<BallotState>(r.U8(kStateOffset));
  assert(r.pos == kBallotRecordSize);
}

}  // namespace state
