/*
 * Exercises the list of help texts that are requested by command: how it is read from
 * HELP\VOTEHELP.CFG, changed in memory and written back. A test puts a list file into a temporary
 * directory, lets ReadHelpfiles fill state::helpEntries, changes entries through the store calls
 * and lets WriteHelpfiles rewrite the file. List() shows the state in memory and ListFile() the
 * lines on disk, so a test can tell which of the two has moved. The lists live in globals, so a
 * second run within one test has to dispose of them and of the configuration before it reads
 * again.
 */
#include "store/help_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/help_lists.h"
#include "state/settings.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/ring_list.h"
#include "text/strings.h"

namespace store {
namespace {

using state::HelpAccess;
using testing_support::Lines;

// A copy of a state::HelpEntry with strings of its own, so a snapshot outlives DisposeHelpLists
// and can be compared with the list of the next run. The defaults, World and not hidden, let an
// expected entry name just what differs.
struct Entry {
  std::string command;
  std::string info;
  std::string file;
  HelpAccess access = HelpAccess::kWorld;
  bool hidden = false;
  bool operator==(const Entry&) const = default;
};
using Entries = std::vector<Entry>;

// GoogleTest prints a differing entry through this operator, which makes a failed list comparison
// readable. The access class appears as its number.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.command << " | " << e.info << " | " << e.file << " | "
            << static_cast<int>(e.access) << (e.hidden ? " hidden" : "") << "}";
}

Entries List() {
  Entries entries;
  // AcceptAll filters nothing out, so hidden entries are in the snapshot too, in list order.
  text::ForEach(
      *state::helpEntries, false, text::AcceptAll, 0,
      [&](const state::HelpEntry& e, int) {
        entries.push_back({std::string(e.command.view()), std::string(e.info.view()),
                           std::string(e.file.view()), e.access, e.hidden});
      },
      0);
  return entries;
}

// Literals here are UTF-8 while the list file is in code page 437, so expected lines are converted
// before they are compared byte for byte.
Lines Cp437(const Lines& utf8) {
  Lines out;
  for (const std::string& line : utf8) out.push_back(text::Utf8ToCp437(line));
  return out;
}

// The entry that ReadHelpfiles puts first even when no list file exists. A HelpInfo line in the
// file replaces its description.
const Entry kBuiltIn = {"Hilfe", "Kurzanleitung mit Beschreibung aller Kommandos", "HELP.TXT"};

// A box directory as the current directory, with the help directory HELP\ and an open log.
class HelpListTest : public ::testing::Test {
 protected:
  // Both names are relative and resolve against the scoped current directory, so a test touches
  // nothing outside its own temporary directory.
  void SetUp() override {
    runlog::InitRunState();
    state::InitSettings();
    text::Assign(state::settings.helpPath, "HELP\\");
    text::Assign(runlog::fileNames.helpList, "HELP\\VOTEHELP.CFG");
    std::filesystem::create_directory(dir.Join("HELP"));
    // The log is replaced for each test, which is why tests may compare its whole content instead
    // of searching it.
    ASSERT_TRUE(fileio::CreateFile(runlog::logFile, "TALLYRIX.LOG", fileio::Access::kWriteOnly,
                                   fileio::CreateKind::kReplace));
    ASSERT_TRUE(state::CreateHelpLists());
  }
  void TearDown() override {
    // Lists, configuration, log file and log options are globals that would otherwise carry over
    // into the next test.
    state::DisposeHelpLists();
    config::DisposeConfig();
    fileio::CloseFile(runlog::logFile);
    runlog::SetLogOptions({});
  }

  void WriteList(const Lines& lines) {
    dir.Write("HELP/VOTEHELP.CFG", testing_support::Cp437Lines(lines));
  }
  Lines ListFile() const { return testing_support::SplitCrlfLines(dir.Read("HELP/VOTEHELP.CFG")); }

