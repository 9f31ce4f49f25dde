#include "store/infile_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/program.h"
#include "runlog/run_state.h"
#include "state/settings.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace store {

namespace {

constexpr std::uint32_t kLetterRange = 308915776;  // 26^6
constexpr std::size_t kLineCapacity = 1 + kMailLineText;
// A mail line goes out with its line end in one piece.
constexpr std::size_t kLineBuffer = kLineCapacity + 2;

struct WriterState {
  std::uint32_t counter = 0;     // C
  std::uint8_t subCounter = 0;   // K, 0..99
  state::MailRecord savedMail;   // headers of the parts after the first
  std::uint16_t partNumber = 0;  // 1 for the first part of the current mail
  text::FixedText<32> previousPartId;
  std::array<char, kLineBuffer> line{};  // always begins with ":"
  std::size_t lineLength = 0;
  std::uint32_t partSize = 0;  // body bytes of the current part, CR LF included
  std::uint32_t mailsBegun = 0;
};

WriterState writer;

// The log writers keep quiet without a log; the INFILE writer does the same without INFILE.
// Every piece of a header is a field's text or a literal, none with a NUL to cut it.
void Put(std::string_view s) {
  if (runlog::infileHandle == nullptr) return;
  std::uint32_t put = 0;
  fileio::WriteBytes(runlog::infileHandle, s.data(), static_cast<std::uint32_t>(s.size()), put);
}

void PutLineEnd() {
  if (runlog::infileHandle != nullptr) fileio::WriteLn(runlog::infileHandle);
}

std::string_view Decimal(std::uint16_t n, std::array<char, 8>& digits) {
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), n);
  return {digits.data(), static_cast<std::size_t>(result.ptr - digits.data())};
}

// A part's header is put together here and written at once; its fields cannot fill it.
struct HeaderText {
  std::array<char, 4096> bytes;
  std::size_t length = 0;

  void Add(std::string_view s) {
    const std::size_t n = std::min(s.size(), bytes.size() - length);
    s.copy(bytes.data() + length, n);
    length += n;
  }
  void EndLine() { Add("\r\n"); }
  template <std::size_t N>
  void Field(char key, const text::FixedText<N>& field) {
    if (field.empty()) return;
    Add({&key, 1});
    Add(field.view());
    EndLine();
  }
};

void LogPartHeader(const state::MailRecord& m, std::string_view id) {
  const bool group = !m.group.empty();
  runlog::LogParts({" > ", id, ": ", m.sender, group ? " in " : " an "});
  runlog::LogLine(group ? m.group.view() : m.recipient.view());
}

void WritePartHeader(const state::MailRecord& m, std::string_view id) {
  const bool firstPart = writer.partNumber <= 1;
  std::array<char, 8> digits;
  const std::string_view part = Decimal(writer.partNumber, digits);

  HeaderText h;
  h.Add("#");
  h.Add(id);
  h.EndLine();
  LogPartHeader(m, id);

  h.Field('-', m.refId);
  if (!m.msgId.empty()) {
    h.Add("I");
    h.Add(m.msgId);
    if (!firstPart) {
      h.Add(":");
      h.Add(part);
    }
    h.EndLine();
  }
  if (firstPart || !state::settings.verticalSplitting) h.Field('R', m.refMsgId);
  h.Field('V', m.sender);
  h.Field('A', m.recipient);
  if (!m.subject.empty()) {
    h.Add("W");
    h.Add(m.subject);
    if (!firstPart) {
      h.Add(" (");
      h.Add(part);
      h.Add(")");
    }
    h.EndLine();
  }
  h.Field('F', m.followupTo);
  h.Field('O', m.oText);
  h.Field('E', m.dateTime);
  if (!m.group.empty()) {
    h.Field('G', m.group);
    h.Add("D");
    h.Add(text::View({&m.distribution, 1}));
    h.EndLine();
  }
  Put({h.bytes.data(), h.length});
  runlog::FlushInDebugMode(runlog::infileHandle);
}

void StartNextPart() {
  ++writer.partNumber;
  if (state::settings.verticalSplitting) {
    text::Assign(writer.savedMail.refId, writer.previousPartId);
  }
  text::FixedText<32> id;
  NextMessageId(id);
  WritePartHeader(writer.savedMail, id);
  writer.previousPartId = id;
  writer.partSize = 0;
}

void ResetLine() {
  writer.line[0] = ':';
  writer.lineLength = 1;
}

void WriteSignature() {
  const std::string_view signature = state::settings.signature;
  if (signature.empty()) return;
  if (signature[0] != '@') {
    WriteMailLine(signature);
    return;
  }
  const std::string_view fileName = signature.substr(1);
  fileio::File file = nullptr;
  if (!fileio::OpenFile(file, fileName, fileio::Access::kReadOnly)) {
    runlog::LogLine(" * Konnte Datei für Signature '"_cp, fileName, "' nicht öffnen!"_cp);
    return;
  }
  text::FixedText<1024> line;
  while (!fileio::AtEnd(file)) {
    fileio::ReadLine(file, line);
    WriteMailLine(line);
  }
  fileio::CloseFile(file);
}

