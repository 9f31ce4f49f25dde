// The daemon's INFILE as "out" sees it: a sequence of mail parts, each a "#" line, header
// lines keyed by their first character and body lines ":" + text, CP437, CR LF.
#ifndef TALLYRIX_GATEWAY_OUT_INFILE_H_
#define TALLYRIX_GATEWAY_OUT_INFILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace gateway {

// One part of the INFILE. A mail that MaxMessageSize split has several parts; each goes
// out as a message of its own, as the box would have sent it.
struct InfileMail {
  std::string ident;              // "#"
  std::string refId;              // "-"
  std::string refMsgId;           // "R"
  std::string recipient;          // "A"
  std::string subject;            // "W"
  std::string group;              // "G"
  std::vector<std::string> body;  // the texts behind ":"
  std::string raw;                // the part's lines as they stand in the INFILE
};

// Lines before the first "#" and header lines of other keys are of no use to the gateway
// and are passed over.
std::vector<InfileMail> ParseInfile(std::string_view bytes);

// False with a reason when the file cannot be read.
bool ReadInfile(const std::string& path, std::vector<InfileMail>& mails, std::string& error);

// A part that MaxMessageSize split off with VerticalSplitting names its predecessor in its
// "-" line: it takes over the reference of the first part, so that it is a reply exactly
// when the first part is one.
void ResolveContinuations(std::vector<InfileMail>& mails);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_OUT_INFILE_H_
