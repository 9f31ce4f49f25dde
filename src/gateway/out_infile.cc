/*
 * Splits the INFILE into parts in one pass over its lines, then lets split-off parts inherit the
 * reference of the part they continue. ParseInfile keeps every line from the first "#" on in raw,
 * even those it does not interpret. ResolveContinuations needs the parts in file order.
 */
#include "gateway/out_infile.h"

#include <fstream>
#include <iterator>

namespace gateway {

std::vector<InfileMail> ParseInfile(std::string_view bytes) {
  std::vector<InfileMail> mails;
  bool inBody = false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    // A last line without a line end still counts; next then stands at the end of the bytes and
    // the loop stops.
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view whole = bytes.substr(pos, next - pos);
    std::string_view line = bytes.substr(pos, end - pos);
    pos = next;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Tested before the body state, as body text is always behind ":" and cannot be mistaken for a
    // new part.
    if (!line.empty() && line.front() == '#') {
      mails.emplace_back();
      mails.back().ident = std::string(line.substr(1));
      mails.back().raw = std::string(whole);
      inBody = false;
      continue;
    }
    if (mails.empty()) continue;
    InfileMail& mail = mails.back();
    mail.raw += whole;
    if (line.empty()) continue;
    const std::string_view value = line.substr(1);
    if (line.front() == ':') {
      inBody = true;
      mail.body.emplace_back(value);
      continue;
    }
    // Once a body line was seen, later header lines reach raw but change no field.
    if (inBody) continue;
    switch (line.front()) {
      case '-':
        mail.refId = value;
        break;
      case 'R':
        mail.refMsgId = value;
        break;
      case 'A':
        mail.recipient = value;
        break;
      case 'W':
        mail.subject = value;
        break;
      case 'G':
        mail.group = value;
        break;
      default:
        break;
    }
  }
  return mails;
}

bool ReadInfile(const std::string& path, std::vector<InfileMail>& mails, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  mails = ParseInfile(bytes);
  return true;
}

// Going front to back resolves chains in one step each: if A refers to X, B to A and C to B, B
// takes X first, so C finds X in B. A reference that matches no earlier part stays as it is.
void ResolveContinuations(std::vector<InfileMail>& mails) {
  for (std::size_t i = 1; i < mails.size(); ++i) {
    InfileMail& part = mails[i];
    if (part.refId.empty()) continue;
    for (std::size_t j = i; j-- > 0;) {
      if (mails[j].ident != part.refId) continue;
      part.refId = mails[j].refId;
      if (part.refMsgId.empty()) part.refMsgId = mails[j].refMsgId;
      break;
    }
  }
}

}  // namespace gateway
