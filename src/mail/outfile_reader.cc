#include "mail/outfile_reader.h"

#include "state/ballot_table.h"

#include <array>
#include <string>
#include <string_view>

#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/settings.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace mail {

std::uint32_t outfilePos = 0;
text::FixedText<256> followupAddress;

namespace {

constexpr std::string_view kNoFollowupAddress = "Poster";

// The DOS name of the OUTFILE's copy; empty while the OUTFILE is read in place.
std::string outfileCopy;

// The whole of the source, from its position on, appended to the copy; FALSE on any error
// in reading or writing.
bool CopyRest(fileio::File source, fileio::File copy) {
  std::array<char, fileio::kBufferSize> chunk;
  std::uint32_t got = 0;
  do {
    fileio::ReadBytes(source, chunk.data(), chunk.size(), got);
    std::uint32_t put = 0;
    fileio::WriteBytes(copy, chunk.data(), got, put);
  } while (got == chunk.size());
  fileio::FlushFile(copy);
  return fileio::FileStatus(source) == 0 && fileio::FileStatus(copy) == 0;
}

bool AtEnd() {
  return fileio::AtEnd(runlog::outfileHandle);
}

// Only CR and LF end a line of the OUTFILE; a longer line is read in pieces of a line
// buffer. midLine: the file stands behind a piece that was cut, so what comes next is no
// line of its own and never begins a mail, a header field or a block.
bool midLine = false;
// The piece NextLine read last: where it began and whether it went on from a cut one, so
// that going back to it, as nearly every repositioning does, needs no look at the file.
std::uint32_t lastPieceStart = 0;
bool lastPieceContinued = false;

// A piece begins a line when a line end stands before it. REQUIRES: pos > 0.
bool LineStartsAt(std::uint32_t pos) {
  char before = 0;
  std::uint32_t got = 0;
  fileio::SetPos(runlog::outfileHandle, fileio::Origin::kFromStart,
                 static_cast<std::int32_t>(pos - 1));
  fileio::ReadBytes(runlog::outfileHandle, &before, 1, got);
  return got == 0 || before == '\r' || before == '\n';
}

// Back to outfilePos: the start of a line, or of a piece of a body line, already seen.
void Reposition() {
  if (outfilePos == 0) {
    midLine = false;
  } else {
    midLine = outfilePos == lastPieceStart ? lastPieceContinued : !LineStartsAt(outfilePos);
  }
  fileio::SetPos(runlog::outfileHandle, fileio::Origin::kFromStart,
                 static_cast<std::int32_t>(outfilePos));
}

// Back to the start of the line just read, which ended a block or a body.
void BackToLine() {
  midLine = false;
  fileio::SetPos(runlog::outfileHandle, fileio::Origin::kFromStart,
                 static_cast<std::int32_t>(outfilePos));
}

// A line of the OUTFILE, or a piece of one.
using LineBuffer = text::FixedText<1025>;
// The buffer of the mail loop's lines: every read ends its line with a NUL, and nothing
// behind that is looked at, so it is not cleared for every mail.
using ReadBuffer = std::array<char, 1025>;

// Stores where the line (or the piece) begins, then reads it into buffer. At the end of
// the file the line is empty.
std::string_view NextLine(text::Text buffer) {
  outfilePos = fileio::GetPos(runlog::outfileHandle);
  lastPieceStart = outfilePos;
  lastPieceContinued = midLine;
  const fileio::LinePiece piece = fileio::ReadLinePiece(runlog::outfileHandle, buffer);
  midLine = piece.continues;
  return {buffer.data(), piece.length};
}

// Reads on to the end of the line whose piece was just read.
void SkipRestOfLine() {
  static LineBuffer rest;
  while (midLine) midLine = fileio::ReadLinePiece(runlog::outfileHandle, rest).continues;
}

// The rest of a line that only a body may have: a header field or a service block line
// holds what fits in the buffer.
void DropRestOfLine() {
  if (!midLine) return;
  SkipRestOfLine();
  runlog::LogTagged(" ! ", "ReadMail", {"Zeile länger als 1024 Zeichen, Rest übergangen"_cp});
}

bool BeginsWith(std::string_view line, char c) {
  return !line.empty() && line.front() == c;
}

bool Contains(std::string_view line, char c) {
  return line.find(c) != std::string_view::npos;
}

// The record field a header line fills, by the line's first character; empty for a key
// that the daemon does not read (the box's "F" lines among them).
text::Text HeaderField(state::MailRecord& mail, char key) {
  switch (key) {
    case '-':
      return mail.refId;
    case 'A':
      return mail.recipient;
    case 'E':
      return mail.dateTime;
    case 'G':
      return mail.group;
    case 'I':
      return mail.msgId;
    case 'N':
      return mail.programName;
    case 'O':
      return mail.oText;
    case 'R':
      return mail.refMsgId;
    case 'V':
      return mail.sender;
    case 'W':
      return mail.subject;
    default:
      return {};
  }
}

// TRUE at the first body line, FALSE at the next item or the end of the file (so a header
// line that ends the file is no mail); outfilePos is then the start of that line.
bool ReadHeader(state::MailRecord& mail) {
  ReadBuffer buffer;
  while (!AtEnd()) {
    const std::string_view line = NextLine(buffer);
    if (BeginsWith(line, '#')) return false;
    if (BeginsWith(line, ':')) return true;
    DropRestOfLine();
    if (line.empty()) continue;
    const text::Text field = HeaderField(mail, line.front());
    if (!field.empty()) text::Assign(field, line.substr(1));
  }
  return false;
}

// The slot whose publication carries this identifier; the highest one when several do.
std::size_t FindPublication(std::string_view identifier) {
  for (std::size_t slot = state::kBallotSlots; slot-- > 0;) {
    const state::BallotRecord& ballot = state::ballotTable[slot];
    if (ballot.IsFree() || ballot.publicationId.empty()) continue;
    if (ballot.publicationId.view() == identifier) return slot;
  }
  return state::kNoBallot;
}

void LogBlockLine(std::string_view key, std::string_view relation, std::string_view value) {
  runlog::LogPart(" : ");
  runlog::LogPart(key);
  runlog::LogPart(relation);
  runlog::LogLine(value);
}

// One value line of a group (its ":" removed); slot is the group's ballot or kNoBallot.
void ApplyLogValue(std::string_view value, std::string_view key, std::size_t slot) {
  state::BallotRecord* ballot = slot == state::kNoBallot ? nullptr : &state::ballotTable[slot];
  if (value.starts_with('=')) {
    value.remove_prefix(1);
    LogBlockLine(key, " = ", value);
    if (ballot) text::Assign(ballot->publicationId, value);
  } else if (value.starts_with("!=")) {
    value.remove_prefix(2);
    LogBlockLine(key, " != ", value);
    if (ballot) text::Assign(ballot->publicationMsgId, value);
  } else if (value.starts_with('?')) {
    value.remove_prefix(1);
    LogBlockLine(key, " ? ", value);
  }
}

// The group of a log block being read: its key text for the log and its ballot.
struct LogGroup {
  text::FixedText<32> key;
  std::size_t slot = state::kNoBallot;
  bool open = false;
};

// FALSE for the line that ends the block.
bool ApplyLogLine(std::string_view line, LogGroup& group) {
  if (!BeginsWith(line, ':')) return false;
  const std::string_view value = line.substr(1);
  if (!value.starts_with('#')) {
    if (!group.open) return false;
    ApplyLogValue(value, group.key, group.slot);
    return true;
  }
  // An identifier with "@" is a mail's, never one of the daemon's publications.
  if (Contains(value, '@')) return false;
  text::Assign(group.key, value);
  group.slot = FindPublication(value.substr(1));
  group.open = true;
  return true;
}

// The box reports under which identifiers it filed the daemon's publications. Leaves the
// OUTFILE at the line that ended the block.
void ApplyLogBlock() {
  LogGroup group;
  LineBuffer buffer;
  while (!AtEnd()) {
    const std::string_view line = NextLine(buffer);
    if (!ApplyLogLine(line, group)) {
      BackToLine();
      return;
    }
    DropRestOfLine();
  }
}

// The box names the daemon's own user ("U") and box ("I"). Leaves the OUTFILE at the line
// that ended the block.
void ApplyHeadBlock() {
  text::FixedText<256> address;
  text::Assign(address, " @ ");
  bool sawUser = false;
  bool sawBox = false;
  LineBuffer buffer;
  while (!AtEnd()) {
    const std::string_view line = NextLine(buffer);
    if (!BeginsWith(line, ':')) {
      BackToLine();
      break;
    }
    DropRestOfLine();
    const std::string_view value = line.substr(1);
    if (value.starts_with('U')) {
      std::string joined(value.substr(1));
      joined += address.view();
      text::Assign(address, joined);
      sawUser = true;
    } else if (value.starts_with('I')) {
      text::Append(address, value.substr(1));
      sawBox = true;
    }
  }
  if (sawUser && sawBox && !state::settings.followupToPoster) followupAddress = address;
}

}  // namespace