  // The end of one run and the start of the next.
  void NextRun() {
    // After the write, everything in memory is thrown away, so what List() shows next comes from
    // the file. A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_TRUE(WriteHelpfiles());
    state::DisposeHelpLists();
    config::DisposeConfig();
    ASSERT_TRUE(state::CreateHelpLists());
    ReadHelpfiles();
  }

  // Declared before cwd because cwd is built from its path; destruction runs the other way round,
  // so the directory object outlives the one that made it current.
  testing_support::ScopedTempDir dir;
  testing_support::ScopedCurrentDir cwd{dir.path()};
};

// Both sides are folded, so "Übersicht" equals "UEBERSICHT" and "ß" equals "ss". They are also
// cut: a command of 41 characters still matches when the subject goes on behind it. Within that
// length every character counts, so a leading blank or a further word makes the two differ.
TEST(HelpCommandTest, SubjectEqualsTheCommandAfterCuttingAndFolding) {
  struct Case {
    std::string command;
    std::string subject;
    bool equal;
  };
  const std::string long41(41, 'h');
  const std::vector<Case> cases = {
      {"Urnen", "urnen", true},
      {"Übersicht", "UEBERSICHT", true},
      {"Größe", "grösse", true},
      {"Urnen", "Urnen bitte", false},
      {"Urnen", "Urne", false},
      {"Urnen", " Urnen", false},
      {long41, long41 + " und mehr", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " / " + c.subject);
    EXPECT_EQ(IsHelpCommand(text::Utf8ToCp437(c.command), text::Utf8ToCp437(c.subject)), c.equal);
  }
}

// A bare name gets the help path in front. A name with a drive or a directory is taken as it
// stands, even a relative one such as "..\URNEN.TXT".
TEST_F(HelpListTest, TextsLieInTheHelpDirectoryUnlessTheirPathIsGiven) {
  struct Case {
    const char* file;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"URNEN.TXT", "HELP\\URNEN.TXT"},
      {"C:\\TEXTE\\URNEN.TXT", "C:\\TEXTE\\URNEN.TXT"},
      {"..\\URNEN.TXT", "..\\URNEN.TXT"},
  };
  for (const Case& c : cases) {
    state::HelpEntry entry;
    text::Assign(entry.file, c.file);
    text::FixedText<256> path;
    // The old content proves that HelpTextPath replaces the path rather than appending to it.
    text::Assign(path, "alt");
    HelpTextPath(entry, path);
    EXPECT_EQ(path.view(), c.path);
  }
}

// A list file that does not exist is no failure for reading, and having nothing to write counts as
// success for WriteHelpfiles.
TEST_F(HelpListTest, WithoutAFileTheBuiltInEntryStandsAlone) {
  ReadHelpfiles();
  EXPECT_EQ(List(), (Entries{kBuiltIn}));
  // Nothing changed, so nothing is written.
  ASSERT_TRUE(WriteHelpfiles());
  EXPECT_FALSE(dir.Exists("HELP/VOTEHELP.CFG"));
}

