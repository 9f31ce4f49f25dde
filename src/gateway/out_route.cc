/*
 * Decides where one mail goes, or why it cannot go, from its reference, recipient and group.
 * Without a recipient only a board's publication is possible; otherwise box members are looked up
 * by name before the recipient is tried as an Internet address. The refId must already be resolved
 * for continuation parts, since it decides whether a mail is a reply.
 */
#include "gateway/out_route.h"

#include <algorithm>

#include "gateway/gateway_ident.h"
#include "state/address.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace gateway {

namespace {

Route Unsent(std::string reason) {
  return Route{RouteKind::kUnsent, "", std::move(reason)};
}

std::string Quoted(std::string_view cp437) {
  return "'" + text::Cp437ToUtf8(cp437) + "'";
}

// A user of this box as the daemon names him; the gateway knows him only as a member.
bool IsBoxAddress(std::string_view address, std::string_view boxName) {
  // An empty box name matches nobody, so such recipients are judged as Internet addresses alone.
  return !boxName.empty() && address.find('@') != std::string_view::npos &&
         text::CompareTextNoCase(state::BoxPart(address), boxName) == 0;
}

}  // namespace

Route RouteOf(const InfileMail& mail, const AddressLists& lists, std::string_view boxName) {
  const bool reply = IsGatewayIdent(mail.refId);
  const std::string_view to = mail.recipient;
  if (to.empty()) {
    // A reply without a recipient stays unsent even when it names a group.
    if (reply || mail.group.empty()) return Unsent("the mail names no recipient");
    const Board* board = BoardByName(lists, mail.group);
    if (board == nullptr) return Unsent("the board " + Quoted(mail.group) + " has no address");
    return Route{RouteKind::kPublication, board->address, ""};
  }
  const RouteKind kind = reply ? RouteKind::kReply : RouteKind::kListed;
  if (IsBoxAddress(to, boxName)) {
    const Member* member = MemberByName(lists, state::NamePart(to));
    if (member != nullptr) return Route{kind, member->address, ""};
    // A box named like an Internet domain may have members there.
    if (!IsPlainAddrSpec(to)) return Unsent(Quoted(to) + " is no member's address");
  }
  if (!IsPlainAddrSpec(to)) return Unsent(Quoted(to) + " is no Internet address");
  // Normalised before the lookups because boards and the allowed list are asked with this form,
  // boards byte for byte.
  const std::string address = WithLowerDomain(to);
  // A reply goes to any plain address; the lists below restrict only mail that answers nothing.
  if (reply) return Route{kind, address, ""};
  const bool listed = MemberByAddress(lists, address) != nullptr || IsAllowed(lists, address) ||
                      std::any_of(lists.boards.begin(), lists.boards.end(),
                                  [&](const Board& b) { return b.address == address; });
  if (!listed) {
    return Unsent(Quoted(to) + " is neither a member's, a board's nor an allowed address");
  }
  return Route{kind, address, ""};
}

}  // namespace gateway
