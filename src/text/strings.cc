#include "text/strings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace text {

namespace {

using case_tables::kLowerAe;
using case_tables::kLowerOe;
using case_tables::kLowerUe;
using case_tables::kSharpS;
using case_tables::kUpperAe;
using case_tables::kUpperOe;
using case_tables::kUpperUe;

// The two characters that replace each character, or nullptr where it stays: a table, as
// subjects are folded with it on every mail.
constexpr std::array<const char*, 256> MakeTransliterations() {
  std::array<const char*, 256> pairs{};
  pairs[kLowerAe] = "ae";
  pairs[kLowerOe] = "oe";
  pairs[kLowerUe] = "ue";
  pairs[kSharpS] = "ss";
  pairs[kUpperAe] = "Ae";
  pairs[kUpperOe] = "Oe";
  pairs[kUpperUe] = "Ue";
  return pairs;
}

constexpr std::array<const char*, 256> kTransliterations = MakeTransliterations();

const char* TransliterationOf(char c) {
  return kTransliterations[static_cast<unsigned char>(c)];
}

// Ends the text at n unless it fills the capacity.
void EndAt(Text t, std::size_t n) {
  if (n < t.size()) t[n] = '\0';
}

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// Byte-wise comparison by unsigned codes; a proper prefix comes first.
int CompareCodes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return Sign(c);
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool Contains(std::string_view s, char c) {
  return s.find(c) != std::string_view::npos;
}

}  // namespace

void Assign(Text dst, std::string_view src) {
  const std::size_t n = std::min(src.size(), dst.size());
  if (n > 0) std::memmove(dst.data(), src.data(), n);
  EndAt(dst, n);
}

void Append(Text dst, std::string_view src) {
  const std::size_t len = View(dst).size();
  const std::size_t n = std::min(src.size(), dst.size() - len);
  if (n > 0) std::memmove(dst.data() + len, src.data(), n);
  EndAt(dst, len + n);
}

void Pad(Text t, std::size_t width, char fill) {
  const std::size_t len = View(t).size();
  const std::size_t end = std::min(width, t.size());
  if (end <= len) return;
  std::memset(t.data() + len, fill, end - len);
  EndAt(t, end);
}

void TrimLeft(Text t) {
  const std::string_view v = View(t);
  const std::size_t first = v.find_first_not_of(' ');
  if (first == 0) return;
  if (first == std::string_view::npos) {
    EndAt(t, 0);
    return;
  }
  std::memmove(t.data(), t.data() + first, v.size() - first);
  EndAt(t, v.size() - first);
}

void TrimRight(Text t) {
  const std::string_view v = View(t);
  const std::size_t last = v.find_last_not_of(' ');
  EndAt(t, last == std::string_view::npos ? 0 : last + 1);
}

void Trim(Text t) {
  TrimRight(t);
  TrimLeft(t);
}

