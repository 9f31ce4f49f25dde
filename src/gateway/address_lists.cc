/*
 * Reads the gateway's text lists into vectors and answers lookups by a linear search over them.
 * Each loader hands ForEachLine a lambda; ForEachLine trims the lines, drops comments and puts
 * path and line number before the reason that the lambda left in error. Addresses are stored with
 * the domain in lower case and lookups bring their key to the same form, so a plain == is enough.
 * Names and boards are stored as CP437 and compared without regard to case. The pointers that
 * lookups return point into the given AddressLists and last only while its vectors stay unchanged.
 */
#include "gateway/address_lists.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

#include "state/mausvar_record.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace gateway {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Only the back drops "\r": the lists are opened in binary mode, so a line of a CRLF file still
  // ends in it after getline.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return text::CompareTextNoCase(a, b) == 0;
}

// An address as a list may hold it: one "@", no blank or control character.
bool PlausibleAddress(std::string_view a) {
  // An empty view has no "@" and leaves at the count, before front() and back(), which need at
  // least one character.
  if (std::count(a.begin(), a.end(), '@') != 1 || a.front() == '@' || a.back() == '@') {
    return false;
  }
  return std::none_of(a.begin(), a.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 0x7F || c == ',' || c == '<' || c == '>';
  });
}

// Calls take(lineNumber, line) for every line that is no comment; stops at the first false.
template <typename Take>
bool ForEachLine(const std::string& path, std::string& error, Take take) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string_view l = Trimmed(line);
    if (l.empty() || l.front() == '#') continue;
    if (!take(number, l)) {
      // take has already put its reason into error; the third line of "members" then reads
      // "members:3: a side of "=" is empty".
      error = path + ":" + std::to_string(number) + ": " + error;
      return false;
    }
  }
  // getline ends the loop at the end of the file as well as on a read error; bad() tells the error
  // apart.
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  return true;
}

// "key = value", both sides trimmed and not empty.
bool SplitPair(std::string_view line, std::string_view& key, std::string_view& value,
               std::string& error) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    error = "a line needs the form \"left = right\"";
    return false;
  }
  key = Trimmed(line.substr(0, equals));
  value = Trimmed(line.substr(equals + 1));
  if (key.empty() || value.empty()) {
    error = "a side of \"=\" is empty";
    return false;
  }
  return true;
}

