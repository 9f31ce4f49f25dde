// The console is UTF-8; the program's texts are CP437. Everything printed goes through here.
// The run never depends on the console: after its first failed write (a pipe whose reader
// has gone, a hung-up terminal) nothing more is written to it.
#ifndef TALLYRIX_TEXT_CONSOLE_H_
#define TALLYRIX_TEXT_CONSOLE_H_

#include <string_view>

namespace text {

// Writes the CP437 text converted to UTF-8, without a line end.
void ConsoleWrite(std::string_view cp437);
// The same with a line end.
void ConsoleLine(std::string_view cp437);
void ConsoleFlush();

}  // namespace text

#endif  // TALLYRIX_TEXT_CONSOLE_H_
