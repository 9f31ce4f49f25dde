#include "text/console.h"

#include <cstdio>
#include <string>

#include "text/cp437.h"

namespace text {

void ConsoleWrite(std::string_view cp437) {
  const std::string utf8 = Cp437ToUtf8(cp437);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void ConsoleLine(std::string_view cp437) {
  ConsoleWrite(cp437);
  std::fputc('\n', stdout);
}

void ConsoleFlush() {
  std::fflush(stdout);
}

}  // namespace text
