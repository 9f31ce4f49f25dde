#include "text/console.h"

#include <cstdio>
#include <string>

#include "text/cp437.h"

namespace text {

namespace {

// A console that has gone away (a closed pipe, a hung-up terminal) stays gone; the run goes
// on without it instead of retrying every line.
bool consoleLost = false;

void Put(const char* data, std::size_t size) {
  if (consoleLost) return;
  if (std::fwrite(data, 1, size, stdout) != size || std::ferror(stdout)) consoleLost = true;
}

}  // namespace

void ConsoleWrite(std::string_view cp437) {
  const std::string utf8 = Cp437ToUtf8(cp437);
  Put(utf8.data(), utf8.size());
}

void ConsoleLine(std::string_view cp437) {
  ConsoleWrite(cp437);
  Put("\n", 1);
}

void ConsoleFlush() {
  if (!consoleLost && std::fflush(stdout) != 0) consoleLost = true;
}

}  // namespace text