// Keys and access names are read without regard to case, and the unknown access 'X' falls back to
// World. Entry 3 has no file and is passed over without ending the list, while the absent number 5
// does end it, so entry 6 is not read.
TEST_F(HelpListTest, ReadsTheNumberedEntriesAndWritesThemBackWithoutGaps) {
  WriteList({
      "; Hilfetexte der Box",
      "HelpInfo := 'Alles über Tallyrix';",
      "Help.1.Command := 'Urnen';",
      "Help.1.Info := 'Wo die Urnen stehen\\nund wann';",
      "help.1.access := 'sysop';",
      "Help.1.File := 'URNEN.TXT';",
      "Help.2.Command := 'Regeln';",
      "Help.2.Access := 'X';",
      "Help.2.Hidden := true;",
      "Help.2.File := 'C:\\TEXTE\\REGELN.TXT';",
      "Help.3.Command := 'Ohne Datei';",
      "Help.4.Command := 'AL';",
      "Help.4.Access := 'Chef';",
      "Help.4.File := 'AL.TXT';",
      "Help.6.Command := 'Hinter der Lücke';",
      "Help.6.File := 'LUECKE.TXT';",
  });
  ReadHelpfiles();
  // The "\n" in the description is a backslash and an n, kept as two characters from file to
  // memory and back.
  const Entries read = {
      {"Hilfe", std::string("Alles über Tallyrix"_cp), "HELP.TXT"},
      {"Urnen", "Wo die Urnen stehen\\nund wann", "URNEN.TXT", HelpAccess::kSysop},
      {"Regeln", "", "C:\\TEXTE\\REGELN.TXT", HelpAccess::kWorld, true},
      {"AL", "", "AL.TXT", HelpAccess::kChef},
  };
  EXPECT_EQ(List(), read);

  // One change rewrites the whole file, numbered from 1 without the gaps.
  ASSERT_TRUE(SetHelpInfo("Urnen", "", HelpAccess::kSysop, false));
  ASSERT_TRUE(WriteHelpfiles());
  // World access, an empty description and a hidden mark that is not set get no line, since
  // reading supplies the same values. The former number 4 moves up to 3.
  EXPECT_EQ(ListFile(), Cp437({
                            "Help.1.Command := 'Urnen';",
                            "Help.1.Info    := 'Wo die Urnen stehen\\nund wann';",
                            "Help.1.Access  := 'Sysop';",
                            "Help.1.File    := 'URNEN.TXT';",
                            "Help.2.Command := 'Regeln';",
                            "Help.2.Hidden  := TRUE;",
                            "Help.2.File    := 'C:\\TEXTE\\REGELN.TXT';",
                            "Help.3.Command := 'AL';",
                            "Help.3.Access  := 'Chef';",
                            "Help.3.File    := 'AL.TXT';",
                        }));
}

// Only the first entry of a command can be requested; a second one, as a hand-edited file
// may hold, keeps its own marks, so the first keeps its access class from run to run.
TEST_F(HelpListTest, AnEntryOfTheSameCommandLeavesTheFirstOneAsItIs) {
  WriteList({"Help.1.Command := 'Intern';", "Help.1.Info := 'Nur für ALs';",
             "Help.1.Access := 'Chef';", "Help.1.File := 'INTERN.TXT';",
             "Help.2.Command := 'intern';", "Help.2.Info := 'Alt';", "Help.2.Hidden := TRUE;",
             "Help.2.File := 'ALT.TXT';"});
  ReadHelpfiles();
  const Entries read = {
      kBuiltIn,
      {"Intern", std::string("Nur für ALs"_cp), "INTERN.TXT", HelpAccess::kChef},
      {"intern", "Alt", "ALT.TXT", HelpAccess::kWorld, true},
  };
  EXPECT_EQ(List(), read);
  // Alters no value but marks the list as changed. Without it NextRun would leave the file alone,
  // and the comparison would say nothing about writing two entries of one command.
  ASSERT_TRUE(SetHelpInfo("Hilfe", "", HelpAccess::kWorld, false));
  NextRun();
  EXPECT_EQ(List(), read);
}

TEST_F(HelpListTest, ARunThatChangedNothingLeavesTheFileAsItWas) {
  // The missing blanks and the text behind the semicolon differ from what WriteHelpfiles produces,
  // so any rewrite would show.
  const Lines original = {"Help.1.Command:='Urnen'; von Hand", "Help.1.File:='URNEN.TXT';"};
  WriteList(original);
  ReadHelpfiles();
  state::HelpEntry* entry = nullptr;
  text::FixedText<256> path;
  // A lookup and two refused changes must not make the list due for writing.
  EXPECT_TRUE(FindHelpEntry("URNEN", entry, path));
  EXPECT_FALSE(DeleteHelpfile("hilfe"));
  EXPECT_FALSE(SetHelpInfo("Gibt es nicht", "x", HelpAccess::kWorld, false));
  ASSERT_TRUE(WriteHelpfiles());
  EXPECT_EQ(ListFile(), original);

  // One successful change is written, whatever failed after it.
  ASSERT_TRUE(AddHelpfile("Neu", "HELP0001.TXT"));
  EXPECT_FALSE(DeleteHelpfile("Gibt es nicht"));
  ASSERT_TRUE(WriteHelpfiles());
  EXPECT_EQ(ListFile(), (Lines{"Help.1.Command := 'Urnen';", "Help.1.File    := 'URNEN.TXT';",
                               "Help.2.Command := 'Neu';", "Help.2.File    := 'HELP0001.TXT';"}));
}

