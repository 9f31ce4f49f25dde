// The loop over the mails of the OUTFILE: every mail gets one log line, mails from other
// boxes (unless remote access is allowed) and from programs are turned away, public
// messages are passed over, and the subject selects the command whose handler answers.
#ifndef TALLYRIX_RUN_DISPATCH_H_
#define TALLYRIX_RUN_DISPATCH_H_

#include <cstddef>
#include <string_view>

#include "state/records.h"
#include "text/fixed_text.h"

namespace run {

// The phase " ... ReadOutfile": reads and dispatches every mail of run::outfileHandle,
// emptying state::currentMail after each one.
void ProcessOutfile();

// TRUE when the word occurs in the subject with only blanks before its first occurrence,
// both compared in upper case; position is where the word begins. An empty word never
// matches. Any text may follow the word, so "Listen" is the command "Liste".
bool MatchCommand(std::string_view word, std::string_view subject, std::size_t& position);
bool MatchCommand(std::string_view word, std::string_view subject);

// TRUE when the text behind the first "@", without its outer blanks, is exactly the local
// box name. Without "@", or while the local box is unknown, no address is local.
bool IsLocalAddress(std::string_view address);

// TRUE when one of the blank-separated words of DemonNames occurs anywhere in the address,
// compared in upper case.
bool IsProgramSender(std::string_view address);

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
