/*
 * Checks the encoded bytes against a hand-made record and decodes them again.
 */
#include "state/mausvar_record.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace state {
namespace {

TEST(MausVarRecordTest, EncoderWritesTheCountedNameAtItsOffsetAndZerosElsewhere) {
  std::array<char, kMausVarSize> bytes;
  // With 'x' everywhere beforehand, a byte that the encoder skips shows up.
  bytes.fill('x');
  EncodeMausVar("DEMO", bytes);
  std::string expected(kMausVarSize, '\0');
  expected.replace(63, 5,
                   "\x04"
                   "DEMO");
  EXPECT_EQ(std::string(bytes.data(), bytes.size()), expected);
  EXPECT_EQ(DecodeMausVarBoxName(bytes), "DEMO");

  // Ten characters are cut to the seven that the field holds.
  EncodeMausVar("ABCDEFGHIJ", bytes);
  EXPECT_EQ(bytes[63], 7);
  EXPECT_EQ(DecodeMausVarBoxName(bytes), "ABCDEFG");
}

}  // namespace
}  // namespace state
