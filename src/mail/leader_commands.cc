#include "mail/leader_commands.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mail/answer_form.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "state/eligibility.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "store/leader_list.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace mail {

namespace {

constexpr std::string_view kOneTimeWord = "Einmal:";
// The reply names the configuration file by its default name, whatever file the run read.
constexpr std::string_view kDefaultConfigFile = "TALLYRIX.CFG";

using Address = text::FixedText<256>;

bool MayManageLeaders(std::string_view sender) {
  std::size_t index = state::kNoLeader;
  return store::FindLeader(sender, index) || state::IsLocalSysop(sender);
}

void RefuseSender(const state::MailRecord& mail) {
  DoAnswerForm(&mail, kNotLeaderTemplate);
  runlog::LogLine("   Absender ist kein AL");
}

void BeginReply() {
  text::FixedText<40> id;
  store::BeginMail(state::replyMail, id);
}

// The body of a reply that changes the list is held back until the list is on disk, so
// that no reply confirms a change that a failing disk has lost.
std::vector<std::string> replyBody;
std::string replyPart;

void SayPart(std::string_view text) {
  replyPart.append(text);
}

void Say(std::string_view text) {
  replyPart.append(text);
  replyBody.push_back(std::move(replyPart));
  replyPart.clear();
}

void ReplyLine(std::string_view address, std::string_view outcome) {
  SayPart(address);
  Say(outcome);
}

void LogOutcome(std::string_view address, std::string_view outcome) {
  runlog::LogLine("   ", address, outcome);
}

// An empty line, the notice, an empty line.
void ReplyNotice(std::string_view notice) {
  Say("");
  Say(notice);
  Say("");
}

// Stores a changed list before the reply goes out; when that fails, the table is put back
// as it was before the mail, and the reply says so instead of confirming anything.
void StoreAndReply(bool changed, const std::array<state::LeaderEntry, state::kLeaderSlots>& before,
                   std::string_view operation) {
  if (changed && !store::WriteChefs()) {
    state::leaderTable = before;
    replyBody.clear();
    ReplyNotice("Die AL-Liste konnte nicht gespeichert werden und bleibt unverändert."_cp);
    runlog::LogTagged(" * ", operation, {"AL-Liste nicht gespeichert, Änderungen verworfen"_cp});
  }
  for (const std::string& line : replyBody) store::WriteMailLine(line);
  replyBody.clear();
  replyPart.clear();
  store::EndMail();
}

Address Normalized(std::string_view line) {
  Address address;
  text::Assign(address, line);
  text::NormalizeAddress(address);
  return address;
}

bool AddAndReport(const Address& address, state::LeaderSource source) {
  if (!store::AddLeader(address.view(), source)) {
    ReplyLine(address.view(), " konnte nicht eingetragen werden, die AL-Liste ist voll!");
    runlog::LogLine(" ! AL-Liste voll: ", address.view(), "");
    return false;
  }
  const std::string_view outcome = source == state::LeaderSource::kOneTime
                                       ? " für einen CFV eingetragen"_cp
                                       : " als AL eingetragen";
  ReplyLine(address.view(), outcome);
  LogOutcome(address.view(), outcome);
  return true;
}

// One body line of "Neuer AL"; TRUE when an address was entered.
bool EnterLeader(std::string_view line) {
  std::size_t position = 0;
  const bool oneTime = text::MatchCommand(kOneTimeWord, line, position);
  const Address address =
      Normalized(oneTime ? text::TrimmedView(line.substr(position + kOneTimeWord.size())) : line);
  // Asked of the normalised address: "sysop@" loses its empty box and with it the "@", and
  // would otherwise enter a SYSOP entry, which makes every sysop a vote leader.
  if (address.view().find('@') == std::string_view::npos) {
    Say(" '@' fehlt");
    runlog::LogLine(" ! '@' fehlt");
    return false;
  }
  std::size_t index = state::kNoLeader;
  if (store::FindLeader(address.view(), index)) {
    // Only a one-time leader asked for without "Einmal:" changes: he becomes permanent.
    if (oneTime || state::leaderTable[index].source != state::LeaderSource::kOneTime) {
      ReplyLine(address.view(), " ist bereits eingetragen!");
      return false;
    }
    store::RemoveLeader(index);
  }
  return AddAndReport(address,
                      oneTime ? state::LeaderSource::kOneTime : state::LeaderSource::kFromList);
}

// One body line of "Lösche AL"; TRUE when an entry was removed.
bool RemoveListedLeader(std::string_view line) {
  const Address address = Normalized(line);
  if (address.view().find('@') == std::string_view::npos) return false;
  std::size_t index = state::kNoLeader;
  if (!store::FindLeader(address.view(), index)) {
    ReplyLine(address.view(), " ist nicht als AL eingetragen.");
    return false;
  }
  if (state::leaderTable[index].source == state::LeaderSource::kFromSettings) {
    ReplyLine(address.view(), " kann nicht per Mail gelöscht werden!"_cp);
    Say("");
    SayPart("Der Eintrag muß manuell aus dem "_cp);
    SayPart(kDefaultConfigFile);
    Say(" entfernt werden.");
    return false;
  }
  store::RemoveLeader(index);
  ReplyLine(address.view(), " wurde gelöscht."_cp);
  LogOutcome(address.view(), "   aus AL-Liste gelöscht"_cp);
  return true;
}

// Hands every body line, without its ":" and outer blanks, to handle; the number of
// lines for which it answered TRUE.
int ForEachBodyLine(bool (*handle)(std::string_view line)) {
  int counted = 0;
  BodyReader body = BeginBody();
  for (std::string_view line; body.Next(line);) {
    if (handle(text::TrimmedView(line))) ++counted;
  }
  return counted;
}

// What tells "Neuer AL" from "Lösche AL".
struct LeaderChange {
  bool (*handle)(std::string_view line);  // one body line; TRUE when the table changed
  std::string_view noneNotice;            // the reply when no line changed anything
  std::string_view noneLog;
  std::string_view operation;  // the tag of the log line when the list cannot be stored
};

void ChangeLeaders(state::MailRecord& mail, const LeaderChange& change) {
  state::PrepareReply(mail);
  if (!MayManageLeaders(mail.sender.view())) {
    RefuseSender(mail);
    return;
  }
  BeginReply();
  const auto before = state::leaderTable;
  const int changed = ForEachBodyLine(change.handle);
  if (changed == 0) {
    ReplyNotice(change.noneNotice);
    runlog::LogLine(change.noneLog);
  }
  StoreAndReply(changed > 0, before, change.operation);
}

}  // namespace

