// The two mail records of a run, the mail being read and the reply being written, and the
// values that the answer templates' placeholder words are replaced by.
#ifndef TALLYRIX_STATE_MAIL_RECORDS_H_
#define TALLYRIX_STATE_MAIL_RECORDS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/fixed_text.h"

namespace state {

// One incoming or outgoing mail's header fields.
struct MailRecord {
  text::FixedText<40> id;
  text::FixedText<40> refId;
  text::FixedText<256> msgId;
  text::FixedText<256> refMsgId;
  text::FixedText<256> sender;
  text::FixedText<256> recipient;
  text::FixedText<256> subject;
  text::FixedText<256> followupTo;
  text::FixedText<256> oText;
  text::FixedText<16> dateTime;
  text::FixedText<41> group;
  text::FixedText<81> programName;
  char distribution = 'N';
};

extern MailRecord currentMail;
extern MailRecord replyMail;

// The placeholder words of the answer templates, in the order in which they are replaced.
enum class Placeholder : std::size_t {
  kAdresse,
  kStimme,
  kEnde,
  kFehler,
  kBerechtigung,
  kEingang,
  kReplyTo,
  kZieladressen,
  kBetreff,
};
inline constexpr std::size_t kPlaceholderCount = 9;
extern const std::array<std::string_view, kPlaceholderCount> kPlaceholderWords;
extern std::array<text::FixedText<256>, kPlaceholderCount> placeholderValues;

// The value that replaces the placeholder's word.
text::FixedText<256>& PlaceholderValue(Placeholder placeholder);

// Empties replyMail and fills it as the answer to `incoming`; resets the placeholders.
void PrepareReply(const MailRecord& incoming);
// Empties every text field, distribution 'N', and empties all placeholder values.
void ClearMail(MailRecord& mail);
// Replaces the first occurrence of each placeholder word whose value is not empty, each in
// turn in the line as the words before it left it.
void FillPlaceholders(text::Text line);

// Where the placeholder words stand in a line, found in one pass over its "#"s: for a
// template line, once for all the mails that it goes into.
struct PlaceholderWords {
  std::array<std::size_t, kPlaceholderCount> at{};      // by word: its first "#", or npos
  std::array<std::uint8_t, kPlaceholderCount> order{};  // the words found, left to right
  std::size_t found = 0;
  // A "#" that begins no word stands close in front of one: a value might complete it.
  bool mayMakeWords = false;
};
PlaceholderWords FindPlaceholderWords(std::string_view text);

// For PutFilledLine: what replaces each word found (a word without a value itself), when
// filling them all at once gives what replacing them in turn in a line of that capacity
// gives: no value brings a "#", and the line does not overflow on the way.
bool ValuesAtOnce(std::size_t length, const PlaceholderWords& words, std::size_t capacity,
                  std::array<std::string_view, kPlaceholderCount>& values);

// The line as FillPlaceholders fills it in a line of that capacity, handed to put piece by
// piece. FALSE, with nothing put, when only FillPlaceholders can fill it.
template <typename Put>
bool PutFilledLine(std::string_view text, const PlaceholderWords& words, std::size_t capacity,
                   Put&& put) {
  std::array<std::string_view, kPlaceholderCount> values;
  if (!ValuesAtOnce(text.size(), words, capacity, values)) return false;
  std::size_t from = 0;
  for (std::size_t k = 0; k < words.found; ++k) {
    const std::size_t i = words.order[k];
    put(text.substr(from, words.at[i] - from));
    put(values[i]);
    from = words.at[i] + kPlaceholderWords[i].size();
  }
  put(text.substr(from));
  return true;
}

// "#BERECHTIGUNG" := the eligibility text of the slot's ballot (empty for no ballot).
void SetEligibilityText(std::size_t slot);

}  // namespace state

#endif  // TALLYRIX_STATE_MAIL_RECORDS_H_
