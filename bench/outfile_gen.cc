#include "bench/outfile_gen.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/cp437.h"

namespace bench {

namespace {

// One private mail to the daemon in the box's exchange format (UTF-8 until the caller
// converts the whole file); body lines without their ":".
void AppendMail(std::string& out, std::size_t number, std::string_view sender,
                std::string_view subject, std::initializer_list<std::string_view> body) {
  const std::string id = std::to_string(number) + "@BOX";
  out.append("#").append(id).append("\r\nIM").append(id).append("\r\nV").append(sender);
  out.append("\r\nATallyrix @ BOX\r\nW").append(subject).append("\r\nE202403151230\r\n");
  for (const std::string_view line : body) out.append(":").append(line).append("\r\n");
}

std::string Voter(std::size_t i) {
  return "Wähler " + std::to_string(i) + " @ BOX" + std::to_string(i % 50);
}

}  // namespace

std::string UnknownCommandOutfile(std::size_t n) {
  std::string out;
  out.reserve(n * 260);
  const std::string_view boxes[] = {"BOX", "XY1", "HH2", "M3"};
  for (std::size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i);
    AppendMail(out, i, "User " + number + " @ " + std::string(boxes[i % 4]),
               "Was kann der Dämon? " + number,
               {"Hallo,", "ich hätte gern eine Übersicht.", "Gruß"});
  }
  return text::Utf8ToCp437(out);
}

std::string VoteOutfile(std::size_t n, std::string_view ballot) {
  std::string out;
  out.reserve(n * 160);
  const std::string subject = "CFV: " + std::string(ballot);
  for (std::size_t i = 0; i < n; ++i) {
    AppendMail(out, i, Voter(i), subject,
               {i % 3 == 0 ? "Meine Stimme: [NEIN]" : "Meine Stimme: [JA]", "Gruß"});
  }
  return text::Utf8ToCp437(out);
}

std::string MixedOutfile(std::size_t n, std::size_t ballots, std::string_view key) {
  std::string out;
  out.reserve(n * 200);
  const std::string keyLine = "Key: " + std::string(key);
  constexpr std::string_view kLeader = "Anna Beispiel @ DEMO";
  for (std::size_t i = 0; i < n; ++i) {
    const std::string ballot = BallotName(i % ballots);
    const std::size_t kind = i % 100;
    if (i % 1000 == 999) {
      AppendMail(out, i, kLeader, "Stand CFV: " + ballot, {keyLine});
    } else if (kind < 84) {
      const char* const choices[] = {"[JA]", "[NEIN]", "[ENTH]"};
      AppendMail(out, i, Voter(i), "CFV: " + ballot, {"Meine Stimme:", choices[i % 3], "Gruß"});
    } else if (kind < 86) {
      AppendMail(out, i, Voter(i), "CFV: " + ballot, {kind == 84 ? "[XX]" : "dafür"});
    } else if (kind < 88) {
      AppendMail(out, i, Voter(i), "Was kann der Dämon?", {"Hallo"});
    } else if (kind == 88) {
      AppendMail(out, i, Voter(i), "Hilfe", {"Bitte"});
    } else if (kind == 89) {
      AppendMail(out, i, Voter(i), "Hilfeliste", {"Bitte"});
    } else if (kind == 90) {
      AppendMail(out, i, Voter(i), "AL Liste", {"Bitte"});
    } else if (kind == 91) {
      AppendMail(out, i, kLeader, "Verlängere CFV: " + ballot,
                 {keyLine, "Letzte Stimmabgabe: 31.12.2099"});
    } else if (kind == 92) {
      AppendMail(out, i, kLeader, "Neuer CFV: Noch eine", {"Laufzeit: 2 Wochen", "[JA] [NEIN]"});
    } else if (kind == 93) {
      AppendMail(out, i, kLeader, "Lösche CFV: " + ballot, {"Key: falsch"});
    } else if (kind == 94) {
      AppendMail(out, i, kLeader, "Beende CFV: " + ballot, {"Key: falsch"});
    } else {
      AppendMail(out, i, "dora" + std::to_string(i) + "@example.org", "CFV: " + ballot, {"[JA]"});
    }
  }
  return text::Utf8ToCp437(out);
}

std::string BallotName(std::size_t slot) {
  return "Wahl " + std::to_string(slot);
}

}  // namespace bench