void DoNewAL(state::MailRecord& mail) {
  ChangeLeaders(mail, {EnterLeader, "Keine neue Adresse eingetragen!",
                       "   keine neue Adresse eingetragen", "DoNewAL"});
}

void DoDeleteAL(state::MailRecord& mail) {
  ChangeLeaders(mail, {RemoveListedLeader, "Es wurde keine Adresse gelöscht!"_cp,
                       "   keine Adresse gelöscht"_cp, "DoDeleteAL"});
}

void DoListAL(state::MailRecord& mail) {
  state::PrepareReply(mail);
  const std::string_view sender = mail.sender.view();
  // Stays kNoLeader unless the sender was looked up and found.
  std::size_t senderIndex = state::kNoLeader;
  const bool allowed = state::settings.allowListAls || store::FindLeader(sender, senderIndex) ||
                       state::IsLocalSysop(sender);
  if (!allowed) {
    RefuseSender(mail);
    return;
  }
  BeginReply();
  for (const state::LeaderEntry& entry : state::leaderTable) {
    if (entry.name.empty()) continue;
    const bool oneTime = entry.source == state::LeaderSource::kOneTime;
    if (oneTime && senderIndex == state::kNoLeader) continue;
    store::WriteMailText(entry.name.view());
    if (oneTime) store::WriteMailText(" (für einen CFV)"_cp);
    store::EndMailLine();
  }
  store::EndMail();
  runlog::LogLine("   AL-Liste zugestellt");
}

}  // namespace mail
