#include "gateway/mail_turn.h"

#include <cstdio>

namespace gateway {

int RunTurn(const GatewayOptions&) {
  std::fputs("tallyrix-mail run: not built yet\n", stderr);
  return 2;
}

}  // namespace gateway
