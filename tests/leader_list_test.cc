// The vote-leader list across a run that changes the leaders, when the program may not read
// the list or not write its directory: the list stays as it was, and the log says so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace program_test {
namespace {

using Lines = std::vector<std::string>;

const Lines kList = {"+:Anna Beispiel @ XY1"};

mode_t ModeOf(const Box& box, std::string_view name) {
  struct stat st {};
  EXPECT_EQ(stat((box.path() + "/" + std::string(name)).c_str(), &st), 0) << name;
  return st.st_mode & 07777;
}

// A box whose settings name the vote leader Carl Frei @ XY3, who enters a new leader.
class LeaderListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.WriteSettings({"AllowRemoteAccess := TRUE;", "AL.0.Name := 'Carl Frei @ XY3';"});
    box.WriteOutfile({PrivateMail("Carl Frei @ XY3", "Neuer AL", {"Bert Neu @ XY5"})});
    box.WriteLines("TALLYRIX.ALS", kList);
    list = box.ReadBytes("TALLYRIX.ALS");
  }

  // Runs the box; the list file is as it was, and the reply confirms nothing but says
  // that the list could not be stored.
  Lines RunAndKeepTheList(mode_t mode) {
    const RunResult run = box.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    const std::vector<Mail> replies = box.Infile();
    EXPECT_EQ(replies.size(), 1u);
    if (!replies.empty()) {
      const Lines& body = replies.front().body;
      EXPECT_NE(std::find(body.begin(), body.end(),
                          "Die AL-Liste konnte nicht gespeichert werden und bleibt unverändert."),
                body.end());
      for (const std::string& line : body) EXPECT_EQ(line.find("eingetragen"), std::string::npos);
    }
    EXPECT_EQ(ModeOf(box, "TALLYRIX.ALS"), mode);
    chmod((box.path() + "/TALLYRIX.ALS").c_str(), 0644);
    EXPECT_EQ(box.ReadBytes("TALLYRIX.ALS"), list);
    EXPECT_FALSE(box.Exists("TALLYRIX.$AL"));
    return box.Log();
  }

  Box box;
  std::string list;
};

TEST_F(LeaderListTest, AListThatCannotBeReadIsLeftAlone) {
  ASSERT_EQ(chmod((box.path() + "/TALLYRIX.ALS").c_str(), 0), 0);
  box.RunUnprivileged(true);
  const Lines log = RunAndKeepTheList(0);
  EXPECT_NE(std::find(log.begin(), log.end(),
                      " * (DoNewAL): AL-Liste nicht gespeichert, Änderungen verworfen"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      " * (WriteChefs): Cheffile 'TALLYRIX.ALS' wurde nicht gelesen und bleibt "
                      "deshalb unverändert!"),
            log.end());
}

// The program may write its exchange files and its log and lock the box, but not create a
// file beside them.
TEST_F(LeaderListTest, EveryEntryThatCannotBeWrittenIsLogged) {
  for (const char* name : {"TALLYRIX.LOG", "INFILE.TXT", "TALLYRIX.DAT", "TALLYRIX.LCK"}) {
    box.WriteBytes(name, "");
  }
  box.RunUnprivileged(false);
  for (const char* name : {"TALLYRIX.LOG", "INFILE.TXT", "TALLYRIX.DAT"}) box.HandOver(name);
  const Lines log = RunAndKeepTheList(0644);
  // Anna from the list and Bert from the mail when the reply is to be stored; Carl of the
  // settings is not the list's. At the end of the run the table is Anna alone again.
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       " * (WriteChefs): Konnte Cheffile 'TALLYRIX.ALS' nicht neu anlegen!"),
            3);
}

}  // namespace
}  // namespace program_test
