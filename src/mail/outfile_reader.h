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
// read in pieces of 1024 characters, and of a longer line only its first piece is
// classified, so nothing a sender writes inside a line can begin a mail, a header field or
// a block. Further pieces of a body line reach the handlers as further body lines of the
// same mail (of up to 1024 characters, with no ":" in front); the rest of any other line
// is dropped, that of a header or block line with a warning in the log.
//
// ReadMail reads only a mail's header; the body stays in the file and the handler reads it
// through a BodyReader. The file is read once, front to back; the only seeks go back to
// line starts already seen, so the file must be one that can seek (SpoolOutfile).
#ifndef TALLYRIX_MAIL_OUTFILE_READER_H_
#define TALLYRIX_MAIL_OUTFILE_READER_H_

#include <cstdint>
#include <string_view>

#include "state/mail_records.h"
#include "text/fixed_text.h"

namespace mail {

// The reader's own position: where the next line (or further piece of a body line) to be
// examined begins. The run rewinds it for a new OUTFILE; handlers never touch it.
extern std::uint32_t outfilePos;
// The daemon's own address as the box reports it in a head block; "Poster" otherwise.
// Publications name it as their follow-up target.
extern text::FixedText<256> followupAddress;

// outfilePos := 0, followupAddress := "Poster".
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

// The body of the mail just read, line by line, for its handler.
struct BodyReader {
  // The line last read as it stands in the OUTFILE: ":" and its text, or a further piece;
  // so a handler may also look at the ":".
  text::FixedText<1025> raw;

  // line := the text of the next body line, behind its ":" (a further piece whole); it
  // lives in raw until the next call. FALSE at the end of the file and at a line that does
  // not begin with ":", which ends the body; the OUTFILE then stays at that line, also for
  // further calls, so the next ReadMail examines it.
  bool Next(std::string_view& line);
  // The next call yields the line last read once more: a walk through sections leaves the
  // line that opens the next one to its caller.
  void Again();
};

// A reader from where the OUTFILE was left: the first body line of the mail just read,
// as long as no handler has read its body before.
BodyReader BeginBody();

}  // namespace mail

#endif  // TALLYRIX_MAIL_OUTFILE_READER_H_
