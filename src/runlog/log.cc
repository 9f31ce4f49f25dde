#include "runlog/log.h"

#include "dates/date_time.h"
#include "runlog/run_state.h"
#include "text/console.h"
#include "text/strings.h"

namespace runlog {

fileio::File logFile = nullptr;

namespace {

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

void LogLine(std::string_view head, std::string_view name, std::string_view tail) {
  LogPart(head);
  LogPart(name);
  LogLine(tail);
}

text::FixedText<24> Timestamp() {
  text::FixedText<24> stamp;
  text::Assign(stamp, dates::DateToString(dates::Today(), '.'));
  text::Append(stamp, "  ");
  text::Append(stamp, dates::TimeToString(dates::Now(), ':'));
  return stamp;
}

void LogStamp() {
  LogLine(Timestamp());
}

bool log_detail::Tracing() {
  return runFlags.debugMode;
}

void TraceLine(std::string_view s) {
  if (runFlags.debugMode) LogLine(s);
}

void TraceLine(std::string_view head, std::string_view name, std::string_view tail) {
  if (runFlags.debugMode) LogLine(head, name, tail);
}

void DebugConsoleLine(std::string_view s) {
  if (runFlags.debugMode) text::ConsoleLine(s);
}

void FlushInDebugMode(fileio::File f) {
  if (runFlags.debugMode && f != nullptr) fileio::FlushFile(f);
}

}  // namespace runlog
