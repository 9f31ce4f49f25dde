// Builds a MUSER.DAT, the box's user file, from a readable list of users, so that the
// sample box's user file is generated from a source file instead of edited as bytes.
//
//   make_muser <users.txt> <MUSER.DAT>
//
// Installed as tallyrix-make-muser, for a trial box without a MAUS.
//
// users.txt is UTF-8; "#" begins a comment line. Every other non-empty line is one user:
//   mark | first name | surname | pays | status
// mark "S" a sysop of the box, "X" a deleted record, "-" an ordinary user; pays "yes" or
// "no"; status the box's user status as a number (2 also counts as paying).
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "state/user_record.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = line.find('|', start);
    fields.emplace_back(text::TrimmedView(std::string_view(line).substr(start, bar - start)));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

bool ParseUser(const std::vector<std::string>& f, state::UserRecord& user, std::string& error) {
  if (f.size() != 5) {
    error = "expected 5 fields separated by |";
    return false;
  }
  if (f[0] != "S" && f[0] != "X" && f[0] != "-") {
    error = "mark must be S, X or -";
    return false;
  }
  if (f[3] != "yes" && f[3] != "no") {
    error = "pays must be yes or no";
    return false;
  }
  if (f[4].empty() || f[4].size() > 3 ||
      f[4].find_first_not_of("0123456789") != std::string::npos || std::stoi(f[4]) > 255) {
    error = "status must be a number from 0 to 255";
    return false;
  }
  user = state::UserRecord{};
  user.mark = f[0] == "-" ? '\0' : f[0][0];
  text::Assign(user.firstName, text::Utf8ToCp437(f[1]));
  text::Assign(user.surname, text::Utf8ToCp437(f[2]));
  user.payingMark = f[3] == "yes" ? 1 : 0;
  user.status = static_cast<std::uint8_t>(std::stoi(f[4]));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    // Installed under another name than built: the usage names it as it was called.
    std::cerr << "usage: " << std::filesystem::path(argv[0]).filename().string()
              << " <users.txt> <MUSER.DAT>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::string bytes;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (text::TrimmedView(line).empty() || line.front() == '#') continue;
    state::UserRecord user;
    std::string error;
    if (!ParseUser(Fields(line), user, error)) {
      std::cerr << argv[1] << ":" << number << ": " << error << "\n";
      return 1;
    }
    std::array<char, state::kUserRecordSize> record{};
    state::EncodeUserRecord(user, record);
    bytes.append(record.data(), record.size());
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
