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
// What every command shares beyond the table (finding the ballot, its key, the short
// replies) is in ballots/ballot_access.h.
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
  std::string_view vote;      // "CFV:"
  std::string_view status;    // "Stand CFV:"
  std::string_view create;    // "Neuer CFV:"
  std::string_view change;    // "Ändere CFV:"
  std::string_view remove;    // "Lösche CFV:"
  std::string_view start;     // "Starte CFV:"
  std::string_view stop;      // "Beende CFV:"
  std::string_view extend;    // "Verlängere CFV:"
  std::string_view withdraw;  // "Zurückziehen CFV:"
  std::string_view query;     // "Meine Stimme CFV:"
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
  std::string_view withdraw;       // "DoWithdrawCfv"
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
  // "#FEHLER" of a creation over a limit of openLimits: text + the limit + openLimitTail.
  std::string_view openLimitSender;
  std::string_view openLimitOthers;
  std::string_view openLimitTail;
  std::string_view openLimitSenderLog;
  std::string_view openLimitOthersLog;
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
  std::string_view unlimitedVotes;   // first line of the note on a ballot without a limit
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

// Texts of the second call (ballots/second_call.h); the result rules and the objection
// period name no kind.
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
  // The most ballots of the kind that have not ended (created, running or stopped) a sender
  // who is no vote leader may hold, and all such senders together; nullptr: no limit.
  std::uint16_t state::Settings::*openLimitPerSender;
  std::uint16_t state::Settings::*openLimitOthers;
  KindControlTexts control;
  KindExtrasTexts extras;
};

namespace kind_detail {

// Swaps the words of the two kinds in place: "CFV" and "CFO", "Cfv" and "Cfo", and the
// prefix of a template name, "V_" and "O_".
constexpr void SwapKindWords(char* s, std::size_t n) {
  constexpr std::string_view kPairs[][2] = {{"CFV", "CFO"}, {"Cfv", "Cfo"}};
  if (n >= 2 && (s[0] == 'V' || s[0] == 'O') && s[1] == '_') s[0] = s[0] == 'V' ? 'O' : 'V';
  for (std::size_t i = 0; i + 3 <= n;) {
    bool swapped = false;
    for (const auto& pair : kPairs) {
      for (int side = 0; side < 2 && !swapped; ++side) {
        const std::string_view from = pair[side];
        if (std::string_view(s + i, 3) != from) continue;
        const std::string_view to = pair[1 - side];
        for (std::size_t k = 0; k < 3; ++k) s[i + k] = to[k];
        swapped = true;
      }
    }
    i += swapped ? 3 : 1;
  }
}

// A UTF-8 literal in the CFV's words, as CP437 with static storage in the words of a kind.
template <BallotKind kind, char... Utf8>
struct Worded {
  static constexpr text::cp437_detail::Cp437Literal<sizeof...(Utf8)> Make() {
    auto out = text::cp437_detail::Converted<Utf8...>::value;
    if (kind == BallotKind::kCfo) SwapKindWords(out.chars, out.size);
    return out;
  }
  static constexpr text::cp437_detail::Cp437Literal<sizeof...(Utf8)> value = Make();
};

template <char... Utf8>
struct CfvWords {
  template <BallotKind kind>
  static constexpr std::string_view In() {
    return {Worded<kind, Utf8...>::value.chars, Worded<kind, Utf8...>::value.size};
  }
};

}  // namespace kind_detail

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
// "Der CFV läuft."_cfv is a text of the CFV that the other kind says in its own words.
template <typename Char, Char... Utf8>
consteval kind_detail::CfvWords<static_cast<char>(Utf8)...> operator""_cfv() {
  return {};
}
#pragma GCC diagnostic pop

// The text in the words of kind K.
template <BallotKind K, typename Words>
constexpr std::string_view Say(Words) {
  return Words::template In<K>();
}

