// The two kinds of ballot, CFV and CFO, and the one table of everything in which they
// differ. Every ballot operation takes the kind and reads its words, files, templates,
// texts and rules from PropertiesOf(kind), so that each operation is written once.
//
// What stands in the table: every text that names the kind ("CFV"/"CFO") or an operation
// (the tags of log lines, "(DoNewCfv)"), every text that the second kind words differently,
// and every rule in which the kinds behave differently. A text without the kind's name
// stays in the operation that writes it. Texts are pieces where the caller puts a name, a
// number or a file name behind them; log tags are operation names only, the caller writes
// " * (" + name + "): " around them (LogTag below).
//
// Also here: the lookups that every command on an existing ballot shares (the ballot named
// by a subject, the key given by a command mail) and the names of a new ballot's files.
#ifndef TALLYRIX_BALLOTS_BALLOT_KIND_H_
#define TALLYRIX_BALLOTS_BALLOT_KIND_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "text/cp437.h"
#include "text/fixed_text.h"

namespace ballots {

// Also the index into kKindProperties.
enum class BallotKind : std::uint8_t { kCfv = 0, kCfo = 1 };
inline constexpr std::size_t kBallotKinds = 2;

// Who may create a ballot of the kind (besides every vote leader).
enum class CreatorRule : std::uint8_t {
  kLocalWhenAllowed,  // a local sender, when AllowLocalCFVs is on
  kMayCreateCfo,      // a paying local user, or any sender of another box
};

// Where a ballot text without "Gruppe:" is published, and who then gets a copy of the
// result besides the initiator.
enum class GroupRule : std::uint8_t {
  kByEligibility,  // DefaultGroup(class) / CopyTo(class), the copy only for a defaulted board
  kOneBoard,       // DefaultGrpCFOs / CopyToCFOs, the copy whenever resultTo is defaulted
};

// The command words of the kind, as the dispatcher matches them.
struct KindCommands {
  std::string_view vote;    // "CFV:"
  std::string_view status;  // "Stand CFV:"
  std::string_view create;  // "Neuer CFV:"
  std::string_view change;  // "Ändere CFV:"
  std::string_view remove;  // "Lösche CFV:"
  std::string_view start;   // "Starte CFV:"
  std::string_view stop;    // "Beende CFV:"
  std::string_view extend;  // "Verlängere CFV:"
};

// Answer template names (looked up in TemplatePath).
struct KindTemplates {
  std::string_view error;      // a ballot text with errors, "#FEHLER"
  std::string_view notFound;   // no ballot of that name
  std::string_view voteOk;     // a vote accepted
  std::string_view voteError;  // a vote not valid
  std::string_view noAccess;   // the voter may not vote
  std::string_view timeout;    // the voting period is over
  std::string_view newTime;    // the voting period was extended
  std::string_view stopped;    // the ballot was stopped
  std::string_view ended;      // the ballot has ended (expiry check)
};

// Operation names as log lines show them in parentheses.
struct KindOperations {
  std::string_view read;           // "ReadCfv", the ballot text parser
  std::string_view writeToInfile;  // "WriteCfvToInfile", the confirmation block
  std::string_view writeResult;    // "WriteCfvResult", the result report
  std::string_view run;            // "RunCfv", the publication
  std::string_view create;         // "DoNewCfv"
  std::string_view change;         // "DoChangeCfv"
  std::string_view remove;         // "DoDeleteCfv"
  std::string_view start;          // "DoStartCfv"
  std::string_view stop;           // "DoStopCfv"
  std::string_view vote;           // "DoVote": a too long identifier in a vote
  std::string_view saveVote;       // "SaveVote": the trace lines of the vote file
  std::string_view extend;         // "DoTimeCfv"
};

// Texts of creating, changing and deleting a ballot.
struct KindLifecycleTexts {
  std::string_view notEntitledLog;  // whole log line: the sender may not create one
  std::string_view nameTaken;       // "#FEHLER": the name is used by a ballot of the kind
  std::string_view nameTakenLog;
  // "Es laufen schon " + 32 + fullTable + program name + " nicht gleichzeitig verwalten."
  std::string_view fullTable;
  std::string_view fullTableLog;
  // The ballot's text file in log lines: "Datei für " + textFileWord + name + "' ...".
  std::string_view textFileWord;    // "CFV-Text '"
  std::string_view minimumRunTime;  // "#FEHLER": + 7 + " Tage laufen."
  std::string_view accepted;        // body line before the confirmation of a new ballot
  std::string_view createdLog;      // + name
  std::string_view notFoundLog;
  std::string_view changeRunning;  // "#FEHLER"
  std::string_view changeRunningLog;
  std::string_view changeEnded;  // "#FEHLER"
  std::string_view changeEndedLog;
  std::string_view changeNotStored;  // "#FEHLER": the new text could not replace the old
  std::string_view changed;          // body line before the confirmation of a change
  std::string_view changedLog;
  std::string_view deleteRunning;  // body line
  std::string_view deleteRunningLog;
  std::string_view deleteStopHint;  // body line after deleteRunning and an empty line
  std::string_view deleted;         // body line
  std::string_view deletedLog;      // + name
};

// Texts of starting, stopping and extending a ballot and of its end.
struct KindRunTexts {
  std::string_view startRunning;  // body line
  std::string_view startRunningLog;
  std::string_view startEnded;  // body line
  std::string_view startEndedLog;
  std::string_view startNoItems;        // first body line; "da keine Abstimmungspunkte ..." follows
  std::string_view started;             // body line
  std::string_view startedLog;          // + name
  std::string_view stopNotRunning;      // "Beende ...:" refused, the ballot is not running
  std::string_view extendNotRunning;    // "Verlängere ...:" refused, the ballot is not running
  std::string_view publicationSubject;  // + name: a reply to the publication is a vote
  std::string_view resultSubject;       // + name
  std::string_view endSubject;          // + name
  std::string_view expiredLog;          // + name
  std::string_view removedLog;          // + name
};

// Texts of the confirmation block.
struct KindConfirmationTexts {
  std::string_view forcedLocalNote;  // the class was forced to localUsers
  std::string_view groupResetNote;   // the board was replaced (empty: never written)
  std::string_view runTime;          // + days + " Tage."
  std::string_view board;            // + group
  std::string_view responsible;      // + queriesTo
  std::string_view textBegins;
  std::string_view textEnds;
};

// Texts of voting, of the state query, and of stopping and extending a running ballot.
struct KindControlTexts {
  std::string_view voteExpiredLog;  // a vote for a ballot whose voting period is over
  // "Stand ...:": the sentence for each BallotState.
  std::array<std::string_view, 4> stateLines;
  std::string_view previewLocked;  // no interim count of a running ballot (AllowPreview off)
  std::string_view notRunningLog;  // "Beende"/"Verlängere" refused, the ballot is not running
  std::string_view stopped;        // body line of the reply to a stop
  std::string_view stoppedBy;      // sender + this: the first line of a stop's result mail
  // + name: the subject of a stop's result mails and of its notice; "   " + this + name is
  // its log line.
  std::string_view stopWord;
  std::string_view extendWord;  // + name: the subject of the notice of an extension
};

// Texts of the second call (ballots/second_call.h); the rules and the objection period
// name no kind.
struct KindExtrasTexts {
  std::string_view secondCallHead;  // first body line of the second call
  std::string_view secondCallLog;   // + name
};

struct KindProperties {
  BallotKind kind;
  std::string_view word;  // "CFV"
  // The kind's bits of BallotRecord::flags; a ballot is of the kind when flags & kFlagCfo
  // equals them.
  std::uint16_t kindFlags;
  // File names are baseName + at least two digits + ".TXT" / ".VOT".
  std::string_view baseName;
  KindCommands commands;
  KindTemplates templates;
  KindOperations operations;
  KindLifecycleTexts lifecycle;
  KindRunTexts run;
  KindConfirmationTexts confirmation;

