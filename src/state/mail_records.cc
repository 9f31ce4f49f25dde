#include "state/mail_records.h"

#include "dates/date_time.h"
#include "runlog/program.h"
#include "state/ballot_table.h"
#include "text/strings.h"

namespace state {

MailRecord currentMail;
MailRecord replyMail;

const std::array<std::string_view, kPlaceholderCount> kPlaceholderWords = {
    "#ADRESSE", "#STIMME",  "#ENDE",         "#FEHLER",  "#BERECHTIGUNG",
    "#EINGANG", "#REPLYTO", "#ZIELADRESSEN", "#BETREFF",
};
std::array<text::FixedText<256>, kPlaceholderCount> placeholderValues;

namespace {

void ClearPlaceholders() {
  // Values are only ever read up to their end, and every mail clears them twice: emptied,
  // not wiped.
  for (auto& value : placeholderValues) value[0] = '\0';
}

}  // namespace

text::FixedText<256>& PlaceholderValue(Placeholder placeholder) {
  return placeholderValues[static_cast<std::size_t>(placeholder)];
}

void ClearMail(MailRecord& mail) {
  mail = MailRecord{};
  ClearPlaceholders();
}

void PrepareReply(const MailRecord& incoming) {
  // The incoming record may be replyMail itself, so read it before emptying.
  const auto id = incoming.id;
  const auto msgId = incoming.msgId;
  const auto sender = incoming.sender;
  const auto subject = incoming.subject;
  replyMail = MailRecord{};
  replyMail.refId = id;
  replyMail.refMsgId = msgId;
  replyMail.recipient = sender;
  replyMail.subject = subject;
  text::Assign(replyMail.programName, runlog::kProgramName);
  replyMail.distribution = 'N';

  ClearPlaceholders();
  PlaceholderValue(Placeholder::kAdresse) = sender;
  PlaceholderValue(Placeholder::kBetreff) = subject;
  text::Assign(PlaceholderValue(Placeholder::kEingang), dates::DateToString(dates::Today(), '.'));
}

void FillPlaceholders(text::Text line) {
  // Every placeholder word begins with "#"; most template lines hold none, and once no "#"
  // is left, no later word can be found.
  std::string_view text = text::View(line);
  if (text.find('#') == std::string_view::npos) return;
  for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
    if (placeholderValues[i].empty() || text.find(kPlaceholderWords[i]) == std::string_view::npos) {
      continue;
    }
    text::ReplaceFirst(line, kPlaceholderWords[i], placeholderValues[i]);
    text = text::View(line);
    if (text.find('#') == std::string_view::npos) return;
  }
}

void SetEligibilityText(std::size_t slot) {
  auto& value = PlaceholderValue(Placeholder::kBerechtigung);
  value = {};
  if (slot >= kBallotSlots) return;
  text::Assign(value, EligibilityText(ballotTable[slot].eligibility));
}

}  // namespace state
