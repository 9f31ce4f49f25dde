#include "run/dispatch.h"

#include <array>
#include <cstdint>
#include <utility>

#include "ballots/ballot_commands.h"
#include "ballots/ballot_control.h"
#include "ballots/ballot_kind.h"
#include "ballots/ballot_list.h"
#include "ballots/ballot_start.h"
#include "ballots/vote.h"
#include "fileio/file_io.h"
#include "fileio/stop_request.h"
#include "mail/answer_form.h"
#include "mail/help_commands.h"
#include "mail/leader_commands.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "runlog/run_summary.h"
#include "state/address.h"
#include "state/help_lists.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/help_list.h"
#include "store/infile_writer.h"
#include "text/cp437.h"
#include "text/fixed_text.h"
#include "text/strings.h"

namespace run {

namespace {

using CommandHandler = void (*)(state::MailRecord& mail);

// Where the mail phase stands, for UnansweredMails.
bool outfileBegun = false;
bool mailInHand = false;
// Where the mail being read was looked for: a stop while its header is read finds the
// reader past its "#" line, and that mail is still to be counted as unanswered.
bool mailBeingRead = false;
std::uint32_t mailSoughtFrom = 0;

// What a row of the command table compares with the subject.
enum class Word : std::uint8_t {
  kFixed,            // the row's word
  kHelpListSetting,  // the value of HelpListCommand
  kHelpEntry,        // the command of a help entry, the whole subject
  kAnySubject,       // every subject: the last row
};

// What the dispatch line of the mail's log entry says once the row is chosen.
enum class Logged : std::uint8_t {
  kText,            // the row's text
  kWord,            // the word that matched
  kSubject,         // the whole subject
  kTextAndSubject,  // the row's text, then the subject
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

// The row matched because an entry has the subject as its command.
void DeliverHelp(state::MailRecord& mail) {
  state::HelpEntry* entry = nullptr;
  text::FixedText<256> path;
  if (store::FindHelpEntry(mail.subject.view(), entry, path)) mail::DoHelp(mail, *entry, path);
}

// The ballot handlers serve both kinds; a row calls one with the kind of its word.
using BallotHandler = void (*)(ballots::BallotKind kind, state::MailRecord& mail);

template <BallotHandler handler, ballots::BallotKind kind>
void ForKind(state::MailRecord& mail) {
  handler(kind, mail);
}

constexpr Command Ballot(std::string_view word, CommandHandler handler) {
  return {Word::kFixed, word, Logged::kWord, {}, handler, true};
}

constexpr const ballots::KindCommands& kCfv =
    ballots::PropertiesOf(ballots::BallotKind::kCfv).commands;
constexpr const ballots::KindCommands& kCfo =
    ballots::PropertiesOf(ballots::BallotKind::kCfo).commands;
constexpr auto kCfvKind = ballots::BallotKind::kCfv;
constexpr auto kCfoKind = ballots::BallotKind::kCfo;

constexpr Command Service(std::string_view word, CommandHandler handler) {
  return {Word::kFixed, word, Logged::kWord, {}, handler, false};
}

// In the order in which the words are tried: "CFV:" before "Stand CFV:" is harmless since
// only blanks may stand before a word, and "Liste" before "AL Liste" likewise.
constexpr std::array<Command, 31> kCommands = {{
    {Word::kFixed, kCfv.vote, Logged::kText, "Stimmabgabe", ForKind<ballots::DoVote, kCfvKind>,
     true},
    {Word::kFixed, kCfo.vote, Logged::kText, "Stimmabgabe CFO", ForKind<ballots::DoVote, kCfoKind>,
     true},
    Ballot(kCfv.status, ForKind<ballots::DoStandCfv, kCfvKind>),
    Ballot(kCfo.status, ForKind<ballots::DoStandCfv, kCfoKind>),
    Ballot(kCfv.withdraw, ForKind<ballots::DoWithdrawVote, kCfvKind>),
    Ballot(kCfo.withdraw, ForKind<ballots::DoWithdrawVote, kCfoKind>),
    Ballot(kCfv.query, ForKind<ballots::DoQueryVote, kCfvKind>),
    Ballot(kCfo.query, ForKind<ballots::DoQueryVote, kCfoKind>),
    Ballot("Liste", ballots::DoListCfvs),
    Ballot(kCfv.create, ForKind<ballots::DoNewCfv, kCfvKind>),
    Ballot(kCfo.create, ForKind<ballots::DoNewCfv, kCfoKind>),
    Ballot(kCfv.change, ForKind<ballots::DoChangeCfv, kCfvKind>),
    Ballot(kCfo.change, ForKind<ballots::DoChangeCfv, kCfoKind>),
    Ballot(kCfv.remove, ForKind<ballots::DoDeleteCfv, kCfvKind>),
    Ballot(kCfo.remove, ForKind<ballots::DoDeleteCfv, kCfoKind>),
    Ballot(kCfv.start, ForKind<ballots::DoStartCfv, kCfvKind>),
    Ballot(kCfo.start, ForKind<ballots::DoStartCfv, kCfoKind>),
    Ballot(kCfv.stop, ForKind<ballots::DoStopCfv, kCfvKind>),
    Ballot(kCfo.stop, ForKind<ballots::DoStopCfv, kCfoKind>),
    Ballot(kCfv.extend, ForKind<ballots::DoTimeCfv, kCfvKind>),
    Ballot(kCfo.extend, ForKind<ballots::DoTimeCfv, kCfoKind>),
    {Word::kFixed, "Neuer AL", Logged::kWord, {}, mail::DoNewAL, false},
    {Word::kFixed, "Lösche AL"_cp, Logged::kWord, {}, mail::DoDeleteAL, false},
    {Word::kFixed, "AL Liste", Logged::kWord, {}, mail::DoListAL, false},
    Service("Neue Hilfe:", mail::DoNewHelp),
    Service("Lösche Hilfe:"_cp, mail::DoDeleteHelp),
    Service("Ändere Hilfe:"_cp, mail::DoChangeHelp),
    Service("Hilfe Liste", mail::DoListHelp),
    {Word::kHelpListSetting, {}, Logged::kWord, {}, mail::DoListHelp, false},
    {Word::kHelpEntry, {}, Logged::kSubject, {}, DeliverHelp, false},
    {Word::kAnySubject,
     {},
     Logged::kTextAndSubject,
     "unbekanntes Kommando: ",
     AnswerUnknownCommand,
     false},
}};

// The word of a row, or empty for the rows that match without one.
std::string_view WordOf(const Command& command) {
  switch (command.kind) {
    case Word::kFixed:
      return command.word;
    case Word::kHelpListSetting:
      return state::settings.helpListCommand.view();
    default:
      return {};
  }
}

// The upper-case first character of a fixed word, '\0' where any subject may match it
// (a word that begins with a blank, or one that a setting gives).
char WordLead(const Command& command) {
  if (command.kind != Word::kFixed && command.kind != Word::kHelpListSetting) return '\0';
  const std::string_view word = WordOf(command);
  return word.empty() || word.front() == ' ' ? '\0' : text::ToUpper(word.front());
}

// lead: the subject's first non-blank character in upper case ('\0' when it has none);
// wordLead: WordLead of the command, known beforehand for the fixed words.
bool Matches(const Command& command, std::string_view subject, char lead, char wordLead) {
  switch (command.kind) {
    case Word::kFixed:
    case Word::kHelpListSetting: {
      // Every mail is tried against every word: one that begins with another character
      // than the subject's first one is passed over at once.
      if (wordLead != '\0' && wordLead != lead) return false;
      return text::MatchCommand(WordOf(command), subject);
    }
    case Word::kHelpEntry: {
      state::HelpEntry* entry = nullptr;
      text::FixedText<256> path;
      return store::FindHelpEntry(subject, entry, path);
    }
    case Word::kAnySubject:
      return true;
  }
  return false;
}

void LogCommand(const Command& command, std::string_view subject) {
  switch (command.logged) {
    case Logged::kText:
      runlog::LogLine(command.text);
      break;
    case Logged::kWord:
      runlog::LogLine(WordOf(command));
      break;
    case Logged::kSubject:
      runlog::LogLine(subject);
      break;
    case Logged::kTextAndSubject:
      runlog::LogPart(command.text);
      runlog::LogLine(subject);
      break;
  }
}

void RunCommand(state::MailRecord& mail) {
  static const std::array<char, kCommands.size()> fixedLeads = [] {
    std::array<char, kCommands.size()> leads{};
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
      if (kCommands[i].kind == Word::kFixed) leads[i] = WordLead(kCommands[i]);
    }
    return leads;
  }();
  const std::string_view subject = mail.subject.view();
  const std::size_t start = subject.find_first_not_of(' ');
  const char lead = start == std::string_view::npos ? '\0' : text::ToUpper(subject[start]);
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    const Command& command = kCommands[i];
    if (command.ballotCommand && !state::settings.enableVoteFunctions) continue;
    const char wordLead = command.kind == Word::kFixed ? fixedLeads[i] : WordLead(command);
    if (!Matches(command, subject, lead, wordLead)) continue;
    LogCommand(command, subject);
    if (command.handler != nullptr) command.handler(mail);
    return;
  }
}

// The mail's log line is begun here and ended by whatever becomes of the mail.
void ProcessMail(state::MailRecord& mail) {
  runlog::LogParts({" < MId: ", mail.msgId, " von ", mail.sender, ": "});
  if (!state::settings.allowRemoteAccess && !state::IsLocalAddress(mail.sender)) {
    runlog::LogLine(" *Zugriff von außen abgewiesen*"_cp);
    return;
  }
  if (state::IsProgramSender(mail.sender)) {
    runlog::LogLine(" *Mail von Programm  ignoriert*");
    return;
  }
  if (mail.recipient.empty()) {
    if (mail.group.empty()) {
      runlog::LogLine(" ? Fehler: Weder Empfänger noch Gruppe angegeben"_cp);
    } else {
      runlog::LogPart(" ' öffentliche Nachricht für Gruppe "_cp);
      runlog::LogLine(mail.group);
    }
    return;
  }
  RunCommand(mail);
}

}  // namespace

