// The run's log TALLYRIX.LOG, which every run appends to. Lines are CP437 with CR LF ends;
// their first three characters tell their kind (" * " error, " ' " trace, " - " progress,
// "   " outcome, " ! " warning, " ? " unusable input, " < " / " > " mails, " : " log block).
#ifndef TALLYRIX_RUNLOG_LOG_H_
#define TALLYRIX_RUNLOG_LOG_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "fileio/file_io.h"
#include "text/fixed_text.h"

namespace runlog {

// The open log, absent before OpenFiles and when opening failed.
extern fileio::File logFile;

// What the command line asks of the log, handed to it once: trace lines (debug mode, which
// also flushes every write), and every line echoed on the console (LOGTOSTDOUT).
struct LogOptions {
  bool debug = false;
  bool toStdout = false;
};
void SetLogOptions(LogOptions options);
// Debug mode: for the writers that flush every write then, as the log does.
bool InDebugMode();

// Write without / with line end; nothing while the log is not open. Flushed after every
// write in debug mode, echoed to the console with LOGTOSTDOUT.
void LogPart(std::string_view s);
void LogLine(std::string_view s);
// LogPart of each piece in turn, written at once: for the mail lines that every mail
// gets, made of many pieces.
// REQUIRES: no piece holds a NUL (literals and the views of texts hold none).
void LogParts(std::initializer_list<std::string_view> pieces);
// The common line of an operation about a named thing: head + name + tail.
void LogLine(std::string_view head, std::string_view name, std::string_view tail);
// The clock now as "dd.mm.yyyy  hh:mm:ss", as the log, the banner line and the closing line
// of every mail show it.
text::FixedText<24> Timestamp();
// Timestamp() as one line.
void LogStamp();
// The log's closing line " schließe Logfile " + the time, with its CR LF, for the handler of
// a fault signal: built without allocating and without the clock's locks.
text::FixedText<48> ClosingLineFromSignal();

// The lines that name the operation writing them: prefix + "(" + operation + "): " and the
// pieces, as one line, as in " * (ReadVotes): Konnte Votefile '...' nicht öffnen!".
// REQUIRES: no piece holds a NUL.
void LogTagged(std::string_view prefix, std::string_view operation,
               std::initializer_list<std::string_view> pieces = {});
namespace log_detail {
// Debug mode, tested where a trace line is called, before its pieces are put together.
extern bool tracing;
}  // namespace log_detail

// The same as a trace line (" ' "), written only in debug mode; the pieces are views, so a
// line that is not written costs no text.
inline void TraceTagged(std::string_view operation,
                        std::initializer_list<std::string_view> pieces = {}) {
  if (log_detail::tracing) LogTagged(" ' ", operation, pieces);
}
// The tag alone, at the beginning of a line that LogPart and LogLine go on with.
void LogTag(std::string_view prefix, std::string_view operation);
// The tag as a text: prefix + "(" + operation + "): " + rest.
std::string Tagged(std::string_view prefix, std::string_view operation, std::string_view rest = {});

// Trace lines (" ' ") are written only in debug mode.
inline void TraceLine(std::string_view s) {
  if (log_detail::tracing) LogLine(s);
}
inline void TraceLine(std::string_view head, std::string_view name, std::string_view tail) {
  if (log_detail::tracing) LogLine(head, name, tail);
}
// A trace line that costs something to build: build() is called only in debug mode.
template <typename Build>
void TraceBuiltLine(const Build& build) {
  if (log_detail::tracing) LogLine(build());
}

// A message for the operator's console in debug mode only; the log does not get it.
void DebugConsoleLine(std::string_view s);

// Debug mode flushes the exchange files too, so that a crash shows how far the run came.
void FlushInDebugMode(fileio::File f);

}  // namespace runlog

#endif  // TALLYRIX_RUNLOG_LOG_H_
