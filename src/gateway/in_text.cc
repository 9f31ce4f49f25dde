/*
 * Turns UTF-8 mail text into CP437. HtmlToText and Unflowed take UTF-8 and return UTF-8, so they
 * belong before BodyToCp437Lines, which splits, converts and then wraps; HeadValueToCp437 converts
 * a value that must stay on one line. Both converters decode with NextCodePoint and deal with
 * control characters themselves, because AppendCp437 passes everything below 0x80 through
 * unchanged. No state is kept between calls.
 */
#include "gateway/in_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "text/cp437.h"

namespace gateway {

namespace {

// What NextCodePoint returns for a malformed sequence; it lies above U+10FFFF, so no real
// character equals it.
constexpr char32_t kBroken = 0xFFFFFFFF;

// The ascii text is appended as it stands, so it must be ASCII. It may be longer than one
// character, which is why lines are measured only after conversion.
struct Transliteration {
  char32_t code;
  const char* ascii;
};

// Characters of mail text that CP437 lacks, by the nearest thing it has. Latin Extended-A
// (U+0100..U+017F) goes by kLatinExtendedA instead.
constexpr Transliteration kTransliterations[] = {
    {0x00A0, " "},   {0x00A4, "?"},    {0x00A6, "|"},   {0x00A8, "\""},   {0x00A9, "(c)"},
    {0x00AE, "(R)"}, {0x00AF, "-"},    {0x00B3, "^3"},  {0x00B4, "'"},    {0x00B8, ","},
    {0x00B9, "^1"},  {0x00BE, "3/4"},  {0x00C0, "A"},   {0x00C1, "A"},    {0x00C2, "A"},
    {0x00C3, "A"},   {0x00C8, "E"},    {0x00CA, "E"},   {0x00CB, "E"},    {0x00CC, "I"},
    {0x00CD, "I"},   {0x00CE, "I"},    {0x00CF, "I"},   {0x00D0, "D"},    {0x00D2, "O"},
    {0x00D3, "O"},   {0x00D4, "O"},    {0x00D5, "O"},   {0x00D7, "x"},    {0x00D8, "O"},
    {0x00D9, "U"},   {0x00DA, "U"},    {0x00DB, "U"},   {0x00DD, "Y"},    {0x00DE, "Th"},
    {0x00E3, "a"},   {0x00F0, "d"},    {0x00F5, "o"},   {0x00F8, "o"},    {0x00FD, "y"},
    {0x00FE, "th"},  {0x0152, "OE"},   {0x0153, "oe"},  {0x02C6, "^"},    {0x02DC, "~"},
    {0x2010, "-"},   {0x2011, "-"},    {0x2012, "-"},   {0x2013, "-"},    {0x2014, "-"},
    {0x2015, "-"},   {0x2018, "'"},    {0x2019, "'"},   {0x201A, "'"},    {0x201B, "'"},
    {0x201C, "\""},  {0x201D, "\""},   {0x201E, "\""},  {0x201F, "\""},   {0x2020, "+"},
    {0x2021, "+"},   {0x2022, "*"},    {0x2026, "..."}, {0x2030, "o/oo"}, {0x2032, "'"},
    {0x2033, "\""},  {0x2039, "<"},    {0x203A, ">"},   {0x2044, "/"},    {0x20AC, "EUR"},
    {0x2116, "No."}, {0x2122, "(TM)"}, {0x2190, "<-"},  {0x2191, "^"},    {0x2192, "->"},
    {0x2193, "v"},   {0x2194, "<->"},  {0x2212, "-"},   {0x263A, ":-)"},
};

// The base letter of each character U+0100..U+017F.
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// Characters that show nothing and carry no text.
bool IsInvisible(char32_t c) {
  return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

// U+200B is left out although it follows the range: it has no width and counts as invisible.
// U+00A0 is turned into a blank by kTransliterations.
bool IsUnicodeBlank(char32_t c) {
  return (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Meant for code points, before conversion: in CP437 the bytes 0x80 to 0x9F are mostly letters,
// such as 0x81 for "ü".
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The leading byte tells the length, and each further byte carries six bits. U+00E4 gives 0xC0 | 3
// and 0x80 | 0x24, the bytes C3 A4.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The callers loop until i reaches the end, so each call has to move i forward, for malformed
// input too.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  return text::cp437_detail::DecodeUtf8(s.data(), s.size(), i);
}

// Cuts a line into pieces of at most maxText, after the last blank of a piece if it has
// one past its start, so words stay whole where they can.
void AppendWrapped(std::vector<std::string>& lines, std::string_view line, std::size_t maxText) {
  // A line of exactly maxText stays whole. maxText must be at least 1, since a cut of 0 would
  // never shorten the line.
  while (line.size() > maxText) {
    std::size_t cut = maxText;
    // The search ends at maxText - 1 so that the blank itself still fits: "aaa bbb ccc" with 8
    // finds the blank at 7 and cuts at 8, giving "aaa bbb " and "ccc". No character is lost.
    const std::size_t blank = line.find_last_of(' ', maxText - 1);
    if (blank != std::string_view::npos && blank > 0) cut = blank + 1;
    lines.emplace_back(line.substr(0, cut));
    line.remove_prefix(cut);
  }
  // An empty line arrives here directly and is stored as an empty element, which keeps the blank
  // lines of a body.
  lines.emplace_back(line);
}

}  // namespace

void AppendCp437(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  if (IsInvisible(c)) return;
  if (IsUnicodeBlank(c)) {
    out.push_back(' ');
    return;
  }
  // The table is asked before CP437, so its entry wins: U+00A0 becomes a plain blank, at which a
  // line may be wrapped, although CP437 has a no-break blank of its own.
  const auto t = std::find_if(std::begin(kTransliterations), std::end(kTransliterations),
                              [c](const Transliteration& x) { return x.code == c; });
  if (t != std::end(kTransliterations)) {
    out += t->ascii;
    return;
  }
  // The glyphs that CP437 shows for its control bytes (U+263A for 0x01, U+2302 for 0x7F)
  // would become those bytes: they are no text a mail may put into the file.
  const int b = text::cp437_detail::FromUnicode(c);
  if (b >= 0x80) {
    out.push_back(static_cast<char>(b));
  } else if (c >= 0x100 && c <= 0x17F) {
    // The range check keeps the index within the 128 letters: U+0160 gives index 96, an "S".
    // U+0152 and U+0153 never get here, as the table above has them.
    out.push_back(kLatinExtendedA[c - 0x100]);
  } else {
    out.push_back('?');
  }
}

std::string HeadValueToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = NextCodePoint(utf8, i);
    if (c == kBroken) {
      out.push_back('?');
    } else if (c == '\t') {
      out.push_back(' ');
    } else if (!IsControl(c)) {
      // A removed CR or LF leaves nothing behind, so "a\r\nb" becomes "ab" and the value cannot
      // begin a second line in the file.
      AppendCp437(out, c);
    }
  }
  return out;
}

std::vector<std::string> BodyToCp437Lines(std::string_view utf8, std::size_t maxText) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = NextCodePoint(utf8, i);
    if (c == '\r' || c == '\n') {
      // CR LF is one line end; without this step its LF would add an empty line.
      if (c == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
      AppendWrapped(lines, line, maxText);
      line.clear();
    } else if (c == kBroken) {
      line.push_back('?');
    } else if (c == '\t' || !IsControl(c)) {
      AppendCp437(line, c);
    }
  }
  // Nothing is left over when the text ended with a line end, so "a\n" gives one line and an empty
  // body gives none.
  if (!line.empty()) AppendWrapped(lines, line, maxText);
  return lines;
}

