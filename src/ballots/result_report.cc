#include "ballots/result_report.h"

#include <string_view>

#include "ballots/ballot_access.h"
#include "ballots/ballot_mail.h"
#include "ballots/vote_count.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "store/infile_writer.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

namespace {

void EmptyLines(int n) {
  for (int i = 0; i < n; ++i) store::EndMailLine();
}

// A temporary file is of no use once copied, nor when it cannot be read.
void DeleteTemporaryFile(std::string_view operation, const text::FixedText<256>& name) {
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

}  // namespace

void WriteCfvResult(std::size_t slot) {
  const state::BallotRecord& ballot = state::ballotTable[slot];
  const std::string_view operation = PropertiesOf(KindOf(ballot)).operations.writeResult;
  CountingArea votes = ReadVotes(slot);
  const CountResult count = CountVotes(slot, votes);
  EmptyLines(2);
  WriteVoteResult(slot, count);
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
  while (NextRecipient(list, entry)) {
    state::MailRecord& result = state::replyMail;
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
    WriteCfvResult(slot);
    store::EndMail();
  }
}

}  // namespace ballots
