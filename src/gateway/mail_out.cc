/*
 * Turns each mail of an INFILE into a message and hands it to a Maildir or a sendmail program.
 * RunOut loads the address lists and a ledger, then DeliverInfile picks the UNSENT folder and the
 * loop routes, sends or keeps one mail at a time. The ledger is asked before a mail and told after
 * it, so a later call takes up only what is left. Status 2 means nothing was tried, 1 that
 * something waits.
 */
#include "gateway/mail_out.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "gateway/out_delivery.h"
#include "gateway/out_infile.h"
#include "gateway/out_ledger.h"
#include "gateway/out_message.h"
#include "gateway/out_route.h"
#include "text/cp437.h"

namespace gateway {

namespace {

void Say(const InfileMail& mail, const std::string& what) {
  std::fprintf(stderr, "tallyrix-mail out: %s: %s\n", text::Cp437ToUtf8(mail.ident).c_str(),
               what.c_str());
}

std::string DirectoryOf(const std::string& path) {
  // "INFILE.DAT" gives ".", "/INFILE.DAT" gives "/", and "a/b/INFILE.DAT" gives "a/b".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool Send(const GatewayOptions& options, const std::string& address, const std::string& message,
          std::string& error) {
  // A set outbox wins over sendmail; the address then stands only in the message itself.
  if (!options.outbox.empty()) return DeliverToMaildir(options.outbox, message, error);
  return DeliverBySendmail(options.sendmail, options.from, address, message, error);
}

}  // namespace

int DeliverInfile(const GatewayOptions& options, const AddressLists& lists,
                  const std::string& boxName, const std::string& infilePath,
                  const DeliveryLedger& ledger) {
  return DeliverInfileKeepingUnsentIn(options, lists, boxName, infilePath,
                                      DirectoryOf(infilePath) + "/UNSENT", ledger);
}

int DeliverInfileKeepingUnsentIn(const GatewayOptions& options, const AddressLists& lists,
                                 const std::string& boxName, const std::string& infilePath,
                                 const std::string& unsentDir, const DeliveryLedger& ledger) {
  if (!IsPlainAddrSpec(options.from)) {
    std::fprintf(stderr, "tallyrix-mail out: --from '%s' is no plain address\n",
                 options.from.c_str());
    return 2;
  }
  std::vector<InfileMail> mails;
  std::string error;
  if (!ReadInfile(infilePath, mails, error)) {
    std::fprintf(stderr, "tallyrix-mail out: %s\n", error.c_str());
    return 2;
  }
  // Runs over the whole list before the loop, so a later part can still lean on a first part that
  // the ledger skips.
  ResolveContinuations(mails);
  std::map<std::string, int> sentTo;
  int status = 0;
  for (std::size_t i = 0; i < mails.size(); ++i) {
    // The ledger knows a mail only by its place in the INFILE, so the file must not change between
    // attempts.
    if (ledger.delivered(i)) continue;
    const InfileMail& mail = mails[i];
    const Route route = RouteOf(mail, lists, boxName);
    if (route.kind == RouteKind::kUnsent) {
      std::string keptAs;
      if (!KeepFile(unsentDir, mail.ident, mail.raw, keptAs, error)) {
        Say(mail, "not sent, " + route.reason + ", and not kept: " + error);
        status = 1;
        continue;
      }
      Say(mail, "not sent, " + route.reason + "; kept as " + unsentDir + "/" + keptAs);
    } else {
      // A new address starts at 0. With a limit of 2 the third mail finds count 2 and waits;
      // failed sends and mails of earlier calls do not count.
      int& count = sentTo[route.address];
      if (count >= options.maxPerRecipient) {
        Say(mail, "not sent now to " + route.address + ": more than " +
                      std::to_string(options.maxPerRecipient) + " mails to it in one call");
        status = 1;
        continue;
      }
      const std::string message =
          BuildMessage(mail, route, options.from, NewMessageId(options.from));
      if (!Send(options, route.address, message, error)) {
        Say(mail, "not sent now to " + route.address + ": " + error);
        status = 1;
        continue;
      }
      ++count;
    }
    // Sent and kept mails both get here; the ones that hit a continue above stay unmarked and are
    // tried again by the next call.
    if (!ledger.markDelivered(i)) {
      // Without the record a retry would send it again; stop before anything else goes.
      Say(mail, "done, but cannot be recorded as done; the rest waits");
      return 1;
    }
  }
  return status;
}

int RunOut(const GatewayOptions& options) {
  AddressLists lists;
  std::string error;
  if (!LoadAddressLists(options.membersFile, options.boardsFile, options.allowFile, lists, error)) {
    std::fprintf(stderr, "tallyrix-mail out: %s\n", error.c_str());
    return 2;
  }
  const std::string& infile = options.files.front();
  // Only a member's box address needs the box's name.
  std::string boxName;
  // Without members the lookup is skipped and boxName stays empty.
  if (!lists.members.empty() && !BoxNameFor(options.boxName, DirectoryOf(infile), boxName, error)) {
    std::fprintf(stderr, "tallyrix-mail out: %s\n", error.c_str());
    return 2;
  }
  std::ifstream in(infile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tallyrix-mail out: %s: cannot be read\n", infile.c_str());
    return 2;
  }
  // The ledger needs the content to tell this INFILE from another under the same name.
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return DeliverInfile(options, lists, boxName, infile, SideFileLedger(infile, bytes));
}

}  // namespace gateway
