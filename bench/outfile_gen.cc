/*
 * Builds the text of many numbered mails in UTF-8 and converts it to CP437 in one step at the end.
 * The loop index makes the ids, senders and boxes, so the same arguments give the same bytes on
 * each call.
 */
#include "bench/outfile_gen.h"

#include <string>

#include "text/cp437.h"

namespace bench {

std::string UnknownCommandOutfile(std::size_t n) {
  std::string out;
  out.reserve(n * 260);
  const std::string_view boxes[] = {"BOX", "XY1", "HH2", "M3"};
  for (std::size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i);
    out += "#" + number + "@BOX\r\n";
    out += "IM" + number + "@BOX\r\n";
    out += "VUser " + number + " @ " + std::string(boxes[i % 4]) + "\r\n";
    out += "ATallyrix @ BOX\r\n";
    out += "WWas kann der Dämon? " + number + "\r\n";
    out += "E199703011230\r\n";
    out += ":Hallo,\r\n:ich hätte gern eine Übersicht.\r\n:Gruß\r\n";
  }
  // An umlaut takes two bytes in UTF-8 and one in CP437, so the result is shorter than out.
  return text::Utf8ToCp437(out);
}

std::string VoteOutfile(std::size_t n, std::string_view ballot) {
  std::string out;
  out.reserve(n * 160);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i);
    out += "#" + number + "@BOX\r\n";
    out += "IM" + number + "@BOX\r\n";
    out += "VWähler " + number + " @ BOX" + std::to_string(i % 50) + "\r\n";
    out += "ATallyrix @ BOX\r\n";
    out += "WCFV: " + std::string(ballot) + "\r\n";
    out += "E202403151230\r\n";
    // With n = 10, mails 0, 3, 6 and 9 choose NEIN and the other six JA.
    out += std::string(":Meine Stimme: ") + (i % 3 == 0 ? "[NEIN]" : "[JA]") + "\r\n:Gruß\r\n";
  }
  return text::Utf8ToCp437(out);
}

}  // namespace bench