void InitOutfileReader() {
  outfilePos = 0;
  midLine = false;
  lastPieceStart = 0;
  lastPieceContinued = false;
  outfileCopy.clear();
  text::Assign(followupAddress, kNoFollowupAddress);
}

bool SpoolOutfile() {
  if (fileio::CanReposition(runlog::outfileHandle)) return true;
  fileio::File copy = nullptr;
  std::string name(state::settings.tmpPath.view());
  if (!fileio::CreateTempFile(copy, name, fileio::Access::kReadWrite)) return false;
  if (!CopyRest(runlog::outfileHandle, copy)) {
    fileio::CloseFile(copy);
    fileio::DeleteFile(name);
    return false;
  }
  runlog::TraceTagged("SpoolOutfile", {"Outfile nach '", name, "' kopiert"});
  fileio::CloseFile(runlog::outfileHandle);
  fileio::SetPos(copy, fileio::Origin::kFromStart, 0);
  runlog::outfileHandle = copy;
  outfileCopy = name;
  return true;
}

void CloseOutfile() {
  fileio::CloseFile(runlog::outfileHandle);
  if (outfileCopy.empty()) return;
  fileio::DeleteFile(outfileCopy);
  outfileCopy.clear();
}

bool ReadMail(state::MailRecord& mail) {
  Reposition();
  // A handler may have left the body inside a long line.
  SkipRestOfLine();
  ReadBuffer buffer;
  std::string_view line;
  for (;;) {
    do {
      line = NextLine(buffer);
      if (!BeginsWith(line, '#') || !Contains(line, '@')) SkipRestOfLine();
    } while (!BeginsWith(line, '#') && !AtEnd());
    if (!BeginsWith(line, '#')) return false;
    if (Contains(line, '@')) {
      DropRestOfLine();
      break;
    }
    if (line == "#LOG") {
      ApplyLogBlock();
    } else if (line == "#HEAD") {
      ApplyHeadBlock();
    }
    if (AtEnd()) return false;
  }
  text::Assign(mail.id, line.substr(1));
  if (!ReadHeader(mail)) return false;
  // Also for a mail whose only body line ends the file: its subject must not depend on
  // whether another item follows.
  if (text::Find(mail.subject.view(), "##") != text::kNotFound) ContinueSubject(mail);
  return true;
}

void ContinueSubject(state::MailRecord& mail) {
  const std::uint32_t firstBodyLine = outfilePos;
  BodyReader body = BeginBody();
  for (std::string_view line; body.Next(line);) {
    line = text::TrimmedView(line);
    if (!line.starts_with("##")) continue;
    text::ReplaceFirst(mail.subject, "##", text::TrimmedView(line.substr(2)));
    break;
  }
  outfilePos = firstBodyLine;
  Reposition();
}

bool BodyReader::Next(std::string_view& line) {
  const bool furtherPiece = midLine;
  line = NextLine(raw);
  if (furtherPiece) return true;
  if (!BeginsWith(line, ':')) {
    // The file stays at the line that ended the body, also for a further call.
    BackToLine();
    return false;
  }
  line.remove_prefix(1);
  return true;
}

void BodyReader::Again() {
  Reposition();
}

BodyReader BeginBody() {
  Reposition();
  return {};
}

}  // namespace mail
