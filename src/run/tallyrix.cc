#include "run/tallyrix.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "ballots/expiry_check.h"
#include "ballots/vote.h"
#include "config/config_file.h"
#include "dates/date_time.h"
#include "dates/random.h"
#include "fileio/box_lock.h"
#include "fileio/file_io.h"
#include "fileio/stop_request.h"
#include "mail/answer_form.h"
#include "mail/outfile_reader.h"
#include "run/command_line.h"
#include "run/dispatch.h"
#include "run/fault_setting.h"
#include "run/module_registry.h"
#include "runlog/log.h"
#include "runlog/program.h"
#include "runlog/run_state.h"
#include "runlog/run_summary.h"
#include "state/ballot_table.h"
#include "state/help_lists.h"
#include "state/leader_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/datafile.h"
#include "store/help_list.h"
#include "store/infile_writer.h"
#include "store/leader_list.h"
#include "text/console.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace run {

namespace {

// What the command line asked of the run.
RunOptions options;
// MAUSVAR.DAT was read, or there is none: a run goes on only with the box's own name.
bool boxNameRead = false;
// The run reached its end, so the termination steps write no fatal-abort lines.
bool runCompleted = false;

bool VoteFunctionsEnabled() {
  return state::settings.enableVoteFunctions;
}

// sysexits' EX_TEMPFAIL: another run held the box's lock, and this one touched nothing.
constexpr int kLockBusyExit = 75;

// The console is flushed at every phase, so that what the handler of a fault signal writes
// past the buffer of the console follows what was shown before. Every phase is a stop point.
void Phase(std::string_view name) {
  fileio::StopPoint();
  text::ConsoleWrite(" ... ");
  text::ConsoleLine(name);
  text::ConsoleFlush();
}

void ShowBanner() {
  runCompleted = false;
  text::ConsoleWrite(runlog::Banner());
  text::ConsoleLine(runlog::Timestamp());
  text::ConsoleFlush();
}

std::string LockFileText() {
  std::string text(" (Lockfile '");
  text += runlog::fileNames.lockFile.view();
  return text += "')";
}

void TellWaiting() {
  text::ConsoleLine(" ... warte auf das Ende eines anderen Laufs" + LockFileText());
  text::ConsoleFlush();
}

std::uint32_t LockWaitSeconds() {
  const std::int32_t seconds = state::settings.lockWaitSeconds;
  return seconds < 0 ? 0 : static_cast<std::uint32_t>(std::min(seconds, kMaxLockWaitSeconds));
}

// No file of the box is opened for writing before the lock is held. FALSE when the run must
// not begin; exitCode then tells the box why.
bool LockBox(int& exitCode) {
  switch (fileio::TakeLock(runlog::fileNames.lockFile, LockWaitSeconds(), TellWaiting)) {
    case fileio::LockOutcome::kTaken:
      return true;
    case fileio::LockOutcome::kBusy:
      text::ConsoleLine(" * Ein anderer Lauf ist noch aktiv" + LockFileText() +
                        ": nichts bearbeitet");
      exitCode = kLockBusyExit;
      return false;
    case fileio::LockOutcome::kFailed:
      break;
  }
  std::string line(" * Konnte Lockfile '");
  line += runlog::fileNames.lockFile.view();
  line += "' nicht öffnen!"_cp;
  text::ConsoleLine(line);
  text::ConsoleLine(" * Programmabbruch");
  return false;
}

std::string_view SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "?";
  }
}

// The stop procedure: at a stop point, outside the signal handler.
[[noreturn]] void StopRun(int signal) {
  std::string why = std::string("Abbruch durch Signal ").append(SignalName(signal));
  const std::int64_t left = UnansweredMails();
  if (left < 0) {
    why += " vor dem Lesen des Outfiles: keine Mail beantwortet";
  } else {
    why += ": " + std::to_string(left) + (left == 1 ? " Mail" : " Mails") +
           " des Outfiles unbeantwortet";
  }
  runlog::LogLine(" * " + why);
  text::ConsoleLine(" * Programmabbruch: " + why);
  EndBySignal(signal);
}

// What the fatal-abort step does, in the only way that a fault signal's handler may: the
// console lines in their UTF-8 form, written past the console's buffer, the pending output
// of every file and the log's closing line, all by plain system calls.
void FatalAbortFromSignal() {
  if (runCompleted) return;
  static constexpr std::string_view kLines =
      " * Fataler Fehler: Programm abgebrochen!\n"
      "                   schließe geöffnete Dateien\n";
  if (::write(STDOUT_FILENO, kLines.data(), kLines.size()) < 0) {
    // Nothing is left to tell it to.
  }
  fileio::FlushAllFilesFromSignal();
  if (runlog::logFile != nullptr) {
    const text::FixedText<48> closing = runlog::ClosingLineFromSignal();
    fileio::AppendFromSignal(runlog::logFile, closing.view());
  }
}

