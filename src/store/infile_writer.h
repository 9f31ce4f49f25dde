// The one writer of the INFILE, the exchange file that the box imports after the run.
//
// The INFILE is a sequence of mail parts, every line ending with CR LF:
//   "#" + message identifier
//   header lines, key character + field, in this order and only for non-empty fields:
//     "-" refId, "I" msgId (":" + part number from part 2 on),
//     "R" refMsgId (not from part 2 on with VerticalSplitting), "V" sender, "A" recipient,
//     "W" subject (" (" + part number + ")" from part 2 on), "F" followupTo, "O" oText,
//     "E" dateTime, "G" group, "D" distribution (only directly after a "G" line)
//   body lines, each ":" + one line of text
// A mail ends where the next "#" begins; there is no end marker.
//
// A message identifier is "QZ", six letters and two digits: the letters are the base-26
// digits of a counter C taken from the start time of the run, the digits a sub-counter K
// that carries into C after 99. The identifiers of a later run thus stay clear of those of
// an earlier one as long as no run draws more than 100 identifiers per second.
//
// A body that grows beyond MaxMessageSize bytes (body lines with their CR LF) is split into
// further parts, each with a header of its own built from the record given to BeginMail.
#ifndef TALLYRIX_STORE_INFILE_WRITER_H_
#define TALLYRIX_STORE_INFILE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state/mail_records.h"
#include "text/fixed_text.h"

namespace store {

// Bytes of body text a line can hold behind its leading ":"; more is dropped.
inline constexpr std::size_t kMailLineText = 1024;

// Counter from runlog::startDate/startTime, K := 0, line buffer ":", no mail open.
void InitInfileWriter();
// Sets C (and K := 0); lets a caller reproduce a known identifier sequence.
void SetMessageCounter(std::uint32_t c);
// Draws the next identifier into id (cut to its capacity).
void NextMessageId(text::Text id);

// Starts a mail from mail and writes the header of its first part into runlog::infileHandle;
// id receives the mail's identifier. A refId without "@" is emptied in the caller's record,
// since only identifiers the box gave can be referred to.
// REQUIRES: no mail is open.
void BeginMail(state::MailRecord& mail, text::Text id);
// BeginMail under an identifier drawn before by NextMessageId: for a mail whose identifier
// is stored before the mail is written.
void BeginMailWithId(state::MailRecord& mail, std::string_view id);
// The mails begun in this run, so that a caller can tell whether a command answered.
std::uint32_t MailsBegun();
// Appends s to the body line being built.
void WriteMailText(std::string_view s);
// WriteMailText(s), then EndMailLine().
void WriteMailLine(std::string_view s);
// Writes the body line being built (starting a new part when it would not fit) and begins
// an empty one.
void EndMailLine();
// Writes body lines that are already in their INFILE form, each ":" + text + CR LF, with
// texts that hold no CR, LF or NUL and at most kMailLineText bytes: as WriteMailLine(text)
// for each of them, for lines that are written over and over (template lines) and need not
// be built again each time.
void WriteFormedMailLines(std::string_view lines);
// Writes the pending line, the signature and the closing line, and ends the mail.
void EndMail();

}  // namespace store

#endif  // TALLYRIX_STORE_INFILE_WRITER_H_
