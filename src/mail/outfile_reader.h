// The reader of the OUTFILE, the exchange file in which the box hands the daemon its mail.
//
// Every line is classified by its first character; the rest of the line is its value,
// never trimmed. The file is a sequence of items:
//   a mail:       "#" + identifier (the line holds an "@"), header lines keyed by their
//                 first character, then body lines ":" + text up to the first line that
//                 does not begin with ":". A header directly followed by a "#" line has no
//                 body and is passed over.
//   a log block:  exactly "#LOG", then groups ":#" + identifier, followed by ":=" new
//                 identifier, ":!=" message id, ":?" remark; reports what the box made of
//                 the daemon's own publications.
//   a head block: exactly "#HEAD", then ":U" + user and ":I" + box; the daemon's address.
// Anything else between items is skipped.
//
// Only CR and LF end a line; a Ctrl-Z inside a line is dropped from its text. Lines are
// read into lineBuffer (1024 characters); a longer line arrives in pieces, and only its
// first piece is classified, so nothing a sender writes inside a line can begin a mail, a
// header field or a block. Further pieces of a body line reach the handlers as further
// body lines of the same mail (of up to 1024 characters, with no ":" in front); the rest
// of any other line is dropped, that of a header or block line with a warning in the log.
//
// ReadMail reads only a mail's header; the body stays in the file and each handler reads
// it from outfilePos on, by the convention of BeginBody / ReadBodyLine. The file is read
// once, front to back; the only seeks go back to line starts already seen, so the file must
// be one that can seek (SpoolOutfile).
#ifndef TALLYRIX_MAIL_OUTFILE_READER_H_
#define TALLYRIX_MAIL_OUTFILE_READER_H_

#include <cstdint>

#include "state/mail_records.h"
#include "text/fixed_text.h"

namespace mail {

// Where the next line (or further piece of a body line) to be examined begins. Every
// reader of the OUTFILE stores the start of each line here before reading it.
extern std::uint32_t outfilePos;
// The OUTFILE line just read; shared with the handlers.
extern text::FixedText<1025> lineBuffer;
// The daemon's own address as the box reports it in a head block; "Poster" otherwise.
// Publications name it as their follow-up target.
extern text::FixedText<256> followupAddress;

// outfilePos := 0, lineBuffer empty, followupAddress := "Poster".
void InitOutfileReader();

// The reader goes back to line starts, which a pipe or a terminal cannot do: such an
// OUTFILE is copied into a temporary file in TmpPath, which then stands in its place as
// runlog::outfileHandle. FALSE when the copy could not be made; the handle is then left as
// it was. REQUIRES: runlog::outfileHandle is open and not yet read.
bool SpoolOutfile();
// Closes the OUTFILE and removes the copy, if one was made.
void CloseOutfile();

// Reads the next mail's header from outfilePos on into mail, carrying out the log and
// head blocks met on the way. TRUE: a mail with a body was read, and outfilePos is its
// first body line. FALSE: no mail before the end of the file, or the mail found has no
// body; the record is then of no use. Only fields whose lines are met are overwritten.
// REQUIRES: runlog::outfileHandle is open.
bool ReadMail(state::MailRecord& mail);

// Replaces the first "##" of the subject by the text of the first body line that begins
// with "##" (after trimming). The OUTFILE and outfilePos are left at the first body line.
void ContinueSubject(state::MailRecord& mail);

// Body access for the handlers: BeginBody repositions the OUTFILE to outfilePos; each
// ReadBodyLine stores the line start in outfilePos, reads the line (or its next piece)
// into lineBuffer and gives the text behind its ":" (a further piece whole) in line, which
// may be lineBuffer itself. FALSE at the end of the file and at a line that does not begin
// with ":", which ends the body; outfilePos and the OUTFILE then stand at that line, so
// the next ReadMail examines it.
void BeginBody();
bool ReadBodyLine(text::Text line);

}  // namespace mail

#endif  // TALLYRIX_MAIL_OUTFILE_READER_H_
