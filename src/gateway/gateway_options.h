// The command line of tallyrix-mail: one subcommand, then options that mean the same in
// every subcommand that takes them, then the subcommand's file arguments. After "--", the
// rest goes to the daemon unchanged (run only).
#ifndef TALLYRIX_GATEWAY_GATEWAY_OPTIONS_H_
#define TALLYRIX_GATEWAY_GATEWAY_OPTIONS_H_

#include <string>
#include <vector>

namespace gateway {

enum class Subcommand { kNone, kIn, kOut, kRun };

struct GatewayOptions {
  Subcommand subcommand = Subcommand::kNone;
  std::string from;                   // --from: the gateway's own Internet address
  std::string authservId;             // --authserv-id: the receiving server's authserv-id
  bool trustUnauthenticated = false;  // --trust-unauthenticated
  bool acceptSpf = false;             // --accept-spf
  std::string membersFile;            // --members
  std::string boxName;                // --box-name (else MAUSVAR.DAT of the box)
  std::string boardsFile;             // --boards
  std::string allowFile;              // --allow
  int maxPerRecipient = 20;           // --max-per-recipient
  std::string outbox;                 // --outbox: a Maildir
  std::string sendmail;               // --sendmail: a sendmail-compatible program
  std::string box;                    // --box: the box directory (run)
  std::string inbox;                  // --inbox: the Maildir of received mail (run)
  std::string tallyrix;               // --tallyrix: the daemon (run; default beside tallyrix-mail)
  std::vector<std::string> files;     // in: MESSAGE...; out: INFILE
  std::vector<std::string> daemonOptions;  // run: everything after "--"
};

// Parses argv (argv[0] is the program). False with a one-line reason in error when the
// line is not one that the subcommand takes.
bool ParseGatewayOptions(int argc, const char* const* argv, GatewayOptions& options,
                         std::string& error);

// The usage text, for --help and wrong command lines.
const char* GatewayUsage();

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_GATEWAY_OPTIONS_H_