// Every text of the kind, from the CFV's words; the rules and the texts that the CFO words
// otherwise are set by its row.
template <BallotKind K>
constexpr KindProperties WordedRow() {
  return {
      .kind = K,
      .word = Say<K>("CFV"_cfv),
      .kindFlags = 0,
      .baseName = Say<K>("QZ_CFV"_cfv),
      .commands = {.vote = Say<K>("CFV:"_cfv),
                   .status = Say<K>("Stand CFV:"_cfv),
                   .create = Say<K>("Neuer CFV:"_cfv),
                   .change = Say<K>("Ändere CFV:"_cfv),
                   .remove = Say<K>("Lösche CFV:"_cfv),
                   .start = Say<K>("Starte CFV:"_cfv),
                   .stop = Say<K>("Beende CFV:"_cfv),
                   .extend = Say<K>("Verlängere CFV:"_cfv),
                   .withdraw = Say<K>("Zurückziehen CFV:"_cfv),
                   .query = Say<K>("Meine Stimme CFV:"_cfv)},
      .templates = {.error = Say<K>("V_ERROR.TXT"_cfv),
                    .notFound = Say<K>("V_NOTFOU.TXT"_cfv),
                    .voteOk = Say<K>("V_VOTEOK.TXT"_cfv),
                    .voteError = Say<K>("V_VOTEER.TXT"_cfv),
                    .noAccess = Say<K>("V_NOACCE.TXT"_cfv),
                    .timeout = Say<K>("V_TIMEOU.TXT"_cfv),
                    .newTime = Say<K>("V_NEWTIM.TXT"_cfv),
                    .stopped = Say<K>("V_BREAK.TXT"_cfv),
                    .ended = Say<K>("V_END.TXT"_cfv)},
      .operations = {.read = Say<K>("ReadCfv"_cfv),
                     .writeToInfile = Say<K>("WriteCfvToInfile"_cfv),
                     .writeResult = Say<K>("WriteCfvResult"_cfv),
                     .run = Say<K>("RunCfv"_cfv),
                     .create = Say<K>("DoNewCfv"_cfv),
                     .change = Say<K>("DoChangeCfv"_cfv),
                     .remove = Say<K>("DoDeleteCfv"_cfv),
                     .start = Say<K>("DoStartCfv"_cfv),
                     .stop = Say<K>("DoStopCfv"_cfv),
                     .vote = Say<K>("DoVote"_cfv),
                     .saveVote = Say<K>("SaveVote"_cfv),
                     .extend = Say<K>("DoTimeCfv"_cfv),
                     .withdraw = Say<K>("DoWithdrawCfv"_cfv)},
      .lifecycle =
          {.notEntitledLog = Say<K>("   Absender ist nicht berechtigt einen CFV anzulegen"_cfv),
           .nameTaken = Say<K>("Es existiert bereits ein CFV unter gleichem Namen."_cfv),
           .nameTakenLog = Say<K>("   CFV existiert bereits"_cfv),
           .fullTable = Say<K>(" CFVs bzw. CFOs. Mehr kann "_cfv),
           .fullTableLog = Say<K>("   Zu viele CFVs/CFOs"_cfv),
           .textFileWord = Say<K>("CFV-Text '"_cfv),
           .minimumRunTime = Say<K>("Ein CFV muß mindestens "_cfv),
           .accepted = Say<K>("Folgender CFV wurde angenommen:"_cfv),
           .createdLog = Say<K>("   Neuer CFV wurde angelegt: "_cfv),
           .notFoundLog = Say<K>("   CFV nicht gefunden"_cfv),
           .changeRunning = Say<K>("Der CFV läuft bereits."_cfv),
           .changeRunningLog = Say<K>("   CFV läuft bereits."_cfv),
           .changeEnded = Say<K>("Der CFV ist bereits beendet."_cfv),
           .changeEndedLog = Say<K>("   CFV bereits beendet."_cfv),
           .changeNotStored = Say<K>(
               "Der neue Text konnte nicht gespeichert werden; der CFV bleibt unverändert."_cfv),
           .changed = Say<K>("Der CFV wurde wie folgt geändert:"_cfv),
           .changedLog = Say<K>("   CFV wurde geändert"_cfv),
           .deleteRunning = Say<K>("Der CFV kann nicht gelöscht werden, da er bereits läuft."_cfv),
           .deleteRunningLog = Say<K>("   CFV läuft bereits"_cfv),
           .deleteStopHint = Say<K>("Mit 'Beende CFV:' können Sie ihn vorzeitig beenden."_cfv),
           .deleted = Say<K>("OK. Der CFV wurde gelöscht"_cfv),
           .deletedLog = Say<K>("   CFV gelöscht: "_cfv),
           .openLimitSender = {},
           .openLimitOthers = {},
           .openLimitTail = {},
           .openLimitSenderLog = {},
           .openLimitOthersLog = {}},
      .run = {.startRunning =
                  Say<K>("Der CFV kann nicht gestartet werden, da er bereits läuft."_cfv),
              .startRunningLog = Say<K>("   CFV läuft bereits"_cfv),
              .startEnded =
                  Say<K>("Der CFV kann nicht gestartet werden, da er bereits beendet ist."_cfv),
              .startEndedLog = Say<K>("   CFV bereits beendet"_cfv),
              .startNoItems = Say<K>("Der CFV kann nicht gestartet werden,"_cfv),
              .started = Say<K>("OK. Der CFV wurde gestartet"_cfv),
              .startedLog = Say<K>("   CFV gestartet: "_cfv),
              .stopNotRunning = Say<K>("Der CFV kann nicht beendet werden, da er nicht läuft."_cfv),
              .extendNotRunning =
                  Say<K>("Der CFV kann nicht verlängert werden, da er nicht läuft."_cfv),
              .publicationSubject = Say<K>("CFV: "_cfv),
              .resultSubject = Say<K>("Auszählung CFV: "_cfv),
              .endSubject = Say<K>("CFV beendet: "_cfv),
              .expiredLog = Say<K>(" - CFV abgelaufen: "_cfv),
              .removedLog = Say<K>(" - CFV 30 Tage abgelaufen; wird gelöscht: "_cfv)},
      .confirmation = {.forcedLocalNote = Say<K>("Sie dürfen nur lokale CFVs starten!"_cfv),
                       .groupResetNote = {},
                       .unlimitedVotes =
                           Say<K>("Die Stimmen pro Wähler sind nicht begrenzt: Jeder Wähler "
                                  "darf jeden Punkt des CFV wählen."_cfv),
                       .runTime = Say<K>("Die Laufzeit des CFV beträgt "_cfv),
                       .board = Say<K>("Veröffentlicht wird der CFV in der Gruppe "_cfv),
                       .responsible = Say<K>("Verantwortlich für den CFV ist "_cfv),
                       .textBegins = Say<K>("--- Text des CFV folgt: ---"_cfv),
                       .textEnds = Say<K>("--- Ende des CFV-Textes ---"_cfv)},
      .creatorRule = {},
      .usesUpOneTimeLeader = {},
      .newPreset = {},
      .changePresetLeader = {},
      .changePresetOther = {},
      .defaultTimeout = {},
      .groupRule = {},
      .leaderRuleForClass = {},
      .addressKeywordsForLeadersOnly = {},
      .traceRunTime = {},
      .boardRule = {},
      .openLimitPerSender = {},
      .openLimitOthers = {},
      .control = {.voteExpiredLog = Say<K>("   CFV abgelaufen"_cfv),
                  .stateLines = {Say<K>("Der CFV läuft noch nicht."_cfv),
                                 Say<K>("Der CFV läuft zur Zeit."_cfv),
                                 Say<K>("Der CFV wurde gestoppt."_cfv),
                                 Say<K>("Der CFV ist beendet."_cfv)},
                  .previewLocked = Say<K>(
                      "Die Ausgabe des Zwischenstands eines laufenden CFV ist gesperrt."_cfv),
                  .notRunningLog = Say<K>("   CFV läuft nicht"_cfv),
                  .stopped = Say<K>("OK, der CFV wurde abgebrochen."_cfv),
                  .stoppedBy = Say<K>(" hat den CFV abgebrochen!"_cfv),
                  .stopWord = Say<K>("CFV abgebrochen: "_cfv),
                  .extendWord = Say<K>("CFV verlängert: "_cfv)},
      .extras = {.secondCallHead = Say<K>("Dies ist der zweite Aufruf zu diesem CFV."_cfv),
                 .secondCallLog = Say<K>(" - Zweiter Aufruf zum CFV veröffentlicht: "_cfv)},
  };
}

