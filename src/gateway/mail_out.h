// "tallyrix-mail out": the mails of the daemon's INFILE become RFC 5322 messages.
#ifndef TALLYRIX_GATEWAY_MAIL_OUT_H_
#define TALLYRIX_GATEWAY_MAIL_OUT_H_

#include <cstddef>
#include <functional>
#include <string>

#include "gateway/address_lists.h"
#include "gateway/gateway_options.h"

namespace gateway {

// Bookkeeping of a delivery that may be interrupted: delivered(i) tells whether the INFILE's
// mail number i (from 0) went out in an earlier attempt; markDelivered(i) records that it
// went out (or was kept in UNSENT/, which is never retried) and is called before the next
// mail is tried.
struct DeliveryLedger {
  std::function<bool(std::size_t)> delivered;
  std::function<bool(std::size_t)> markDelivered;
};

// Delivers the mails of the INFILE, every part that MaxMessageSize split off a message of
// its own, as the box sends them; 0 when every mail went out or was kept in UNSENT/,
// 1 when some could not go now (over --max-per-recipient, a failing sendmail or outbox),
// 2 when the INFILE could not be read. A line on standard error for each mail not sent.
int DeliverInfile(const GatewayOptions& options, const AddressLists& lists,
                  const std::string& boxName, const std::string& infilePath,
                  const DeliveryLedger& ledger);

// DeliverInfile with the folder for the mails that cannot go given: DeliverInfile keeps
// them in UNSENT/ beside the INFILE, a caller whose INFILE lives in a spool may want them
// elsewhere.
int DeliverInfileKeepingUnsentIn(const GatewayOptions& options, const AddressLists& lists,
                                 const std::string& boxName, const std::string& infilePath,
                                 const std::string& unsentDir, const DeliveryLedger& ledger);

// The subcommand. Its ledger is the side file INFILE + ".sent" (gateway/out_ledger.h), so
// that calling it again after exit status 1 sends only the rest.
int RunOut(const GatewayOptions& options);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_MAIL_OUT_H_