std::string_view TrimmedView(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return s.substr(0, 0);
  const std::size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

void UpperCase(Text t) {
  for (char& c : t) {
    if (c == '\0') break;
    c = ToUpper(c);
  }
}

void LowerCase(Text t) {
  for (char& c : t) {
    if (c == '\0') break;
    c = ToLower(c);
  }
}

void NameCase(Text t) {
  bool inWord = false;
  for (char& c : t) {
    if (c == '\0') break;
    if (!IsLetter(c)) {
      inWord = false;
      continue;
    }
    c = inWord ? ToLower(c) : ToUpper(c);
    inWord = true;
  }
}

// In place: every character's output starts at or behind its own position, so writing
// from the end backwards never overwrites a character that is still to be read.
void Transliterate(Text t) {
  const std::string_view v = View(t);
  // Only umlauts and sharp s are replaced, all of them above ASCII; texts without any such
  // byte, most subjects and commands, stay as they are.
  if (std::none_of(v.begin(), v.end(),
                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return;
  }
  const std::size_t cap = t.size();
  std::size_t out = 0;
  std::size_t taken = 0;  // input characters whose replacement fits whole
  bool halfPair = false;  // the next character's pair fits only with its first half
  for (; taken < v.size(); ++taken) {
    const std::size_t width = TransliterationOf(v[taken]) ? 2 : 1;
    if (out + width > cap) {
      halfPair = out < cap;
      break;
    }
    out += width;
  }
  std::size_t pos = out;
  if (halfPair) {
    t[pos] = TransliterationOf(v[taken])[0];
    EndAt(t, pos + 1);
  } else {
    EndAt(t, pos);
  }
  for (std::size_t i = taken; i-- > 0;) {
    const char c = t[i];
    if (const char* pair = TransliterationOf(c)) {
      t[--pos] = pair[1];
      t[--pos] = pair[0];
    } else {
      t[--pos] = c;
    }
  }
}

std::string UpperCased(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToUpper(c);
  return out;
}

std::string Transliterated(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (const char c : s) {
    if (const char* pair = TransliterationOf(c)) {
      out.append(pair, 2);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void CountedToText(std::string_view counted, Text dst) {
  if (counted.empty()) {
    Assign(dst, "");
    return;
  }
  const std::size_t n = static_cast<unsigned char>(counted[0]);
  Assign(dst, counted.substr(1, n));
}

void AddBackslash(Text path) {
  const std::string_view v = View(path);
  if (v.empty() || v.back() == '\\') return;
  Append(path, "\\");
}

std::size_t Find(std::string_view text, std::string_view pattern, std::size_t from) {
  if (pattern.empty() || pattern.size() > text.size()) return kNotFound;
  return text.find(pattern, from);
}

bool ReplaceFirst(Text t, std::string_view old, std::string_view repl) {
  const std::string_view v = View(t);
  const std::size_t pos = Find(v, old);
  if (pos == kNotFound) return false;
  // A replacement taken from the text itself would be overwritten by the moved tail.
  const std::less<const char*> before;
  const bool inside = !before(repl.data(), t.data()) && before(repl.data(), t.data() + t.size());
  const std::string replCopy = inside ? std::string(repl) : std::string();
  if (inside) repl = replCopy;

  const std::size_t cap = t.size();
  const std::size_t tailFrom = pos + old.size();
  const std::size_t tail = v.size() - tailFrom;
  const std::size_t tailTo = pos + repl.size();
  if (tailTo < cap)
    std::memmove(t.data() + tailTo, t.data() + tailFrom, std::min(tail, cap - tailTo));
  const std::size_t replFits = std::min(repl.size(), cap - pos);
  if (replFits > 0) std::memcpy(t.data() + pos, repl.data(), replFits);
  EndAt(t, std::min(tailTo + tail, cap));
  return true;
}

std::size_t PosNoCase(std::string_view pattern, std::string_view text) {
  if (pattern.empty() || pattern.size() > text.size()) return kNotFound;
  const std::size_t last = text.size() - pattern.size();
  const char first = ToUpper(pattern[0]);
  for (std::size_t i = 0; i <= last; ++i) {
    if (ToUpper(text[i]) != first) continue;
    std::size_t k = 1;
    while (k < pattern.size() && ToUpper(text[i + k]) == ToUpper(pattern[k])) ++k;
    if (k == pattern.size()) return i;
  }
  return kNotFound;
}

void FoldNoCase(Text key, std::string_view s) {
  // Transliteration only lengthens a text, so cutting the folded text to the capacity is
  // what folding the cut text gives; a pair that fits only by half leaves its first letter.
  const std::size_t cap = key.size();
  std::size_t out = 0;
  for (const char c : s) {
    if (c == '\0' || out == cap) break;
    if (const char* pair = TransliterationOf(c)) {
      key[out++] = ToUpper(pair[0]);
      if (out < cap) key[out++] = ToUpper(pair[1]);
    } else {
      key[out++] = ToUpper(c);
    }
  }
  EndAt(key, out);
}

NoCaseKey NoCaseKeyOf(std::string_view s) {
  NoCaseKey key;
  FoldNoCase(key, s);
  return key;
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
  return CompareNoCaseKeys(NoCaseKeyOf(a), NoCaseKeyOf(b));
}

bool NormalizeAddress(Text address) {
  const std::string_view v = View(address);
  const std::size_t at = v.find('@');
  FixedText<128> name, box;
  Assign(name, v.substr(0, at));
  Assign(box, at == std::string_view::npos ? std::string_view() : v.substr(at + 1));
  Trim(name);
  Trim(box);

  bool mausNet = false;
  if (Contains(box.view(), ' ')) {
    NameCase(name);
    NameCase(box);
  } else if (Contains(box.view(), '.')) {
    LowerCase(box);  // an Internet domain; the name part is left as written
  } else {
    NameCase(name);
    UpperCase(box);
    mausNet = true;
  }
  Assign(address, name.view());
  if (!box.empty()) {
    Append(address, " @ ");
    Append(address, box.view());
  }
  return mausNet;
}

int CompareAddresses(std::string_view a, std::string_view b) {
  FixedText<128> ca, cb;
  Assign(ca, a);
  Assign(cb, b);
  const bool mausNetA = NormalizeAddress(ca);
  const bool mausNetB = NormalizeAddress(cb);
  if (mausNetA && mausNetB) {
    Transliterate(ca);
    Transliterate(cb);
  }
  return CompareCodes(ca.view(), cb.view());
}

bool MatchCommand(std::string_view word, std::string_view subject, std::size_t& position) {
  position = PosNoCase(word, subject);
  if (position == kNotFound) return false;
  return TrimmedView(subject.substr(0, position)).empty();
}

bool MatchCommand(std::string_view word, std::string_view subject) {
  // A word that begins with a non-blank can only first occur where the blanks end; the
  // dispatcher tries every command word on every mail, so this is the fast way to ask.
  if (word.empty() || word.front() == ' ') {
    std::size_t position = 0;
    return MatchCommand(word, subject, position);
  }
  const std::size_t start = subject.find_first_not_of(' ');
  if (start == std::string_view::npos || subject.size() - start < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (ToUpper(subject[start + k]) != ToUpper(word[k])) return false;
  }
  return true;
}

}  // namespace text