void ProcessOutfile() {
  runlog::LogPart(" - lese ");
  runlog::LogLine(runlog::fileNames.outfile);
  mail::outfilePos = 0;
  if (runlog::outfileHandle != nullptr)
    fileio::SetPos(runlog::outfileHandle, fileio::Origin::kFromStart, 0);
  outfileBegun = true;
  while (runlog::outfileHandle != nullptr && !fileio::AtEnd(runlog::outfileHandle)) {
    mailSoughtFrom = mail::outfilePos;
    mailBeingRead = true;
    const bool read = mail::ReadMail(state::currentMail);
    mailBeingRead = false;
    if (read) {
      mailInHand = true;
      runlog::Count(runlog::Tally::kMailRead);
      const std::uint32_t begun = store::MailsBegun();
      ProcessMail(state::currentMail);
      runlog::Count(store::MailsBegun() > begun ? runlog::Tally::kMailAnswered
                                                : runlog::Tally::kMailPassedOver);
      mailInHand = false;
    }
    state::ClearMail(state::currentMail);
    fileio::StopPoint();
  }
  runlog::LogLine(" - Outfile gelesen");
}

std::int64_t UnansweredMails() {
  const fileio::File outfile = runlog::outfileHandle;
  if (outfile == nullptr || !fileio::CanReposition(outfile)) return -1;
  std::int64_t left = mailInHand ? 1 : 0;
  if (!outfileBegun) mail::outfilePos = 0;
  if (mailBeingRead) mail::outfilePos = mailSoughtFrom;
  fileio::SetPos(outfile, fileio::Origin::kFromStart, static_cast<std::int32_t>(mail::outfilePos));
  // The mails are only counted: the log blocks among them are not the run's to report.
  const fileio::File log = std::exchange(runlog::logFile, nullptr);
  while (!fileio::AtEnd(outfile)) {
    if (mail::ReadMail(state::currentMail)) ++left;
    state::ClearMail(state::currentMail);
  }
  runlog::logFile = log;
  return left;
}

}  // namespace run
