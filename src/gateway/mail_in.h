// "tallyrix-mail in": RFC 5322 messages become mails of the box's OUTFILE.
#ifndef TALLYRIX_GATEWAY_MAIL_IN_H_
#define TALLYRIX_GATEWAY_MAIL_IN_H_

#include <string>
#include <vector>

#include "gateway/address_lists.h"
#include "gateway/gateway_options.h"

namespace gateway {

// What became of one message: taken into the OUTFILE, or passed over and why.
struct MessageFate {
  std::string path;
  bool taken = false;
  std::string reason;  // one line, when passed over
};

// Appends one OUTFILE mail (CP437, CR LF) per message taken to outfile, and one fate per
// message, in the order of paths. boxName is the box's name as BoxNameFor gives it.
// REQUIRES: g_mime_init() has run (main does it).
void ConvertMessages(const GatewayOptions& options, const AddressLists& lists,
                     const std::string& boxName, const std::vector<std::string>& paths,
                     std::string& outfile, std::vector<MessageFate>& fates);

// The subcommand: the OUTFILE to standard output, a line per message passed over on
// standard error. 0 also when messages were passed over.
int RunIn(const GatewayOptions& options);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_MAIL_IN_H_
