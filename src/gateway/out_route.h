// Where a mail of the INFILE may go on the Internet. Replies go to whom they answer; any
// other mail only to an address the operator listed, so that an address in a ballot's
// settings cannot make the gateway mail strangers.
#ifndef TALLYRIX_GATEWAY_OUT_ROUTE_H_
#define TALLYRIX_GATEWAY_OUT_ROUTE_H_

#include <string>
#include <string_view>

#include "gateway/address_lists.h"
#include "gateway/out_infile.h"

namespace gateway {

enum class RouteKind {
  kReply,        // answers an incoming message
  kListed,       // a member's, a board's or an allowed address
  kPublication,  // into a board, to the board's address
  kUnsent,       // kept in UNSENT/
};

struct Route {
  RouteKind kind = RouteKind::kUnsent;
  std::string address;  // the Internet address, domain in lower case
  std::string reason;   // kUnsent: why, one line in UTF-8
};

// REQUIRES: ResolveContinuations has run over the mail's INFILE.
Route RouteOf(const InfileMail& mail, const AddressLists& lists, std::string_view boxName);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_OUT_ROUTE_H_
