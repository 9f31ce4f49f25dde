// The help texts that the box mails on request: the entries of state::helpEntries, kept
// from run to run in the help-text list VOTEHELP.CFG (runlog::fileNames.helpList, in the
// help directory), which the help commands change by mail.
//
// VOTEHELP.CFG is a configuration file with one group of variables per entry, numbered
// from 1; reading stops at the first number without a Command, and an entry without a File
// is passed over:
//   Help.1.Command := 'Urnen';              the subject that asks for the text (41 characters)
//   Help.1.Info    := 'Erste\nZweite';      its description in the list, "\n" between lines
//   Help.1.Access  := 'Sysop';              who may receive it: World (the default),
//                                           MausNet, Sysop or Chef; the first letter counts
//   Help.1.Hidden  := TRUE;                 not shown in the list (default FALSE)
//   Help.1.File    := 'HELP0042.TXT';       the text; a name without "\" is in the help
//                                           directory
// The program writes these lines in this order, Info, Access and Hidden only when they
// differ from their defaults, and nothing else. Each text is written so that it reads back
// exactly as held; one that would make its line longer than the 255 characters the reader
// takes is cut, and so is the entry held in memory, so the list and the next run agree.
//
// The first entry is built in: "Hilfe" with the text HELP.TXT and the description of the
// variable HelpInfo. It is never written to the file and cannot be deleted.
#ifndef TALLYRIX_STORE_HELP_LIST_H_
#define TALLYRIX_STORE_HELP_LIST_H_

#include <string_view>
#include <vector>

#include "state/help_lists.h"
#include "text/fixed_text.h"

namespace store {

inline constexpr std::string_view kBuiltInHelpCommand = "Hilfe";
inline constexpr std::string_view kBuiltInHelpFile = "HELP.TXT";

// TRUE once this run has read the help-text list (or found none); a list that could not be
// read lacks the file's entries and is never written over it.
extern bool helpListRead;

// Builds the list: the built-in entry, then the entries of VOTEHELP.CFG. A missing file
// leaves the built-in entry alone. The list counts as unchanged afterwards. Sets
// helpListRead unless the file is there but cannot be read.
// REQUIRES: state::CreateHelpLists succeeded and the list is empty.
void ReadHelpfiles();

// Replaces VOTEHELP.CFG atomically by the entries of the list, when the list was changed
// since it was read; a run that changed nothing leaves the file untouched. On failure the
// old file stays and the log says so. A list that could not be read
// (helpListRead FALSE) lacks the file's entries and is never written.
// TRUE when the file on disk holds the list.
bool WriteHelpfiles();

// Appends an entry with these texts, World access, not hidden and no description; FALSE
// when memory is short. The caller gives access and description by SetHelpInfo.
bool AddHelpfile(std::string_view command, std::string_view file);

// The first entry of the command gets the access and hidden mark, and the description
// unless info is empty (which keeps the old one). FALSE when no entry has the command.
bool SetHelpInfo(std::string_view command, std::string_view info, state::HelpAccess access,
                 bool hidden);

// TRUE, entry := the first entry of the command and path := its text file (HelpTextPath).
// FALSE (entry null, path unchanged) when there is none or the list is absent.
bool FindHelpEntry(std::string_view command, state::HelpEntry*& entry, text::Text path);

// Removes the entry of the command, stores the list at once (WriteHelpfiles), and only
// then deletes its text file, unless another entry uses the same file: the list on disk
// never names a text that is gone. FALSE, with the list and the text as they were, when
// there is no such entry, for the built-in one, and when the list cannot be stored.
bool DeleteHelpfile(std::string_view command);

// The entries and whether they changed since ReadHelpfiles, to put back when a change
// cannot be stored: a handler stores its change before it confirms it.
struct HelpListCopy {
  std::vector<state::HelpEntry> entries;
  bool changed = false;
};
HelpListCopy CopyHelpList();
// The entries are new ones afterwards: no pointer to an entry may be kept across it.
void RestoreHelpList(const HelpListCopy& copy);

// TRUE and access := the class whose name (World, MausNet, Sysop, Chef) begins with this
// capital letter; FALSE, access unchanged, for any other character.
bool AccessFromLetter(char letter, state::HelpAccess& access);

// TRUE when a subject requests the help text of this command: both cut to the 41
// characters of a help command, umlauts transliterated, upper-cased, and then equal.
bool IsHelpCommand(std::string_view command, std::string_view subject);

// The entry's text file: in the help directory (HelpPath) unless its name holds a "\".
void HelpTextPath(const state::HelpEntry& entry, text::Text path);

}  // namespace store

#endif  // TALLYRIX_STORE_HELP_LIST_H_
