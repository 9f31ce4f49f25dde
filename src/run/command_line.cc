/*
 * Turns the one CP437 command line into a RunOptions value and the shared names in
 * runlog::fileNames. ProcessCommandLine splits the text first, then gives the arguments in order
 * to ProcessArgument, which passes those with an option sign to ProcessOption and reports the
 * others. Since each takes effect at once, a later file name replaces an earlier one. The log
 * options alone wait until the last argument has been seen.
 */
#include "run/command_line.h"

#include "config/config_file.h"
#include "run/module_registry.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "text/console.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace run {

namespace {

// Plain ASCII, so the lines need no _cp conversion; an empty entry prints as a blank line.
constexpr std::string_view kUsage[] = {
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

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// The cut counts bytes, which are characters in CP437.
void Keep(std::vector<std::string>& arguments, std::string_view argument) {
  if (argument.empty()) return;
  arguments.emplace_back(argument.substr(0, kMaxArgumentLength));
}

void ReportWrongArgument(std::string_view argument) {
  std::string line(std::string_view("Falsches Argument: "_cp));
  line += argument;
  text::ConsoleLine(line);
}

// The word of a word option: everything after its "-" or "/", compared in upper case.
bool WordIs(std::string_view argument, std::string_view word) {
  // REQUIRES: argument is not empty, as substr(1) throws on an empty text.
  return text::UpperCased(argument.substr(1)) == word;
}

void SetName(text::Text name, std::string_view value, bool upperCase) {
  text::Assign(name, value);
  if (upperCase) text::UpperCase(name);
}

void ProcessOption(std::string_view argument, RunOptions& options) {
  // A lone "/" or "-" has no second character: '\0' then leads to the default case, which reports
  // it. With "/i" the rest is empty, and so the name becomes empty.
  const char selector = argument.size() > 1 ? text::ToLower(argument[1]) : '\0';
  const std::string_view rest = argument.size() > 1 ? argument.substr(2) : std::string_view();
  switch (selector) {
    case 'i':
      SetName(runlog::fileNames.infile, rest, false);
      break;
    case 'o':
      SetName(runlog::fileNames.outfile, rest, false);
      break;
    case 'c':
      SetName(runlog::fileNames.configFile, rest, true);
      break;
    // The letter alone decides here, so "/quiet" works like "/q"; the options further down compare
    // their whole word.
    case 'q':
      options.quietMode = true;
      break;
    case 'h':
    case '?':
      ShowUsage();
      // The loop over the arguments goes on, so "/h/q" sets quietMode as well.
      options.stopAfterOptions = true;
      break;
    case 'd':
      if (WordIs(argument, "DEBUG")) options.debugMode = true;
      if (WordIs(argument, "DEBUGCFG")) config::SetConfigDebug(true);
      break;
    case 'l':
      if (WordIs(argument, "LOGTOSTDOUT")) options.logToStdout = true;
      break;
    case 'v':
      if (WordIs(argument, "VERSION")) {
        ReportVersions();
        options.stopAfterOptions = true;
      }
      break;
    default:
      ReportWrongArgument(argument);
      break;
  }
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
    } else if (IsQuote(line[i])) {
      // Only the same kind of quote closes, so 'a "b' yields a "b.
      const std::size_t close = line.find(line[i], i + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      Keep(arguments, line.substr(i + 1, end - i - 1));
      // Text right behind the closing quote starts an argument of its own: 'ab'cd gives ab and cd.
      i = end == line.size() ? end : end + 1;
    } else {
      // The leading "/" is part of the argument; only a later one begins the next.
      std::size_t end = line.find_first_of(" /", i + 1);
      if (end == std::string_view::npos) end = line.size();
      // For "/q/h" the search from 1 finds the "/" at 2: "/q" is kept and the next round begins at
      // that "/". Searching from i + 1 also guarantees progress.
      Keep(arguments, line.substr(i, end - i));
      i = end;
    }
  }
  return arguments;
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += text::Utf8ToCp437(argv[i]);
  }
  return line;
}

void ProcessArgument(std::string_view argument, RunOptions& options) {
  if (argument.empty()) return;
  if (argument[0] == '-' || argument[0] == '/') {
    ProcessOption(argument, options);
  } else {
    ReportWrongArgument(argument);
  }
}

RunOptions ProcessCommandLine(std::string_view line) {
  RunOptions options;
  for (const std::string& argument : SplitCommandLine(line)) ProcessArgument(argument, options);
  runlog::SetLogOptions({.debug = options.debugMode, .toStdout = options.logToStdout});
  return options;
}

void ShowUsage() {
  for (const std::string_view line : kUsage) text::ConsoleLine(line);
}

}  // namespace run
