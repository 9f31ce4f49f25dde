#include "gateway/mail_in.h"

#include <cstdio>

namespace gateway {

void ConvertMessages(const GatewayOptions&, const AddressLists&, const std::string&,
                     const std::vector<std::string>& paths, std::string&,
                     std::vector<MessageFate>& fates) {
  fates.clear();
  for (const std::string& p : paths) fates.push_back({p, false, "not built yet"});
}

int RunIn(const GatewayOptions&) {
  std::fputs("tallyrix-mail in: not built yet\n", stderr);
  return 2;
}

}  // namespace gateway
