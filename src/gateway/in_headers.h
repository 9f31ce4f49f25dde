// The header fields that "in" judges a message by: Authentication-Results: (RFC 8601),
// Received: and the structured values of the machine markers.
#ifndef TALLYRIX_GATEWAY_IN_HEADERS_H_
#define TALLYRIX_GATEWAY_IN_HEADERS_H_

#include <string>
#include <string_view>
#include <vector>

namespace gateway {

// A field value without its line breaks and the blanks around it.
std::string Unfolded(std::string_view raw);

// The value with its comments (nested parentheses) removed, quoted strings left alone.
std::string WithoutComments(std::string_view value);

// Lower case of ASCII letters; compares that way.
std::string AsciiLower(std::string_view s);
bool SameAsciiNoCase(std::string_view a, std::string_view b);

struct AuthProperty {
  std::string name;   // "header.from", "smtp.mailfrom": lower case
  std::string value;  // unquoted
};

struct AuthResult {
  std::string method;  // "dkim", "spf", "dmarc": lower case, without a version
  std::string result;  // "pass", "fail", ...: lower case
  std::vector<AuthProperty> properties;
};

struct AuthResults {
  std::string authservId;
  std::vector<AuthResult> results;
};

// Reads one Authentication-Results: value. Comments may stand anywhere, values may be
// quoted, blanks may surround "=", and a result that lacks the ";" in front of it still
// begins where a name without "." (other than "reason") is met. False when no
// authserv-id can be read.
bool ParseAuthenticationResults(std::string_view value, AuthResults& out);

// Whether one of the results shows the From: domain authentic: dmarc=pass with
// header.from that domain, dkim=pass with header.d that domain or a parent of it, or with
// acceptSpf spf=pass with smtp.mailfrom in that domain. Domains compare without regard
// to letter case.
bool ShowsAuthentic(const AuthResults& results, std::string_view fromDomain, bool acceptSpf);

// The host after "by" and the date after the last ";" of a Received: value; empty where
// the value has none.
struct ReceivedTrace {
  std::string byHost;  // lower case
  std::string date;
};
ReceivedTrace ParseReceived(std::string_view value);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_IN_HEADERS_H_