std::string Unflowed(std::string_view text, bool delSp) {
  std::string out;
  std::size_t openDepth = std::string::npos;  // quote depth of a paragraph still open
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line that is empty or all ">" makes the search return npos; min turns that into the line's
    // length, so ">>" has depth 2 and empty content.
    const std::size_t depth = std::min(line.find_first_not_of('>'), line.size());
    std::string_view content = line.substr(depth);
    // Just one blank is taken off, so ">  weiter" keeps its second one. Depth is counted before
    // this: " >x" is unquoted text that begins with ">".
    if (!content.empty() && content.front() == ' ') content.remove_prefix(1);
    const bool soft = !content.empty() && content.back() == ' ' && content != "-- ";
    // A change of quote depth ends an open paragraph even though its last line was soft; otherwise
    // a reply would run into the quotation.
    if (openDepth != std::string::npos && openDepth != depth) out.push_back('\n');
    // Holds at the start of a paragraph too, since npos equals no depth. A continuing line gets no
    // second quote mark.
    if (openDepth != depth) {
      out.append(depth, '>');
      if (depth > 0) out.push_back(' ');
    }
    if (soft && delSp) content.remove_suffix(1);
    out += content;
    if (soft) {
      openDepth = depth;
    } else {
      out.push_back('\n');
      openDepth = std::string::npos;
    }
  }
  // The text ended on a soft line, whose paragraph still lacks its line end.
  if (openDepth != std::string::npos) out.push_back('\n');
  return out;
}

bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (NextCodePoint(bytes, i) == kBroken) return false;
  }
  return true;
}

namespace {

struct Entity {
  std::string_view name;
  char32_t code;
};

// The count must match the list: an unfilled entry would have an empty name and match "&;". Names
// are case-sensitive, as auml and Auml differ.
constexpr std::array<Entity, 24> kEntities = {{
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0x00A0},  {"auml", 0x00E4},   {"ouml", 0x00F6},  {"uuml", 0x00FC},  {"Auml", 0x00C4},
    {"Ouml", 0x00D6},  {"Uuml", 0x00DC},   {"szlig", 0x00DF}, {"euro", 0x20AC},  {"ndash", 0x2013},
    {"mdash", 0x2014}, {"hellip", 0x2026}, {"laquo", 0x00AB}, {"raquo", 0x00BB}, {"copy", 0x00A9},
    {"reg", 0x00AE},   {"bdquo", 0x201E},  {"ldquo", 0x201C}, {"rdquo", 0x201D},
}};

