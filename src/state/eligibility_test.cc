/*
 * Runs the eligibility checks against real files in a temporary directory that is the current
 * directory for the length of a test. A test writes a user file with WriteUsers or description
 * files with WriteExp, calls the checks, and compares the result, the returned box name and often
 * the log. The settings, the local box name and the log file are globals, so SetUp sets them anew
 * for each test and TearDown closes the log. Texts are written as UTF-8 here and converted to
 * CP437 on the way into the files and back on the way out of the log.
 */
#include "state/eligibility.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/settings.h"
#include "state/user_record.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace state {
namespace {

using Lines = std::vector<std::string>;

// Fixture texts are UTF-8; the files get CP437.
struct User {
  // In these tests 'S' marks a sysop, 'X' a deleted record and a blank an ordinary user.
  char mark;
  std::string_view firstName;
  std::string_view surname;
  std::uint8_t payingMark;
  std::uint8_t status;
};

class EligibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runlog::InitRunState();
    InitSettings();
    text::Assign(settings.userFile, "MUSER.DAT");
    text::Assign(settings.confPath, "CONF\\");
    text::Assign(localBoxName, "XY1");
    std::filesystem::create_directory(dir.Join("CONF"));
    // Replacing the file gives each test an empty log, which the tests that compare the whole log
    // count on.
    ASSERT_TRUE(fileio::CreateFile(runlog::logFile, "TALLYRIX.LOG", fileio::Access::kWriteOnly,
                                   fileio::CreateKind::kReplace));
  }
  void TearDown() override {
    fileio::CloseFile(runlog::logFile);
    // Takes back the debug option that TracesEveryFileInDebugMode sets; otherwise later tests
    // would find trace lines in their logs.
    runlog::SetLogOptions({});
    localBoxName = {};
  }

  // rest goes behind the last record byte for byte, which lets a test end the file in the middle
  // of a record.
  void WriteUsers(std::initializer_list<User> users, std::string_view rest = {}) {
    std::string bytes;
    std::array<char, kUserRecordSize> record{};
    for (const User& u : users) {
      UserRecord user;
      user.mark = u.mark;
      text::Assign(user.firstName, text::Utf8ToCp437(u.firstName));
      text::Assign(user.surname, text::Utf8ToCp437(u.surname));
      user.payingMark = u.payingMark;
      user.status = u.status;
      EncodeUserRecord(user, record);
      bytes.append(record.data(), record.size());
    }
    dir.Write("MUSER.DAT", bytes + std::string(rest));
  }

  void WriteExp(const std::string& path, std::initializer_list<std::string_view> lines) {
    // A path may lead below or beside CONF, as in "DRIVE/EVIL.EXP", so its directories are created
    // first.
    std::filesystem::create_directories(std::filesystem::path(dir.Join(path)).parent_path());
    std::string bytes;
    for (std::string_view line : lines) bytes += text::Utf8ToCp437(line) + "\r\n";
    dir.Write(path, bytes);
  }

  // The log so far, in UTF-8.
  Lines Log() {
    // The log is still open for writing while it is read back by name, so what is buffered must
    // reach the file first.
    fileio::FlushFile(runlog::logFile);
    const std::string all = dir.Read("TALLYRIX.LOG");
    Lines lines;
    for (std::size_t start = 0; start < all.size();) {
      // For a last line without CR LF end is npos; substr then stops at the end of the text, and
      // start moves there to finish the loop.
      const std::size_t end = all.find("\r\n", start);
      lines.push_back(text::Cp437ToUtf8(all.substr(start, end - start)));
      start = end == std::string::npos ? all.size() : end + 2;
    }
    return lines;
  }

  // dir must stand before cwd: cwd is built from its path and, as members go in reverse order, is
  // destroyed before it.
  testing_support::ScopedTempDir dir;
  testing_support::ScopedCurrentDir cwd{dir.path()};
};

