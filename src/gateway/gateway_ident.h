// The identifiers that the gateway gives the mails it writes into an OUTFILE ("#" lines).
// The daemon answers with the identifier in the reply's "-" line, which tells the gateway's
// "out" that a mail is a reply to a message it took in.
#ifndef TALLYRIX_GATEWAY_GATEWAY_IDENT_H_
#define TALLYRIX_GATEWAY_GATEWAY_IDENT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace gateway {

inline constexpr std::size_t kMaxIdentLength = 40;  // what the daemon keeps of a "#" line
inline constexpr std::string_view kIdentDomain = "@tallyrix-mail";

// A new identifier, unique across runs and processes: time, process and a counter.
std::string NewMailIdent();

bool IsGatewayIdent(std::string_view ident);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_GATEWAY_IDENT_H_
