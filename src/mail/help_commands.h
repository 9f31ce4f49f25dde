// The help commands. A subject that is the command of a help entry brings that help text;
// "Hilfe Liste" (and the word of HelpListCommand) brings the list of help texts. Vote
// leaders add, change and delete help texts with "Neue Hilfe:", "Ändere Hilfe:" and
// "Lösche Hilfe:", each followed by the help text's command.
//
// The body of "Neue Hilfe:" and "Ändere Hilfe:" holds up to three sections in any order.
// A section begins with a body line that is exactly "#INFO", "#FLAGS" or "#TEXT" (in any
// letter case) and ends before the next body line that begins with "#"; lines outside the
// sections are ignored:
//   #INFO    the description in the list of help texts; its lines joined by "\n"
//   #FLAGS   lines "Access: World|MausNet|Sysop|Chef" and "Hidden: TRUE" (capital first
//            letters; the section first resets the entry to World and not hidden)
//   #TEXT    the help text, line by line
//
// A help text goes to senders of its access class or a higher one: vote leaders (Chef),
// sysops of MausNet boxes (Sysop), users of MausNet boxes (MausNet), everybody (World).
// In one run an address receives at most its mail limit of help text (MailLimitLocal,
// MailLimitMausNet or MailLimitNet; 0 for none), counted by the size of the text files;
// addresses that differ only in letter case count as one.
#ifndef TALLYRIX_MAIL_HELP_COMMANDS_H_
#define TALLYRIX_MAIL_HELP_COMMANDS_H_

#include <string_view>

#include "state/help_lists.h"
#include "state/mail_records.h"

namespace mail {

// Each answers the sender with one reply and writes one outcome line ("Ändere Hilfe:" may
// add the reply and log lines of a text that could not be replaced). A change is on disk,
// its text file and VOTEHELP.CFG, before a reply confirms it; what cannot be stored is
// put back as it was and the reply says so.
// REQUIRES: mail is the mail just read, its body not yet read.

// Mails the entry's text from path (the text goes through FillPlaceholders like a
// template), or refuses it for the sender's class or mail limit.
void DoHelp(state::MailRecord& mail, const state::HelpEntry& entry, std::string_view path);
// The list of help texts: every entry but the hidden ones above the sender's class, then
// the legend (HelpListLegend: a text with "\n" between its lines, or "@" and a file name).
// No outcome line.
void DoListHelp(state::MailRecord& mail);
void DoNewHelp(state::MailRecord& mail);
void DoChangeHelp(state::MailRecord& mail);
void DoDeleteHelp(state::MailRecord& mail);

}  // namespace mail

#endif  // TALLYRIX_MAIL_HELP_COMMANDS_H_
