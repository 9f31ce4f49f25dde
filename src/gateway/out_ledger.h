// The ledger of the standalone "out": a side file beside the INFILE, so that calling "out"
// again on the same INFILE sends only what did not go before.
//
// The side file is INFILE + ".sent". Its first line is a fingerprint of the INFILE's bytes;
// every further line is the number of a mail done, written and flushed to disk before the
// next mail is tried. A side file whose fingerprint is not that of the INFILE (the box
// wrote a new INFILE under the old name) counts for nothing and is replaced at the first
// mail done. A line without its line end (a write cut short) counts for nothing.
#ifndef TALLYRIX_GATEWAY_OUT_LEDGER_H_
#define TALLYRIX_GATEWAY_OUT_LEDGER_H_

#include <string>
#include <string_view>

#include "gateway/mail_out.h"

namespace gateway {

// 16 hexadecimal digits of a 64-bit FNV-1a over the bytes.
std::string Fingerprint(std::string_view bytes);

// The ledger of the INFILE at infilePath whose bytes are infile.
DeliveryLedger SideFileLedger(const std::string& infilePath, std::string_view infile);

// A ledger that remembers nothing: every mail is tried.
DeliveryLedger ForgetfulLedger();

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_OUT_LEDGER_H_
