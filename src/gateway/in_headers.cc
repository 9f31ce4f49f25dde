/*
 * Takes apart header values that record how a mail travelled and which checks it passed. Both
 * parsers remove comments first and then read words with TakeValue, which moves an index along the
 * text; ParseAuthenticationResults splits the value at ";" before that. ShowsAuthentic goes
 * through the resulting AuthResults and decides whether a passed check covers the sender's domain;
 * authservId plays no part in its answer. Letter case is ignored for ASCII letters only.
 */
#include "gateway/in_headers.h"

#include <algorithm>

namespace gateway {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimmedBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The domain of an address, or the value itself when it holds no "@".
std::string_view DomainOf(std::string_view address) {
  const std::size_t at = address.rfind('@');
  return at == std::string_view::npos ? address : address.substr(at + 1);
}

// Splits at sep outside quoted strings.
std::vector<std::string> SplitOutsideQuotes(std::string_view s, char sep) {
  // Starting with one part keeps the result from being empty, so parts[0] exists even for an empty
  // value.
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted && c == '\\' && i + 1 < s.size()) {
      // The backslash is copied too, because TakeValue resolves it later; the escaped character
      // itself must not end the quoted string or split.
      parts.back() += s.substr(i, 2);
      ++i;
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == sep && !quoted) {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

// Reads a word or a quoted string at s[i], skipping blanks before it; a word ends at a
// blank or at any of stops.
std::string TakeValue(std::string_view s, std::size_t& i, std::string_view stops) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  std::string value;
  if (i < s.size() && s[i] == '"') {
    // A backslash is dropped and the character after it taken as it is. Without a closing quote
    // the string runs to the end of the text.
    for (++i; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      value.push_back(s[i]);
    }
    if (i < s.size()) ++i;
    return value;
  }
  while (i < s.size() && !IsBlank(s[i]) && stops.find(s[i]) == std::string_view::npos) {
    value.push_back(s[i++]);
  }
  return value;
}

bool IsDomainOrParent(std::string_view parent, std::string_view domain) {
  if (parent.empty()) return false;
  if (SameAsciiNoCase(parent, domain)) return true;
  // The character before the shared ending must be a dot. With parent "example.org" (11
  // characters), "mail.example.org" (16) has a dot at index 4 and passes; "badexample.org" (14)
  // has "d" at index 2 and fails.
  return domain.size() > parent.size() && domain[domain.size() - parent.size() - 1] == '.' &&
         SameAsciiNoCase(domain.substr(domain.size() - parent.size()), parent);
}

}  // namespace

std::string Unfolded(std::string_view raw) {
  std::string out;
  for (const char c : raw) {
    // Only the line break goes; the blank that begins a continuation line stays and keeps the
    // words apart.
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return std::string(TrimmedBlanks(out));
}

std::string WithoutComments(std::string_view value) {
  std::string out;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // An escaped character counts neither as a quote nor as a bracket. In a quoted string the pair
    // is copied for TakeValue; in a comment it is dropped.
    if (c == '\\' && i + 1 < value.size() && (quoted || depth > 0)) {
      if (depth == 0) out += value.substr(i, 2);
      ++i;
      continue;
    }
    // Quotes count only outside comments, and brackets only outside quotes. Comments nest, so in
    // "a (b (c) d) e" the comment ends at the second ")".
    if (depth == 0 && c == '"') quoted = !quoted;
    if (!quoted && c == '(') {
      // A comment stands for a blank, so that the words around it stay apart.
      if (depth++ == 0) out.push_back(' ');
      continue;
    }
    if (!quoted && c == ')' && depth > 0) {
      --depth;
      continue;
    }
    if (depth == 0) out.push_back(c);
  }
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

bool ParseAuthenticationResults(std::string_view value, AuthResults& out) {
  out = AuthResults{};
  const std::vector<std::string> parts = SplitOutsideQuotes(WithoutComments(value), ';');
  std::size_t i = 0;
  // The word ends at a blank; anything after it in the first part, such as a version number, is
  // not read.
  out.authservId = TakeValue(parts[0], i, "");
  if (out.authservId.empty()) return false;
  for (std::size_t p = 1; p < parts.size(); ++p) {
    const std::string_view part = parts[p];
    std::size_t k = 0;
    bool open = false;  // a result of this part has begun
    while (true) {
      const std::string name = AsciiLower(TakeValue(part, k, "="));
      if (name.empty()) break;
      while (k < part.size() && IsBlank(part[k])) ++k;
      if (k >= part.size() || part[k] != '=') continue;  // "none", a stray word
      ++k;
      const std::string v = TakeValue(part, k, "");
      // The first pair of a part opens a result; later pairs are its properties when the name has
      // a dot or is "reason", and open another result otherwise. "dkim=pass header.d=x.org" gives
      // method "dkim", result "pass" and the property header.d with "x.org".
      if (!open || (name.find('.') == std::string::npos && name != "reason")) {
        // "dkim/1" is stored as "dkim"; without a "/" find gives npos and substr keeps the whole
        // name.
        out.results.push_back({name.substr(0, name.find('/')), AsciiLower(v), {}});
        open = true;
      } else {
        out.results.back().properties.push_back({name, v});
      }
    }
  }
  return true;
}

// One passed result is enough, but the domain must come from a property of that same result; a
// pass without a matching property shows nothing.
bool ShowsAuthentic(const AuthResults& results, std::string_view fromDomain, bool acceptSpf) {
  for (const AuthResult& r : results.results) {
    if (r.result != "pass") continue;
    for (const AuthProperty& p : r.properties) {
      if (r.method == "dmarc" && p.name == "header.from" &&
          SameAsciiNoCase(DomainOf(p.value), fromDomain)) {
        return true;
      }
      // The signing domain may be a parent: header.d "x.org" covers a sender at "mail.x.org". The
      // dmarc and spf branches need the same domain.
      if (r.method == "dkim" && p.name == "header.d" && IsDomainOrParent(p.value, fromDomain)) {
        return true;
      }
      if (acceptSpf && r.method == "spf" && p.name == "smtp.mailfrom" &&
          SameAsciiNoCase(DomainOf(p.value), fromDomain)) {
        return true;
      }
    }
  }
  return false;
}

ReceivedTrace ParseReceived(std::string_view value) {
  ReceivedTrace trace;
  const std::string plain = WithoutComments(Unfolded(value));
  const std::size_t semi = plain.rfind(';');
  if (semi != std::string::npos)
    trace.date = TrimmedBlanks(std::string_view(plain).substr(semi + 1));
  // Without a ";" semi is npos, and substr then gives the whole text.
  const std::string_view clauses = std::string_view(plain).substr(0, semi);
  std::size_t i = 0;
  while (i < clauses.size()) {
    const std::string word = TakeValue(clauses, i, "");
    if (word.empty()) break;
    if (SameAsciiNoCase(word, "by")) {
      // "from a.org by MX.x.org with SMTP" gives "mx.x.org": the words before "by" are read and
      // dropped, and nothing after the host is needed.
      trace.byHost = AsciiLower(TakeValue(clauses, i, ""));
      break;
    }
  }
  return trace;
}

}  // namespace gateway
