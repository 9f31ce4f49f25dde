// The loop over the mails of the OUTFILE: every mail gets one log line, mails from other
// boxes (unless remote access is allowed) and from programs are turned away, public
// messages are passed over, and the subject selects the command whose handler answers.
#ifndef TALLYRIX_RUN_DISPATCH_H_
#define TALLYRIX_RUN_DISPATCH_H_

#include <cstddef>
#include <string_view>

#include "state/help_lists.h"
#include "state/mail_records.h"
#include "text/fixed_text.h"

namespace run {

// The phase " ... ReadOutfile": reads and dispatches every mail of runlog::outfileHandle,
// emptying state::currentMail after each one.
void ProcessOutfile();

// TRUE when a subject requests the help text of this command: both cut to the 41
// characters of a help command, umlauts transliterated, upper-cased, and then equal.
bool IsHelpCommand(std::string_view command, std::string_view subject);
// The first entry of state::helpEntries that the subject requests; null when there is none
// or the list is absent.
const state::HelpEntry* FindHelpForSubject(std::string_view subject);
// The entry's text file: in the help directory (HelpPath) unless its name holds a "\".
void HelpTextPath(const state::HelpEntry& entry, text::Text path);

}  // namespace run

#endif  // TALLYRIX_RUN_DISPATCH_H_
