/*
 * Checks the command line in three stages: splitting one text into arguments, joining the host's
 * arguments into that text, and processing it into options, file names and console output. The
 * first two are tested as plain functions. Processing changes global run state, so its tests use a
 * fixture that resets this state and captures standard output. Table rows carry the input and
 * everything expected from it.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runlog/run_state.h"
#include "text/cp437.h"

namespace run {
namespace {

struct SplitCase {
  const char* line;
  std::vector<std::string> arguments;
};

TEST(SplitCommandLine, FollowsTheDosRules) {
  // 142 characters in all, 14 more than kMaxArgumentLength.
  const std::string longArgument = "/i" + std::string(140, 'x');
  const SplitCase cases[] = {
      {"", {}},
      {"   ", {}},
      {"/q/h", {"/q", "/h"}},
      {"  /iIn.Txt   /q ", {"/iIn.Txt", "/q"}},
      {"-debug/q", {"-debug", "/q"}},
      {"-a-b", {"-a-b"}},
      {"x/y", {"x", "/y"}},
      {"/i\"a b\"", {"/i\"a", "b\""}},
      {"\"my file\" x", {"my file", "x"}},
      {"\"a/b c\"", {"a/b c"}},
      {"'a \"b' c", {"a \"b", "c"}},
      {"'ab'cd", {"ab", "cd"}},
      {"\"runs to the end", {"runs to the end"}},
      {"\"\" '' x", {"x"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << "line: " << c.line;
  }
  // The characters beyond the limit are dropped and do not turn into a further argument: "/q"
  // still comes second.
  const auto cut = SplitCommandLine(longArgument + " /q");
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], longArgument.substr(0, kMaxArgumentLength));
  EXPECT_EQ(cut[1], "/q");
}

TEST(JoinArguments, JoinsWithBlanksInCp437) {
  const char* argv[] = {"tallyrix", "/q", "a b", "/cKönig.cfg"};
  // \x94 is "ö" in CP437; the escape ends there because "n" is not a hexadecimal digit. The blank
  // inside "a b" is joined without quotes.
  EXPECT_EQ(JoinArguments(4, argv), "/q a b /cK\x94nig.cfg");
  EXPECT_EQ(JoinArguments(1, argv), "");
}

// The expected result of one line. The names are written in UTF-8 and converted before the
// comparison, since the run state holds CP437.
struct OptionCase {
  const char* line;
  RunOptions flags;
  const char* infile;
  const char* outfile;
  const char* configFile;
  const char* console;  // UTF-8
};

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override { runlog::InitRunState(); }

  // Leaves the parsed options in the fixture's member and returns what was printed meanwhile. Each
  // capture is ended before the return, as GoogleTest allows only one at a time.
  std::string Process(std::string_view utf8Line) {
    testing::internal::CaptureStdout();
    options = ProcessCommandLine(text::Utf8ToCp437(utf8Line));
    return testing::internal::GetCapturedStdout();
  }

  RunOptions options;
};

TEST_F(CommandLineTest, OptionsSetFlagsAndNames) {
  RunOptions quiet;
  quiet.quietMode = true;
  RunOptions debug;
  debug.debugMode = true;
  RunOptions echo;
  echo.logToStdout = true;
  const RunOptions none;
  // Rows whose console text is empty also prove silence: "-DEBUGX -D" sets no flag, yet is not
  // reported, because its letter is a known one. The last row shows that a wrong argument does not
  // keep "/q" from working.
  const OptionCase cases[] = {
      {"/q", quiet, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"/quiet", quiet, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"-Q", quiet, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"-debug", debug, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"/DEBUG", debug, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"-Debug", debug, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"-DEBUGX -D", none, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"-LogToStdout", echo, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"-log /v -versionx", none, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"/iIn.Txt /oOut.Txt", none, "In.Txt", "Out.Txt", "TALLYRIX.CFG", ""},
      {"/cmy.cfg", none, "INFILE.TXT", "OUTFILE.TXT", "MY.CFG", ""},
      {"/ckönig.cfg", none, "INFILE.TXT", "OUTFILE.TXT", "KÖNIG.CFG", ""},
      {"/i", none, "", "OUTFILE.TXT", "TALLYRIX.CFG", ""},
      {"/x", none, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", "Falsches Argument: /x\n"},
      {"x", none, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", "Falsches Argument: x\n"},
      {"/", none, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG", "Falsches Argument: /\n"},
      {"Ärger /q", quiet, "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.CFG",
       "Falsches Argument: Ärger\n"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.line);
    // SetUp runs once for the whole test, not for each row; without this reset a name set by one
    // row, such as "In.Txt", would still stand in the next.
    runlog::InitRunState();
    EXPECT_EQ(Process(c.line), c.console);
    EXPECT_EQ(options.quietMode, c.flags.quietMode);
    EXPECT_EQ(options.debugMode, c.flags.debugMode);
    EXPECT_EQ(options.logToStdout, c.flags.logToStdout);
    // No row asks for help or the version report, so this is the same for all of them and
    // flags.stopAfterOptions is not compared.
    EXPECT_FALSE(options.stopAfterOptions);
    EXPECT_EQ(runlog::fileNames.infile.view(), text::Utf8ToCp437(c.infile));
    EXPECT_EQ(runlog::fileNames.outfile.view(), text::Utf8ToCp437(c.outfile));
    EXPECT_EQ(runlog::fileNames.configFile.view(), text::Utf8ToCp437(c.configFile));
  }
}

TEST_F(CommandLineTest, HelpShowsUsageAndStillProcessesTheRest) {
  // Both spellings of the help option, with "/q" or "/Q" behind it, separated by a blank or only
  // by its "/".
  for (const char* line : {"/h /q", "/h/q", "/help/q", "-?/Q"}) {
    SCOPED_TRACE(line);
    runlog::InitRunState();
    const std::string console = Process(line);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(console.rfind(" syntax:  tallyrix [/i<Infile>] [/o<Outfile>] [/c<Cfgfile>]\n", 0),
              0u);
    // The leading line feed makes sure that the text begins a line of its own.
    EXPECT_NE(console.find("\n /q:            keine automatischen Ausgaben machen\n"),
              std::string::npos);
    // Two line feeds: one ends the example, the other is the empty last entry of the usage text.
    EXPECT_TRUE(console.ends_with(" Beispiel:  tallyrix /iinfile1.txt /ooutfile1.txt\n\n"));
    EXPECT_TRUE(options.stopAfterOptions);
    EXPECT_TRUE(options.quietMode);
  }
}

}  // namespace
}  // namespace run
