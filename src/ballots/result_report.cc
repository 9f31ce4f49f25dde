/*
 * Builds the body of a result report and the mails that carry it. WriteCfvResult counts the votes,
 * writes the item results, then the rule, statistics and objection lines, and last copies in the
 * lists that the count left in temporary files. Copying deletes those files, so a further report
 * needs a count of its own. The helpers write straight into the open mail, so the order of the
 * calls is the order of the report, and each helper leaves its last body line ended.
 */
#include "ballots/result_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "ballots/ballot_access.h"
#include "ballots/ballot_extras.h"
#include "ballots/ballot_mail.h"
#include "ballots/vote_count.h"
#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

namespace {

constexpr std::size_t kStatisticsColumn = 36;

// Gives n empty lines only while the current body line is empty; otherwise the first call just
// ends that line.
void EmptyLines(int n) {
  for (int i = 0; i < n; ++i) store::EndMailLine();
}

// A temporary file is of no use once copied, nor when it cannot be read.
void DeleteTemporaryFile(std::string_view operation, const text::FixedText<256>& name) {
  // A failed delete of a file that is not there counts as done, so a list that was never written
  // gets no second log line after the one for the failed open.
  if (fileio::DeleteFile(name) || !fileio::FileExists(name)) return;
  runlog::LogTagged(" * ", operation,
                    {"temporäre Datei '"_cp, name, "' konnte nicht gelöscht werden!"_cp});
}

// Every line of the temporary file as a body line, then the file is deleted; a file that
// cannot be opened is logged and stands in the mail as the fallback line.
void CopyTemporaryFile(std::string_view operation, const text::FixedText<256>& name,
                       std::string_view fallback) {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) {
    runlog::LogTagged(" * ", operation,
                      {"Konnte temporäre Datei '"_cp, name, "' nicht öffnen!"_cp});
    store::WriteMailLine(fallback);
    DeleteTemporaryFile(operation, name);
    return;
  }
  runlog::TraceTagged(operation, {"temporäre Datei '"_cp, name, "' geöffnet"_cp});
  text::FixedText<1025> line;
  while (!fileio::AtEnd(f)) {
    fileio::ReadLine(f, line);
    store::WriteMailLine(line);
  }
  fileio::CloseFile(f);
  DeleteTemporaryFile(operation, name);
  runlog::TraceTagged(operation, {"Datei geschlossen und gelöscht"_cp});
}

// The number of votes of the item as the result shows it, in hundredths: OMOV shares are
// shown with two decimals, other counts whole.
std::uint64_t ShownVotes(const state::BallotRecord& ballot, std::string_view ident, bool omov,
                         std::string& shown) {
  // An identifier that is not among the items counts as 0 votes. The first item with an empty
  // identifier ends the search.
  float result = 0.0f;
  for (const state::BallotItem& item : ballot.items) {
    if (item.ident.empty()) break;
    if (state::ItemIdent(item) == ident) result = item.result;
  }
  shown = text::TrimmedView(NumberField(result, 0, omov ? 2 : 0).view());
  if (!omov) shown.pop_back();
  // Rounding to whole hundredths lets WriteRuleResult compare integers that match the shown
  // figures instead of raw floats: an OMOV share of 1.257 becomes 126, a plain count of 30 becomes
  // 3000.
  const double magnitude = std::fabs(result);
  return static_cast<std::uint64_t>(omov ? std::floor(magnitude * 100.0 + 0.5)
                                         : std::floor(magnitude + 0.5) * 100.0);
}

// "Ergebnis: angenommen (JA 2:1 NEIN, mindestens 15): JA 30 * 1 >= 2 * NEIN 15, JA 30 >= 15"
void WriteRuleResult(const state::BallotRecord& ballot, const ResultRule& rule) {
  const bool omov = (ballot.flags & state::kFlagOmov) != 0;
  std::string first;
  std::string second;
  const std::uint64_t a = ShownVotes(ballot, rule.first.view(), omov, first);
  const std::uint64_t b = ShownVotes(ballot, rule.second.view(), omov, second);
  // Multiplying crosswise avoids a division, so a second item with 0 votes needs no case of its
  // own. For "JA 2:1 NEIN" p is 2 and q is 1: with 30 and 15 votes 3000 * 1 >= 1500 * 2 holds,
  // with 29 votes 2900 falls short. Both counts are hundredths, hence the factor 100 on the
  // minimum.
  const bool ratioMet = a * rule.q >= b * rule.p;
  const bool minimumMet = a >= std::uint64_t{rule.minimum} * 100;
  std::string line = std::string("Ergebnis: ")
                         .append(ratioMet && minimumMet ? "angenommen" : "abgelehnt")
                         .append(" (")
                         .append(RuleText(rule))
                         .append("): ");
  const std::string firstShown = std::string(rule.first.view()).append(" ").append(first);
  line.append(firstShown)
      .append(" * ")
      .append(std::to_string(rule.q))
      .append(ratioMet ? " >= " : " < ")
      .append(std::to_string(rule.p))
      .append(" * ")
      .append(rule.second.view())
      .append(" ")
      .append(second);
  if (rule.minimum != 0) {
    line.append(", ")
        .append(firstShown)
        .append(minimumMet ? " >= " : " < ")
        .append(std::to_string(rule.minimum));
  }
  store::WriteMailLine(line);
}

