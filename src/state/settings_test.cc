/*
 * Checks that ReadSettings carries the text of a settings file into the global settings and the
 * names in runlog::fileNames, and that ReadLocalBoxName finds the box name in raw MAUSVAR.DAT
 * bytes. The fixture clears configuration, run state and settings before a test; its Read then
 * stores a file in a temporary directory, points fileNames.configFile at it and reads it. All
 * results land in globals, so tests that read several files in a row have to drop the previous
 * configuration themselves. The box name tests do without the fixture and set MAUSPATH and
 * localBoxName on their own.
 */
#include "state/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "runlog/run_state.h"
#include "state/mausvar_record.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace state {
namespace {

using testing_support::ScopedEnv;

// Gives each settings test a directory of its own and a fixed TMP, so the default of TmpPath does
// not depend on the machine.
class SettingsTest : public testing::Test {
 protected:
  // The members are constructed before SetUp runs, so TMP already has its fixed value here. With
  // the fields back at zero, a value that a test finds comes from its own read and not from the
  // test before.
  void SetUp() override {
    config::DisposeConfig();
    runlog::InitRunState();
    InitSettings();
  }
  // Runs before dir_ is destroyed, so the configuration goes before the directory its file came
  // from.
  void TearDown() override { config::DisposeConfig(); }

  // Writes the settings file (UTF-8 fixture, stored as CP437) and reads the settings.
  void Read(std::string_view utf8) {
    // An umlaut takes two bytes in UTF-8 and one in CP437, so the length limits of the fields
    // count characters only after this conversion.
    dir_.Write("TALLYRIX.CFG", text::Utf8ToCp437(utf8));
    // ReadSettings takes no argument and looks for the file under this name, so the name has to be
    // set first.
    text::Assign(runlog::fileNames.configFile, dir_.Join("TALLYRIX.CFG"));
    // The result is dropped: a file that was not found would show in the fields, for example as 0
    // instead of 16000 in maxMessageSize.
    ReadSettings();
  }