// A list that is there but cannot be read would lose every entry it holds when written:
// it is logged, and no change is ever written over it. It is not looked for elsewhere
// either, where another VOTEHELP.CFG could stand in for it.
TEST_F(HelpListTest, AListThatCannotBeReadIsNeverWritten) {
  const Lines original = {"Help.1.Command := 'Urnen';", "Help.1.File := 'URNEN.TXT';"};
  WriteList(original);
  // A second list in the current directory acts as bait: if it were read in place of the failing
  // one, "Anders" would be found below.
  dir.Write("VOTEHELP.CFG", testing_support::Cp437Lines(
                                {"Help.1.Command := 'Anders';", "Help.1.File := 'ANDERS.TXT';"}));
  // EIO stands for a file that exists but fails to open, in contrast to the absent file tested
  // further down.
  fileio::SetFaultForTesting(fileio::Fault::kOpen, 1, EIO);
  ReadHelpfiles();
  fileio::SetFaultForTesting(fileio::Fault::kNone);
  EXPECT_FALSE(store::helpListRead);
  state::HelpEntry* entry = nullptr;
  text::FixedText<256> path;
  EXPECT_FALSE(FindHelpEntry("Anders", entry, path));
  // The change is accepted in memory all the same; the refusal comes from WriteHelpfiles.
  ASSERT_TRUE(AddHelpfile("Neu", "HELP0001.TXT"));
  EXPECT_FALSE(WriteHelpfiles());
  EXPECT_EQ(ListFile(), original);
  // Log lines may still sit in the file's buffer, so they are flushed before the log is read
  // through its path.
  fileio::FlushFile(runlog::logFile);
  EXPECT_EQ(testing_support::SplitCrlfLines(dir.Read("TALLYRIX.LOG")),
            (Lines{" * (ReadHelpfiles): Konnte Datei 'HELP\\VOTEHELP.CFG' nicht lesen!",
                   std::string(" * (WriteHelpfiles): Datei 'HELP\\VOTEHELP.CFG' wurde nicht "
                               "gelesen und bleibt deshalb unverändert!"_cp)}));

  // Missing, it is no error: the list starts empty and is written.
  std::filesystem::remove(dir.Join("HELP/VOTEHELP.CFG"));
  // Starts over as a new run would, so that the entry added above is gone and ReadHelpfiles
  // decides anew whether the list counts as read.
  state::DisposeHelpLists();
  config::DisposeConfig();
  ASSERT_TRUE(state::CreateHelpLists());
  // The bait goes as well, so no list is left in either place.
  std::filesystem::remove(dir.Join("VOTEHELP.CFG"));
  ReadHelpfiles();
  EXPECT_TRUE(store::helpListRead);
  ASSERT_TRUE(AddHelpfile("Neu", "HELP0001.TXT"));
  EXPECT_TRUE(WriteHelpfiles());
  EXPECT_EQ(ListFile(), (Lines{"Help.1.Command := 'Neu';", "Help.1.File    := 'HELP0001.TXT';"}));
}

