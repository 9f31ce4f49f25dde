#include "runlog/log.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "runlog/run_state.h"
#include "tests/support/mail_writer_fixture.h"

namespace runlog {
namespace {

using testing_support::Lines;

class LogTest : public testing_support::MailWriterTest {};

// Written at once or piece by piece, the log holds what LogPart of each piece would give.
TEST_F(LogTest, LogPartsWritesWhatEachPieceWouldWrite) {
  const std::string longPiece(3000, 'x');
  for (const bool debug : {false, true}) {
    SetLogOptions({.debug = debug});
    LogParts({" < MId: ", "A1", " von ", "", "Anna @ XY1"});
    LogLine(":");
    LogParts({"lang ", longPiece, " Ende"});
    LogLine("");
  }
  EXPECT_EQ(Log(), (Lines{" < MId: A1 von Anna @ XY1:", "lang " + longPiece + " Ende",
                          " < MId: A1 von Anna @ XY1:", "lang " + longPiece + " Ende"}));
}

}  // namespace
}  // namespace runlog
