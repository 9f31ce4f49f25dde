// Replies built from answer templates: text files the operator edits, copied line by line
// into a mail with their placeholders ("#BETREFF", "#STIMME", ...) replaced.
#ifndef TALLYRIX_MAIL_ANSWER_FORM_H_
#define TALLYRIX_MAIL_ANSWER_FORM_H_

#include <string_view>

#include "state/mail_records.h"
#include "text/fixed_text.h"

namespace mail {

// The templates that serve both ballot kinds; each kind's own are in its row of
// ballots::kKindProperties.
inline constexpr std::string_view kUnknownTemplate = "UNKNOWN.TXT";   // no such command
inline constexpr std::string_view kNotLeaderTemplate = "NOT_AL.TXT";  // not entitled
inline constexpr std::string_view kExceedTemplate = "EXCEED.TXT";     // over the mail limit

// The file of a template: in the template directory unless the name holds a "\".
text::FixedText<256> TemplateFileName(std::string_view templateName);

// Forgets the templates read so far: a run begins.
void InitAnswerForms();

// Sends state::replyMail with the body of the template, every line through
// FillPlaceholders. A name without "\" is looked up in the template directory (TemplatePath)
// and read at its first use in the run only; one with "\" (a help text) is used as it is
// and read at every use. With an incoming mail the reply refers to it
// (refId and refMsgId are taken from it); without one they stay as the caller set them.
// A template that cannot be opened is logged and no mail is written; one that was not there
// at its first use stays missing for the run.
// REQUIRES: replyMail and the placeholder values are prepared (as a rule by PrepareReply).
void DoAnswerForm(const state::MailRecord* incoming, std::string_view templateName);

// The answer to a subject that names no command: UNKNOWN.TXT.
void SendUnknownCommandReply(const state::MailRecord& incoming);

}  // namespace mail

#endif  // TALLYRIX_MAIL_ANSWER_FORM_H_
