// The RFC 5322 message that carries one mail of the INFILE, built with GMime, which
// encodes (RFC 2047) and folds every head value, so that none holds a raw line break.
#ifndef TALLYRIX_GATEWAY_OUT_MESSAGE_H_
#define TALLYRIX_GATEWAY_OUT_MESSAGE_H_

#include <string>
#include <string_view>

#include "gateway/out_infile.h"
#include "gateway/out_route.h"

namespace gateway {

// A new "<...@domain>" with the domain of from; unique across runs and processes.
std::string NewMessageId(std::string_view from);

// The reference of a reply when it is one msg-id "<left@right>" of printable ASCII;
// anything else is not worth a head line and gives "".
std::string UsableMsgId(std::string_view refMsgId);

// The message, lines ending in LF as a Maildir and sendmail -i take them; the body is
// UTF-8 in quoted-printable, which keeps lines of any length intact.
// REQUIRES: route.kind != RouteKind::kUnsent; g_mime_init() has run.
std::string BuildMessage(const InfileMail& mail, const Route& route, const std::string& from,
                         const std::string& messageId);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_OUT_MESSAGE_H_
