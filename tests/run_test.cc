// One run of the whole program: its phases, its log and how it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

namespace program_test {
namespace {

// Runs the whole program in a fresh Box and compares its console, log, files and exit code with
// what is expected. Phases, Summary and WithBanner build the expected console of a complete run,
// and the tests of failing runs spell out their shorter ones. Most comparisons take the complete
// output, so a new phase or message has to be entered in these helpers and in the lists of the
// tests. The clock is expected to stand at 15.03.2024 10:15:30 throughout.
const std::string kBanner = " Tallyrix 0.97ß" + std::string(29, ' ');
// The log has the date before the banner; the console has it after, as WithBanner builds it.
const std::string kLogHeader = "15.03.2024  10:15:30" + kBanner;
const std::string kLogClosing = " schließe Logfile 15.03.2024  10:15:30";

// This setting brings in the phases ReadDatafile, CheckCFVs and WriteDatafile and the file
// TALLYRIX.DAT; the run without a settings file shows none of these phases.
const std::vector<std::string> kSettings = {"EnableVoteFunctions := TRUE;"};

// The summary of a run, with its counts of mails in the order read, answered, passed over.
std::string Summary(int read, int answered, int passedOver) {
  // Votes, ballots and problems are fixed at 0, so this fits runs that had none. Just the mail
  // counts vary, as in Summary(2, 1, 1) for one mail answered and one turned away.
  return " - Zusammenfassung: Mails " + std::to_string(read) + " gelesen, " +
         std::to_string(answered) + " beantwortet, " + std::to_string(passedOver) +
         " übergangen; Stimmen 0 gezählt, 0 ungültig, 0 nicht berechtigt, 0 zu spät; "
         "Abstimmungen 0 angelegt, 0 gestartet, 0 beendet, 0 entfernt; 0 Probleme";
}

// The console of a run with an empty OUTFILE, in order. Quiet mode changes one line, and the
// summary belongs between WriteHelpfiles and CloseFiles.
std::vector<std::string> Phases(bool quiet) {
  return {" ... OpenFiles",      " ... allocate global memory",
          " ... ReadHelpfiles",  " ... ReadChefs",
          " ... ReadDatafile",   quiet ? " ... quiet-mode: CheckCFVs skipped" : " ... CheckCFVs",
          " ... ReadOutfile",    " ... WriteInfile",
          " ... WriteDatafile",  " ... WriteChefs",
          " ... WriteHelpfiles", Summary(0, 0, 0),
          " ... CloseFiles",     " ... free global memory",
          " ... END Main"};
}

std::vector<std::string> WithBanner(std::vector<std::string> lines) {
  lines.insert(lines.begin(), kBanner + "15.03.2024  10:15:30");
  return lines;
}

TEST(Run, ShowsOnlyTheBannerAndThePhasesOnTheConsole) {
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "/q" : "no arguments");
    Box box;
    box.WriteSettings(kSettings);
    box.WriteOutfile({});
    const RunResult run =
        box.Run(quiet ? std::vector<std::string>{"/q"} : std::vector<std::string>{});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.ConsoleLines(), WithBanner(Phases(quiet)));
    EXPECT_EQ(run.errors, "");
    // With the vote functions on, the data file is created even though there is no ballot to keep.
    EXPECT_TRUE(box.Exists("TALLYRIX.DAT"));
    EXPECT_EQ(box.ReadBytes("INFILE.TXT"), "");
  }
}

TEST(Run, AppendsOneFramedPartToTheLogPerRun) {
  Box box;
  box.WriteSettings(kSettings);
  box.WriteOutfile({});
  // A line from before shows that the runs append to the log and do not start it anew.
  box.WriteLines("TALLYRIX.LOG", {"earlier run"});
  ASSERT_EQ(box.Run().exitCode, 0);
  ASSERT_EQ(box.Run().exitCode, 0);
  const std::vector<std::string> log = box.Log();
  // The old line plus a header and a closing line for each of two runs make five, the least there
  // can be.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log.front(), "earlier run");
  EXPECT_EQ(log[1], kLogHeader);
  EXPECT_EQ(log.back(), kLogClosing);
  EXPECT_EQ(std::count(log.begin(), log.end(), kLogHeader), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), kLogClosing), 2);
}

