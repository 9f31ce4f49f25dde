#include "config/config_value.h"

#include <cstdlib>
#include <string>

#include "text/strings.h"

namespace config {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t SkipBlanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return i;
}

// Digits from s[i] on while they keep the number within limit; i stops at the first
// character not taken. True when that is the end of s and at least one digit was taken.
bool TakeDigits(std::string_view s, std::size_t i, std::uint64_t limit, std::uint64_t& n) {
  n = 0;
  const std::size_t first = i;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    const std::uint64_t next = n * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (next > limit) return false;
    n = next;
  }
  return i > first;
}

// Characters that cannot stand for themselves in a raw value, even between quotes.
bool NeedsCode(char c) {
  return c == '%' || c == '\r' || c == '\n' || c == '\x1A';
}

// Three digits always, so that a digit behind the code is not taken into it.
std::string Code(char c) {
  const unsigned code = static_cast<unsigned char>(c);
  std::string digits = std::to_string(code);
  return "#" + std::string(3 - digits.size(), '0') + digits;
}

}  // namespace

std::size_t EncodeValue(std::string_view text, std::size_t maxRaw, std::string& raw) {
  raw.clear();
  // Between quotes a quote removes itself and takes the character behind it as it is, and
  // so does the opening quote; a character that needs a code therefore closes the quotes,
  // and the closing quote then takes the decoded character. Outside quotes a quote is
  // written as two, which stay outside.
  bool quoted = false;
  std::size_t taken = 0;
  for (const char c : text) {
    std::string piece;
    bool quotedAfter = quoted;
    if (NeedsCode(c)) {
      piece = (quoted ? "'" : "") + Code(c);
      quotedAfter = false;
    } else if (c == '\'') {
      piece = "''";
    } else {
      piece = quoted ? std::string(1, c) : std::string("'") + c;
      quotedAfter = true;
    }
    // Behind a quoted piece the closing quote must still fit.
    if (raw.size() + piece.size() + (quotedAfter ? 1 : 0) > maxRaw) break;
    raw += piece;
    quoted = quotedAfter;
    ++taken;
  }
  if (quoted) raw += '\'';
  if (raw.empty()) raw = Code('\'');
  return taken;
}

std::string_view CutValue(std::string_view afterAssign) {
  const std::string_view value = text::TrimmedView(afterAssign);
  bool quoted = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\'') quoted = !quoted;
    if (value[i] == ';' && !quoted) return value.substr(0, i);
  }
  return value;
}

EnvResult ReplaceEnvReferences(std::string& value) {
  for (int replacements = 0;; ++replacements) {
    const std::size_t open = value.find('%');
    if (open == std::string::npos) return EnvResult::kReplaced;
    const std::size_t close = value.find('%', open + 1);
    if (close == std::string::npos) return EnvResult::kReplaced;
    if (close - open - 1 > kMaxNameLength) return EnvResult::kNameTooLong;
    if (replacements == kMaxEnvReplacements) return EnvResult::kTooManyReplacements;
    const std::string name = value.substr(open + 1, close - open - 1);
    const char* env = std::getenv(name.c_str());
    value.replace(open, close - open + 1, env ? env : "");
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
  }
}

std::string RemoveQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\'') {
      out.push_back(s[i]);
    } else if (i + 1 < s.size()) {
      out.push_back(s[++i]);
    }
  }
  return out;
}

std::string DecodeValue(std::string_view raw) {
  std::string codes;
  codes.reserve(raw.size());
  bool quoted = false;
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '\'') quoted = !quoted;
    if (c == '#' && !quoted) {
      if (i + 1 < raw.size() && raw[i + 1] == '#') {
        codes.push_back('#');
        i += 2;
        continue;
      }
      std::size_t end = i + 1;
      int code = 0;
      while (end < raw.size() && end < i + 4 && IsDigit(raw[end])) {
        code = code * 10 + (raw[end] - '0');
        ++end;
      }
      if (end > i + 1 && code <= 255) {
        codes.push_back(static_cast<char>(code));
        i = end;
        continue;
      }
    }
    codes.push_back(c);
    ++i;
  }
  return RemoveQuotes(codes);
}

bool ParseWord(std::string_view value, std::uint16_t& result) {
  std::uint64_t n = 0;
  const bool ok = TakeDigits(value, SkipBlanks(value), 65535, n);
  result = static_cast<std::uint16_t>(n);
  return ok;
}

bool ParseLongInt(std::string_view value, std::int32_t& result) {
  std::size_t i = SkipBlanks(value);
  const bool negative = i < value.size() && value[i] == '-';
  if (negative) ++i;
  // The negative range reaches one further than the positive one.
  const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
  std::uint64_t n = 0;
  const bool ok = TakeDigits(value, i, limit, n);
  result = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(n))
                    : static_cast<std::int32_t>(n);
  return ok;
}

bool ParseBoolean(std::string_view value, bool& result) {
  const std::string upper = text::UpperCased(value);
  if (upper == "TRUE") {
    result = true;
    return true;
  }
  if (upper.starts_with("FALSE")) {
    result = false;
    return true;
  }
  return false;
}

}  // namespace config
