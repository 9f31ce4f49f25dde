// Creating, changing and deleting a ballot by mail: "Neuer CFV:", "Ändere CFV:",
// "Lösche CFV:" and their CFO twins, one handler each for both kinds.
//
// A ballot owns two files in the current directory, its text file (base + ".TXT": the free
// lines of its ballot text) and its vote file (base + ".VOT"), with a base name that no
// other ballot has (MakeBallotFileName). Every later command on the ballot but the vote
// must repeat its key in a "Key:" line; the key is the text's own or 16 random letters.
//
// Each handler answers the sender with one reply and writes one outcome line to the log.
// REQUIRES for every handler: mail is the mail just read, its body not yet read.
#ifndef TALLYRIX_BALLOTS_BALLOT_COMMANDS_H_
#define TALLYRIX_BALLOTS_BALLOT_COMMANDS_H_

#include <cstdint>
#include <string_view>

#include "ballots/ballot_access.h"
#include "ballots/ballot_text.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "text/fixed_text.h"

namespace ballots {

// Where the key of a new ballot whose text gives none comes from; FALSE when none could be
// made. dates::NewBallotKey; tests put a failing source here.
using KeySource = bool (*)(text::Text key);
extern KeySource keySource;

// The shortest voting period a ballot may have, in days.
inline constexpr std::uint32_t kMinimumDays = 7;

// The checks after parsing: at least 7 days of voting (a running time, or an end date a
// week from today), at most 32 items, every identifier one that votes can name, at least
// one vote per voter. FALSE with the reason in "#FEHLER".
bool CheckCfv(BallotKind kind, const state::BallotRecord& ballot, const ParseFlags& flags);

// TRUE when the sender may create a CFO without being a vote leader: a paying user of the
// local box, or anybody of another box.
bool MayCreateCfo(std::string_view sender);

// Every handler that changes the table stores it before its reply (ballots/ballot_store.h).
//
// "Neuer CFV:": parses the text into the lowest free slot, creates the two files, mails
// the confirmation with the key. A rejected text, and a ballot whose text or record cannot
// be stored, leave neither slot nor files behind.
void DoNewCfv(BallotKind kind, state::MailRecord& mail);

// "Ändere CFV:": a complete new ballot text, with the ballot's key in its "Key:" line, for
// a ballot that is not running or ended. The new text file is written and synced beside the
// old one, the changed record stored, and only then the new text renamed into place, so a
// failure leaves the ballot exactly as it was.
void DoChangeCfv(BallotKind kind, state::MailRecord& mail);

// "Lösche CFV:": removes a ballot that is not running; the later ballots move down one
// slot. Its files are deleted once the table without it is stored.
void DoDeleteCfv(BallotKind kind, state::MailRecord& mail);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_COMMANDS_H_
