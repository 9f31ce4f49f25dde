/*
 * Checks the parser alone, without arming a fault: one table of values that must be read field by
 * field, and one list of values that must be refused with the target left untouched.
 */
#include "run/fault_setting.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace run {
namespace {

using fileio::Fault;

// The rows name each of the seven kinds once, with both errors and with and without the lasting
// part.
TEST(FaultSettingTest, ReadsKindCountErrorAndLasting) {
  const struct {
    const char* value;
    Fault kind;
    std::uint32_t nth;
    int error;
    bool lasting;
  } cases[] = {
      {"write:3:ENOSPC", Fault::kWrite, 3, ENOSPC, false},
      {"flush:1:EIO:lasting", Fault::kFlush, 1, EIO, true},
      {"open:12:EIO", Fault::kOpen, 12, EIO, false},
      {"read:2:EIO", Fault::kRead, 2, EIO, false},
      {"fsync:1:ENOSPC", Fault::kFsync, 1, ENOSPC, false},
      {"rename:4:EIO", Fault::kRename, 4, EIO, false},
      {"delete:1:EIO:lasting", Fault::kDelete, 1, EIO, true},
  };
  for (const auto& c : cases) {
    FaultSetting setting;
    ASSERT_TRUE(ParseFaultSetting(c.value, setting)) << c.value;
    EXPECT_EQ(setting.kind, c.kind) << c.value;
    EXPECT_EQ(setting.nth, c.nth) << c.value;
    EXPECT_EQ(setting.error, c.error) << c.value;
    EXPECT_EQ(setting.lasting, c.lasting) << c.value;
  }
}

// Anything else arms nothing: a value set by mistake must not fail a call it does not
// clearly name.
TEST(FaultSettingTest, RefusesEveryOtherForm) {
  // Among these are missing fields, counts that are zero, negative or too large for 32 bits, and
  // words in the wrong case.
  for (const char* value :
       {"", "write", "write:3", "write:3:", "write:0:EIO", "write:-1:EIO", "write:x:EIO",
        "write:3:ENOENT", "write:3:eio", "Write:3:EIO", "chmod:1:EIO", "write:3:EIO:always",
        "write:3:EIO:lasting:", "write: 3:EIO", "write:99999999999:EIO", "none:1:EIO"}) {
    FaultSetting setting;
    // A mark that differs from the default 0, so that a write to the setting before the refusal
    // would show.
    setting.nth = 7;
    EXPECT_FALSE(ParseFaultSetting(value, setting)) << value;
    EXPECT_EQ(setting.nth, 7u) << value;
  }
}

}  // namespace
}  // namespace run
