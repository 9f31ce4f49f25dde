// The command line: one text, split into arguments, processed from left to right. Options
// begin with "-" or "/"; their second character selects them in either case. An argument
// that is not understood gives a console line and the rest are still processed.
#ifndef TALLYRIX_RUN_COMMAND_LINE_H_
#define TALLYRIX_RUN_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace run {

inline constexpr std::size_t kMaxArgumentLength = 128;

// Arguments are separated by blanks; a "/" always begins a new argument, so "/q/h" is two;
// an argument that begins with a double or single quote runs to the matching quote (or to
// the end of the line) without the quotes, and an empty one is dropped. Every argument is
// cut to kMaxArgumentLength.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The host hands over its arguments one by one, in UTF-8: they are joined with blanks into
// the one CP437 text that a DOS program is given (argv[0], the program, is not part of it).
std::string JoinArguments(int argc, const char* const* argv);

// What the command line asks of a run besides the file names.
struct RunOptions {
  bool quietMode = false;         // /q: no expiry check
  bool stopAfterOptions = false;  // /h, /?, -VERSION: nothing but that
  bool debugMode = false;         // -DEBUG
  bool logToStdout = false;       // -LOGTOSTDOUT
};

// Sets the file names and options, shows the usage text or the version report, and reports
// wrong arguments on the console.
void ProcessArgument(std::string_view argument, RunOptions& options);
RunOptions ProcessCommandLine(std::string_view line);

void ShowUsage();

}  // namespace run

#endif  // TALLYRIX_RUN_COMMAND_LINE_H_
