// "tallyrix-mail run": one whole turn of the gateway on a box: recovery, delivery of what
// is spooled, the new messages through the daemon, commit, delivery.
#ifndef TALLYRIX_GATEWAY_MAIL_TURN_H_
#define TALLYRIX_GATEWAY_MAIL_TURN_H_

#include "gateway/gateway_options.h"

namespace gateway {

int RunTurn(const GatewayOptions& options);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_MAIL_TURN_H_
