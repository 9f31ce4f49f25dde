// The ballot text: the body of a "Neuer CFV:" or "Ändere CFV:" mail (and of their CFO
// twins), read once into a ballot record.
//
// A body line is a keyword line for keyword K when K occurs in it with only blanks before
// its first occurrence (letter case ignored, umlauts included); the first keyword of this
// list that matches decides, and the value is the text behind K without outer blanks:
//   "Key:"                   key: leading blanks removed, cut to 30, trailing removed
//   "Gruppe:"                group
//   "Rückfragen an:"         queriesTo   (CFO: a keyword only from a vote leader)
//   "Auswertung an:"         resultTo, appended with ", "   (likewise)
//   "Abstimmungstyp:"        "OMOV" / "Personenwahl" anywhere in the line set the flags
//   "Stimmen pro Wähler:"    votesPerVoter; no number gives 65535 (no limit)
//   "Abstimmungsberechtigt:" the first of "lokal", "Betreiber", "Sysop", "MausNet",
//                            "Alle" in the line; none gives mausNetUsers
//   "Letzte Stimmabgabe:"    endDate, a date dd.mm.yyyy
//   "Laufzeit:"              endDate as a running time: n Tag(e) / Woche(n) / Monat(e)
//   "Annahme:", "Einspruchsfrist:", "Zweiter Aufruf:"
//                            the extras of ballots/ballot_extras.h; a line that cannot be
//                            used, or a rule naming an item the whole text does not have,
//                            refuses the ballot (badExtra)
// Only the first valid end of voting counts. Every other line is a free line: it goes to
// the ballot's text file unchanged, and each "[ID]" in it (1 to 4 characters, blanks at
// both ends not counted; ballots/item_ident.h) is an item.
//
// The parser rejects nothing: what it cannot use it logs and skips, and the caller's
// check (CheckCfv) decides about the ballot.
#ifndef TALLYRIX_BALLOTS_BALLOT_TEXT_H_
#define TALLYRIX_BALLOTS_BALLOT_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ballots/ballot_extras.h"
#include "ballots/ballot_kind.h"
#include "fileio/file_io.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "text/fixed_text.h"

namespace ballots {

// What a parse tells besides the record; the confirmation reports the first and the last,
// the check rejects a ballot with the second.
struct ParseFlags {
  // A sender who is no vote leader asked for a class other than localUsers and got it.
  bool forcedLocal = false;
  // The text gave more than 32 items; the first 32 are stored.
  bool tooManyItems = false;
  // CFO: the requested board was replaced by DefaultGrpCFOs.
  bool groupReset = false;
  // Why the first identifier that cannot be an item ("[A,B]", "[*]", "[ ]") cannot be one;
  // the check rejects a ballot with it. Empty when every identifier can.
  text::FixedText<256> badIdent;
  // The result rules, objection period and second call the text gives.
  BallotExtras extras;
  // "#FEHLER" naming the first of their lines that cannot be used; empty when all can.
  text::FixedText<256> badExtra;
};

// An endDate holding a running time of days (until the ballot is started).
dates::Date DurationDate(std::uint16_t days);

// The word of the class in a ballot text ("Alle", "MausNet", "lokal", "Sysop", "Betreiber");
// empty for a stored value out of range.
std::string_view ClassWord(state::Eligibility eligibility);
bool IsDuration(const dates::Date& endDate);

// Reads the body of mail (mail::BeginBody) into ballot and writes its free lines
// to textFile (nothing is written when it is absent). leaderEntry is the sender's entry in
// the vote-leader table, or state::kNoLeader.
// REQUIRES: the fields hold the presets of a new or changed ballot: key, group and
// resultTo empty, endDate year 0, eligibility and flags at the kind's presets, initiator
// and queriesTo set.
// Afterwards the OUTFILE is at the line after the body and every field is final but
// the key, which the caller generates when the text gave none.
ParseFlags ReadCfv(BallotKind kind, const state::MailRecord& mail, state::BallotRecord& ballot,
                   fileio::File textFile, std::size_t leaderEntry);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_TEXT_H_