  // Rules.
  CreatorRule creatorRule;
  // A one-time vote leader's right is used up by creating a ballot of the kind.
  bool usesUpOneTimeLeader;
  // Class preset of a new ballot, and of a changed one by whether its sender is a leader.
  state::Eligibility newPreset;
  state::Eligibility changePresetLeader;
  state::Eligibility changePresetOther;
  // Running time in days of a text without end of voting.
  std::uint16_t state::Settings::*defaultTimeout;
  GroupRule groupRule;
  // Parser: "Abstimmungsberechtigt:" from a sender who is no leader forces localUsers.
  bool leaderRuleForClass;
  // Parser: "Rückfragen an:" / "Auswertung an:" are keywords only for vote leaders.
  bool addressKeywordsForLeadersOnly;
  // Parser: a trace line when "Laufzeit:" sets the running time.
  bool traceRunTime;
  // Parser, last: a non-leader's board other than DefaultGrpCFOs is forced local (local
  // sender) or replaced by it (groupReset).
  bool boardRule;
  KindControlTexts control;
  KindExtrasTexts extras;
};

// The refusal of a command whose mail does not give the ballot's key, the same for both
// kinds: the reply's line (or "#FEHLER") and the outcome in the log.
inline constexpr std::string_view kWrongKey =
    "Sie haben nicht den korrekten Schlüssel angegeben."_cp;
inline constexpr std::string_view kWrongKeyLog = "   falscher Schlüssel"_cp;

inline constexpr std::array<KindProperties, kBallotKinds> kKindProperties = {{
    {
        .kind = BallotKind::kCfv,
        .word = "CFV",
        .kindFlags = 0,
        .baseName = "QZ_CFV",
        .commands = {.vote = "CFV:",
                     .status = "Stand CFV:",
                     .create = "Neuer CFV:",
                     .change = "Ändere CFV:"_cp,
                     .remove = "Lösche CFV:"_cp,
                     .start = "Starte CFV:",
                     .stop = "Beende CFV:",
                     .extend = "Verlängere CFV:"_cp},
        .templates = {.error = "V_ERROR.TXT",
                      .notFound = "V_NOTFOU.TXT",
                      .voteOk = "V_VOTEOK.TXT",
                      .voteError = "V_VOTEER.TXT",
                      .noAccess = "V_NOACCE.TXT",
                      .timeout = "V_TIMEOU.TXT",
                      .newTime = "V_NEWTIM.TXT",
                      .stopped = "V_BREAK.TXT",
                      .ended = "V_END.TXT"},
        .operations = {.read = "ReadCfv",
                       .writeToInfile = "WriteCfvToInfile",
                       .writeResult = "WriteCfvResult",
                       .run = "RunCfv",
                       .create = "DoNewCfv",
                       .change = "DoChangeCfv",
                       .remove = "DoDeleteCfv",
                       .start = "DoStartCfv",
                       .stop = "DoStopCfv",
                       .vote = "DoVote",
                       .saveVote = "SaveVote",
                       .extend = "DoTimeCfv"},
        .lifecycle =
            {.notEntitledLog = "   Absender ist nicht berechtigt einen CFV anzulegen",
             .nameTaken = "Es existiert bereits ein CFV unter gleichem Namen.",
             .nameTakenLog = "   CFV existiert bereits",
             .fullTable = " CFVs bzw. CFOs. Mehr kann ",
             .fullTableLog = "   Zu viele CFVs/CFOs",
             .textFileWord = "CFV-Text '",
             .minimumRunTime = "Ein CFV muß mindestens "_cp,
             .accepted = "Folgender CFV wurde angenommen:",
             .createdLog = "   Neuer CFV wurde angelegt: ",
             .notFoundLog = "   CFV nicht gefunden",
             .changeRunning = "Der CFV läuft bereits."_cp,
             .changeRunningLog = "   CFV läuft bereits."_cp,
             .changeEnded = "Der CFV ist bereits beendet.",
             .changeEndedLog = "   CFV bereits beendet.",
             .changeNotStored =
                 "Der neue Text konnte nicht gespeichert werden; der CFV bleibt unverändert."_cp,
             .changed = "Der CFV wurde wie folgt geändert:"_cp,
             .changedLog = "   CFV wurde geändert"_cp,
             .deleteRunning = "Der CFV kann nicht gelöscht werden, da er bereits läuft."_cp,
             .deleteRunningLog = "   CFV läuft bereits"_cp,
             .deleteStopHint = "Mit 'Beende CFV:' können Sie ihn vorzeitig beenden."_cp,
             .deleted = "OK. Der CFV wurde gelöscht"_cp,
             .deletedLog = "   CFV gelöscht: "_cp},
        .run = {.startRunning = "Der CFV kann nicht gestartet werden, da er bereits läuft."_cp,
                .startRunningLog = "   CFV läuft bereits"_cp,
                .startEnded = "Der CFV kann nicht gestartet werden, da er bereits beendet ist.",
                .startEndedLog = "   CFV bereits beendet",
                .startNoItems = "Der CFV kann nicht gestartet werden,",
                .started = "OK. Der CFV wurde gestartet",
                .startedLog = "   CFV gestartet: ",
                .stopNotRunning = "Der CFV kann nicht beendet werden, da er nicht läuft."_cp,
                .extendNotRunning = "Der CFV kann nicht verlängert werden, da er nicht läuft."_cp,
                .publicationSubject = "CFV: ",
                .resultSubject = "Auszählung CFV: "_cp,
                .endSubject = "CFV beendet: ",
                .expiredLog = " - CFV abgelaufen: ",
                .removedLog = " - CFV 30 Tage abgelaufen; wird gelöscht: "_cp},
        .confirmation = {.forcedLocalNote = "Sie dürfen nur lokale CFVs starten!"_cp,
                         .groupResetNote = {},
                         .runTime = "Die Laufzeit des CFV beträgt "_cp,
                         .board = "Veröffentlicht wird der CFV in der Gruppe "_cp,
                         .responsible = "Verantwortlich für den CFV ist "_cp,
                         .textBegins = "--- Text des CFV folgt: ---",
                         .textEnds = "--- Ende des CFV-Textes ---"},
        .creatorRule = CreatorRule::kLocalWhenAllowed,
        .usesUpOneTimeLeader = true,
        .newPreset = state::Eligibility::kLocalUsers,
        .changePresetLeader = state::Eligibility::kMausNetUsers,
        .changePresetOther = state::Eligibility::kLocalUsers,
        .defaultTimeout = &state::Settings::defaultTimeoutCfv,
        .groupRule = GroupRule::kByEligibility,
        .leaderRuleForClass = true,
        .addressKeywordsForLeadersOnly = false,
        .traceRunTime = true,
        .boardRule = false,
        .control = {.voteExpiredLog = "   CFV abgelaufen",
                    .stateLines = {"Der CFV läuft noch nicht."_cp, "Der CFV läuft zur Zeit."_cp,
                                   "Der CFV wurde gestoppt.", "Der CFV ist beendet."},
                    .previewLocked =
                        "Die Ausgabe des Zwischenstands eines laufenden CFV ist gesperrt.",
                    .notRunningLog = "   CFV läuft nicht"_cp,
                    .stopped = "OK, der CFV wurde abgebrochen.",
                    .stoppedBy = " hat den CFV abgebrochen!",
                    .stopWord = "CFV abgebrochen: ",
                    .extendWord = "CFV verlängert: "_cp},
        .extras = {.secondCallHead = "Dies ist der zweite Aufruf zu diesem CFV.",
                   .secondCallLog = " - Zweiter Aufruf zum CFV veröffentlicht: "_cp},
    },
    {
        .kind = BallotKind::kCfo,
        .word = "CFO",
        .kindFlags = state::kFlagCfo,
        .baseName = "QZ_CFO",
        .commands = {.vote = "CFO:",
                     .status = "Stand CFO:",
                     .create = "Neuer CFO:",
                     .change = "Ändere CFO:"_cp,
                     .remove = "Lösche CFO:"_cp,
                     .start = "Starte CFO:",
                     .stop = "Beende CFO:",
                     .extend = "Verlängere CFO:"_cp},
        .templates = {.error = "O_ERROR.TXT",
                      .notFound = "O_NOTFOU.TXT",
                      .voteOk = "O_VOTEOK.TXT",
                      .voteError = "O_VOTEER.TXT",
                      .noAccess = "O_NOACCE.TXT",
                      .timeout = "O_TIMEOU.TXT",
                      .newTime = "O_NEWTIM.TXT",
                      .stopped = "O_BREAK.TXT",
                      .ended = "O_END.TXT"},
        .operations = {.read = "ReadCfo",
                       .writeToInfile = "WriteCfoToInfile",
                       .writeResult = "WriteCfoResult",
                       .run = "RunCfo",
                       .create = "DoNewCfo",
                       .change = "DoChangeCfo",
                       .remove = "DoDeleteCfo",
                       .start = "DoStartCfo",
                       .stop = "DoStopCfo",
                       .vote = "DoVoteCfo",
                       .saveVote = "DoVoteCfo.SaveVote",
                       .extend = "DoTimeCfo"},
        .lifecycle =
            {.notEntitledLog = "   Absender ist nicht berechtigt einen CFO anzulegen",
             .nameTaken = "Es existiert bereits ein CFO unter gleichem Namen.",
             .nameTakenLog = "   CFO existiert bereits",
             .fullTable = " CFOs bzw. CFVs. Mehr kann ",
             .fullTableLog = "   Zu viele CFOs/CFVs",
             .textFileWord = "CFO-Text '",
             .minimumRunTime = "Ein CFO muß mindestens "_cp,
             .accepted = "Folgender CFO wurde angenommen:",
             .createdLog = "   Neuer CFO wurde angelegt: ",
             .notFoundLog = "   CFO nicht gefunden",
             .changeRunning = "Der CFO läuft bereits."_cp,
             .changeRunningLog = "   CFO läuft bereits."_cp,
             .changeEnded = "Der CFO ist bereits beendet.",
             .changeEndedLog = "   CFO bereits beendet.",
             .changeNotStored =
                 "Der neue Text konnte nicht gespeichert werden; der CFO bleibt unverändert."_cp,
             .changed = "Der CFO wurde wie folgt geändert:"_cp,
             .changedLog = "   CFO wurde geändert"_cp,
             .deleteRunning = "Der CFO kann nicht gelöscht werden, da er momentan läuft."_cp,
             .deleteRunningLog = "   CFO läuft"_cp,
             .deleteStopHint = "Mit 'Beende CFO:' können Sie ihn vorzeitig beenden."_cp,
             .deleted = "OK. Der CFO wurde gelöscht"_cp,
             .deletedLog = "   CFO gelöscht: "_cp},
        .run = {.startRunning = "Der CFO kann nicht gestartet werden, da er bereits läuft."_cp,
                .startRunningLog = "   CFO läuft bereits"_cp,
                .startEnded = "Der CFO kann nicht gestartet werden, da er bereits beendet ist.",
                .startEndedLog = "   CFO bereits beendet",
                .startNoItems = "Der CFO kann nicht gestartet werden,",
                .started = "OK. Der CFO wurde gestartet",
                .startedLog = "   CFO gestartet: ",
                .stopNotRunning = "Der CFO kann nicht beendet werden, da er nicht läuft."_cp,
                .extendNotRunning = "Der CFO kann nicht verlängert werden, da er nicht läuft."_cp,
                .publicationSubject = "CFO: ",
                .resultSubject = "Auszählung CFO: "_cp,
                .endSubject = "CFO beendet: ",
                .expiredLog = " - CFO abgelaufen: ",
                .removedLog = " - CFO 30 Tage abgelaufen; wird gelöscht: "_cp},
        .confirmation = {.forcedLocalNote =
                             "In dieser Gruppe dürfen Sie nur lokale CFOs starten!"_cp,
                         .groupResetNote =
                             "In der gewünschten Gruppe dürfen Sie keinen CFO starten!"_cp,
                         .runTime = "Die Laufzeit des CFO beträgt "_cp,
                         .board = "Veröffentlicht wird der CFO in der Gruppe "_cp,
                         .responsible = "Verantwortlich für den CFO ist "_cp,
                         .textBegins = "--- Text des CFO folgt: ---",
                         .textEnds = "--- Ende des CFO-Textes ---"},
        .creatorRule = CreatorRule::kMayCreateCfo,
        .usesUpOneTimeLeader = false,
        .newPreset = state::Eligibility::kMausNetUsers,
        .changePresetLeader = state::Eligibility::kMausNetUsers,
        .changePresetOther = state::Eligibility::kMausNetUsers,
        .defaultTimeout = &state::Settings::defaultTimeoutCfo,
        .groupRule = GroupRule::kOneBoard,
        .leaderRuleForClass = false,
        .addressKeywordsForLeadersOnly = true,
        .traceRunTime = false,
        .boardRule = true,
        .control = {.voteExpiredLog = "   CFO abgelaufen",
                    .stateLines = {"Der CFO läuft noch nicht."_cp, "Der CFO läuft zur Zeit."_cp,
                                   "Der CFO wurde gestoppt.", "Der CFO ist beendet."},
                    .previewLocked =
                        "Die Ausgabe des Zwischenstands eines laufenden CFO ist gesperrt.",
                    .notRunningLog = "   CFO läuft nicht"_cp,
                    .stopped = "OK, der CFO wurde abgebrochen.",
                    .stoppedBy = " hat den CFO abgebrochen!",
                    .stopWord = "CFO abgebrochen: ",
                    .extendWord = "CFO verlängert: "_cp},
        .extras = {.secondCallHead = "Dies ist der zweite Aufruf zu diesem CFO.",
                   .secondCallLog = " - Zweiter Aufruf zum CFO veröffentlicht: "_cp},
    },
}};

constexpr const KindProperties& PropertiesOf(BallotKind kind) {
  return kKindProperties[static_cast<std::size_t>(kind)];
}

// The kind of a stored ballot: flags bit 2 (kFlagCfo).
BallotKind KindOf(const state::BallotRecord& ballot);

// prefix + "(" + operation + "): " + rest, the head of a tagged log or trace line:
// Tagged(" * ", "DoNewCfv", "Datei für ") for runlog::LogLine(head, file name, tail).
std::string Tagged(std::string_view prefix, std::string_view operation, std::string_view rest = {});
// Writes Tagged(prefix, operation) as the beginning of a log line.
void LogTag(std::string_view prefix, std::string_view operation);

// The used slot of a ballot of the kind that the subject names, or state::kNoBallot.
// The name is the subject behind its first ":" (all of it without one), without outer
// blanks; it and every stored name are compared with umlauts transliterated ("ü" equals
// "ue"), capital and small letters distinct. An empty name finds nothing.
std::size_t FindCfv(BallotKind kind, std::string_view subject);

// The name a creating mail gives its ballot: the subject behind its first ":", without
// outer blanks.
std::string_view BallotNameOf(std::string_view subject);

// The base name of a new ballot's files: baseName + n with at least two digits, for the
// lowest n (0..99) whose ".TXT" cannot be opened and which no used slot's textFile or
// voteFile names, so that no two ballots ever share a file. FALSE (base empty) when all
// hundred are taken.
bool MakeBallotFileName(BallotKind kind, text::Text base);

// The key a body line gives: when the line holds "Key:" (any letter case), the text behind
// its first occurrence, leading blanks removed, cut to 30 characters, trailing blanks
// removed. FALSE (key untouched) for a line without "Key:".
bool KeyOfLine(std::string_view line, text::FixedText<32>& key);
// The rule of a key value: leading blanks removed, cut to 30, trailing blanks removed.
void AssignKey(text::FixedText<32>& key, std::string_view value);

// TRUE when the body of the mail being handled (from mail::outfilePos on) gives the
// slot's key: every line with "Key:" is compared exactly with it, and the last one
// decides. A body without such a line gives FALSE. Leaves the OUTFILE at the line after
// the body.
bool ReadKeyLines(std::size_t slot);

// The answers shared by every command on an existing ballot.
// The kind's not-found template and its outcome line.
void AnswerNotFound(BallotKind kind, const state::MailRecord& mail);
// The opening of every such command: PrepareReply for the mail, then the slot of the
// ballot its subject names; without one the not-found answer, and state::kNoBallot.
std::size_t FindForCommand(BallotKind kind, const state::MailRecord& mail);
// BeginMail of state::replyMail (prepared by PrepareReply) and one empty body line: the
// head of every short reply written directly.
void BeginShortReply();
// A whole short reply with these body lines, and its outcome line in the log.
void ShortReply(std::initializer_list<std::string_view> lines, std::string_view outcome);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_KIND_H_
