/*
 * Answers a request for the list of ballots with one mail that holds a block for each ballot the
 * sender may see. The sender is looked up in the leader table first, and that entry also decides
 * whether ballots for local users are shown. The blocks are then written straight from the ballot
 * table into the open reply, in slot order.
 */
#include "ballots/ballot_list.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "ballots/ballot_lines.h"
#include "mail/answer_form.h"
#include "runlog/log.h"
#include "state/address.h"
#include "state/ballot_table.h"
#include "state/leader_table.h"
#include "store/infile_writer.h"
#include "store/leader_list.h"
#include "text/cp437.h"

namespace ballots {

namespace {

// The state's line, by BallotState; its first character marks the state.
constexpr std::array<std::string_view, 4> kStateLines = {
    "o Der CFV/CFO läuft noch nicht."_cp,
    "+ Der CFV/CFO läuft zur Zeit."_cp,
    "- Der CFV/CFO wurde gestoppt.",
    "= Der CFV/CFO ist beendet.",
};

void KeywordLine(std::string_view keyword, std::string_view value) {
  store::WriteMailText(keyword);
  store::WriteMailLine(value);
}

void WriteBallotBlock(const state::BallotRecord& ballot) {
  KeywordLine(ballot.IsCfo() ? "Name des CFO: " : "Name des CFV: ", ballot.name);
  WriteEligibilityLine(ballot.eligibility);
  WriteTypeLine(ballot.flags);
  // A ballot without a limit gets no line at all, as kVotesNotGiven is a marker and not a number
  // to show.
  if (ballot.votesPerVoter != state::kVotesNotGiven) {
    KeywordLine("Stimmen pro Wähler: maximal "_cp, std::to_string(ballot.votesPerVoter));
  }
  WriteEndLine(ballot.endDate);
  KeywordLine("Gruppe: ", ballot.group);
  KeywordLine("Initiator: ", ballot.initiator);
  KeywordLine("Rückfragen an: "_cp, ballot.queriesTo);
  KeywordLine("Auswertung an: ", ballot.resultTo);
  // The whole team of vote leaders administers every ballot, also one whose initiator is
  // gone: the key lets any of them change, stop or delete it.
  KeywordLine("Key: ", ballot.key);
  // The state indexes kStateLines, so a new state needs its line there; a value beyond the table
  // writes an empty line instead of reading past the end.
  const auto stateIndex = static_cast<std::size_t>(ballot.state);
  store::WriteMailLine(stateIndex < kStateLines.size() ? kStateLines[stateIndex]
                                                       : std::string_view());
  store::EndMailLine();
}

}  // namespace

void DoListCfvs(state::MailRecord& mail) {
  // The reply is prepared before the lookup because the refusal and the list both go out through
  // it.
  state::PrepareReply(mail);
  std::size_t entry = state::kNoLeader;
  if (!store::FindLeader(mail.sender, entry)) {
    mail::DoAnswerForm(&mail, mail::kNotLeaderTemplate);
    runlog::LogLine("   Absender ist kein AL");
    return;
  }
  // entry is a valid index only once FindLeader has succeeded, so this must stay behind the
  // refusal.
  const bool localLeader = state::IsLocalAddress(state::leaderTable[entry].name);
  text::FixedText<40> id;
  store::BeginMail(state::replyMail, id);
  for (const state::BallotRecord& ballot : state::ballotTable) {
    if (ballot.IsFree()) continue;
    if (localLeader || ballot.eligibility != state::Eligibility::kLocalUsers) {
      WriteBallotBlock(ballot);
    }
  }
  store::EndMail();
  runlog::LogLine(localLeader ? "   Liste aller CFVs zugestellt"
                              : "   Liste der nicht-lokalen CFVs zugestellt");
}

}  // namespace ballots
