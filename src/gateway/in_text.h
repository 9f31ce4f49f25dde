// Text of Internet mail (UTF-8) as the box's OUTFILE holds it: code page 437, no control
// character where the daemon would take it for a line end or a field of its own.
#ifndef TALLYRIX_GATEWAY_IN_TEXT_H_
#define TALLYRIX_GATEWAY_IN_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gateway {

// The longest text of a body line: the daemon reads lines of up to 1,023 characters, and
// the ":" in front is one of them.
inline constexpr std::size_t kMaxBodyText = 1022;

// Appends the CP437 form of one code point: its own byte where CP437 has the character as
// a printable glyph, else a transliteration ("EUR", "\"", "-", "a" for "ã"), else "?".
// Invisible format characters (zero-width blanks, soft hyphen, byte order mark) add
// nothing. REQUIRES: c is no control character.
void AppendCp437(std::string& out, char32_t c);

// A head value (subject, address, identifier): TAB becomes a blank, as folding leaves it;
// CR, LF and every other control character (C0, DEL, C1) are removed; the rest converted
// to CP437. Broken UTF-8 becomes "?".
std::string HeadValueToCp437(std::string_view utf8);

// A body as body lines: split at every CR, LF and CR LF; every control character but TAB
// removed; converted to CP437; each line cut into pieces of at most maxText characters,
// after the last blank of a piece where it has one. A final line end adds no empty line.
std::vector<std::string> BodyToCp437Lines(std::string_view utf8,
                                          std::size_t maxText = kMaxBodyText);

// The readable text of an HTML document (UTF-8): tags, comments, scripts and styles gone,
// blanks collapsed as a browser does, line breaks at block elements and <br>, character
// references resolved.
std::string HtmlToText(std::string_view html);

// Text of "format=flowed" (RFC 3676) with its soft line breaks undone: a line that ends
// in a blank goes on in the next one of the same quote depth (delSp: without that blank),
// space-stuffing is removed, and "-- " stays a line of its own. Lines end with LF.
std::string Unflowed(std::string_view text, bool delSp);

// True when the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_IN_TEXT_H_
