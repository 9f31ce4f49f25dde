// A command that changes the ballot table stores it before it confirms anything, so that no
// reply, publication, notice or result mail tells of a change that a failing disk has lost.
// A change that cannot be stored is undone: the table is put back as it was before the
// command, the command removes what it created, and its sender learns that nothing was done.
// The end of the run stores the table once more, with what no command confirms (the
// publication identifiers of the box's log blocks).
//
// Every handler that changes the table goes through here, for both kinds:
//   TableCopy before = state::ballotTable;
//   ... change the table ...
//   if (!StoreOrRefuse(kind, mail, before, kind.operations.create, ballot.name)) return;
//   ... confirm ...
#ifndef TALLYRIX_BALLOTS_BALLOT_STORE_H_
#define TALLYRIX_BALLOTS_BALLOT_STORE_H_

#include <array>
#include <string_view>

#include "ballots/ballot_kind.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "text/cp437.h"

namespace ballots {

// The table as it was before a command changed it.
using TableCopy = std::array<state::BallotRecord, state::kBallotSlots>;

// "#FEHLER" of a command whose change could not be stored.
inline constexpr std::string_view kNotStored =
    "Ihr Auftrag konnte nicht gespeichert werden und wurde nicht ausgeführt; bitte später "
    "noch einmal versuchen."_cp;

// Stores the table in the data file (store::WriteDatafile). FALSE when it could not: the
// log has " * (" + operation + "): ..." naming the ballot whose change was dropped, and the
// table is before again (name may lie in the changed table: it is logged first).
bool StoreTable(const TableCopy& before, std::string_view operation, std::string_view name);

// StoreTable; when it fails, the sender of the mail gets the kind's error template with
// "#FEHLER" := kNotStored.
// REQUIRES: replyMail prepared for the mail (PrepareReply).
bool StoreOrRefuse(const KindProperties& kind, const state::MailRecord& mail,
                   const TableCopy& before, std::string_view operation, std::string_view name);

// Deletes a file of a ballot that the stored table no longer names. A missing file is no
// error; one that stays is logged, as an orphan that nothing will remove.
void DeleteBallotFile(std::string_view operation, std::string_view file);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_STORE_H_
