#include "state/address.h"

#include <array>
#include <vector>

#include "state/mail_records.h"
#include "state/settings.h"
#include "text/strings.h"

namespace state {

std::string_view NamePart(std::string_view address) {
  return text::TrimmedView(address.substr(0, address.find('@')));
}

std::string_view BoxPart(std::string_view address) {
  const std::size_t at = address.find('@');
  if (at == std::string_view::npos) return {};
  return text::TrimmedView(address.substr(at + 1));
}

bool IsMausNetAddress(std::string_view address) {
  if (address.find('@') == std::string_view::npos) return false;
  const std::string_view box = BoxPart(address);
  return box.find_first_of(" .") == std::string_view::npos;
}

bool IsLocalAddress(std::string_view address) {
  if (address.find('@') == std::string_view::npos || localBoxName.empty()) return false;
  return BoxPart(address) == localBoxName.view();
}

namespace {

// The names upper-cased, made again only when the setting changes (a test, a new settings
// file): comparing the setting is far cheaper than upper-casing it for every mail. The
// first letters of the names let one pass over the sender pass over every position where
// no name can begin.
struct UpperNames {
  decltype(settings.demonNames) source;
  decltype(settings.demonNames) upper;
  std::vector<std::string_view> names;
  std::array<bool, 256> begins{};
  bool made = false;
};

const UpperNames& UpperDemonNames() {
  static UpperNames n;
  if (n.made && n.source.view() == settings.demonNames.view()) return n;
  n.source = settings.demonNames;
  n.upper = settings.demonNames;
  text::UpperCase(n.upper);
  n.names.clear();
  n.begins.fill(false);
  std::string_view rest = n.upper.view();
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    const std::string_view name = rest.substr(0, blank);
    if (!name.empty()) {
      n.names.push_back(name);
      n.begins[static_cast<unsigned char>(name.front())] = true;
    }
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  n.made = true;
  return n;
}

bool StartsWithUpper(std::string_view s, std::string_view upperName) {
  if (upperName.size() > s.size()) return false;
  for (std::size_t j = 0; j < upperName.size(); ++j) {
    if (text::ToUpper(s[j]) != upperName[j]) return false;
  }
  return true;
}

}  // namespace

bool IsProgramSender(std::string_view address) {
  const UpperNames& n = UpperDemonNames();
  if (n.names.empty()) return false;
  // Every mail's sender is tried against every name, upper-cased as it is read; a sender
  // counts with the characters that its field holds.
  const std::string_view s = address.substr(0, decltype(state::MailRecord::sender)::kCapacity - 1);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!n.begins[static_cast<unsigned char>(text::ToUpper(s[i]))]) continue;
    for (const std::string_view name : n.names) {
      if (StartsWithUpper(s.substr(i), name)) return true;
    }
  }
  return false;
}

}  // namespace state