  testing_support::ScopedTempDir dir_;
  // Has no backslash at its end; the reader adds it, so the default of TmpPath comes out as
  // D:\TEMP\.
  ScopedEnv tmp_{"TMP", "D:\\TEMP"};
};

TEST_F(SettingsTest, EveryKeyHasItsDefault) {
  // A file with nothing but a comment is still a file that was found, so the defaults apply and
  // not the zero values of a run without one.
  Read("; nothing set\r\n");
  const Settings& s = settings;
  EXPECT_EQ(s.maxMessageSize, 16000);
  EXPECT_EQ(s.mailLimitNet, 64000);
  EXPECT_EQ(s.mailLimitMausNet, 64000);
  EXPECT_EQ(s.mailLimitLocal, 64000);
  EXPECT_FALSE(s.verticalSplitting);
  EXPECT_TRUE(s.enableVoteFunctions);
  EXPECT_TRUE(s.allowRemoteAccess);
  EXPECT_FALSE(s.allowLocalCfvs);
  EXPECT_FALSE(s.allowListAls);
  EXPECT_FALSE(s.allowPreview);
  EXPECT_TRUE(s.followupToPoster);
  EXPECT_EQ(s.signature.view(), "<Diese Nachricht wurde automatisch erzeugt>");
  EXPECT_EQ(s.helpListCommand.view(), "Hilfeliste");
  // The fields hold CP437 while this source is UTF-8, so expected texts with umlauts need the _cp
  // literal.
  EXPECT_EQ(s.helpListText.view(), "Folgende Hilfetexte sind verfügbar:"_cp);
  EXPECT_EQ(s.helpListLegend.view(), "");
  EXPECT_EQ(s.defaultTimeoutCfv, 14);
  EXPECT_EQ(s.defaultTimeoutCfo, 14);
  EXPECT_EQ(s.voteGraceDays, 0);
  // DefaultGroup has to lead from the class to the matching field: kLocalUsers must give the value
  // of defaultGrpLokal, not the MAUS.INFO of the classes before it.
  EXPECT_EQ(DefaultGroup(Eligibility::kLocalUsers).view(), "ÖFFENTLICH"_cp);
  EXPECT_EQ(DefaultGroup(Eligibility::kOperators).view(), "SYSOP.INFO");
  EXPECT_EQ(s.defaultGrpAlle.view(), "MAUS.INFO");
  EXPECT_EQ(s.defaultGrpMausNet.view(), "MAUS.INFO");
  EXPECT_EQ(s.defaultGrpLokal.view(), "ÖFFENTLICH"_cp);
  EXPECT_EQ(s.defaultGrpSysops.view(), "SYSOP.INFO");
  EXPECT_EQ(s.defaultGrpBetreiber.view(), "SYSOP.INFO");
  EXPECT_EQ(s.defaultGrpCfos.view(), "MAUS.GRP");
  for (auto copyTo : {s.copyToAlle.view(), s.copyToMausNet.view(), s.copyToLokal.view(),
                      s.copyToSysops.view(), s.copyToBetreiber.view(), s.copyToCfos.view()}) {
    EXPECT_EQ(copyTo, "");
  }
  EXPECT_EQ(s.demonNames.view(), "Programm Watchdog System Dämon Daemon Demon"_cp);
  // An empty path gets no backslash. A lone one would move the file from the current directory to
  // the root of the drive.
  EXPECT_EQ(s.logPath.view(), "");
  EXPECT_EQ(s.confPath.view(), "");
  EXPECT_EQ(s.userPath.view(), "");
  EXPECT_EQ(s.tmpPath.view(), "D:\\TEMP\\");
  EXPECT_EQ(s.helpPath.view(), "HELP\\");
  EXPECT_EQ(s.templatePath.view(), "TEMPLATE\\");
  EXPECT_EQ(s.lockWaitSeconds, 600);
  EXPECT_EQ(runlog::fileNames.logFile.view(), "TALLYRIX.LOG");
  EXPECT_EQ(s.userFile.view(), "MUSER.DAT");
  EXPECT_EQ(runlog::fileNames.helpList.view(), "HELP\\VOTEHELP.CFG");
}

TEST_F(SettingsTest, ValuesFromTheFileReplaceTheDefaults) {
  // Mixes the forms a value may take: plain numbers, TRUE in small letters, quoted text, and text
  // without quotes that has blanks inside.
  Read(
      "MaxMessageSize := 2000;\r\n"
      "EnableVoteFunctions := FALSE;\r\n"
      "AllowListALs := true;\r\n"
      "DefaultTimeoutCFO := 21;\r\n"
      "VoteGraceDays := 2;\r\n"
      "Signature := '-- Tallyrix';\r\n"
      "DefaultGrpLokal := 'ÖFFENTLICH.ABSTIMMUNGEN.UND.WAHLEN.IN.DER.MAUS';\r\n"
      "CopyToCFOs := Anna @ B;\r\n");
  EXPECT_EQ(settings.maxMessageSize, 2000);
  EXPECT_FALSE(settings.enableVoteFunctions);
  EXPECT_TRUE(settings.allowListAls);
  EXPECT_EQ(settings.defaultTimeoutCfo, 21);
  // Not named in the file, so it keeps its default although the CFO timeout next to it changes.
  EXPECT_EQ(settings.defaultTimeoutCfv, 14);
  EXPECT_EQ(settings.voteGraceDays, 2);
  EXPECT_EQ(settings.signature.view(), "-- Tallyrix");
  // The field holds 40 characters and a NUL. The value in the file has 46, so it is cut after
  // "IN.DE"; the Ö counts as one, being a single byte in CP437.
  EXPECT_EQ(settings.defaultGrpLokal.view(), "ÖFFENTLICH.ABSTIMMUNGEN.UND.WAHLEN.IN.DE"_cp);
  EXPECT_EQ(settings.copyToCfos.view(), "Anna @ B");
}

// Each row reaches its own field: a file that gives every key a value of its own shows
// that value in the field of that key and nowhere else.
TEST_F(SettingsTest, EveryRowOfTheTableReadsItsOwnField) {
  std::string file;
  for (std::size_t i = 0; i < kSettingKeys; ++i) {
    const SettingKey& key = kSettings[i];
    // Row i gets the number 100 + i, so the 41 keys run from 100 to 140, which fits the 16-bit
    // fields too.
    std::string value = std::to_string(100 + i);
    // A BOOLEAN has no room for a number of its own, so it gets the opposite of its default; a key
    // that was not read then shows.
    if (key.type == SettingType::kBoolean) value = key.numberDefault ? "FALSE" : "TRUE";
    file += std::string(key.name) + " := " + value + ";\r\n";
  }
  // All keys go into one file. If two rows shared a field, the later value would overwrite the
  // earlier one and the check of one row would fail.
  Read(file);
  for (std::size_t i = 0; i < kSettingKeys; ++i) {
    const SettingKey& key = kSettings[i];
    // Compares addresses, so the lookup must return the table's own row. Two rows of the same name
    // could not both pass.
    EXPECT_EQ(FindSetting(key.name), &key);
    const std::string number = std::to_string(100 + i);
    // Only the pointer of the key's own type is set, so the type has to be asked first; the other
    // pointers are null and must not be followed.
    switch (key.type) {
      case SettingType::kLongInt:
        // The cast keeps both sides signed, since i is unsigned and the field is not.
        EXPECT_EQ(settings.*key.longInt, 100 + static_cast<int>(i)) << key.name;
        break;
      case SettingType::kWord:
        EXPECT_EQ(settings.*key.word, 100 + i) << key.name;
        break;
      case SettingType::kBoolean:
        EXPECT_EQ(settings.*key.boolean, key.numberDefault == 0) << key.name;
        break;
      case SettingType::kText:
        // key.text hands out the whole field with its NUL; View reduces it to the characters in
        // front.
        EXPECT_EQ(text::View(key.text(settings)), number) << key.name;
        break;
      case SettingType::kPath:
        // A path comes back with the backslash added: 135 in the file would read as 135\.
        EXPECT_EQ(text::View(key.text(settings)), number + "\\") << key.name;
        break;
    }
  }
  EXPECT_EQ(FindSetting("maxmessagesize"), nullptr);
}

// The keys as operators write them: a renamed key would leave their settings unread.
TEST_F(SettingsTest, EveryKeyByItsName) {
  // The names are spelled out here and not taken from kSettings as in the test before, where a key
  // renamed in the table would be renamed in the fixture file as well.
  struct Case {
    const char* name;
    const char* value;
    const char* expected;
    // Turns the field into text, so one table can hold numbers, flags and strings. The lambdas
    // below convert to this pointer type because they capture nothing.
    std::string (*field)(const Settings&);
  };
  // Static, so the lambdas in the table can call it without a capture; with one they would no
  // longer convert to a function pointer.
  static const auto Bool = [](bool b) { return std::string(b ? "TRUE" : "FALSE"); };
  static const auto Str = [](const auto& t) { return std::string(t.view()); };
  const Case cases[] = {
      {"MaxMessageSize", "2001", "2001",
       [](const Settings& s) { return std::to_string(s.maxMessageSize); }},
      {"MailLimitNet", "2002", "2002",
       [](const Settings& s) { return std::to_string(s.mailLimitNet); }},
      {"MailLimitMausNet", "2003", "2003",
       [](const Settings& s) { return std::to_string(s.mailLimitMausNet); }},
      {"MailLimitLocal", "2004", "2004",
       [](const Settings& s) { return std::to_string(s.mailLimitLocal); }},
      {"VerticalSplitting", "TRUE", "TRUE",
       [](const Settings& s) { return Bool(s.verticalSplitting); }},
      {"EnableVoteFunctions", "FALSE", "FALSE",
       [](const Settings& s) { return Bool(s.enableVoteFunctions); }},
      {"AllowRemoteAccess", "FALSE", "FALSE",
       [](const Settings& s) { return Bool(s.allowRemoteAccess); }},
      {"AllowLocalCFVs", "TRUE", "TRUE", [](const Settings& s) { return Bool(s.allowLocalCfvs); }},
      {"AllowListALs", "TRUE", "TRUE", [](const Settings& s) { return Bool(s.allowListAls); }},
      {"AllowPreview", "TRUE", "TRUE", [](const Settings& s) { return Bool(s.allowPreview); }},
      {"FollowupToPoster", "FALSE", "FALSE",
       [](const Settings& s) { return Bool(s.followupToPoster); }},
      {"Signature", "sig", "sig", [](const Settings& s) { return Str(s.signature); }},
      {"HelpListCommand", "hlc", "hlc", [](const Settings& s) { return Str(s.helpListCommand); }},
      {"HelpListText", "hlt", "hlt", [](const Settings& s) { return Str(s.helpListText); }},
      {"HelpListLegend", "hll", "hll", [](const Settings& s) { return Str(s.helpListLegend); }},
      {"DefaultTimeoutCFV", "21", "21",
       [](const Settings& s) { return std::to_string(s.defaultTimeoutCfv); }},
      {"DefaultTimeoutCFO", "22", "22",
       [](const Settings& s) { return std::to_string(s.defaultTimeoutCfo); }},
      {"VoteGraceDays", "3", "3",
       [](const Settings& s) { return std::to_string(s.voteGraceDays); }},
      {"LockWaitSeconds", "60", "60",
       [](const Settings& s) { return std::to_string(s.lockWaitSeconds); }},
      {"MaxOpenCfosPerUser", "4", "4",
       [](const Settings& s) { return std::to_string(s.maxOpenCfosPerUser); }},
      {"MaxOpenCfosOthers", "5", "5",
       [](const Settings& s) { return std::to_string(s.maxOpenCfosOthers); }},
      {"DefaultGrpAlle", "G.ALLE", "G.ALLE",
       [](const Settings& s) { return Str(s.defaultGrpAlle); }},
      {"DefaultGrpMausNet", "G.NET", "G.NET",
       [](const Settings& s) { return Str(s.defaultGrpMausNet); }},
      {"DefaultGrpLokal", "G.LOKAL", "G.LOKAL",
       [](const Settings& s) { return Str(s.defaultGrpLokal); }},
      {"DefaultGrpSysops", "G.SYSOPS", "G.SYSOPS",
       [](const Settings& s) { return Str(s.defaultGrpSysops); }},
      {"DefaultGrpBetreiber", "G.BETREIBER", "G.BETREIBER",
       [](const Settings& s) { return Str(s.defaultGrpBetreiber); }},
      {"DefaultGrpCFOs", "G.CFOS", "G.CFOS",
       [](const Settings& s) { return Str(s.defaultGrpCfos); }},
      {"CopyToAlle", "c1", "c1", [](const Settings& s) { return Str(s.copyToAlle); }},
      {"CopyToMausNet", "c2", "c2", [](const Settings& s) { return Str(s.copyToMausNet); }},
      {"CopyToLokal", "c3", "c3", [](const Settings& s) { return Str(s.copyToLokal); }},
      {"CopyToSysops", "c4", "c4", [](const Settings& s) { return Str(s.copyToSysops); }},
      {"CopyToBetreiber", "c5", "c5", [](const Settings& s) { return Str(s.copyToBetreiber); }},
      {"CopyToCFOs", "c6", "c6", [](const Settings& s) { return Str(s.copyToCfos); }},
      {"DemonNames", "Robot", "Robot", [](const Settings& s) { return Str(s.demonNames); }},
      {"LogPath", "L", "L\\", [](const Settings& s) { return Str(s.logPath); }},
      {"ConfPath", "C", "C\\", [](const Settings& s) { return Str(s.confPath); }},
      {"UserPath", "U", "U\\", [](const Settings& s) { return Str(s.userPath); }},
      {"TmpPath", "T", "T\\", [](const Settings& s) { return Str(s.tmpPath); }},
      {"HelpPath", "H", "H\\", [](const Settings& s) { return Str(s.helpPath); }},
      {"TemplatePath", "P", "P\\", [](const Settings& s) { return Str(s.templatePath); }},
  };
  // The file is built from the same table that is checked below, so a new row needs no second
  // entry.
  std::string file;
  for (const Case& c : cases) file += std::string(c.name) + " := " + c.value + ";\r\n";
  Read(file);
  for (const Case& c : cases) EXPECT_EQ(c.field(settings), c.expected) << c.name;
}

TEST_F(SettingsTest, PathsEndWithABackslashAndPrefixTheDerivedNames) {
  struct Case {
    std::string_view logPath;
    std::string_view helpPath;
    std::string_view userPath;
    std::string_view logFile;
    std::string_view helpList;
    std::string_view userFile;
  };
  // A missing backslash is added and one already there is not doubled, so the root "\" stays as it
  // is. C: becomes C:\, the root of the drive; without the backslash, C:TALLYRIX.LOG would mean
  // the drive's current directory. The unset variable expands to nothing, and the empty path then
  // leaves VOTEHELP.CFG bare.
  const Case cases[] = {
      {"C:\\LOG", "C:\\HLP", "C:\\MAUS", "C:\\LOG\\TALLYRIX.LOG", "C:\\HLP\\VOTEHELP.CFG",
       "C:\\MAUS\\MUSER.DAT"},
      {"C:\\LOG\\", "HLP\\", "\\", "C:\\LOG\\TALLYRIX.LOG", "HLP\\VOTEHELP.CFG", "\\MUSER.DAT"},
      {"C:", "%TALLYRIX_UNSET_VARIABLE%", "D:", "C:\\TALLYRIX.LOG", "VOTEHELP.CFG",
       "D:\\MUSER.DAT"},
      // Only a backslash ends a directory.
      {"log/", "h", "u", "log/\\TALLYRIX.LOG", "h\\VOTEHELP.CFG", "u\\MUSER.DAT"},
  };
  for (const Case& c : cases) {
    // Configuration and file names start afresh in each round, so a name left by the previous case
    // cannot pass for the result. The settings need no reset, as each file gives all three paths.
    config::DisposeConfig();
    runlog::InitRunState();
    // LogPath and UserPath stand in quotes and HelpPath does not, so paths are read in both forms.
    Read("LogPath := '" + std::string(c.logPath) + "';\r\nHelpPath := " + std::string(c.helpPath) +
         ";\r\nUserPath := '" + std::string(c.userPath) + "';\r\n");
    EXPECT_EQ(runlog::fileNames.logFile.view(), c.logFile);
    EXPECT_EQ(runlog::fileNames.helpList.view(), c.helpList);
    EXPECT_EQ(settings.userFile.view(), c.userFile);
  }
}

TEST_F(SettingsTest, TmpPathDefaultsToTmpWithABackslash) {
  struct Case {
    const char* tmp;
    std::string_view file;
    std::string_view tmpPath;
  };
  // A null tmp means that the variable is not set: the path is then empty, without a backslash. In
  // the last row the file names a path, which wins over TMP.
  const Case cases[] = {
      {"C:\\TMP", "", "C:\\TMP\\"},
      {"C:\\TMP\\", "", "C:\\TMP\\"},
      {nullptr, "", ""},
      {"C:\\TMP", "TmpPath := E:\\SCRATCH;\r\n", "E:\\SCRATCH\\"},
  };
  for (const Case& c : cases) {
    // Takes the place of the fixture's D:\TEMP for this round.
    ScopedEnv tmp("TMP", c.tmp);
    config::DisposeConfig();
    // The comment line gives the file some content even where the case has none, so it stays a
    // settings file without keys.
    Read(std::string(c.file) + "; settings\r\n");
    EXPECT_EQ(settings.tmpPath.view(), c.tmpPath) << (c.tmp ? c.tmp : "(unset)");
  }
}

TEST_F(SettingsTest, WithoutSettingsFileEverySettingIsZeroButTmpPath) {
  text::Assign(runlog::fileNames.configFile, dir_.Join("NOWHERE.CFG"));
  // With MAUSPATH unset and PATH empty, neither can lead to a settings file on the machine that
  // runs the test.
  ScopedEnv mausPath("MAUSPATH", nullptr);
  ScopedEnv path("PATH", "");
  ReadSettings();
  // These three default to TRUE when there is a file. FALSE shows that a run without one gets zero
  // values and not the defaults, so vote functions and remote access are off.
  EXPECT_FALSE(settings.enableVoteFunctions);
  EXPECT_FALSE(settings.allowRemoteAccess);
  EXPECT_FALSE(settings.followupToPoster);
  EXPECT_EQ(settings.maxMessageSize, 0);
  EXPECT_EQ(settings.defaultTimeoutCfv, 0);
  EXPECT_EQ(settings.signature.view(), "");
  EXPECT_EQ(settings.demonNames.view(), "");
  EXPECT_EQ(settings.helpPath.view(), "");
  EXPECT_EQ(settings.tmpPath.view(), "D:\\TEMP\\");
  // Not even built: with a file and an empty UserPath it would be MUSER.DAT.
  EXPECT_EQ(settings.userFile.view(), "");
  EXPECT_EQ(runlog::fileNames.logFile.view(), "TALLYRIX.LOG");
  EXPECT_EQ(runlog::fileNames.helpList.view(), "VOTEHELP.CFG");
  EXPECT_EQ(runlog::fileNames.dataFile.view(), "TALLYRIX.DAT");
  EXPECT_EQ(runlog::fileNames.leaderList.view(), "TALLYRIX.ALS");
}

// MAUSVAR.DAT with raw bytes at the two name fields, also such as the encoder never writes.
std::string MausVar(std::string_view at63, std::string_view at50, std::size_t size = kMausVarSize) {
  std::string bytes(size, '\0');
  auto put = [&](std::size_t offset, std::string_view counted) {
    // Bytes beyond the size are dropped, so a short file can end inside a field. With 65 bytes,
    // the length 3 lands at 63, H at 64, and the rest of HH2 is lost.
    for (std::size_t i = 0; i < counted.size() && offset + i < size; ++i) {
      bytes[offset + i] = counted[i];
    }
  };
  put(kMausVarShortNameOffset, at50);
  put(kMausVarBoxNameOffset, at63);
  return bytes;
}

TEST(LocalBoxNameTest, ReadFromMausVarInMausPath) {
  struct Case {
    std::string what;
    std::string file;
    std::string_view name;
  };
  // The name at 63 wins over the one at 50, which counts only when the length at 63 is 0. The
  // length byte ends the name, so the Z behind HH2 is not read. Lengths too large are cut to the
  // field: FF gives seven characters at 63, and 09 gives three at 50. Literals such as "\x07"
  // "ABCDEFG" are split because the hex escape would otherwise take in the letters A to F.
  const Case cases[] = {
      {"name at 63", MausVar("\x03HH2", "\x02XY"), "HH2"},
      {"seven characters",
       MausVar("\x07"
               "ABCDEFG",
               ""),
       "ABCDEFG"},
      {"length 0 at 63",
       MausVar("",
               "\x03HH2"
               "Z"),
       "HH2"},
      {"length byte too large",
       MausVar("\xFF"
               "ABCDEFGHIJK",
               ""),
       "ABCDEFG"},
      {"short name too long",
       MausVar("",
               "\x09"
               "ABCDEF"),
       "ABC"},
      {"both empty", MausVar("", ""), ""},
      {"short file", MausVar("\x03HH2", "", 65), "H"},
  };
  testing_support::ScopedTempDir dir;
  ScopedEnv mausPath("MAUSPATH", dir.path().c_str());  // no separator at its end
  for (const Case& c : cases) {
    dir.Write("MAUSVAR.DAT", c.file);
    // An old name shows whether the read really replaces it; the case with both names empty would
    // otherwise pass without any write.
    text::Assign(localBoxName, "old");
    ReadLocalBoxName();
    EXPECT_EQ(localBoxName.view(), c.name) << c.what;
  }
}

TEST(LocalBoxNameTest, CurrentDirectoryWhenMausPathIsUnsetOrEmpty) {
  // Null leaves the variable unset, "" sets it to nothing. The cast gives both list elements one
  // type, which the loop needs.
  for (const char* mausPathValue : {static_cast<const char*>(nullptr), ""}) {
    // A new directory per round, so the file written in the first is not there when the second
    // checks for a missing one.
    testing_support::ScopedTempDir dir;
    // Declared after dir and so destroyed before it: the process leaves the directory before that
    // goes away.
    testing_support::ScopedCurrentDir cwd(dir.path());
    ScopedEnv mausPath("MAUSPATH", mausPathValue);
    text::Assign(localBoxName, "old");
    ReadLocalBoxName();
    // A missing file clears the old name instead of keeping it.
    EXPECT_EQ(localBoxName.view(), "");
    // Written in small letters here and in capitals in the test above; the lookup has to find
    // both.
    dir.Write("mausvar.dat", MausVar("\x03"
                                     "KA2",
                                     ""));
    ReadLocalBoxName();
    EXPECT_EQ(localBoxName.view(), "KA2");
  }
}

}  // namespace
}  // namespace state
