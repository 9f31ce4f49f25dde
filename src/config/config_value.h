// The value side of an assignment (name := value;): cutting off the comment, replacing
// environment references, decoding `#` codes and quotes, and the conversions of the typed
// queries. Pure functions of their inputs (and of the environment), so the reader and the
// queries of config_file.h share one definition of each rule.
#ifndef TALLYRIX_CONFIG_CONFIG_VALUE_H_
#define TALLYRIX_CONFIG_CONFIG_VALUE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace config {

inline constexpr std::size_t kMaxNameLength = 80;
inline constexpr std::size_t kMaxValueLength = 255;
// A value whose environment values keep bringing in references again (one that contains
// its own reference, say) is given up after this many replacements.
inline constexpr int kMaxEnvReplacements = 128;

// The text after ":=": blanks trimmed at both ends, then cut at the first ";" that is not
// inside single quotes. Blanks in front of that ";" belong to the value.
std::string_view CutValue(std::string_view afterAssign);

enum class EnvResult : std::uint8_t { kReplaced, kNameTooLong, kTooManyReplacements };

// Replaces every %NAME% by the value of that environment variable (empty when unset),
// searching again from the start after each replacement. Stops, leaving the rest as it
// stands, at a name of more than kMaxNameLength characters or after kMaxEnvReplacements
// replacements. The value is kept within kMaxValueLength characters.
EnvResult ReplaceEnvReferences(std::string& value);

// Every single quote removed; the character behind a removed quote is taken as it is, so a
// doubled quote leaves one.
std::string RemoveQuotes(std::string_view s);

// `#` codes outside quoted stretches ("##" is "#", "#" and up to three digits the character
// of that code up to 255), then RemoveQuotes. The result may hold characters of code 0.
std::string DecodeValue(std::string_view raw);

// The inverse of the reading: the raw value that CutValue, ReplaceEnvReferences and
// DecodeValue turn back into the longest prefix of text whose raw value has at most maxRaw
// characters; answers the length of that prefix. Ordinary texts are written between single
// quotes ('Urnen'), a quote as two quotes, and what the reader would take for something else
// as a three-digit code outside the quotes: "%" (an environment reference even inside
// quotes), CR, LF and Ctrl-Z (line ends). The empty text is written as the code of a lone
// quote, which decodes to nothing.
// REQUIRES: maxRaw >= 4 (the empty text needs that much).
std::size_t EncodeValue(std::string_view text, std::size_t maxRaw, std::string& raw);

// Leading blanks, then only decimal digits up to the end. On failure result holds the
// number of the digits before the first character that could not be taken (one that is no
// digit, or the digit that would leave the range).
bool ParseWord(std::string_view value, std::uint16_t& result);
// As ParseWord, with an optional "-" after the blanks and the range of a 32-bit number.
bool ParseLongInt(std::string_view value, std::int32_t& result);
// TRUE for exactly "TRUE", FALSE for a value beginning with "FALSE", any letter case;
// answers false (result unchanged) for every other value.
bool ParseBoolean(std::string_view value, bool& result);

}  // namespace config

#endif  // TALLYRIX_CONFIG_CONFIG_VALUE_H_
