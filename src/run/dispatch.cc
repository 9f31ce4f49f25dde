#include "run/dispatch.h"

#include <array>
#include <cstdint>

#include "fileio/file_io.h"
#include "mail/answer_form.h"
#include "mail/leader_commands.h"
#include "mail/outfile_reader.h"
#include "run/log.h"
#include "run/run_state.h"
#include "state/records.h"
#include "state/settings.h"
#include "text/cp437.h"
#include "text/fixed_text.h"
#include "text/strings.h"

namespace run {

namespace {

using CommandHandler = void (*)(state::MailRecord& mail);

// What a row of the command table compares with the subject.
enum class Word : std::uint8_t {
  fixed,            // the row's word
  helpListSetting,  // the value of HelpListCommand
  helpEntry,        // the command of a help entry, the whole subject
  anySubject,       // every subject: the last row
};

// What the dispatch line of the mail's log entry says once the row is chosen.
enum class Logged : std::uint8_t {
  text,            // the row's text
  word,            // the word that matched
  subject,         // the whole subject
  textAndSubject,  // the row's text, then the subject
};

struct Command {
  Word kind;
  std::string_view word;
  Logged logged;
  std::string_view text;
  // Null while the command is logged and otherwise passed over.
  CommandHandler handler;
  // Tried only with EnableVoteFunctions; a match ends the search before the other rows.
  bool ballotCommand;
};

void AnswerUnknownCommand(state::MailRecord& mail) {
  mail::SendUnknownCommandReply(mail);
}

constexpr Command Ballot(std::string_view word) {
  return {Word::fixed, word, Logged::word, {}, nullptr, true};
}

constexpr Command Service(std::string_view word) {
  return {Word::fixed, word, Logged::word, {}, nullptr, false};
}

// In the order in which the words are tried: "CFV:" before "Stand CFV:" is harmless since
// only blanks may stand before a word, and "Liste" before "AL Liste" likewise.
constexpr std::array<Command, 27> kCommands = {{
    {Word::fixed, "CFV:", Logged::text, "Stimmabgabe", nullptr, true},
    {Word::fixed, "CFO:", Logged::text, "Stimmabgabe CFO", nullptr, true},
    Ballot("Stand CFV:"),
    Ballot("Stand CFO:"),
    Ballot("Liste"),
    Ballot("Neuer CFV:"),
    Ballot("Neuer CFO:"),
    Ballot("Ändere CFV:"_cp),
    Ballot("Ändere CFO:"_cp),
    Ballot("Lösche CFV:"_cp),
    Ballot("Lösche CFO:"_cp),
    Ballot("Starte CFV:"),
    Ballot("Starte CFO:"),
    Ballot("Beende CFV:"),
    Ballot("Beende CFO:"),
    Ballot("Verlängere CFV:"_cp),
    Ballot("Verlängere CFO:"_cp),
    {Word::fixed, "Neuer AL", Logged::word, {}, mail::DoNewAL, false},
    {Word::fixed, "Lösche AL"_cp, Logged::word, {}, mail::DoDeleteAL, false},
    {Word::fixed, "AL Liste", Logged::word, {}, mail::DoListAL, false},
    Service("Neue Hilfe:"),
    Service("Lösche Hilfe:"_cp),
    Service("Ändere Hilfe:"_cp),
    Service("Hilfe Liste"),
    {Word::helpListSetting, {}, Logged::word, {}, nullptr, false},
    // Delivery needs the entry; its handler finds it again with FindHelpForSubject.
    {Word::helpEntry, {}, Logged::subject, {}, nullptr, false},
    {Word::anySubject,
     {},
     Logged::textAndSubject,
     "unbekanntes Kommando: ",
     AnswerUnknownCommand,
     false},
}};

// The word of a row, or empty for the rows that match without one.
std::string_view WordOf(const Command& command) {
  switch (command.kind) {
    case Word::fixed:
      return command.word;
    case Word::helpListSetting:
      return state::settings.helpListCommand.view();
    default:
      return {};
  }
}

bool Matches(const Command& command, std::string_view subject) {
  switch (command.kind) {
    case Word::fixed:
    case Word::helpListSetting:
      return MatchCommand(WordOf(command), subject);
    case Word::helpEntry:
      return FindHelpForSubject(subject) != nullptr;
    case Word::anySubject:
      return true;
  }
  return false;
}

void LogCommand(const Command& command, std::string_view subject) {
  switch (command.logged) {
    case Logged::text:
      LogLine(command.text);
      break;
    case Logged::word:
      LogLine(WordOf(command));
      break;
    case Logged::subject:
      LogLine(subject);
      break;
    case Logged::textAndSubject:
      LogPart(command.text);
      LogLine(subject);
      break;
  }
}

void RunCommand(state::MailRecord& mail) {
  const std::string_view subject = mail.subject.view();
  for (const Command& command : kCommands) {
    if (command.ballotCommand && !state::settings.enableVoteFunctions) continue;
    if (!Matches(command, subject)) continue;
    LogCommand(command, subject);
    if (command.handler != nullptr) command.handler(mail);
    return;
  }
}

// The mail's log line is begun here and ended by whatever becomes of the mail.
void ProcessMail(state::MailRecord& mail) {
  LogPart(" < MId: ");
  LogPart(mail.msgId);
  LogPart(" von ");
  LogPart(mail.sender);
  LogPart(": ");
  if (!state::settings.allowRemoteAccess && !IsLocalAddress(mail.sender)) {
    LogLine(" *Zugriff von außen abgewiesen*"_cp);
    return;
  }
  if (IsProgramSender(mail.sender)) {
    LogLine(" *Mail von Programm  ignoriert*");
    return;
  }
  if (mail.recipient.empty()) {
    if (mail.group.empty()) {
      LogLine(" ? Fehler: Weder Empfänger noch Gruppe angegeben"_cp);
    } else {
      LogPart(" ' öffentliche Nachricht für Gruppe "_cp);
      LogLine(mail.group);
    }
    return;
  }
  RunCommand(mail);
}

}  // namespace

void ProcessOutfile() {
  LogPart(" - lese ");
  LogLine(fileNames.outfile);
  mail::outfilePos = 0;
  if (outfileHandle != nullptr) fileio::SetPos(outfileHandle, fileio::Origin::kFromStart, 0);
  while (outfileHandle != nullptr && !fileio::AtEnd(outfileHandle)) {
    if (mail::ReadMail(state::currentMail)) ProcessMail(state::currentMail);
    state::ClearMail(state::currentMail);
  }
  LogLine(" - Outfile gelesen");
}

bool MatchCommand(std::string_view word, std::string_view subject, std::size_t& position) {
  position = text::PosNoCase(word, subject);
  if (position == text::kNotFound) return false;
  return text::TrimmedView(subject.substr(0, position)).empty();
}

bool MatchCommand(std::string_view word, std::string_view subject) {
  std::size_t position = 0;
  return MatchCommand(word, subject, position);
}

bool IsLocalAddress(std::string_view address) {
  const std::size_t at = address.find('@');
  if (at == std::string_view::npos || state::localBoxName.empty()) return false;
  return text::TrimmedView(address.substr(at + 1)) == state::localBoxName.view();
}

bool IsProgramSender(std::string_view address) {
  std::string_view names = state::settings.demonNames.view();
  while (!names.empty()) {
    const std::size_t blank = names.find(' ');
    const std::string_view name = names.substr(0, blank);
    if (!name.empty() && text::PosNoCase(name, address) != text::kNotFound) return true;
    if (blank == std::string_view::npos) break;
    names.remove_prefix(blank + 1);
  }
  return false;
}

bool IsHelpCommand(std::string_view command, std::string_view subject) {
  text::FixedText<41> a;
  text::FixedText<41> b;
  text::Assign(a, command);
  text::Assign(b, subject);
  text::Transliterate(a);
  text::Transliterate(b);
  text::UpperCase(a);
  text::UpperCase(b);
  return a == b;
}

const state::HelpEntry* FindHelpForSubject(std::string_view subject) {
  if (!state::helpEntries) return nullptr;
  text::ResetCursor(*state::helpEntries);
  return text::Search(
      *state::helpEntries, false,
      [](const state::HelpEntry& entry, std::string_view s) {
        return IsHelpCommand(entry.command, s);
      },
      subject);
}

void HelpTextPath(const state::HelpEntry& entry, text::Text path) {
  text::Assign(path, "");
  if (entry.file.view().find('\\') == std::string_view::npos) {
    text::Assign(path, state::settings.helpPath);
  }
  text::Append(path, entry.file);
}

}  // namespace run