bool IsAtext(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool IsDotAtom(std::string_view s, bool (*allowed)(char)) {
  // Together with the next line this refuses empty pieces between dots: ".a", "a." and "a..b"
  // fail, "a.b" passes.
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  if (s.find("..") != std::string_view::npos) return false;
  return std::all_of(s.begin(), s.end(), [allowed](char c) { return c == '.' || allowed(c); });
}

bool IsDomainChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool IsPlainAddrSpec(std::string_view address) {
  const std::size_t at = address.rfind('@');
  if (at == std::string_view::npos || address.size() > 254) return false;
  return IsDotAtom(address.substr(0, at), IsAtext) &&
         IsDotAtom(address.substr(at + 1), IsDomainChar);
}

std::string WithLowerDomain(std::string_view address) {
  std::string a(address);
  const std::size_t at = a.rfind('@');
  if (at != std::string::npos) {
    // Only A to Z change, whatever the locale. Text without "@" comes back as it was.
    std::transform(a.begin() + static_cast<std::ptrdiff_t>(at), a.end(),
                   a.begin() + static_cast<std::ptrdiff_t>(at), [](char c) {
                     return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                   });
  }
  return a;
}

// On false, members still holds the lines accepted before the wrong one, so a caller has to go by
// the result and not by the vector.
bool LoadMembers(const std::string& path, std::vector<Member>& members, std::string& error) {
  members.clear();
  return ForEachLine(path, error, [&](int, std::string_view line) {
    std::string_view address;
    std::string_view name;
    if (!SplitPair(line, address, name, error)) return false;
    if (!PlausibleAddress(address)) {
      error = "'" + std::string(address) + "' is no address";
      return false;
    }
    // address and name are views into ForEachLine's buffer, which the next line overwrites, so the
    // member gets strings of its own.
    Member m{WithLowerDomain(address), text::Utf8ToCp437(name)};
    // BoxAddressOf joins name and box with " @ "; an "@" in the name would give the joined address
    // a second one.
    if (m.name.find('@') != std::string::npos) {
      error = "a member's name holds no \"@\"";
      return false;
    }
    for (const Member& other : members) {
      if (other.address == m.address || SameNoCase(other.name, m.name)) {
        // The message quotes name, the text as the file has it, and not the CP437 bytes of m.name.
        error = other.address == m.address ? "the address '" + m.address + "' is named twice"
                                           : "the name '" + std::string(name) + "' is named twice";
        return false;
      }
    }
    members.push_back(std::move(m));
    return true;
  });
}

bool LoadBoards(const std::string& path, std::vector<Board>& boards, std::string& error) {
  boards.clear();
  return ForEachLine(path, error, [&](int, std::string_view line) {
    std::string_view board;
    std::string_view address;
    if (!SplitPair(line, board, address, error)) return false;
    if (!PlausibleAddress(address)) {
      error = "'" + std::string(address) + "' is no address";
      return false;
    }
    Board b{text::Utf8ToCp437(board), WithLowerDomain(address)};
    for (const Board& other : boards) {
      // Only the board has to be unique; two boards may share one address.
      if (SameNoCase(other.board, b.board)) {
        error = "the board '" + std::string(board) + "' is named twice";
        return false;
      }
    }
    boards.push_back(std::move(b));
    return true;
  });
}

bool LoadAllowList(const std::string& path, std::vector<std::string>& allowed, std::string& error) {
  allowed.clear();
  return ForEachLine(path, error, [&](int, std::string_view line) {
    if (!PlausibleAddress(line)) {
      error = "'" + std::string(line) + "' is no address";
      return false;
    }
    // An address listed twice is stored twice, which does not change the answer of IsAllowed.
    allowed.push_back(WithLowerDomain(line));
    return true;
  });
}

bool LoadAddressLists(const std::string& membersFile, const std::string& boardsFile,
                      const std::string& allowFile, AddressLists& lists, std::string& error) {
  lists = AddressLists{};
  // The chain stops at the first list that fails; the lists after it stay empty from the reset
  // above.
  return (membersFile.empty() || LoadMembers(membersFile, lists.members, error)) &&
         (boardsFile.empty() || LoadBoards(boardsFile, lists.boards, error)) &&
         (allowFile.empty() || LoadAllowList(allowFile, lists.allowed, error));
}

const Member* MemberByAddress(const AddressLists& lists, std::string_view address) {
  const std::string key = WithLowerDomain(address);
  for (const Member& m : lists.members) {
    if (m.address == key) return &m;
  }
  return nullptr;
}

const Member* MemberByName(const AddressLists& lists, std::string_view name) {
  for (const Member& m : lists.members) {
    if (SameNoCase(m.name, name)) return &m;
  }
  return nullptr;
}

const Board* BoardByName(const AddressLists& lists, std::string_view board) {
  for (const Board& b : lists.boards) {
    if (SameNoCase(b.board, board)) return &b;
  }
  return nullptr;
}

bool IsAllowed(const AddressLists& lists, std::string_view address) {
  const std::string key = WithLowerDomain(address);
  return std::find(lists.allowed.begin(), lists.allowed.end(), key) != lists.allowed.end();
}

bool BoxNameFor(const std::string& boxNameOption, const std::string& boxDir, std::string& name,
                std::string& error) {
  if (!boxNameOption.empty()) {
    name = boxNameOption;
    return true;
  }
  const char* mausPath = std::getenv("MAUSPATH");
  // An empty MAUSPATH counts as unset. "/maus" leads to "/maus/MAUSVAR.DAT"; when boxDir is empty
  // too, the bare file name is looked up in the current directory.
  std::string path = mausPath != nullptr && *mausPath != '\0' ? mausPath : boxDir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += "MAUSVAR.DAT";
  std::array<char, state::kMausVarSize> bytes{};
  std::ifstream in(path, std::ios::binary);
  // read also fails when the file holds fewer than kMausVarSize bytes, so a short file is reported
  // like an unreadable one.
  if (!in.read(bytes.data(), bytes.size())) {
    error = path + ": cannot be read; --box-name NAME gives the box's name";
    return false;
  }
  name = std::string(state::DecodeMausVarBoxName(bytes));
  if (name.empty()) {
    error = path + ": holds no box name; --box-name NAME gives it";
    return false;
  }
  return true;
}

std::string BoxAddressOf(const Member& member, std::string_view boxName) {
  return member.name + " @ " + std::string(boxName);
}

}  // namespace gateway
