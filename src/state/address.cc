#include "state/address.h"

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

bool IsProgramSender(std::string_view address) {
  // Every mail's sender is tried against every name: both upper-cased once, the names
  // then found as they stand.
  text::FixedText<256> sender;
  text::Assign(sender, address);
  text::UpperCase(sender);
  const std::string_view upperSender = sender.view();
  text::FixedText<decltype(settings.demonNames)::kCapacity> upperNames = settings.demonNames;
  text::UpperCase(upperNames);
  std::string_view names = upperNames.view();
  while (!names.empty()) {
    const std::size_t blank = names.find(' ');
    const std::string_view name = names.substr(0, blank);
    if (!name.empty() && text::Find(upperSender, name) != text::kNotFound) return true;
    if (blank == std::string_view::npos) break;
    names.remove_prefix(blank + 1);
  }
  return false;
}

}  // namespace state
