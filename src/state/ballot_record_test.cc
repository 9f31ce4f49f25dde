/*
 * Checks the stored form of a ballot against bytes laid down by hand. SampleBallot and SampleBytes
 * describe the same ballot, once as fields and once as bytes, so a change to one needs the same
 * change in the other. One test encodes the fields and compares, one decodes the bytes and
 * compares, and the last sends generated bytes through both directions.
 */
#include "state/ballot_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/strings.h"

namespace state {
namespace {

using Bytes = std::array<char, kBallotRecordSize>;

// Copies no NUL; the zeros behind a text come from the array, which SampleBytes clears first.
void Put(Bytes& b, std::size_t at, std::string_view s) {
  std::memcpy(b.data() + at, s.data(), s.size());
}

void PutBytes(Bytes& b, std::size_t at, std::initializer_list<unsigned char> bytes) {
  for (unsigned char c : bytes) b[at++] = static_cast<char>(c);
}

BallotRecord SampleBallot() {
  BallotRecord b;
  text::Assign(b.name, "Neue Gruppe MAUS.TEST");
  b.name[200] = 'x';  // behind the NUL: stored as well
  text::Assign(b.publicationId, "Q1234@HH2");
  text::Assign(b.publicationMsgId, "<Q1234@HH2.maus.de>");
  text::Assign(b.textFile, "QZ_CFV01.TXT");
  text::Assign(b.voteFile, "QZ_CFV01.VOT");
  text::Assign(b.items[0].ident, "JA");
  b.items[0].result = 1.5f;
  text::Assign(b.items[1].ident, "NEIN");  // 4 characters: no NUL
  b.items[1].result = -2.0f;
  b.eligibility = Eligibility::kSysops;
  // Bits 0 and 2 give 5, and 0x0100 sets a bit in the high byte: 0x0105 is stored as 05 01, which
  // shows swapped bytes.
  b.flags = kFlagOmov | kFlagCfo | 0x0100;
  b.votesPerVoter = kVotesNotGiven;
  b.endDate = {1997, 8, 16};
  text::Assign(b.group, "MAUS.INFO");
  text::Assign(b.initiator, "Anna Beispiel @ HH2");
  text::Assign(b.queriesTo, "Bert @ B");
  text::Assign(b.resultTo, "Anna Beispiel @ HH2,MAUS.INFO");
  text::Assign(b.key, "ABCDEFGHIJKLMNOP");
  b.state = BallotState::kStopped;
  return b;
}

// Written from the layout table with literal offsets, so it does not share the encoder's
// constants.
Bytes SampleBytes() {
  Bytes b{};
  Put(b, 0, "Neue Gruppe MAUS.TEST");
  b[200] = 'x';
  Put(b, 256, "Q1234@HH2");
  Put(b, 288, "<Q1234@HH2.maus.de>");
  Put(b, 544, "QZ_CFV01.TXT");
  Put(b, 558, "QZ_CFV01.VOT");
  Put(b, 572, "JA");
  // The bits of 1.5f are 0x3FC00000, low byte first.
  PutBytes(b, 576, {0x00, 0x00, 0xC0, 0x3F});  // 1.5f
  Put(b, 580, "NEIN");
  PutBytes(b, 584, {0x00, 0x00, 0x00, 0xC0});  // -2.0f
  PutBytes(b, 828, {0x03});
  PutBytes(b, 829, {0x05, 0x01});
  PutBytes(b, 831, {0xFF, 0xFF});
  // 1997 is 0x07CD; month 8 and day 16 (0x10) take two bytes each as well.
  PutBytes(b, 833, {0xCD, 0x07, 0x08, 0x00, 0x10, 0x00});
  Put(b, 839, "MAUS.INFO");
  Put(b, 880, "Anna Beispiel @ HH2");
  Put(b, 930, "Bert @ B");
  Put(b, 980, "Anna Beispiel @ HH2,MAUS.INFO");
  Put(b, 1236, "ABCDEFGHIJKLMNOP");
  PutBytes(b, 1268, {0x02});
  return b;
}

TEST(BallotRecordTest, EncodesTheGoldenBytes) {
  Bytes out;
  // Differs from the zeros expected behind the texts, so a byte that the encoder leaves out is
  // noticed.
  out.fill('\x55');
  EncodeBallot(SampleBallot(), out);
  const Bytes expected = SampleBytes();
  for (std::size_t i = 0; i < kBallotRecordSize; ++i) {
    // Stops at the first difference, whose offset leads to the field in the layout table; a
    // shifted field would otherwise report many bytes after it.
    ASSERT_EQ(out[i], expected[i]) << "at offset " << i;
  }
}

TEST(BallotRecordTest, DecodesTheGoldenBytes) {
  BallotRecord b;
  DecodeBallot(SampleBytes(), b);
  const BallotRecord sample = SampleBallot();
  // Compares all the bytes, since view() ends at the NUL and would miss the 'x' at 200.
  EXPECT_EQ(b.name.bytes, sample.name.bytes);
  EXPECT_EQ(b.publicationId.view(), "Q1234@HH2");
  EXPECT_EQ(b.publicationMsgId.view(), "<Q1234@HH2.maus.de>");
  EXPECT_EQ(b.textFile.view(), "QZ_CFV01.TXT");
  EXPECT_EQ(b.voteFile.view(), "QZ_CFV01.VOT");
  EXPECT_EQ(b.items[0].ident.view(), "JA");
  EXPECT_EQ(b.items[0].result, 1.5f);
  EXPECT_EQ(b.items[1].ident.view(), "NEIN");
  EXPECT_EQ(b.items[1].result, -2.0f);
  EXPECT_TRUE(b.items[2].ident.empty());
  EXPECT_EQ(b.eligibility, Eligibility::kSysops);
  EXPECT_EQ(b.flags, 0x0105);
  EXPECT_EQ(b.votesPerVoter, kVotesNotGiven);
  EXPECT_EQ(b.endDate, (dates::Date{1997, 8, 16}));
  EXPECT_EQ(b.group.view(), "MAUS.INFO");
  EXPECT_EQ(b.initiator.view(), "Anna Beispiel @ HH2");
  EXPECT_EQ(b.queriesTo.view(), "Bert @ B");
  EXPECT_EQ(b.resultTo.view(), "Anna Beispiel @ HH2,MAUS.INFO");
  EXPECT_EQ(b.key.view(), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(b.state, BallotState::kStopped);
}

// Every byte pattern, NaN payloads and bytes behind NULs included, comes back unchanged.
TEST(BallotRecordTest, ArbitraryBytesSurviveDecodeAndEncode) {
  Bytes in;
  std::uint32_t x = 12345;
  for (char& c : in) {
    // A fixed seed and unsigned wrap-around give the same bytes in every run. The top byte is
    // taken because the low bits of such a generator repeat after a short cycle.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  // 0x7F800001 has all exponent bits set and the quiet bit clear; a copy that altered the NaN
  // would change these bytes.
  PutBytes(in, 576, {0x01, 0x00, 0x80, 0x7F});  // a signalling NaN as an item result
  BallotRecord b;
  DecodeBallot(in, b);
  Bytes out{};
  EncodeBallot(b, out);
  EXPECT_EQ(out, in);
}

}  // namespace
}  // namespace state
