// The two mail records of a run, the mail being read and the reply being written, and the
// values that the answer templates' placeholder words are replaced by.
#ifndef TALLYRIX_STATE_MAIL_RECORDS_H_
#define TALLYRIX_STATE_MAIL_RECORDS_H_

#include <array>
#include <cstddef>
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
// Replaces the first occurrence of each placeholder word whose value is not empty.
void FillPlaceholders(text::Text line);
// "#BERECHTIGUNG" := the eligibility text of the slot's ballot (empty for no ballot).
void SetEligibilityText(std::size_t slot);

}  // namespace state

#endif  // TALLYRIX_STATE_MAIL_RECORDS_H_