// The reason of a failed open, logged (when there is a log) and handed back for the
// console's abort line.
std::string FailOpen(std::string_view head, std::string_view name, std::string_view tail) {
  std::string why = std::string(head).append(name).append(tail);
  runlog::LogLine(" * " + why);
  return why;
}

std::string OpenLog() {
  if (!fileio::CreateFile(runlog::logFile, runlog::fileNames.logFile, fileio::Access::kWriteOnly,
                          fileio::CreateKind::kAppend)) {
    return FailOpen("Konnte Logfile '", runlog::fileNames.logFile, "' nicht öffnen!"_cp);
  }
  runlog::LogPart(runlog::Timestamp());
  runlog::LogLine(runlog::Banner());
  return {};
}

// Proves only that the data file can be opened, or created on a first run; the data file
// reader opens it again. A new one is made like every later version of it, by the atomic
// replacement, which keeps it from other users' eyes: it will hold the ballots' keys.
std::string ProbeDatafile() {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, runlog::fileNames.dataFile, fileio::Access::kReadWrite) &&
      !(!fileio::FileExists(runlog::fileNames.dataFile) &&
        fileio::ReplaceFile(runlog::fileNames.dataFile, [](fileio::File) { return true; }) &&
        fileio::OpenFile(f, runlog::fileNames.dataFile, fileio::Access::kReadWrite))) {
    return FailOpen("Konnte Datenfile '", runlog::fileNames.dataFile,
                    "' nicht öffnen oder neu anlegen!"_cp);
  }
  fileio::CloseFile(f);
  return {};
}

std::string OpenOutfile() {
  if (!fileio::OpenFile(runlog::outfileHandle, runlog::fileNames.outfile,
                        fileio::Access::kReadOnly)) {
    return FailOpen("Konnte Outfile '", runlog::fileNames.outfile, "' nicht öffnen!"_cp);
  }
  if (mail::SpoolOutfile()) return {};
  return FailOpen("Konnte Outfile '", runlog::fileNames.outfile,
                  "' nicht lesen: keine temporäre Kopie möglich!"_cp);
}

std::string CreateInfile() {
  if (fileio::CreateFile(runlog::infileHandle, runlog::fileNames.infile, fileio::Access::kWriteOnly,
                         fileio::CreateKind::kReplace)) {
    return {};
  }
  return FailOpen("Konnte Ausgabe-Infile '", runlog::fileNames.infile, "' nicht erzeugen!"_cp);
}

// The console is told when the log could not be written; the log itself cannot be.
void CloseLog() {
  if (runlog::logFile == nullptr) return;
  runlog::LogPart(" schließe Logfile "_cp);
  runlog::LogStamp();
  if (!fileio::CloseFile(runlog::logFile)) {
    std::string line(std::string_view(" * Konnte Logfile '"_cp));
    line += runlog::fileNames.logFile.view();
    line += "' nicht schreiben!";
    text::ConsoleLine(line);
  }
}

// The summary of a run that read its OUTFILE, in the log and on the console (where the log's
// echo already shows it with LOGTOSTDOUT).
void WriteSummary() {
  const std::string line = runlog::SummaryLine();
  runlog::LogLine(line);
  if (!options.logToStdout) text::ConsoleLine(line);
}

// The shared tables are initialised once, by StartComponents; only the help lists are
// allocated for the run.
void AllocateGlobalMemory() {
  state::CreateHelpLists();
}

// A run goes on only with the box's own settings and name: defaults name other files than
// the box keeps, and without its name every local user is a stranger. There is no log yet,
// as its place is one of the settings.
bool ReadBoxSettings() {
  if (!boxNameRead) {
    text::ConsoleLine(" * Konnte MAUSVAR.DAT nicht lesen!");
    return false;
  }
  if (state::ReadSettings() || !config::LastFileUnreadable()) return true;
  std::string line(" * Konnte Konfigurationsdatei '");
  line += runlog::fileNames.configFile.view();
  line += "' nicht lesen!";
  text::ConsoleLine(line);
  return false;
}

void FreeGlobalMemory() {
  state::DisposeHelpLists();
  state::ClearMail(state::currentMail);
  state::ClearMail(state::replyMail);
}

}  // namespace

