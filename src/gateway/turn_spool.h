// The spool of a box, SPOOL/: one directory per committed run of the daemon, named by the
// run's identifier, holding
//   INFILE.TXT  the daemon's INFILE of that run,
//   NAMES.TXT   the run's list: a first line "#" identifier, then one line per message of
//               the inbox that the run took in or passed over: its Maildir file name, TAB,
//               and for a message passed over the reason,
//   INFILE.TXT.sent  the ledger of the mails delivered so far (out's side file).
// The mails of an entry that cannot go are kept in the box's UNSENT/.
// An entry appears by one rename of its complete directory (the commit) and goes when every
// mail is delivered; names that begin with "." are entries being made or removed.
// Bookkeeping goes by Maildir file name, which the mail server makes unique.
#ifndef TALLYRIX_GATEWAY_TURN_SPOOL_H_
#define TALLYRIX_GATEWAY_TURN_SPOOL_H_

#include <string>
#include <string_view>
#include <vector>

#include "gateway/address_lists.h"
#include "gateway/gateway_options.h"

namespace gateway {

inline constexpr const char* kSpoolDir = "SPOOL";
inline constexpr const char* kUnsentDir = "UNSENT";

struct BatchMessage {
  std::string name;    // the Maildir file name in new/
  std::string reason;  // empty when taken into the OUTFILE
};

struct RunList {
  std::string id;
  std::vector<BatchMessage> messages;
};

std::string FormatRunList(const RunList& list);
bool ParseRunList(std::string_view text, RunList& list);
bool ReadRunList(const std::string& path, RunList& list);

// A new run identifier: sortable by time, unique across processes.
std::string NewRunId();

// The entry of the run id exists: its commit happened.
bool SpoolEntryExists(const std::string& box, const std::string& id);

// The commit: infile and the run list (the file runListPath, in the format above) become
// the spool entry of the run by one rename. Both files stay where they are.
bool CommitToSpool(const std::string& box, const std::string& id, const std::string& infile,
                   const std::string& runListPath, std::string& error);

// Every message of the list still in the inbox's new/ moves to cur/, marked seen (":2,S"),
// a line on standard error for each one passed over.
bool MoveToCur(const std::string& inbox, const RunList& list);

// Recovery of the spool: entries left half made or half removed are removed, and the
// messages of every entry that are still in new/ move to cur/.
bool RecoverSpool(const std::string& box, const std::string& inbox);

// Delivers every entry mail by mail, oldest first; an entry whose every mail went out or
// was kept as unsent is removed. False
// when some mail could not go now; it stays for the next turn.
bool DeliverSpool(const GatewayOptions& options, const AddressLists& lists,
                  const std::string& boxName);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_TURN_SPOOL_H_
