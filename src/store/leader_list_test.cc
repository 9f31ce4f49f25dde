/*
 * Checks the leader list against real files in a temporary directory: what gets into the table,
 * what is written back, and who counts as a leader. The fixture makes that directory the current
 * one, so the relative names of the settings, list and log files all land there. Tests fill the
 * table either through ReadChefs or directly through SetTable, then compare it as a plain vector
 * from Table(). Log() shows whether a step reported anything. The table, the settings and
 * leaderListRead are global, so each test has to start from a known state.
 */
#include "store/leader_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/leader_table.h"
#include "state/settings.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace store {
namespace {

// A comparable copy of a table entry, so that one EXPECT_EQ checks names, sources and order
// together.
struct Entry {
  std::string name;
  state::LeaderSource source;
  bool operator==(const Entry&) const = default;
};
using Entries = std::vector<Entry>;

// The used entries; they must be packed from entry 0 on.
Entries Table() {
  Entries entries;
  // Set at the first unused entry; a used one after that breaks the packing that TableFull and
  // AddLeader depend on.
  bool gap = false;
  for (const state::LeaderEntry& e : state::leaderTable) {
    if (e.name.empty()) {
      gap = true;
      continue;
    }
    EXPECT_FALSE(gap) << "entry behind an unused one: " << e.name.view();
    entries.push_back({std::string(e.name.view()), e.source});
  }
  return entries;
}

// The table as if the list had been read.
void SetTable(const Entries& entries) {
  // Without this WriteChefs would refuse to touch the file, as these tests do not call ReadChefs
  // first.
  store::leaderListRead = true;
  state::InitLeaderTable();
  for (const Entry& e : entries) {
    ASSERT_TRUE(AddLeader(e.name, static_cast<state::LeaderSource>(e.source)));
  }
}

// Each line ends in CR LF, the form in which the list and the log are compared byte for byte.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string bytes;
  for (std::string_view line : lines) bytes += std::string(line) + "\r\n";
  return bytes;
}

class LeaderListTest : public ::testing::Test {
 protected:
  // The directory change has already happened when this runs, since the members are built before
  // SetUp. The log is a real file, so that Log() can read back what WriteChefs reports.
  void SetUp() override {
    runlog::InitRunState();
    state::InitSettings();
    state::InitLeaderTable();
    text::Assign(state::settings.confPath, "CONF\\");
    std::filesystem::create_directory(dir.Join("CONF"));
    ASSERT_TRUE(fileio::CreateFile(runlog::logFile, "TALLYRIX.LOG", fileio::Access::kWriteOnly,
                                   fileio::CreateKind::kReplace));
  }
  // Runs before the members are destroyed, so the log is closed while its directory still exists.
  // The global table is emptied for the next test.
  void TearDown() override {
    fileio::CloseFile(runlog::logFile);
    config::DisposeConfig();
    state::InitLeaderTable();
  }

  // Must come before ReadChefs, which asks the loaded configuration for the AL names.
  void Settings(std::initializer_list<std::string_view> lines) {
    dir.Write("TALLYRIX.CFG", Lines(lines));
    ASSERT_TRUE(config::ReadConfigFile("TALLYRIX.CFG"));
  }
  std::string Log() {
    // The log is still open for writing; without the flush its latest lines could be missing from
    // the file.
    fileio::FlushFile(runlog::logFile);
    return dir.Read("TALLYRIX.LOG");
  }

  // Declared before cwd, whose initializer needs its path; destruction runs the other way round.
  testing_support::ScopedTempDir dir;
  testing_support::ScopedCurrentDir cwd{dir.path()};
};

TEST_F(LeaderListTest, ReadsSettingsThenListAndWritesTheListBack) {
  // AL.32 lies past the last number asked for, 31, and is ignored. The 90 characters of AL.1 are
  // cut to 80, and it comes first because the numbers are tried in rising order, not in file
  // order.
  Settings({"AL.3.Name := Carl Frei @ XY3;", "AL.31.Name := SYSOP;", "AL.32.Name := Zu Weit @ X;",
            "AL.1.Name := " + std::string(90, 'x') + ";"});
  // Four of these eight lines become leaders. "+Emil" loses its E as the character behind the
  // mark, the lone "1" has no name, and "?" and "-" are no marks.
  dir.Write("TALLYRIX.ALS", Lines({"+:Anna Beispiel @ XY1", "1:Bert Muster @ XY2", "?:Fremd @ XY9",
                                   "+ Dora Nix @ XY4  ", "+Emil Weg @ XY5", "", "1", "-:Weg @ X"}));
  ReadChefs();
  EXPECT_EQ(Table(), (Entries{{std::string(80, 'x'), state::LeaderSource::kFromSettings},
                              {"Carl Frei @ XY3", state::LeaderSource::kFromSettings},
                              {"SYSOP", state::LeaderSource::kFromSettings},
                              {"Anna Beispiel @ XY1", state::LeaderSource::kFromList},
                              {"Bert Muster @ XY2", state::LeaderSource::kOneTime},
                              {"Dora Nix @ XY4", state::LeaderSource::kFromList},
                              {"mil Weg @ XY5", state::LeaderSource::kFromList}}));

  // The three settings leaders stay out of the file, and each kept line gets the ":" form,
  // whatever stood behind its mark before.
  WriteChefs();
  EXPECT_EQ(dir.Read("TALLYRIX.ALS"), Lines({"+:Anna Beispiel @ XY1", "1:Bert Muster @ XY2",
                                             "+:Dora Nix @ XY4", "+:mil Weg @ XY5"}));
  EXPECT_EQ(Log(), "");
}

