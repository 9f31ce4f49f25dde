#include "state/mail_records.h"

#include <array>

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
  text::Assign(PlaceholderValue(Placeholder::kEingang), dates::ClockNowText().date);
}

namespace {

// The longest placeholder word.
constexpr std::size_t kLongestWord = 13;

// The placeholder word at the "#" at pos, kPlaceholderCount for none. No word begins with
// another, so at most one matches.
std::size_t WordAt(std::string_view text, std::size_t pos) {
  const std::string_view rest = text.substr(pos);
  for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
    if (rest.starts_with(kPlaceholderWords[i])) return i;
  }
  return kPlaceholderCount;
}

// Each word in turn, its first occurrence in the line as it stands after the words before
// it: a value may hold a word itself, or complete one with a "#" in front of the word it
// replaces, and the line's capacity may cut it.
void FillInTurn(text::Text line) {
  std::string_view text = text::View(line);
  for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
    if (placeholderValues[i].empty() || text.find(kPlaceholderWords[i]) == std::string_view::npos) {
      continue;
    }
    text::ReplaceFirst(line, kPlaceholderWords[i], placeholderValues[i]);
    text = text::View(line);
    if (text.find('#') == std::string_view::npos) return;
  }
}

}  // namespace

void FillPlaceholders(text::Text line) {
  // Every placeholder word begins with "#", and most template lines hold none. One pass
  // over the "#"s finds where each word stands first. Replacing them all at once then gives
  // what replacing one after the other does, unless a value brings a "#" of its own, a "#"
  // that begins no word stands close enough in front of a word to make one with its value,
  // or the line would overflow on the way.
  const std::string_view text = text::View(line);
  std::array<std::size_t, kPlaceholderCount> at;
  at.fill(std::string_view::npos);
  std::array<std::size_t, kPlaceholderCount> order;  // the words found, left to right
  std::size_t found = 0;
  bool mayMakeWords = false;
  std::size_t previous = 0;
  bool previousBare = false;  // the "#" at previous begins no word
  for (std::size_t pos = text.find('#'); pos != std::string_view::npos;
       pos = text.find('#', pos + 1)) {
    const std::size_t i = WordAt(text, pos);
    if (i != kPlaceholderCount && previousBare && pos - previous < kLongestWord) {
      mayMakeWords = true;
    }
    previous = pos;
    previousBare = i == kPlaceholderCount;
    if (i == kPlaceholderCount || at[i] != std::string_view::npos || placeholderValues[i].empty()) {
      continue;
    }
    at[i] = pos;
    order[found++] = i;
  }
  if (found == 0) return;
  if (mayMakeWords) {
    FillInTurn(line);
    return;
  }
  std::array<std::string_view, kPlaceholderCount> values;
  std::size_t length = text.size();
  for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
    if (at[i] == std::string_view::npos) continue;
    values[i] = placeholderValues[i].view();
    length = length - kPlaceholderWords[i].size() + values[i].size();
    if (length > line.size() || values[i].find('#') != std::string_view::npos) {
      FillInTurn(line);
      return;
    }
  }
  std::array<char, 4096> filled;
  if (length > filled.size()) {
    FillInTurn(line);
    return;
  }
  std::size_t out = 0;
  std::size_t from = 0;
  for (std::size_t k = 0; k < found; ++k) {
    const std::size_t i = order[k];
    text.copy(filled.data() + out, at[i] - from, from);
    out += at[i] - from;
    values[i].copy(filled.data() + out, values[i].size());
    out += values[i].size();
    from = at[i] + kPlaceholderWords[i].size();
  }
  text.copy(filled.data() + out, text.size() - from, from);
  out += text.size() - from;
  text::Assign(line, {filled.data(), out});
}

void SetEligibilityText(std::size_t slot) {
  auto& value = PlaceholderValue(Placeholder::kBerechtigung);
  value = {};
  if (slot >= kBallotSlots) return;
  text::Assign(value, EligibilityText(ballotTable[slot].eligibility));
}

}  // namespace state