TEST_F(HelpListTest, AListThatCannotBeWrittenLeavesTheOldFile) {
  const Lines original = {"Help.1.Command := 'Urnen';", "Help.1.File := 'URNEN.TXT';"};
  WriteList(original);
  ReadHelpfiles();
  ASSERT_TRUE(AddHelpfile("Neu", "HELP0001.TXT"));
  // The new list is written beside the old one and takes its place by a rename. A failure at any
  // of these four steps must therefore leave the old file whole.
  for (const fileio::Fault fault : {fileio::Fault::kOpen, fileio::Fault::kFlush,
                                    fileio::Fault::kFsync, fileio::Fault::kRename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    fileio::SetFaultForTesting(fault, 1, ENOSPC);
    EXPECT_FALSE(WriteHelpfiles());
    // Shows that the write really reached the step under test and did not fail for another reason.
    EXPECT_EQ(fileio::InjectedFaultsForTesting(), 1u);
    fileio::SetFaultForTesting(fileio::Fault::kNone);
    EXPECT_EQ(ListFile(), original);
  }
  fileio::FlushFile(runlog::logFile);
  const Lines log = testing_support::SplitCrlfLines(dir.Read("TALLYRIX.LOG"));
  // One line for each of the four failed writes, and nothing else.
  EXPECT_EQ(log,
            Lines(4, " * (WriteHelpfiles): Konnte Datei 'HELP\\VOTEHELP.CFG' nicht neu anlegen!"));
  // No new file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Join("HELP")),
                          std::filesystem::directory_iterator()),
            1);
  // The change is still due and reaches the disk once it can.
  ASSERT_TRUE(WriteHelpfiles());
  // Two entries with a Command and a File line each make 4 lines.
  EXPECT_EQ(ListFile().size(), 4u);
}

// An empty description means "keep", whereas access and hidden mark are set anew by every
// successful call: MausNet and hidden, then Chef and visible.
TEST_F(HelpListTest, SetHelpInfoKeepsTheDescriptionWhenGivenNone) {
  ReadHelpfiles();
  ASSERT_TRUE(AddHelpfile("Urnen", "URNEN.TXT"));
  ASSERT_TRUE(SetHelpInfo("Urnen", "Wo die Urnen stehen", HelpAccess::kMausNet, true));
  ASSERT_TRUE(SetHelpInfo("URNEN", "", HelpAccess::kChef, false));
  // A second entry of the same command is never reached and keeps World, not hidden.
  ASSERT_TRUE(AddHelpfile("urnen", "ZWEIT.TXT"));
  // Lookup ignores case and stops at the first match, so this reaches "Urnen" with URNEN.TXT, not
  // the entry just added.
  ASSERT_TRUE(SetHelpInfo("urnen", "", HelpAccess::kSysop, true));
  EXPECT_EQ(List(),
            (Entries{kBuiltIn,
                     {"Urnen", "Wo die Urnen stehen", "URNEN.TXT", HelpAccess::kSysop, true},
                     {"urnen", "", "ZWEIT.TXT"}}));
}

