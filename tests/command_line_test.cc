// The command line of the whole program: what it prints, and whether the run goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness.h"

namespace program_test {
namespace {

// The date and time are fixed text, so the exact comparisons below hold only when the run reports
// this very moment.
const std::string kBanner = " Tallyrix 0.97ß" + std::string(29, ' ') + "15.03.2024  10:15:30";

// Compared as a whole with the console output, so the blank lines count too, including the one at
// the end.
const std::vector<std::string> kUsage = {
    " syntax:  tallyrix [/i<Infile>] [/o<Outfile>] [/c<Cfgfile>]",
    "                   [/h]",
    "",
    " /i<Infile>:    wird von Tallyrix erzeugt",
    " /o<Outfile>:   wird ausgewertet",
    " /c<Cfgfile>:   zu benutzende Konfigurationsdatei",
    "",
    " /q:            keine automatischen Ausgaben machen",
    "",
    " /h:            dieser Hilfetext wird ausgegeben",
    "",
    " Beispiel:  tallyrix /iinfile1.txt /ooutfile1.txt",
    "",
};

// Takes its first list by value and appends to that copy, so the caller's list stays as it was.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Neither settings nor Main: no file of the box is touched.
void ExpectNoRun(const Box& box) {
  EXPECT_FALSE(box.Exists("TALLYRIX.LOG"));
  EXPECT_FALSE(box.Exists("TALLYRIX.DAT"));
  EXPECT_FALSE(box.Exists("INFILE.TXT"));
}

TEST(CommandLine, HelpShowsTheUsageAndEndsWithoutARun) {
  // The first element spells out its type because the loop deduces the list's element type from
  // it; bare braces give nothing to deduce from.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/h"}, {"/h", "/q"}, {"/h/q"}, {"-?"}, {"/help"}}) {
    SCOPED_TRACE(arguments.front());
    // A new box for each case, so that files left by one case cannot disturb the check for the
    // next.
    Box box;
    box.WriteOutfile({});
    const RunResult run = box.Run(arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.ConsoleLines(), Concat({kBanner}, kUsage));
    ExpectNoRun(box);
  }
}

TEST(CommandLine, VersionReportListsEveryComponentInRegistrationOrder) {
  // The order matters: the report is compared line by line, not as a set.
  const std::vector<std::pair<std::string, std::string>> components = {
      {"ModReg", "17.10.1996"},
      {"Strings1", "24.01.1997"},
      {"RandomGen", "16.10.1996"},
      {"Dictionaries", "16.10.1996"},
      {"FileIO", "18.08.1997"},
      {"TimeNDate", "16.10.1996"},
      {"CDate", "24.01.1997"},
      {"Lists", "06.11.1996"},
      {"ConfigFile", "16.10.1996"},
      {"Quicksort", "16.10.1996"},
      {"MausLibrary", "16.10.1996"},
      {"VoteGlobals", "16.08.1997"},
      {"VoteFiles", "18.08.1997"},
      {"VoteFunctions", "16.08.1997"},
      {"VoteCfxFunctions", "23.01.1997"},
      {"VoteCfvFunctions", "16.08.1997"},
      {"VoteCfoFunctions", "16.08.1997"},
      {"Tallyrix", "16.08.1997"},
  };
  std::vector<std::string> expected = {kBanner};
  for (const auto& [name, date] : components) {
    // Dates start after 35 columns: "ModReg" has 6 characters and gets 29 blanks,
    // "VoteCfxFunctions" has 16 and gets 19. A name longer than 35 would make the unsigned
    // subtraction wrap.
    expected.push_back(name + std::string(35 - name.size(), ' ') + date);
  }
  Box box;
  box.WriteOutfile({});
  const RunResult run = box.Run({"-VERSION"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.ConsoleLines(), expected);
  // Checks the padding once against a written-out number, independent of the loop's arithmetic.
  // Index 0 is the banner.
  EXPECT_EQ(run.ConsoleLines().at(1), "ModReg" + std::string(29, ' ') + "17.10.1996");
  ExpectNoRun(box);
}

TEST(CommandLine, WrongArgumentsAreReportedAndTheRunGoesOn) {
  Box box;
  box.WriteOutfile({});
  // Three of these are expected to be reported, in the order given: "/x", "x" and "Ärger". The
  // others must leave no message between the banner and the first progress line.
  const RunResult run = box.Run({"/x", "x", "-D", "-DEBUGX", "/v", "-l", "Ärger", "/q"});
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> lines = run.ConsoleLines();
  // Ends the test on shorter output, since begin() + 5 would then point past the end.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{kBanner, "Falsches Argument: /x", "Falsches Argument: x",
                                      "Falsches Argument: Ärger", " ... OpenFiles"}));
  EXPECT_EQ(lines.back(), " ... END Main");
  EXPECT_TRUE(box.Exists("INFILE.TXT"));
}

TEST(CommandLine, ExchangeFileNamesKeepTheirCase) {
  Box box;
  // The name must match the /o argument below letter for letter.
  box.WriteOutfile({}, "Out.Txt");
  const RunResult run = box.Run({"/iIn.Txt", "/oOut.Txt"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.ConsoleLines().back(), " ... END Main");
  EXPECT_TRUE(box.Exists("In.Txt"));
  // The given name replaces the default one; no second file may appear under it.
  EXPECT_FALSE(box.Exists("INFILE.TXT"));
}

}  // namespace
}  // namespace program_test