TEST_F(EligibilityTest, PayingUsers) {
  // Either field makes a user pay: Jörg has only payingMark 1, Bert only status 2. Anna has
  // neither, and her sysop mark does not help.
  WriteUsers({{'X', "Erika", "Muster", 1, 0},
              {' ', "Jörg", "Müller", 1, 0},
              {' ', "Bert", "Muster", 0, 2},
              {'S', "Anna", "Beispiel", 0, 0},
              {' ', "Carl", "Frei", 0, 0},
              {' ', "Carl", "Frei", 1, 0}},
             // A record cut short by the end of the file is no record.
             std::string(1, ' ') + std::string(2, '\0') + "\x04Rest" + std::string(200, '\1'));
  struct Case {
    std::string_view name;
    bool paying;
  };
  // "Niemand Da" matches no record, so that search runs on to the cut record at the end of the
  // file.
  for (const Case& c :
       {Case{"Erika Muster", false},  // deleted
        Case{"joerg mueller", true}, Case{"BERT MUSTER", true}, Case{"Anna Beispiel", false},
        Case{"Carl Frei", false},  // the first record of the name decides
        Case{"Niemand Da", false}}) {
    EXPECT_EQ(IstZahler(text::Utf8ToCp437(c.name)), c.paying) << c.name;
  }
  // Without the debug option, opening and closing a file leaves nothing in the log.
  EXPECT_TRUE(Log().empty());
}

TEST_F(EligibilityTest, LocalSysops) {
  WriteUsers({{'S', "Anna", "Beispiel", 0, 0}, {' ', "Bert", "Muster", 1, 2}});
  struct Case {
    std::string_view address;
    bool sysop;
  };
  // Blanks before the name and around the "@" do not matter, nor does the case of the name. Bert
  // pays but has no sysop mark, and an address without a box is not local.
  for (const Case& c : {Case{"Anna Beispiel @ XY1", true}, Case{"  anna beispiel@XY1", true},
                        Case{"Anna Beispiel @ xy1", false},  // the box name is exact
                        Case{"Anna Beispiel @ XY2", false}, Case{"Bert Muster @ XY1", false},
                        Case{"Anna Beispiel", false}}) {
    EXPECT_EQ(IsLocalSysop(c.address), c.sysop) << c.address;
  }
}

TEST_F(EligibilityTest, MissingUserFileIsLogged) {
  // SetUp creates only CONF, so the directory USER is missing and the file cannot be opened.
  text::Assign(settings.userFile, "USER\\MUSER.DAT");
  EXPECT_FALSE(IstZahler("Anna Beispiel"));
  EXPECT_FALSE(IsLocalSysop("Anna Beispiel @ XY2"));  // another box: not even looked up
  EXPECT_FALSE(IsLocalSysop("Anna Beispiel @ XY1"));
  // Three calls, two entries: the address at XY2 is turned away before the user file is opened.
  EXPECT_EQ(Log(), (Lines{" * (IstZahler): Fehler beim Öffnen des Userfiles 'USER\\MUSER.DAT' - "
                          "kann nicht auf Zahlerstatus prüfen!",
                          " * (IsLocalSysop): Fehler beim Öffnen des Userfiles "
                          "'USER\\MUSER.DAT' - kann nicht auf Sysopstatus prüfen!"}));
}

TEST_F(EligibilityTest, TracesEveryFileInDebugMode) {
  runlog::SetLogOptions({.debug = true});
  WriteUsers({{'S', "Anna", "Beispiel", 1, 0}});
  WriteExp("CONF/XY1.EXP", {"%S Anna Beispiel"});
  EXPECT_TRUE(IstZahler("Anna Beispiel"));
  EXPECT_TRUE(IsLocalSysop("Anna Beispiel @ XY1"));
  text::FixedText<9> box;
  EXPECT_TRUE(IsSysop("Anna Beispiel @ XY1", false, box));
  // The one IsSysop call accounts for the last four lines: it closes the description file before
  // IsDoppelmaus opens the same file again to look for a %D line.
  EXPECT_EQ(Log(), (Lines{
                       " ' (IstZahler): Userfile 'MUSER.DAT' geöffnet",
                       " ' (IstZahler): Datei geschlossen",
                       " ' (IsLocalSysop): Userfile 'MUSER.DAT' geöffnet",
                       " ' (IsLocalSysop): Datei geschlossen",
                       " ' (IsSysop): EXP-File 'CONF\\XY1.EXP' geöffnet",
                       " ' (IsSysop): Datei geschlossen",
                       " ' (IsDoppelmaus): EXP-File 'CONF\\XY1.EXP' geöffnet",
                       " ' (IsDoppelmaus): Datei geschlossen",
                   }));
}