TEST_F(LeaderListTest, TakesTheFirst32Leaders) {
  Settings({"AL.0.Name := Carl Frei @ XY3;"});
  std::string list;
  for (int i = 0; i < 40; ++i) list += "+:Leiter " + std::to_string(i) + " @ XY1\r\n";
  dir.Write("TALLYRIX.ALS", list);
  ReadChefs();
  const Entries entries = Table();
  ASSERT_EQ(entries.size(), 32u);
  // One settings leader leaves 31 slots for the list, which take numbers 0 to 30.
  EXPECT_EQ(entries.back().name, "Leiter 30 @ XY1");

  WriteChefs();
  const std::string written = dir.Read("TALLYRIX.ALS");
  // The expected last line is 19 bytes long, CR LF included.
  EXPECT_EQ(written.substr(written.size() - 19), "+:Leiter 30 @ XY1\r\n");
  EXPECT_EQ(written.find("Carl"), std::string::npos);
}

TEST_F(LeaderListTest, TableWithoutListEntriesRemovesTheFile) {
  dir.Write("TALLYRIX.ALS", Lines({"+:Anna Beispiel @ XY1"}));
  // Only a settings leader is in the table, so there is nothing to write and the file goes.
  SetTable({{"Carl Frei @ XY3", state::LeaderSource::kFromSettings}});
  WriteChefs();
  EXPECT_FALSE(dir.Exists("TALLYRIX.ALS"));
  WriteChefs();  // nothing to delete: no error
  EXPECT_FALSE(dir.Exists("TALLYRIX.ALS"));
  EXPECT_EQ(Log(), "");
}

