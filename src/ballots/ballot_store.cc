/*
 * Makes a change to the ballot table permanent or takes it back. StoreTable writes the data file
 * and restores the caller's copy on failure; StoreOrRefuse adds the answer to the sender.
 * DeleteBallotFile logs a file that could not be removed.
 */
#include "ballots/ballot_store.h"
#include "ballots/ballot_access.h"

#include "fileio/file_io.h"
#include "mail/answer_form.h"
#include "runlog/log.h"
#include "store/datafile.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {

bool StoreTable(const TableCopy& before, std::string_view operation, std::string_view name) {
  if (store::WriteDatafile()) return true;
  runlog::LogTagged(" * ", operation,
                    {"Datenfile nicht gespeichert, Änderung an '"_cp, name, "' verworfen"});
  // The whole table is put back rather than one slot, so a command that touched several ballots is
  // undone in one step.
  state::ballotTable = before;
  return false;
}

bool StoreOrRefuse(const KindProperties& kind, const state::MailRecord& mail,
                   const TableCopy& before, std::string_view operation, std::string_view name) {
  if (StoreTable(before, operation, name)) return true;
  text::Assign(state::PlaceholderValue(state::Placeholder::kFehler), kNotStored);
  mail::DoAnswerForm(&mail, kind.templates.error);
  return false;
}

void DeleteBallotFile(std::string_view operation, std::string_view file) {
  if (fileio::DeleteFile(file) || !fileio::FileExists(file)) return;
  runlog::LogTagged(" * ", operation, {"Datei '", file, "' konnte nicht gelöscht werden!"_cp});
}

}  // namespace ballots
