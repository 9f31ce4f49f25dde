// Replies built from answer templates: text files the operator edits, copied line by line
// into a mail with their placeholders ("#BETREFF", "#STIMME", ...) replaced.
#ifndef TALLYRIX_MAIL_ANSWER_FORM_H_
#define TALLYRIX_MAIL_ANSWER_FORM_H_

#include <string_view>

#include "state/mail_records.h"

namespace mail {

// Sends state::replyMail with the body of the template, every line through
// FillPlaceholders. A name without "\" is looked up in the template directory (TemplatePath);
// one with "\" (a help text) is used as it is. With an incoming mail the reply refers to it
// (refId and refMsgId are taken from it); without one they stay as the caller set them.
// A template that cannot be opened is logged and no mail is written.
// REQUIRES: replyMail and the placeholder values are prepared (as a rule by PrepareReply).
void DoAnswerForm(const state::MailRecord* incoming, std::string_view templateName);

// The answer to a subject that names no command: UNKNOWN.TXT.
void SendUnknownCommandReply(const state::MailRecord& incoming);

}  // namespace mail

#endif  // TALLYRIX_MAIL_ANSWER_FORM_H_