constexpr KindProperties CfvRow() {
  KindProperties p = WordedRow<BallotKind::kCfv>();
  p.creatorRule = CreatorRule::kLocalWhenAllowed;
  p.usesUpOneTimeLeader = true;
  p.newPreset = state::Eligibility::kLocalUsers;
  p.changePresetLeader = state::Eligibility::kMausNetUsers;
  p.changePresetOther = state::Eligibility::kLocalUsers;
  p.defaultTimeout = &state::Settings::defaultTimeoutCfv;
  p.groupRule = GroupRule::kByEligibility;
  p.leaderRuleForClass = true;
  p.addressKeywordsForLeadersOnly = false;
  p.traceRunTime = true;
  p.boardRule = false;
  p.openLimitPerSender = nullptr;
  p.openLimitOthers = nullptr;
  return p;
}

constexpr KindProperties CfoRow() {
  KindProperties p = WordedRow<BallotKind::kCfo>();
  p.kindFlags = state::kFlagCfo;
  p.operations.vote = "DoVoteCfo";
  p.operations.saveVote = "DoVoteCfo.SaveVote";
  p.lifecycle.deleteRunning = "Der CFO kann nicht gelöscht werden, da er momentan läuft."_cp;
  p.lifecycle.deleteRunningLog = "   CFO läuft"_cp;
  p.lifecycle.openLimitSender = "Von Ihnen gibt es schon ";
  p.lifecycle.openLimitOthers = "Von Absendern, die keine Abstimmungsleiter sind, gibt es schon ";
  p.lifecycle.openLimitTail = " CFOs, die nicht beendet sind; mehr sind nicht erlaubt.";
  p.lifecycle.openLimitSenderLog = "   Zu viele offene CFOs des Absenders";
  p.lifecycle.openLimitOthersLog = "   Zu viele offene CFOs von Nicht-ALs";
  p.confirmation.forcedLocalNote = "In dieser Gruppe dürfen Sie nur lokale CFOs starten!"_cp;
  p.confirmation.groupResetNote = "In der gewünschten Gruppe dürfen Sie keinen CFO starten!"_cp;
  p.creatorRule = CreatorRule::kMayCreateCfo;
  p.usesUpOneTimeLeader = false;
  p.newPreset = state::Eligibility::kMausNetUsers;
  p.changePresetLeader = state::Eligibility::kMausNetUsers;
  p.changePresetOther = state::Eligibility::kMausNetUsers;
  p.defaultTimeout = &state::Settings::defaultTimeoutCfo;
  p.groupRule = GroupRule::kOneBoard;
  p.leaderRuleForClass = false;
  p.addressKeywordsForLeadersOnly = true;
  p.traceRunTime = false;
  p.boardRule = true;
  p.openLimitPerSender = &state::Settings::maxOpenCfosPerUser;
  p.openLimitOthers = &state::Settings::maxOpenCfosOthers;
  return p;
}

inline constexpr std::array<KindProperties, kBallotKinds> kKindProperties = {CfvRow(), CfoRow()};

constexpr const KindProperties& PropertiesOf(BallotKind kind) {
  return kKindProperties[static_cast<std::size_t>(kind)];
}

// The kind of a stored ballot: flags bit 2 (kFlagCfo).
BallotKind KindOf(const state::BallotRecord& ballot);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_KIND_H_