TEST(Run, LogToStdoutEchoesEveryLogLineInItsPlace) {
  Box box;
  box.WriteSettings(kSettings);
  box.WriteOutfile({});
  const RunResult run = box.Run({"-LOGTOSTDOUT"});
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<std::string> console = run.ConsoleLines();
  std::vector<std::string> echoed;
  for (const std::string& line : console) {
    // Takes away the phase lines and the banner, which belong to the console alone. The rest must
    // be the log, line for line, with nothing missing or doubled.
    if (line.rfind(" ... ", 0) != 0 && line != console.front()) echoed.push_back(line);
  }
  EXPECT_EQ(echoed, box.Log());
  const auto at = [&](const std::string& line) {
    return std::find(console.begin(), console.end(), line) - console.begin();
  };
  // The log is opened inside OpenFiles and closed inside CloseFiles, so each echo must directly
  // follow its phase line.
  EXPECT_EQ(at(kLogHeader), at(" ... OpenFiles") + 1);
  EXPECT_EQ(at(kLogClosing), at(" ... CloseFiles") + 1);
}

// One file that cannot be opened, with the whole console after the banner and the whole log
// expected. An empty log means that the log is not compared.
struct OpenFailure {
  const char* blocked;  // a directory of this name stands where the file belongs
  std::vector<std::string> console;
  std::vector<std::string> log;
};

TEST(Run, AFileThatCannotBeOpenedEndsMainAfterItsMessage) {
  const OpenFailure cases[] = {
      {"TALLYRIX.LOG",
       {" ... OpenFiles", " * Programmabbruch: Konnte Logfile 'TALLYRIX.LOG' nicht öffnen!"},
       {}},
      {"TALLYRIX.DAT",
       {" ... OpenFiles",
        " * Programmabbruch: Konnte Datenfile 'TALLYRIX.DAT' nicht öffnen oder neu anlegen!"},
       {kLogHeader, " * Konnte Datenfile 'TALLYRIX.DAT' nicht öffnen oder neu anlegen!",
        kLogClosing}},
      {"OUTFILE.TXT",
       {" ... OpenFiles", " * Programmabbruch: Konnte Outfile 'OUTFILE.TXT' nicht öffnen!"},
       {kLogHeader, " * Konnte Outfile 'OUTFILE.TXT' nicht öffnen!", kLogClosing}},
      {"INFILE.TXT",
       {" ... OpenFiles", " * Programmabbruch: Konnte Ausgabe-Infile 'INFILE.TXT' nicht erzeugen!"},
       {kLogHeader, " * Konnte Ausgabe-Infile 'INFILE.TXT' nicht erzeugen!", kLogClosing}},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.blocked);
    Box box;
    box.WriteSettings(kSettings);
    // The directory made next needs this name, so no file may stand there in the OUTFILE case.
    if (std::string_view(c.blocked) != "OUTFILE.TXT") box.WriteOutfile({});
    std::filesystem::create_directory(box.path() + "/" + c.blocked);
    const RunResult run = box.Run();
    // A failed opening still ends with exit code 0; the failure shows in the messages alone.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.ConsoleLines(), WithBanner(c.console));
    // In the first case TALLYRIX.LOG is itself a directory, so there is no log to read.
    if (!c.log.empty()) {
      EXPECT_EQ(box.Log(), c.log);
    }
    // In the last case the blocking directory has this very name and would count as existing.
    if (std::string_view(c.blocked) != "INFILE.TXT") {
      EXPECT_FALSE(box.Exists("INFILE.TXT"));
    }
  }
}

TEST(Run, AMissingOutfileAbortsWithoutAnInfile) {
  Box box;
  box.WriteSettings(kSettings);
  const RunResult run = box.Run();
  EXPECT_EQ(run.exitCode, 0);
  // The console says why, as the log does.
  EXPECT_EQ(run.ConsoleLines(),
            WithBanner({" ... OpenFiles",
                        " * Programmabbruch: Konnte Outfile 'OUTFILE.TXT' nicht öffnen!"}));
  // A missing OUTFILE gives the same message as one blocked by a directory, and the log still gets
  // its closing line.
  EXPECT_EQ(box.Log(),
            (std::vector<std::string>{kLogHeader, " * Konnte Outfile 'OUTFILE.TXT' nicht öffnen!",
                                      kLogClosing}));
  EXPECT_FALSE(box.Exists("INFILE.TXT"));
}

