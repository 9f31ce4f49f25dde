/*
 * Tests the parts of the check that need no full installation: column layout, line counting,
 * recognition of the skeleton's descriptions, user counting and the numeric limits of the
 * settings. The file tests write each row's bytes under one name in a temporary directory, so a
 * row replaces the file of the row before. The settings test works on the global state::settings
 * instead, which it resets before each row and once more at the end, so that its values do not
 * leak into later tests.
 */
#include "run/install_check.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "state/settings.h"
#include "state/user_record.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace run {
namespace {

using Lines = std::vector<std::string>;

TEST(InstallCheckColumns, WidthsCountCp437CharactersAndTheLastColumnIsNotPadded) {
  // The second column is 15 wide because of "Ein langer Name", so the five characters of "Größe"
  // get ten blanks of padding and the two between columns. Counted as seven UTF-8 bytes, they
  // would get two too few.
  EXPECT_EQ(Columns({{"Art", "Name", "Zustand"},
                     {"CFV", std::string("Größe"_cp), std::string("läuft"_cp)},
                     {"CFO", "Ein langer Name", "x"}}),
            (Lines{
                "   Art  Name             Zustand",
                std::string("   CFV  Größe            läuft"_cp),
                "   CFO  Ein langer Name  x",
            }));
  EXPECT_EQ(Columns({}), Lines{});
}

TEST(InstallCheckLines, EveryLineCountsAlsoALastOneWithoutItsEnd) {
  testing_support::ScopedTempDir dir;
  const struct {
    std::string bytes;
    std::int64_t lines;
  } cases[] = {
      {"", 0},
      {"a\r\n", 1},
      {"a\r\nb", 2},
      {"\r\n\r\n\r\n", 3},
      // Lines longer than a buffer of the file layer, and more of them than fit in one.
      {std::string(5000, 'x') + "\r\n" + std::string(5000, 'y'), 2},
      {[] {
         std::string many;
         // Each line has 16 bytes with its line end, so the file comes to 48000 bytes.
         for (int i = 0; i < 3000; ++i) many += "Anna @ DEMO|JA\r\n";
         return many;
       }(),
       3000},
  };
  for (const auto& c : cases) {
    dir.Write("QZ_CFV01.VOT", c.bytes);
    EXPECT_EQ(CountLines(dir.Join("QZ_CFV01.VOT")), c.lines) << c.bytes.substr(0, 20);
  }
  // A missing file answers -1, which keeps it apart from an empty one with 0 lines.
  EXPECT_EQ(CountLines(dir.Join("FEHLT.VOT")), -1);
}

// A description is the skeleton's by its "%" lines, whatever its comments, blanks, line ends
// and letter case; one that names anything else, or the same lines under another box, is not.
TEST(InstallCheckSamples, TheSkeletonsDescriptionsAreKnownByTheirLines) {
  const std::string demo = "; Beispiel\r\n%B Anna Beispiel ; Betreiber\r\n%S Bert Muster\r\n";
  EXPECT_TRUE(IsSkeletonExp("DEMO", demo));
  EXPECT_TRUE(IsSkeletonExp("demo", "%b anna beispiel\n%S Bert Muster  "));
  EXPECT_FALSE(IsSkeletonExp("DEMO", demo + "%S Dora Eigen\r\n"));
  // The order of the "%" lines matters: the same two lines swapped are no longer the skeleton's.
  EXPECT_FALSE(IsSkeletonExp("DEMO", "%S Bert Muster\r\n%B Anna Beispiel\r\n"));
  EXPECT_FALSE(IsSkeletonExp("NORD", demo));
  EXPECT_TRUE(IsSkeletonExp("NORD2", "; anders kommentiert\n%D NORD ; zweiter Name\n"));
  EXPECT_FALSE(IsSkeletonExp("NORD2", ""));
}

// Only the deleted mark takes a record out of the count: of 'S', deleted and blank, two remain. A
// rest one byte short of a full record adds nothing.
TEST(InstallCheckUsers, DeletedRecordsAndAShortRestAreNoUsers) {
  testing_support::ScopedTempDir dir;
  const auto record = [](char mark) {
    state::UserRecord user;
    user.mark = mark;
    text::Assign(user.surname, "Muster");
    std::array<char, state::kUserRecordSize> bytes{};
    state::EncodeUserRecord(user, bytes);
    // The size is passed along because a zero byte in the record would otherwise end the string
    // early.
    return std::string(bytes.data(), bytes.size());
  };
  const struct {
    std::string bytes;
    std::int64_t users;
  } cases[] = {
      {"", 0},
      {record('S') + record(state::kDeletedUserMark) + record(' '), 2},
      {record(' ') + std::string(state::kUserRecordSize - 1, ' '), 1},
  };
  for (const auto& c : cases) {
    dir.Write("MUSER.DAT", c.bytes);
    EXPECT_EQ(CountUsers(dir.Join("MUSER.DAT")), c.users) << c.bytes.size();
  }
  EXPECT_EQ(CountUsers(dir.Join("FEHLT.DAT")), -1);
}

// The numbers at both edges of the values that work; every other setting at its zero value,
// which the checks of texts, files and directories let pass.
TEST(InstallCheckSettings, NumbersOutsideTheirRangeAreProblems) {
  // The first two rows hold the lowest and highest values that pass. In the last row the mail
  // limit and the grace days are 0, which is allowed, so five problems remain instead of seven.
  // One openCfos value feeds two settings and therefore gives two lines.
  const struct {
    std::int32_t maxMessageSize;
    std::int32_t mailLimit;
    std::uint16_t timeout;
    std::uint16_t grace;
    std::uint16_t openCfos;
    std::int32_t lockWait;
    Lines problems;  // the beginnings of the problem lines
  } cases[] = {
      {1027, 0, 7, 0, 1, 0, {}},
      {2147483647, 2147483647, 65535, 7, 32, 86400, {}},
      {1026,
       -1,
       6,
       8,
       33,
       86401,
       {"MaxMessageSize ist 1026, erlaubt sind 1027 bis 2147483647 (",
        "MailLimitNet ist -1, erlaubt sind 0 bis 2147483647 (",
        "DefaultTimeoutCFV ist 6, erlaubt sind 7 bis 65535 (",
        "VoteGraceDays ist 8, erlaubt sind 0 bis 7 (",
        "MaxOpenCfosPerUser ist 33, erlaubt sind 1 bis 32 (",
        "MaxOpenCfosOthers ist 33, erlaubt sind 1 bis 32 (",
        "LockWaitSeconds ist 86401, erlaubt sind 0 bis 86400 ("}},
      {0,
       0,
       0,
       0,
       0,
       -1,
       {"MaxMessageSize ist 0,", "DefaultTimeoutCFV ist 0,", "MaxOpenCfosPerUser ist 0,",
        "MaxOpenCfosOthers ist 0,", "LockWaitSeconds ist -1,"}},
  };
  config::DisposeConfig();
  for (const auto& c : cases) {
    state::InitSettings();
    state::Settings& s = state::settings;
    s.maxMessageSize = c.maxMessageSize;
    s.mailLimitNet = c.mailLimit;
    s.mailLimitMausNet = s.mailLimitLocal = 0;
    s.defaultTimeoutCfv = c.timeout;
    // The settings that no row varies get passing values, so a row's problems come only from its
    // own numbers.
    s.defaultTimeoutCfo = 7;
    s.voteGraceDays = c.grace;
    s.maxOpenCfosPerUser = s.maxOpenCfosOthers = c.openCfos;
    s.lockWaitSeconds = c.lockWait;
    Problems problems;
    CheckSettings(true, problems);
    // A wrong count must end the test here, as the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(problems.size(), c.problems.size()) << c.maxMessageSize;
    for (std::size_t i = 0; i < problems.size(); ++i) {
      EXPECT_TRUE(problems[i].starts_with(c.problems[i])) << problems[i];
    }
  }
  state::InitSettings();
}

}  // namespace
}  // namespace run