// The code point of the reference at html[i] ("&...;"), advancing i past it; false (i
// unchanged) when it is none that we know.
bool TakeReference(std::string_view html, std::size_t& i, char32_t& c) {
  const std::size_t semi = html.find(';', i);
  // Allows names of up to nine characters, enough for "#x10FFFF", and keeps a lone "&" from
  // reaching for a distant ";".
  if (semi == std::string_view::npos || semi - i > 10) return false;
  const std::string_view name = html.substr(i + 1, semi - i - 1);
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    std::uint32_t v = 0;
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    for (const char d : digits) {
      int value = -1;
      if (d >= '0' && d <= '9') value = d - '0';
      if (hex && d >= 'a' && d <= 'f') value = d - 'a' + 10;
      if (hex && d >= 'A' && d <= 'F') value = d - 'A' + 10;
      if (value < 0) return false;
      v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
      // Checked after every digit, so v stays small enough that the next multiplication by 16
      // cannot overflow 32 bits.
      if (v > 0x10FFFF) return false;
    }
    c = v;
  } else {
    const auto e = std::find_if(kEntities.begin(), kEntities.end(),
                                [name](const Entity& x) { return x.name == name; });
    if (e == kEntities.end()) return false;
    c = e->code;
  }
  i = semi + 1;
  return true;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// Where the lower-case word first stands in text from `from` on, ignoring letter case; the
// end of the text when nowhere.
std::size_t FindNoCase(std::string_view text, std::string_view lowerWord, std::size_t from) {
  // A miss returns the end of the text, so HtmlToText can assign the result to its position and
  // stop.
  for (std::size_t i = from; i + lowerWord.size() <= text.size(); ++i) {
    if (LowerAscii(text.substr(i, lowerWord.size())) == lowerWord) return i;
  }
  return text.size();
}

bool BreaksLine(std::string_view tag) {
  static constexpr std::array<std::string_view, 17> kBlocks = {
      "br", "p",  "div", "tr", "li",    "h1",         "h2",  "h3", "h4",
      "h5", "h6", "ul",  "ol", "table", "blockquote", "pre", "hr"};
  return std::find(kBlocks.begin(), kBlocks.end(), tag) != kBlocks.end();
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  std::string out;
  // A run of blanks is only remembered, and written once when text follows; so lines neither begin
  // nor end with one.
  bool pendingBlank = false;
  // <br> ends a line each time; a block ends one only when text stands in front of it.
  const auto breakLine = [&](bool always) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Two <br> give an empty line, while "</p><p>" gives a single break, because the second finds
    // the line already ended.
    if (always || (!out.empty() && out.back() != '\n')) out.push_back('\n');
    pendingBlank = false;
  };
  std::size_t i = 0;
  while (i < html.size()) {
    const char ch = html[i];
    if (ch == '<') {
      // Tested before ordinary tags, since a comment may contain ">". One that is never closed
      // swallows the rest.
      if (html.compare(i, 4, "<!--") == 0) {
        const std::size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      const std::size_t end = html.find('>', i);
      if (end == std::string_view::npos) break;
      std::string_view tag = html.substr(i + 1, end - i - 1);
      i = end + 1;
      const bool closing = !tag.empty() && tag.front() == '/';
      if (closing) tag.remove_prefix(1);
      const std::size_t nameEnd = tag.find_first_of(" \t\r\n/");
      const std::string name = LowerAscii(tag.substr(0, nameEnd));
      // A closing tag must not start a skip, or it would search for yet another one and lose the
      // text between. tag.back() is valid because the name matched and so is not empty.
      if ((name == "script" || name == "style" || name == "title") && !closing &&
          tag.back() != '/') {
        // Their content is no text of the mail; skip to the closing tag.
        i = FindNoCase(html, "</" + name, i);
        continue;
      }
      if (BreaksLine(name)) breakLine(name == "br");
      continue;
    }
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      pendingBlank = !out.empty() && out.back() != '\n';
      ++i;
      continue;
    }
    if (pendingBlank) out.push_back(' ');
    pendingBlank = false;
    char32_t c = 0;
    // Output is not read again, so "&lt;b&gt;" stays the text "<b>" and "&amp;amp;" becomes
    // "&amp;". An unknown reference falls through and is copied literally.
    if (ch == '&' && TakeReference(html, i, c)) {
      AppendUtf8(out, c);
      continue;
    }
    // Copying byte by byte keeps UTF-8 intact, as the characters tested above are all ASCII.
    out.push_back(ch);
    ++i;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

}  // namespace gateway
