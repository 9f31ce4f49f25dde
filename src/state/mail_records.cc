#include "state/mail_records.h"

#include <algorithm>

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
  if (&incoming == &replyMail) {
    // Emptying the reply would empty what it answers.
    const MailRecord answered = incoming;
    PrepareReply(answered);
    return;
  }
  replyMail = MailRecord{};
  replyMail.refId = incoming.id;
  replyMail.refMsgId = incoming.msgId;
  replyMail.recipient = incoming.sender;
  replyMail.subject = incoming.subject;
  text::Assign(replyMail.programName, runlog::kProgramName);

  ClearPlaceholders();
  text::Assign(PlaceholderValue(Placeholder::kAdresse), incoming.sender);
  text::Assign(PlaceholderValue(Placeholder::kBetreff), incoming.subject);
  text::Assign(PlaceholderValue(Placeholder::kEingang), dates::ClockNowText().date);
}

namespace {

// The longest placeholder words, #BERECHTIGUNG and #ZIELADRESSEN.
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

PlaceholderWords FindPlaceholderWords(std::string_view text) {
  PlaceholderWords words;
  words.at.fill(std::string_view::npos);
  std::size_t previous = 0;
  bool previousBare = false;  // the "#" at previous begins no word
  for (std::size_t pos = text.find('#'); pos != std::string_view::npos;
       pos = text.find('#', pos + 1)) {
    const std::size_t i = WordAt(text, pos);
    if (i != kPlaceholderCount && previousBare && pos - previous < kLongestWord) {
      words.mayMakeWords = true;
    }
    previous = pos;
    previousBare = i == kPlaceholderCount;
    if (i == kPlaceholderCount || words.at[i] != std::string_view::npos) continue;
    words.at[i] = pos;
    words.order[words.found++] = static_cast<std::uint8_t>(i);
  }
  return words;
}

bool ValuesAtOnce(std::size_t length, const PlaceholderWords& words, std::size_t capacity,
                  std::array<std::string_view, kPlaceholderCount>& values) {
  if (words.mayMakeWords || length > capacity) return false;
  for (std::size_t i = 0; i < kPlaceholderCount; ++i) {
    if (words.at[i] == std::string_view::npos) continue;
    values[i] = placeholderValues[i].view();
    // A word without a value stays as it is.
    if (values[i].empty()) {
      values[i] = kPlaceholderWords[i];
      continue;
    }
    length = length - kPlaceholderWords[i].size() + values[i].size();
    if (length > capacity || values[i].find('#') != std::string_view::npos) return false;
  }
  return true;
}

void FillPlaceholders(text::Text line) {
  const std::string_view text = text::View(line);
  const PlaceholderWords words = FindPlaceholderWords(text);
  if (words.found == 0) return;
  std::array<char, 4096> filled;
  std::size_t length = 0;
  const bool atOnce = PutFilledLine(text, words, std::min(line.size(), filled.size()),
                                    [&filled, &length](std::string_view piece) {
                                      piece.copy(filled.data() + length, piece.size());
                                      length += piece.size();
                                    });
  if (atOnce) {
    text::Assign(line, {filled.data(), length});
  } else {
    FillInTurn(line);
  }
}

void SetEligibilityText(std::size_t slot) {
  auto& value = PlaceholderValue(Placeholder::kBerechtigung);
  value = {};
  if (slot >= kBallotSlots) return;
  text::Assign(value, EligibilityText(ballotTable[slot].eligibility));
}

}  // namespace state
