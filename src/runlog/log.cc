/*
 * Writes the run's log through one shared handle, flushing each write in debug mode and echoing it
 * to the console on request. A line may be put together over several calls, so the file remembers
 * whether the next text begins a line and counts those beginning with " * " as problems for the
 * run's tally. While the handle is null, nothing is written, echoed or counted. The closing line
 * for a fault signal is only built here and bypasses this path.
 */
#include "runlog/log.h"

#include <array>
#include <cstdint>

#include "dates/date_time.h"
#include "runlog/run_summary.h"
#include "text/console.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace runlog {

fileio::File logFile = nullptr;
// A copy of options.debug that the inline trace functions in the header can test; SetLogOptions
// sets both together.
bool log_detail::tracing = false;

namespace {

LogOptions options;
// Whether the next text written begins a line: a line beginning " * " is a problem.
bool atLineStart = true;

// Must be called before atLineStart changes. The mark has to arrive whole: " *" in one LogPart and
// " " in the next is not counted.
void NoteLineStart(std::string_view s) {
  if (atLineStart && s.starts_with(" * ")) Count(Tally::kProblem);
}

// Callers have already checked that logFile is not null.
void AfterWrite() {
  if (options.debug) fileio::FlushFile(logFile);
}

}  // namespace

void SetLogOptions(LogOptions given) {
  options = given;
  log_detail::tracing = given.debug;
}

bool InDebugMode() {
  return options.debug;
}

void LogPart(std::string_view s) {
  if (logFile == nullptr) return;
  NoteLineStart(s);
  // An empty text leaves the line unbegun, so a " * " that follows still counts.
  if (!s.empty()) atLineStart = false;
  fileio::WriteString(logFile, s);
  AfterWrite();
  if (options.toStdout) text::ConsoleWrite(s);
}

void LogParts(std::initializer_list<std::string_view> pieces) {
  if (logFile == nullptr) return;
  std::array<char, 2048> joined;
  std::size_t length = 0;
  // A flush after every write and the console echo keep the pieces apart.
  bool apart = options.debug || options.toStdout;
  for (const std::string_view piece : pieces) {
    // With 2000 bytes joined, a piece of 49 exceeds the 48 left. Nothing has been written by then,
    // so the pieces can all go through LogPart from the first.
    if (piece.size() > joined.size() - length) apart = true;
    if (apart) break;
    piece.copy(joined.data() + length, piece.size());
    length += piece.size();
  }
  if (apart) {
    for (const std::string_view piece : pieces) LogPart(piece);
    return;
  }
  NoteLineStart(std::string_view(joined.data(), length));
  if (length > 0) atLineStart = false;
  // No flush or echo is needed here, since either option has already sent the pieces through
  // LogPart.
  std::uint32_t put = 0;
  fileio::WriteBytes(logFile, joined.data(), static_cast<std::uint32_t>(length), put);
}

void LogLine(std::string_view s) {
  if (logFile == nullptr) return;
  NoteLineStart(s);
  // Set after the check above, which needs the state from before this text; the line end makes the
  // next text a new line.
  atLineStart = true;
  fileio::WriteLine(logFile, s);
  AfterWrite();
  if (options.toStdout) text::ConsoleLine(s);
}

void LogLine(std::string_view head, std::string_view name, std::string_view tail) {
  LogPart(head);
  LogPart(name);
  LogLine(tail);
}

void LogTagged(std::string_view prefix, std::string_view operation,
               std::initializer_list<std::string_view> pieces) {
  if (logFile == nullptr) return;
  // One write for the whole line, as long as it fits.
  std::array<char, 2048> line;
  std::size_t length = 0;
  bool fits = true;
  // Once one piece fails to fit, later ones are refused even if short, so the buffer never holds a
  // line with a gap.
  const auto put = [&](std::string_view piece) {
    if (!fits || piece.size() > line.size() - length) {
      fits = false;
      return;
    }
    piece.copy(line.data() + length, piece.size());
    length += piece.size();
  };
  put(prefix);
  put("(");
  put(operation);
  put("): ");
  for (const std::string_view piece : pieces) put(piece);
  if (fits) {
    LogLine(std::string_view(line.data(), length));
    return;
  }
  // Nothing of the line has been written yet, so it starts again from the tag, and the empty
  // LogLine only ends it.
  LogTag(prefix, operation);
  for (const std::string_view piece : pieces) LogPart(piece);
  LogLine("");
}

void LogTag(std::string_view prefix, std::string_view operation) {
  LogPart(prefix);
  LogPart("(");
  LogPart(operation);
  LogPart("): ");
}

std::string Tagged(std::string_view prefix, std::string_view operation, std::string_view rest) {
  return std::string(prefix).append("(").append(operation).append("): ").append(rest);
}

text::FixedText<24> Timestamp() {
  return dates::ClockNowText().stamp;
}

void LogStamp() {
  LogLine(Timestamp());
}

text::FixedText<48> ClosingLineFromSignal() {
  dates::Date date;
  dates::Time time;
  dates::ClockFromSignal(date, time);
  text::FixedText<48> line;
  // The text brings its own CR LF because it does not pass through WriteLine. It takes 18 + 10 + 2
  // + 8 + 2 = 40 of the 48 characters.
  text::Assign(line, " schließe Logfile "_cp);
  text::Append(line, dates::DateToString(date, '.'));
  text::Append(line, "  ");
  text::Append(line, dates::TimeToString(time, ':'));
  text::Append(line, "\r\n");
  return line;
}

void DebugConsoleLine(std::string_view s) {
  if (options.debug) text::ConsoleLine(s);
}

// The file may be null, in which case nothing happens.
void FlushInDebugMode(fileio::File f) {
  if (options.debug && f != nullptr) fileio::FlushFile(f);
}

}  // namespace runlog