// An OUTFILE that is a named pipe holds the program inside OpenFiles until the test ends it
// with a fatal signal: the run has not completed, so the fatal-abort step must close it.
TEST(Run, AFatalEndInsideTheRunWritesTheAbortLinesAndClosesTheLog) {
  Box box;
  box.WriteSettings(kSettings);
  ASSERT_EQ(mkfifo((box.path() + "/OUTFILE.TXT").c_str(), 0600), 0);
  const pid_t pid = box.Start({});
  // Needed before the kill below: a pid of 0 or -1 would send the signal to the test's own process
  // group or to every process it may reach.
  ASSERT_GT(pid, 0);
  // The data file is proved after the log is opened and before the OUTFILE is.
  for (int i = 0; i < 3000 && !box.Exists("TALLYRIX.DAT"); ++i) {
    // Waits up to 30 seconds, 3000 times 10 ms. A signal sent earlier could arrive before the log
    // is open, and the log lines expected below would be missing.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGABRT);
  const RunResult run = box.Wait(pid);
  // Wait reports an end by signal as the negative signal number.
  EXPECT_EQ(run.exitCode, -SIGABRT);
  EXPECT_EQ(run.ConsoleLines(),
            WithBanner({" ... OpenFiles", " * Fataler Fehler: Programm abgebrochen!",
                        "                   schließe geöffnete Dateien"}));
  // Header and closing line alone: the abort closes the log properly but writes no summary, as no
  // mail was read.
  EXPECT_EQ(box.Log(), (std::vector<std::string>{kLogHeader, kLogClosing}));
}

// Without the box's settings or its name the run would answer mails from other files than
// the box keeps, or take every local user for a stranger: it does not begin. A missing
// MAUSVAR.DAT is a box without a name and no reason to stop.
TEST(Run, SettingsOrBoxNameThatCannotBeReadStopTheRunBeforeItBegins) {
  for (const char* unreadable : {"TALLYRIX.CFG", "MAUSVAR.DAT"}) {
    SCOPED_TRACE(unreadable);
    Box box;
    box.environment["MAUSPATH"] = box.path();
    box.WriteBytes("MAUSVAR.DAT", MausVarFile("TEST"));
    box.WriteSettings(kSettings);
    // A data file from before, compared at the end to show that the stopped run did not touch it.
    box.WriteBytes("TALLYRIX.DAT", "TaRx0100");
    box.WriteOutfile({PrivateMail("Anna @ TEST", "Hallo", {"x"})});
    ASSERT_EQ(chmod((box.path() + "/" + unreadable).c_str(), 0), 0);
    // Root may read a file of mode 0, so the program has to run without privileges for the chmod
    // to take effect.
    box.RunUnprivileged(true);
    const RunResult run = box.Run();
    EXPECT_EQ(run.exitCode, 0);
    // Made a string first, since comparing two char pointers would compare addresses and not the
    // names.
    const std::string line = std::string(unreadable) == "MAUSVAR.DAT"
                                 ? " * Konnte MAUSVAR.DAT nicht lesen!"
                                 : " * Konnte Konfigurationsdatei 'TALLYRIX.CFG' nicht lesen!";
    EXPECT_EQ(run.ConsoleLines(), WithBanner({line, " * Programmabbruch"}));
    EXPECT_FALSE(box.Exists("TALLYRIX.LOG"));
    EXPECT_FALSE(box.Exists("INFILE.TXT"));
    EXPECT_EQ(box.ReadBytes("TALLYRIX.DAT"), "TaRx0100");
  }
  // The counterpart: MAUSPATH is set but MAUSVAR.DAT does not exist, and the run goes through all
  // its phases.
  Box box;
  box.environment["MAUSPATH"] = box.path();
  box.WriteSettings(kSettings);
  box.WriteOutfile({});
  const RunResult run = box.Run();
  EXPECT_EQ(run.ConsoleLines(), WithBanner(Phases(false)));
}

// An error in an included settings file names that file and the line, and the run goes on
// with the other settings.
TEST(Run, SettingsErrorsNameTheFileAndLineWhereTheyStand) {
  Box box;
  box.WriteSettings(
      {"EnableVoteFunctions := TRUE;", "CONFIGINCLUDE := 'EXTRA.CFG';", "AllowListALs := FALSE;"});
  box.WriteLines("EXTRA.CFG", {"; Zusatz", "AllowListALs := ja;", "kaputt"});
  box.WriteOutfile({});
  const RunResult run = box.Run();
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> expected = Phases(false);
  expected.insert(expected.begin(),
                  {"Fehler in EXTRA.CFG, Zeile 3: Zuweisung fehlt: kaputt",
                   "Fehler in TALLYRIX.CFG, Zeile 3: Variable bereits deklariert: ALLOWLISTALS",
                   "Fehler in EXTRA.CFG, Zeile 2: Angeforderte Variable enthält keinen "
                   "BOOLEAN-Wert: ALLOWLISTALS"});
  EXPECT_EQ(run.ConsoleLines(), WithBanner(expected));
  EXPECT_TRUE(box.Exists("TALLYRIX.DAT")) << "the vote functions of the main file are on";
}

TEST(Run, LogToStdoutShowsControlBytesOfMailsAsTheirGlyphs) {
  Box box;
  box.WriteSettings(kSettings);
  // ESC [2J would clear a terminal and \a would ring its bell if the sender's name were echoed
  // raw.
  box.WriteOutfile({PrivateMail("Anna\x1b[2J\a @ TEST", "Hallo", {"x"})});
  const RunResult run = box.Run({"-LOGTOSTDOUT"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.console.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.console.find('\a'), std::string::npos);
  // ESC appears as ← and BEL as •, while the printable "[2J" between them stays as it is.
  EXPECT_NE(run.console.find("von Anna←[2J• @ TEST: "), std::string::npos) << run.console;
}

TEST(Run, WithoutSettingsFileOnlyLocalMailsAreAnsweredAndEveryLineIsAPart) {
  Box box;
  // The box is named TEST, which makes Anna a local user and Bert an outsider.
  box.WriteBytes("MAUSVAR.DAT", MausVarFile("TEST"));
  box.WriteLines("UNKNOWN.TXT", {"Unbekannt: #BETREFF"});
  box.WriteOutfile({PrivateMail("Bert @ ANDERE", "Von außen", {"x"}),
                    PrivateMail("Anna @ TEST", "Hallo", {"x"})});
  const RunResult run = box.Run();
  EXPECT_EQ(run.exitCode, 0);
  // No settings means no vote functions, so the data file phases and CheckCFVs are absent. Two
  // mails are read, Anna's is answered and Bert's passed over.
  EXPECT_EQ(run.ConsoleLines(),
            WithBanner({" ... OpenFiles", " ... allocate global memory", " ... ReadHelpfiles",
                        " ... ReadChefs", " ... ReadOutfile", " ... WriteInfile", " ... WriteChefs",
                        " ... WriteHelpfiles", Summary(2, 1, 1), " ... CloseFiles",
                        " ... free global memory", " ... END Main"}));
  const std::vector<std::string> log = box.Log();
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& line) {
                           return line.find("von Bert @ ANDERE:  *Zugriff von außen abgewiesen*") !=
                                  std::string::npos;
                         }),
            log.end());

  // No MaxMessageSize: the header stands alone, then one part per body line; no signature.
  const std::vector<Mail> parts = box.Infile();
  // The header alone plus three body lines: the template's text, an empty line and the banner.
  // From the second part on, the subject carries the part's number.
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].Field('A'), "Anna @ TEST");
  EXPECT_EQ(parts[0].Field('W'), "Hallo");
  EXPECT_TRUE(parts[0].body.empty());
  EXPECT_EQ(parts[1].Field('W'), "Hallo (2)");
  EXPECT_EQ(parts[1].body, std::vector<std::string>{"Unbekannt: Hallo"});
  // This part holds one empty line, unlike the first part, whose body has no line at all.
  EXPECT_EQ(parts[2].body, std::vector<std::string>{""});
  EXPECT_EQ(parts[3].Field('W'), "Hallo (4)");
  EXPECT_EQ(parts[3].body, std::vector<std::string>{kBanner + "15.03.2024  10:15:30"});
}

}  // namespace
}  // namespace program_test
