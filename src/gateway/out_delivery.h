// The three ways a message leaves "out": into a Maildir, to a sendmail-compatible program,
// or, when it cannot go, into the folder UNSENT/ for the operator.
#ifndef TALLYRIX_GATEWAY_OUT_DELIVERY_H_
#define TALLYRIX_GATEWAY_OUT_DELIVERY_H_

#include <string>
#include <string_view>

namespace gateway {

// Written to tmp/ under a name unique by the Maildir rules, flushed to disk, then renamed
// into new/; tmp/, new/ and cur/ are made when missing. False with a reason otherwise.
bool DeliverToMaildir(const std::string& maildir, std::string_view message, std::string& error);

// Runs `program -i -f from -- address` (no shell; a program without "/" is looked up in
// PATH) with the message on its standard input; its standard output goes to our standard
// error. False with a reason when it cannot be started, does not take the whole message,
// exits other than 0 or is killed by a signal.
bool DeliverBySendmail(const std::string& program, const std::string& from,
                       const std::string& address, std::string_view message, std::string& error);

// Keeps bytes as a new file in dir (made when missing) named after name (characters other
// than letters, digits, "." and "-" become "_"), with "-2", "-3"... when the name is taken;
// the file appears whole or not at all. keptAs is the file name.
bool KeepFile(const std::string& dir, std::string_view name, std::string_view bytes,
              std::string& keptAs, std::string& error);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_OUT_DELIVERY_H_