TEST_F(EligibilityTest, SysopAndOperatorLines) {
  // The last three lines must not count: "S Dora Nix" lacks the "%", %X is no letter the checks
  // use, and the blank before "%S" keeps the "%" from being the first character.
  WriteExp("CONF/XY1.EXP", {"; Beispielbox", "%S Anna Beispiel ; Vertretung", "%b Carl Frei",
                            "%s jörg müller", "S Dora Nix", "%X Emil Weg", " %S Fritz Vorn"});
  struct Case {
    std::string_view address;
    bool operatorsOnly;
    bool sysop;
  };
  // "Vertretung" stands only in a comment, so it is no sysop's name.
  for (const Case& c :
       {Case{"Anna Beispiel @ XY1", false, true}, Case{"Anna Beispiel @ XY1", true, false},
        Case{"carl frei@XY1", true, true}, Case{"Carl Frei @ XY1", false, true},
        Case{"Joerg Mueller @ XY1", false, true}, Case{"Vertretung @ XY1", false, false},
        Case{"Dora Nix @ XY1", false, false}, Case{"Emil Weg @ XY1", false, false},
        Case{"Fritz Vorn @ XY1", false, false},
        // Not a MausNet address: no file is read, nothing is logged.
        Case{"Anna Beispiel @ xy1.de", false, false}}) {
    text::FixedText<9> box;
    // The old text shows that FALSE empties the box rather than leaving it alone.
    text::Assign(box, "ALT");
    EXPECT_EQ(IsSysop(c.address, c.operatorsOnly, box), c.sysop) << c.address;
    EXPECT_EQ(box.view(), c.sysop ? "XY1" : "") << c.address;
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(EligibilityTest, GatewayLinesReachAtMostThreeFiles) {
  WriteExp("CONF/A.EXP", {"%G Anna Beispiel @ B"});
  // D would grant Anna the right too, but the line leading there names Bert. Her check must skip
  // it and end at C.
  WriteExp("CONF/B.EXP", {"%G Bert Muster @ D", "%G anna beispiel@C ; Umweg"});
  WriteExp("CONF/C.EXP", {"%S Anna Beispiel"});
  WriteExp("CONF/D.EXP", {"%S Anna Beispiel"});
  // Four steps: the fourth file is never read.
  WriteExp("CONF/P1.EXP", {"%G Anna Beispiel @ P2"});
  WriteExp("CONF/P2.EXP", {"%G Anna Beispiel @ P3"});
  WriteExp("CONF/P3.EXP", {"%G Anna Beispiel @ P4"});
  WriteExp("CONF/P4.EXP", {"%S Anna Beispiel"});
  // The three files count for the whole check, not for each branch.
  WriteExp("CONF/Q1.EXP", {"%G Anna Beispiel @ Q2", "%G Anna Beispiel @ C"});
  WriteExp("CONF/Q2.EXP", {"%G Anna Beispiel @ Q3"});
  WriteExp("CONF/Q3.EXP", {"; nichts"});
  struct Case {
    std::string_view address;
    bool sysop;
    std::string_view box;
  };
  // From P1 the third step is P3, whose %G line is no longer followed; from P2 the third step is
  // P4, which has the %S line. From Q1 the steps Q2 and Q3 use up the count, so the second line of
  // Q1 never leads to C, although C would grant the right.
  for (const Case& c :
       {Case{"Anna Beispiel @ A", true, "C"}, Case{"Bert Muster @ B", false, ""},
        Case{"Anna Beispiel @ P1", false, ""}, Case{"Anna Beispiel @ P2", true, "P4"},
        Case{"Anna Beispiel @ Q1", false, ""}, Case{"Anna Beispiel @ Q2", false, ""}}) {
    text::FixedText<9> box;
    EXPECT_EQ(IsSysop(c.address, false, box), c.sysop) << c.address;
    EXPECT_EQ(box.view(), c.box) << c.address;
  }
}

TEST_F(EligibilityTest, SecondNameOfABox) {
  // The bare "%D" is skipped, "%d  HAUPT " is trimmed and taken, and "%D NEBEN" is never reached.
  WriteExp("CONF/XY1.EXP", {"%S Anna Beispiel", "%D", "%d  HAUPT ", "%D NEBEN"});
  // Anna is no sysop in this file: the right found at XY1 stands, and only the reported box name
  // changes.
  WriteExp("CONF/HAUPT.EXP", {"%S Bert Muster"});
  text::FixedText<9> box;
  EXPECT_TRUE(IsSysop("Anna Beispiel @ XY1", false, box));
  EXPECT_EQ(box.view(), "HAUPT");

  text::Assign(box, "HAUPT");
  EXPECT_FALSE(IsDoppelmaus(box));
  EXPECT_EQ(box.view(), "HAUPT");
  text::Assign(box, "FEHLT");
  EXPECT_FALSE(IsDoppelmaus(box));
  EXPECT_EQ(box.view(), "FEHLT");
  // Only FEHLT is logged; a description file without a %D line is an ordinary no.
  EXPECT_EQ(Log(),
            (Lines{" * (IsDoppelmaus): EXP-File 'CONF\\FEHLT.EXP' konnte nicht geöffnet werden!"}));
}

TEST_F(EligibilityTest, MissingDescriptionFileIsLogged) {
  text::FixedText<9> box;
  EXPECT_FALSE(IsSysop("Anna Beispiel @ XY9", false, box));
  // The one entry also shows that IsDoppelmaus is not run when no right was found.
  EXPECT_EQ(Log(), (Lines{" * (IsSysop): EXP-File 'CONF\\XY9.EXP' konnte nicht geöffnet werden!"}));
}

TEST_F(EligibilityTest, HostileBoxNamesOpenNothing) {
  ::setenv("TALLYRIX_DRIVE_C", dir.Join("DRIVE").c_str(), 1);
  struct Case {
    std::string_view confPath;
    std::string_view box;
    std::string planted;  // where the box's name would lead
  };
  // "NEUNZEICH" has nine characters, one too many; the other names hold a separator or a drive
  // colon.
  for (const Case& c :
       {Case{"CONF\\", "SUB\\EVIL", "CONF/SUB/EVIL.EXP"},
        Case{"CONF\\", "SUB/EVIL", "CONF/SUB/EVIL.EXP"},
        Case{"CONF\\", "NEUNZEICH", "CONF/NEUNZEICH.EXP"}, Case{"", "C:EVIL", "DRIVE/EVIL.EXP"}}) {
    text::Assign(settings.confPath, c.confPath);
    WriteExp(c.planted, {"%S Mallory"});
    // Proves that the planted file can be reached under the name the box would give. Without this
    // a FALSE might only mean that the file was missing.
    ASSERT_TRUE(fileio::FileExists(std::string(c.confPath) + std::string(c.box) + ".EXP"));
    text::FixedText<9> box;
    EXPECT_FALSE(IsSysop("Mallory @ " + std::string(c.box), false, box)) << c.box;
    EXPECT_TRUE(box.empty());
    EXPECT_EQ(Log().back(), " * (IsSysop): ungültiger Boxname: " + std::string(c.box));
  }
  ::unsetenv("TALLYRIX_DRIVE_C");

  // The boxes that description files name are no less checked.
  text::Assign(settings.confPath, "CONF\\");
  // SUB\EVIL.EXP from the loop above still lists Mallory as sysop, so following this %G line would
  // give TRUE.
  WriteExp("CONF/XY1.EXP", {"%G Mallory @ SUB\\EVIL"});
  WriteExp("CONF/XY2.EXP", {"%S Mallory", "%D SUB\\EVIL"});
  text::FixedText<9> box;
  EXPECT_FALSE(IsSysop("Mallory @ XY1", false, box));
  EXPECT_EQ(Log().back(), " * (IsSysop): ungültiger Boxname: SUB\\EVIL");
  // The refused %D name does not undo the right found at XY2; the box just keeps its own name.
  EXPECT_TRUE(IsSysop("Mallory @ XY2", false, box));
  EXPECT_EQ(box.view(), "XY2");
  EXPECT_EQ(Log().back(), " * (IsDoppelmaus): ungültiger Boxname: SUB\\EVIL");
  // The name the caller passes in is checked as well, before any file is opened.
  text::Assign(box, "A:B");
  EXPECT_FALSE(IsDoppelmaus(box));
  EXPECT_EQ(box.view(), "A:B");
  EXPECT_EQ(Log().back(), " * (IsDoppelmaus): ungültiger Boxname: A:B");
}

}  // namespace
}  // namespace state