// Dependencies first; each component registers when its initialisation is done, and the
// order of registration is the order of the version report.
void StartComponents() {
  InitModuleRegistry();
  RegisterModule("Strings1", 0, 0, '\0', 1997, 1, 24, nullptr);
  RegisterModule("RandomGen", 0, 0, ' ', 1996, 10, 16, nullptr);
  RegisterModule("Dictionaries", 0, 0, ' ', 1996, 10, 16, nullptr);
  RegisterModule("FileIO", 0, 0, ' ', 1997, 8, 18, fileio::CloseAllFiles);
  dates::InitClock();
  RegisterModule("TimeNDate", 0, 0, ' ', 1996, 10, 16, nullptr);
  RegisterModule("CDate", 0, 0, ' ', 1997, 1, 24, nullptr);
  RegisterModule("Lists", 0, 0, ' ', 1996, 11, 6, nullptr);
  RegisterModule("ConfigFile", 0, 0, ' ', 1996, 10, 16, nullptr);
  RegisterModule("Quicksort", 0, 0, ' ', 1996, 10, 16, nullptr);
  RegisterModule("MausLibrary", 0, 0, ' ', 1996, 10, 16, nullptr);

  runlog::InitRunState();
  state::InitSettings();
  state::InitBallotTable();
  state::InitLeaderTable();
  state::ClearMail(state::currentMail);
  state::ClearMail(state::replyMail);
  boxNameRead = state::ReadLocalBoxName();
  RegisterModule("VoteGlobals", 0, 0, ' ', 1997, 8, 16, nullptr);

  store::InitInfileWriter();
  mail::InitOutfileReader();
  mail::InitAnswerForms();
  RegisterModule("VoteFiles", 0, 0, ' ', 1997, 8, 18, ballots::CloseVoteFiles);
  RegisterModule("VoteFunctions", 0, 0, ' ', 1997, 8, 16, nullptr);
  RegisterModule("VoteCfxFunctions", 0, 0, ' ', 1997, 1, 23, nullptr);
  RegisterModule("VoteCfvFunctions", 0, 0, ' ', 1997, 8, 16, nullptr);
  RegisterModule("VoteCfoFunctions", 0, 0, ' ', 1997, 8, 16, nullptr);
  RegisterModule("Tallyrix", 0, 0, ' ', 1997, 8, 16, FatalAbort);
}

std::string OpenFiles() {
  for (std::string (*open)() : {OpenLog, ProbeDatafile, OpenOutfile, CreateInfile}) {
    if (std::string why = open(); !why.empty()) return why;
  }
  return {};
}

void CloseFiles() {
  // The box imports whatever the INFILE holds; the log must say when that is not all.
  if (!fileio::CloseFile(runlog::infileHandle)) {
    runlog::LogLine(" * Konnte Ausgabe-Infile '"_cp, runlog::fileNames.infile,
                    "' nicht vollständig schreiben!"_cp);
  }
  mail::CloseOutfile();
  CloseLog();
}

void Main() {
  Phase("OpenFiles");
  if (const std::string why = OpenFiles(); !why.empty()) {
    text::ConsoleLine(" * Programmabbruch: " + why);
    CloseFiles();
    return;
  }
  Phase("allocate global memory");
  AllocateGlobalMemory();
  Phase("ReadHelpfiles");
  store::ReadHelpfiles();
  Phase("ReadChefs");
  store::ReadChefs();
  if (VoteFunctionsEnabled()) {
    Phase("ReadDatafile");
    if (store::ReadDatafile() == store::DatafileOutcome::kWrongFormat) {
      Halt(store::kWrongFormatExit);
    }
    if (options.quietMode) {
      Phase("quiet-mode: CheckCFVs skipped");
    } else {
      Phase("CheckCFVs");
      ballots::CheckCfvs();
    }
  }
  Phase("ReadOutfile");
  ProcessOutfile();
  ballots::CloseVoteFiles();
  Phase("WriteInfile");
  if (VoteFunctionsEnabled()) {
    Phase("WriteDatafile");
    store::WriteDatafile();
  }
  Phase("WriteChefs");
  store::WriteChefs();
  store::ReleaseLeaders();
  Phase("WriteHelpfiles");
  store::WriteHelpfiles();
  WriteSummary();
  Phase("CloseFiles");
  CloseFiles();
  Phase("free global memory");
  FreeGlobalMemory();
  Phase("END Main");
}

void FatalAbort() {
  if (runCompleted) return;
  text::ConsoleLine(" * Fataler Fehler: Programm abgebrochen!");
  text::ConsoleLine("                   schließe geöffnete Dateien"_cp);
  CloseFiles();
  fileio::CloseAllFiles();
}

int TallyrixMain(int argc, char** argv) {
  // Before anything touches a file, so that the count of calls covers the whole program.
  ArmFaultFromEnvironment();
  StartComponents();
  InstallTerminationHandlers();
  fileio::SetStopProcedure(StopRun);
  SetFaultProcedure(FatalAbortFromSignal);
  const int exitCode = RunProgram(argc, argv);
  ReportInjectedFaults();
  return exitCode;
}

int RunProgram(int argc, char** argv) {
  ShowBanner();
  dates::Randomize(dates::SeedFromClock());
  options = ProcessCommandLine(JoinArguments(argc, argv));
  int exitCode = 0;
  if (!options.stopAfterOptions) {
    if (!ReadBoxSettings()) {
      text::ConsoleLine(" * Programmabbruch");
    } else if (LockBox(exitCode)) {
      Main();
    }
    config::DisposeConfig();
  }
  runCompleted = true;
  return exitCode;
}

}  // namespace run