void WriteClosingLine() {
  WriteMailText(runlog::Banner());
  WriteMailLine(runlog::Timestamp());
}

}  // namespace

void InitInfileWriter() {
  const std::uint32_t day = dates::DayNumber(runlog::startDate);
  const dates::Time& t = runlog::startTime;
  // Unsigned arithmetic: the product wraps modulo 2^32 as intended.
  SetMessageCounter(((day * 24u + t.hour) * 60u + t.minute) * 60u + t.second);
  writer.savedMail = state::MailRecord{};
  writer.partNumber = 0;
  writer.previousPartId = {};
  writer.partSize = 0;
  ResetLine();
}

void SetMessageCounter(std::uint32_t c) {
  writer.counter = c;
  writer.subCounter = 0;
}

void NextMessageId(text::Text id) {
  std::array<char, 10> chars = {'Q', 'Z'};
  std::uint32_t letters = writer.counter % kLetterRange;
  for (std::size_t i = 7; i >= 2; --i) {
    chars[i] = static_cast<char>('A' + letters % 26);
    letters /= 26;
  }
  chars[8] = static_cast<char>('0' + writer.subCounter / 10);
  chars[9] = static_cast<char>('0' + writer.subCounter % 10);
  text::Assign(id, {chars.data(), chars.size()});

  if (++writer.subCounter > 99) {
    ++writer.counter;
    writer.subCounter = 0;
  }
}

void BeginMail(state::MailRecord& mail, text::Text id) {
  text::FixedText<32> first;
  NextMessageId(first);
  text::Assign(id, first);
  BeginMailWithId(mail, first.view());
}

std::uint32_t MailsBegun() {
  return writer.mailsBegun;
}

void BeginMailWithId(state::MailRecord& mail, std::string_view id) {
  ++writer.mailsBegun;
  if (text::Find(mail.refId, "@") == text::kNotFound) mail.refId = {};
  writer.partNumber = 1;
  text::FixedText<32> first;
  text::Assign(first, id);
  WritePartHeader(mail, first);
  writer.savedMail = mail;
  writer.previousPartId = first;
  writer.partSize = 0;
}

void WriteMailText(std::string_view s) {
  const std::size_t room = kLineCapacity - writer.lineLength;
  const std::size_t n = s.size() < room ? s.size() : room;
  s.copy(writer.line.data() + writer.lineLength, n);
  writer.lineLength += n;
}

void WriteMailLine(std::string_view s) {
  WriteMailText(s);
  EndMailLine();
}

namespace {

// Starts the next part when a body line of size bytes (CR LF included) would not fit.
void MakeRoomFor(std::uint32_t size) {
  // Signed and wide: a negative MaxMessageSize splits like 0 does.
  if (std::int64_t{writer.partSize} + size > std::int64_t{state::settings.maxMessageSize}) {
    StartNextPart();
  }
}

}  // namespace

void EndMailLine() {
  const std::uint32_t size = static_cast<std::uint32_t>(writer.lineLength) + 2;
  MakeRoomFor(size);
  // What the line holds behind a NUL is not written, as for every text.
  const char* const text = writer.line.data();
  const void* nul = std::memchr(text, '\0', writer.lineLength);
  if (runlog::infileHandle != nullptr) {
    std::uint32_t put = 0;
    if (nul == nullptr) {
      writer.line[writer.lineLength] = '\r';
      writer.line[writer.lineLength + 1] = '\n';
      fileio::WriteBytes(runlog::infileHandle, text, writer.lineLength + 2, put);
    } else {
      fileio::WriteBytes(runlog::infileHandle, text, static_cast<const char*>(nul) - text, put);
      PutLineEnd();
    }
  }
  writer.partSize += size;
  runlog::FlushInDebugMode(runlog::infileHandle);
  ResetLine();
}

void WriteFormedMailLines(std::string_view lines) {
  const auto size = static_cast<std::uint32_t>(lines.size());
  // As a rule they all fit into the part and go out at once; otherwise, or when each line
  // is to be flushed or follows pending text, one by one.
  if (writer.lineLength == 1 && !runlog::InDebugMode() &&
      std::int64_t{writer.partSize} + size <= std::int64_t{state::settings.maxMessageSize}) {
    Put(lines);
    writer.partSize += size;
    return;
  }
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n') + 1;
    WriteMailLine(lines.substr(1, end - 3));
    lines.remove_prefix(end);
  }
}

void EndMail() {
  EndMailLine();
  WriteSignature();
  WriteClosingLine();
}

}  // namespace store
