/*
 * Writes text to the open log and, with logToStdout, to the console too; while logFile is null,
 * neither gets anything.
 */
#include "run/log.h"

#include "dates/date_time.h"
#include "run/run_state.h"
#include "text/console.h"

namespace run {

fileio::File logFile = nullptr;

namespace {

// Debug mode flushes after each write, so that the latest lines are not left in a buffer if the
// run breaks off.
void AfterWrite() {
  if (runFlags.debugMode) fileio::FlushFile(logFile);
}

}  // namespace

void LogPart(std::string_view s) {
  if (logFile == nullptr) return;
  fileio::WriteString(logFile, s);
  AfterWrite();
  if (runFlags.logToStdout) text::ConsoleWrite(s);
}

void LogLine(std::string_view s) {
  if (logFile == nullptr) return;
  fileio::WriteLine(logFile, s);
  AfterWrite();
  if (runFlags.logToStdout) text::ConsoleLine(s);
}

void LogStamp() {
  const auto date = dates::DateToString(dates::Today(), '.');
  const auto time = dates::TimeToString(dates::Now(), ':');
  LogPart(date);
  LogPart("  ");
  LogLine(time);
}

void TraceLine(std::string_view s) {
  if (runFlags.debugMode) LogLine(s);
}

}  // namespace run
