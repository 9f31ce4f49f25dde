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

namespace {

// Short texts: a plain scan is quicker than a library search per name.
bool Holds(std::string_view text, std::string_view word) {
  if (word.empty() || word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (text[i] == word[0] && text.compare(i, word.size(), word) == 0) return true;
  }
  return false;
}

}  // namespace

bool IsProgramSender(std::string_view address) {
  // Every mail's sender is tried against every name: both upper-cased once, the names
  // then found as they stand.
  text::FixedText<256> sender;
  text::Assign(sender, address);
  text::UpperCase(sender);
  const std::string_view upperSender = sender.view();
  text::FixedText<decltype(settings.demonNames)::kCapacity> upperNames = settings.demonNames;
  text::UpperCase(upperNames);
  const std::string_view names = upperNames.view();
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= names.size(); ++i) {
    if (i < names.size() && names[i] != ' ') continue;
    if (Holds(upperSender, names.substr(begin, i - begin))) return true;
    begin = i + 1;
  }
  return false;
}

}  // namespace state
