/*
 * Works out who gets a ballot's mails and sends notices to its board. A recipient list is taken
 * apart entry by entry with NextRecipient, and AddressTo turns each entry into a personal or a
 * public mail. SendBoardNotice fills the shared reply mail and placeholders, then has the template
 * sent.
 */
#include "ballots/ballot_mail.h"

#include "mail/answer_form.h"
#include "runlog/program.h"
#include "text/strings.h"

namespace ballots {

std::string_view ResultRecipients(const state::BallotRecord& ballot) {
  return ballot.resultTo.empty() ? ballot.initiator.view() : ballot.resultTo.view();
}

bool NextRecipient(std::string_view& list, std::string_view& entry) {
  if (list.empty()) return false;
  // With "a,b" the first call gives "a" and leaves "b". With "a," it leaves an empty list, so the
  // trailing comma gives no further entry.
  const std::size_t comma = list.find(',');
  entry = list.substr(0, comma);
  list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  return true;
}

void AddressTo(state::MailRecord& mail, std::string_view entry) {
  entry = text::TrimmedView(entry);
  // Both fields are cleared because one mail record may be addressed several times; a board left
  // from the entry before would otherwise stay beside the new recipient.
  mail.recipient = {};
  mail.group = {};
  if (entry.find('@') != std::string_view::npos) {
    text::Assign(mail.recipient, entry);
  } else {
    text::Assign(mail.group, entry);
  }
}

void SendBoardNotice(std::size_t slot, std::string_view word, std::string_view templateName,
                     dates::Date ende) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  state::MailRecord& notice = state::replyMail;
  notice.recipient = {};
  notice.group = ballot.group;
  text::Assign(notice.programName, runlog::kProgramName);
  text::Assign(notice.subject, word);
  text::Append(notice.subject, ballot.name);
  text::Assign(notice.refId, ballot.publicationId);
  notice.refMsgId = ballot.publicationMsgId;
  state::SetEligibilityText(slot);
  text::Assign(state::PlaceholderValue(state::Placeholder::kReplyTo), ballot.queriesTo);
  text::Assign(state::PlaceholderValue(state::Placeholder::kEnde), dates::DateToString(ende, '.'));
  mail::DoAnswerForm(nullptr, templateName);
}

}  // namespace ballots