TEST_F(LeaderListTest, WriteFailureIsLoggedForEveryEntryAndLeavesNoNewFile) {
  SetTable({{"Anna Beispiel @ XY1", state::LeaderSource::kFromList},
            {"Bert Muster @ XY2", state::LeaderSource::kOneTime}});
  // The directory FEHLT does not exist, so the new file cannot be created.
  text::Assign(runlog::fileNames.leaderList, "FEHLT\\TALLYRIX.ALS");
  WriteChefs();
  // A directory in the way of the rename: the new file is dropped, nothing else changes.
  std::filesystem::create_directory(dir.Join("BESETZT"));
  text::Assign(runlog::fileNames.leaderList, "BESETZT");
  WriteChefs();
  EXPECT_TRUE(std::filesystem::is_directory(dir.Join("BESETZT")));
  // Two list entries and two failed writes make four lines.
  EXPECT_EQ(Log(),
            Lines({" * (WriteChefs): Konnte Cheffile 'FEHLT\\TALLYRIX.ALS' nicht neu anlegen!",
                   " * (WriteChefs): Konnte Cheffile 'FEHLT\\TALLYRIX.ALS' nicht neu anlegen!",
                   " * (WriteChefs): Konnte Cheffile 'BESETZT' nicht neu anlegen!",
                   " * (WriteChefs): Konnte Cheffile 'BESETZT' nicht neu anlegen!"}));
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    files.push_back(e.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted before comparing. The exact
  // list also proves that no half-made file is left.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"BESETZT", "CONF", "TALLYRIX.LOG"}));
}

TEST_F(LeaderListTest, UnreadableListIsLeftAlone) {
  const std::string list = Lines({"+:Anna Beispiel @ XY1"});
  dir.Write("TALLYRIX.ALS", list);
  // Permissions would not stop a run as root: the open fails through the file layer.
  fileio::SetFaultForTesting(fileio::Fault::kOpen, 1, EACCES);
  EXPECT_FALSE(ReadChefs());
  // Proves that the failure came from the injected fault and not from some other cause.
  EXPECT_EQ(fileio::InjectedFaultsForTesting(), 1u);
  fileio::SetFaultForTesting(fileio::Fault::kNone);
  // With this entry in the table, an unguarded WriteChefs would replace Anna's line by Bert's.
  AddLeader("Bert Muster @ XY2", state::LeaderSource::kFromList);
  EXPECT_FALSE(store::leaderListRead);
  EXPECT_FALSE(WriteChefs());
  EXPECT_EQ(dir.Read("TALLYRIX.ALS"), list);
  EXPECT_EQ(Log(), Lines({" * (WriteChefs): Cheffile 'TALLYRIX.ALS' wurde nicht gelesen und "
                          "bleibt deshalb unverändert!"_cp}));
}

TEST_F(LeaderListTest, AddAndRemoveKeepTheTablePacked) {
  SetTable({{"A @ X1", state::LeaderSource::kFromList},
            {"B @ X2", state::LeaderSource::kOneTime},
            {"C @ X3", state::LeaderSource::kFromSettings}});
  RemoveLeader(0);
  EXPECT_EQ(Table(), (Entries{{"B @ X2", state::LeaderSource::kOneTime},
                              {"C @ X3", state::LeaderSource::kFromSettings}}));
  // Neither an unused slot nor the no-leader value may shift anything.
  RemoveLeader(5);  // unused
  RemoveLeader(state::kNoLeader);
  EXPECT_EQ(Table().size(), 2u);
  ASSERT_TRUE(AddLeader("D @ X4", state::LeaderSource::kFromList));
  EXPECT_EQ(Table().back(), (Entry{"D @ X4", state::LeaderSource::kFromList}));
  // Removing from the end down keeps the lower index valid for the second call.
  RemoveLeader(2);
  RemoveLeader(1);
  EXPECT_EQ(Table(), (Entries{{"B @ X2", state::LeaderSource::kOneTime}}));

  // B is still there, so 31 more names fill all 32 slots.
  for (int i = 1; i < 32; ++i)
    ASSERT_TRUE(AddLeader(std::to_string(i) + " @ X9", state::LeaderSource::kFromList));
  const Entries full = Table();
  EXPECT_FALSE(AddLeader("Zu Viel @ X5", state::LeaderSource::kFromList));
  EXPECT_EQ(Table(), full);
  // For the last slot nothing moves down; it is only cleared.
  RemoveLeader(31);
  EXPECT_EQ(Table().size(), 31u);

  // The freed slot takes the name, cut to the 128 characters an entry holds.
  AddLeader(std::string(200, 'n'), state::LeaderSource::kFromList);
  EXPECT_EQ(Table().back().name, std::string(128, 'n'));
  ReleaseLeaders();
  EXPECT_TRUE(Table().empty());
}

TEST_F(LeaderListTest, FindsLeadersBySysopRightsAndAlias) {
  dir.Write("CONF/XY1.EXP", Lines({"%S Dora Nix", "%S Fritz Fest", "%S Bert Muster"}));
  dir.Write("CONF/XY2.EXP", Lines({"%G Bert Muster @ XY1"}));
  dir.Write("CONF/NEBEN.EXP", Lines({"%S Carl Frei", "%D HAUPT"}));
  dir.Write("CONF/HAUPT.EXP", Lines({"; Hauptbox"}));
  // SYSOP stands first on purpose: a sysop with an own entry further down must still get that one,
  // not index 0.
  SetTable({{"SYSOP", state::LeaderSource::kFromList},
            {"Anna Beispiel @ XY1", state::LeaderSource::kFromList},
            {"Bert Muster @ XY1", state::LeaderSource::kFromList},
            {"Carl Frei @ HAUPT", state::LeaderSource::kOneTime},
            {"Fritz Fest @ XY1", state::LeaderSource::kFromSettings}});
  struct Case {
    std::string_view address;
    std::size_t index;  // kNoLeader: not a leader
  };
  // Emil is no sysop, so the SYSOP entry does not cover him. Carl has no entry at NEBEN and is
  // found through his name at HAUPT.
  for (const Case& c : {Case{"anna beispiel@xy1", 1}, Case{"Anna Beispiel @ XY2", state::kNoLeader},
                        // His right at XY1 counts under the name he has there.
                        Case{"Bert Muster @ XY2", 2}, Case{"Carl Frei @ NEBEN", 3},
                        // A sysop's own entry comes before the SYSOP entry.
                        Case{"Fritz Fest @ XY1", 4}, Case{"Dora Nix @ XY1", 0},
                        Case{"Emil Weg @ XY1", state::kNoLeader}}) {
    // Starting from kNoLeader also shows that a failed search leaves the index unchanged.
    std::size_t index = state::kNoLeader;
    EXPECT_EQ(FindLeader(c.address, index), c.index != state::kNoLeader) << c.address;
    EXPECT_EQ(index, c.index) << c.address;
  }

  // Dora is still a sysop, but without a SYSOP entry that gives her no leader.
  RemoveLeader(0);
  std::size_t index = state::kNoLeader;
  EXPECT_FALSE(FindLeader("Dora Nix @ XY1", index));
  EXPECT_EQ(index, state::kNoLeader);
}

}  // namespace
}  // namespace store