TEST_F(HelpListTest, DeletingRemovesTheEntryAndItsTextButNeverTheBuiltInOne) {
  // ANDERS.TXT exists in both directories, to show which of the two a file name with a path
  // selects.
  for (const char* name :
       {"HELP/HELP.TXT", "HELP/URNEN.TXT", "HELP/REGELN.TXT", "ANDERS.TXT", "HELP/ANDERS.TXT"}) {
    dir.Write(name, "Text\r\n");
  }
  // Entries 3 and 4 name one text in different case, and entry 5 shares the text of the built-in
  // entry.
  WriteList({"Help.1.Command := 'Urnen';", "Help.1.File := 'URNEN.TXT';",
             "Help.2.Command := 'Anders';", "Help.2.File := '.\\ANDERS.TXT';",
             "Help.3.Command := 'Regeln';", "Help.3.File := 'REGELN.TXT';",
             "Help.4.Command := 'Gesetze';", "Help.4.File := 'regeln.txt';",
             "Help.5.Command := 'Anleitung';", "Help.5.File := 'HELP.TXT';"});
  ReadHelpfiles();
  // The built-in entry is protected in whatever case its command is given.
  for (const char* command : {"Hilfe", "HILFE", "hilfe"}) EXPECT_FALSE(DeleteHelpfile(command));
  EXPECT_FALSE(DeleteHelpfile("Gibt es nicht"));
  EXPECT_TRUE(DeleteHelpfile("urnen"));
  EXPECT_TRUE(DeleteHelpfile("Anders"));
  EXPECT_FALSE(dir.Exists("HELP/URNEN.TXT"));
  EXPECT_FALSE(dir.Exists("ANDERS.TXT"));
  EXPECT_TRUE(dir.Exists("HELP/ANDERS.TXT"));

  // A text that another command sends too stays until its last entry goes; an alias of
  // the built-in entry never takes HELP.TXT with it.
  EXPECT_TRUE(DeleteHelpfile("Regeln"));
  EXPECT_TRUE(dir.Exists("HELP/REGELN.TXT"));
  EXPECT_TRUE(DeleteHelpfile("Gesetze"));
  EXPECT_FALSE(dir.Exists("HELP/REGELN.TXT"));
  EXPECT_TRUE(DeleteHelpfile("Anleitung"));
  EXPECT_TRUE(dir.Exists("HELP/HELP.TXT"));
  EXPECT_EQ(List(), (Entries{kBuiltIn}));

  ASSERT_TRUE(WriteHelpfiles());
  // The built-in entry is not written, so a list reduced to it leaves an empty file rather than
  // none.
  EXPECT_EQ(dir.Read("HELP/VOTEHELP.CFG"), "");
}

TEST_F(HelpListTest, HostileTextsComeBackAsHeldByTheList) {
  ReadHelpfiles();
  ::setenv("TALLYRIX_TEST_REF", "ersetzt", 1);
  // Quotes, percent signs, semicolons and number signs could be taken for syntax when the list is
  // read. The variable set above would show up as "ersetzt" if the reference in the third text
  // were expanded.
  const std::vector<std::string> hostile = {
      "Zitat 'so' und ''doppelt''",   "'",
      "%TALLYRIX_TEST_REF% und 50%%", "Semikolon; Raute # ## #65",
      std::string(1024, 'x'),         std::string(1024, '\''),
      std::string(1024, '%'),
  };
  std::size_t n = 0;
  for (const std::string& text : hostile) {
    // The running number keeps the commands distinct, since a second entry of the same command
    // could not be reached by SetHelpInfo. With one digit and 39 characters a command has at most
    // 40.
    const std::string command = std::to_string(++n) + text.substr(0, 39);
    ASSERT_TRUE(AddHelpfile(command, text)) << text;
    ASSERT_TRUE(SetHelpInfo(command, text, HelpAccess::kWorld, false)) << text;
  }
  // The snapshot is the yardstick, not the input, because long texts are already cut when they
  // enter the list.
  const Entries held = List();
  NextRun();
  ::unsetenv("TALLYRIX_TEST_REF");
  EXPECT_EQ(List(), held);

  // What was cut in memory is the longest text the 255 characters of a line allow.
  for (const std::string& line : ListFile()) {
    EXPECT_LE(line.size(), 255u) << line;
    // "Help.1.Command" has 14 characters and a blank follows, so ":=" stands at index 15. Shorter
    // keys are padded to the same column, which holds for numbers of one digit.
    EXPECT_EQ(line.find(":="), 15u) << line;
  }
  ASSERT_EQ(held.size(), hostile.size() + 1);
  // Index 0 is the built-in entry, so held[5] is the fifth text, the 1024 x. Of 255 characters the
  // head takes 18 and the quotes and semicolon 3, which leaves 234.
  EXPECT_EQ(held[5].info, std::string(255 - 18 - 3, 'x'));  // line head, quotes and ";"
  EXPECT_EQ(held[5].file, std::string(255 - 18 - 3, 'x'));
  EXPECT_EQ(held[2].info, "'");
}

}  // namespace
}  // namespace store