void WriteStatisticsLine(std::string_view label, std::uint32_t n) {
  std::string line(label);
  std::string number = std::to_string(n);
  // Pads so that the number ends in column 36: "nicht stimmberechtigt:" has 22 characters and the
  // number 12 has two, so 12 blanks go between. The min keeps the unsigned difference from
  // wrapping when label and number together are longer; they then stand without a blank.
  line.append(kStatisticsColumn - std::min(kStatisticsColumn, label.size() + number.size()), ' ');
  store::WriteMailLine(line.append(number));
}

void WriteStatistics(const CountStatistics& s) {
  store::WriteMailLine("Statistik:");
  WriteStatisticsLine("Eingegangene Stimm-Mails:", s.mails);
  WriteStatisticsLine("verschiedene Wähler:"_cp, s.voters);
  WriteStatisticsLine("gültige Stimmen:"_cp, s.valid);
  WriteStatisticsLine("ungültige Stimmen:"_cp, s.invalid);
  WriteStatisticsLine("nicht stimmberechtigt:", s.notEntitled);
  WriteStatisticsLine("durch spätere Stimme ersetzt:"_cp, s.replaced);
  WriteStatisticsLine("zurückgezogen:"_cp, s.withdrawn);
}

// Objections go to whom the ballot names for queries, else to its initiator.
void WriteObjection(const state::BallotRecord& ballot, std::uint16_t days) {
  // The period counts from the day of the run that writes the mail, not from the ballot's last
  // voting day.
  const dates::Date until = dates::AddDays(dates::Today(), days);
  store::WriteMailText("Einspruch gegen dieses Ergebnis ist bis zum ");
  store::WriteMailText(dates::DateToString(until, '.'));
  store::WriteMailText(" möglich, bitte an: "_cp);
  store::WriteMailLine(ballot.queriesTo.empty() ? ballot.initiator : ballot.queriesTo);
}

// What a ballot's text and the settings add behind the item results; nothing for a ballot
// without extras in a box without ResultStatistics.
void WriteAdditions(std::size_t slot, const CountResult& count, std::string_view operation,
                    bool resultMail) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const BallotExtras extras = ReadExtras(ballot, operation);
  if (extras.ruleCount != 0) EmptyLines(1);
  // The rule lines take their votes from the items in the ballot table; only the statistics come
  // from count.
  for (std::size_t i = 0; i < extras.ruleCount; ++i) WriteRuleResult(ballot, extras.rules[i]);
  if (state::settings.resultStatistics) {
    EmptyLines(1);
    WriteStatistics(count.statistics);
  }
  if (resultMail && extras.objectionDays != 0) {
    EmptyLines(1);
    WriteObjection(ballot, extras.objectionDays);
  }
}

}  // namespace

void WriteCfvResult(std::size_t slot, bool resultMail) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const std::string_view operation = PropertiesOf(KindOf(ballot)).operations.writeResult;
  CountingArea votes = ReadVotes(slot);
  const CountResult count = CountVotes(slot, votes);
  EmptyLines(2);
  WriteVoteResult(slot, count);
  WriteAdditions(slot, count, operation, resultMail);
  EmptyLines(2);
  if ((ballot.flags & state::kFlagOmov) != 0) {
    store::WriteMailLine("Auswertung pro Box:");
    EmptyLines(1);
    CopyTemporaryFile(operation, count.boxResults,
                      " * Fehler: Konnte Liste der Ergebnisse pro Box nicht finden!");
    EmptyLines(2);
    store::WriteMailLine("Die Liste der abgegebenen Stimmen (nach Box sortiert):");
  } else {
    store::WriteMailLine("Die Liste der abgegebenen Stimmen in alphabetischer Reihenfolge:");
  }
  EmptyLines(1);
  CopyTemporaryFile(operation, count.voteList,
                    " * Fehler: Konnte sortierte Liste der Stimmen nicht finden!");
}

void MailResults(std::size_t slot, const state::MailRecord* stop) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const KindProperties& properties = PropertiesOf(KindOf(ballot));
  std::string_view list = ResultRecipients(ballot);
  std::string_view entry;
  // If there is no recipient, neither a mail nor a count is made.
  while (NextRecipient(list, entry)) {
    state::MailRecord& result = state::replyMail;
    // All turns share the one replyMail, so its head is set up anew for each recipient. This has
    // to come before the address and subject are filled in, since ClearMail would wipe them.
    if (stop != nullptr) {
      state::PrepareReply(*stop);
    } else {
      state::ClearMail(result);
    }
    AddressTo(result, entry);
    text::Assign(result.subject,
                 stop != nullptr ? properties.control.stopWord : properties.run.resultSubject);
    text::Append(result.subject, ballot.name);
    if (stop == nullptr) {
      text::Assign(result.refId, ballot.publicationId);
      result.refMsgId = ballot.publicationMsgId;
    }
    BeginShortReply();
    if (stop != nullptr) {
      store::WriteMailText(stop->sender);
      store::WriteMailLine(properties.control.stoppedBy);
      store::EndMailLine();
    }
    // resultMail keeps its default of true, so these mails can carry the objection line, after a
    // stop as well.
    WriteCfvResult(slot);
    store::EndMail();
  }
}

}  // namespace ballots
