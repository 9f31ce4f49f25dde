// The lines of a file the program writes (INFILE, log), compared line by line in tests, and
// the files tests write for it, from fixtures written in UTF-8.
#ifndef TALLYRIX_TESTS_SUPPORT_CRLF_LINES_H_
#define TALLYRIX_TESTS_SUPPORT_CRLF_LINES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp437.h"

namespace testing_support {

using Lines = std::vector<std::string>;

// Splits CP437 bytes at CR LF. A last line without its CR LF comes back with "<no CR LF>"
// behind it, so a missing line end fails the comparison instead of passing unseen.
inline Lines SplitCrlfLines(std::string_view bytes) {
  Lines lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(std::string(bytes.substr(start)) + "<no CR LF>");
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// UTF-8 lines as the CP437 bytes of a DOS text file, every line ended by CR LF.
inline std::string Cp437Lines(const Lines& utf8Lines) {
  std::string bytes;
  for (const std::string& line : utf8Lines) bytes += text::Utf8ToCp437(line) + "\r\n";
  return bytes;
}

// UTF-8 lines as CP437, to compare with lines read back.
inline Lines Cp437(const Lines& utf8Lines) {
  Lines lines;
  for (const std::string& line : utf8Lines) lines.push_back(text::Utf8ToCp437(line));
  return lines;
}

}  // namespace testing_support

#endif  // TALLYRIX_TESTS_SUPPORT_CRLF_LINES_H_
