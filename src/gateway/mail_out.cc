#include "gateway/mail_out.h"

#include <cstdio>

namespace gateway {

int DeliverInfile(const GatewayOptions&, const AddressLists&, const std::string&,
                  const std::string&, const DeliveryLedger&) {
  return 2;
}

int RunOut(const GatewayOptions&) {
  std::fputs("tallyrix-mail out: not built yet\n", stderr);
  return 2;
}

}  // namespace gateway
