#include "store/infile_writer.h"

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

void PutField(char key, std::string_view field) {
  if (field.empty()) return;
  const char keyText[1] = {key};
  Put({keyText, 1});
  Put(field);
  PutLineEnd();
}

void LogPartHeader(const state::MailRecord& m, std::string_view id) {
  runlog::LogPart(" > ");
  runlog::LogPart(id);
  runlog::LogPart(": ");
  runlog::LogPart(m.sender);
  if (!m.group.empty()) {
    runlog::LogPart(" in ");
    runlog::LogLine(m.group);
  } else {
    runlog::LogPart(" an ");
    runlog::LogLine(m.recipient);
  }
}

void WritePartHeader(const state::MailRecord& m, std::string_view id) {
  const bool firstPart = writer.partNumber <= 1;
  std::array<char, 8> digits;
  const std::string_view part = Decimal(writer.partNumber, digits);

  Put("#");
  Put(id);
  PutLineEnd();
  LogPartHeader(m, id);

  PutField('-', m.refId);
  if (!m.msgId.empty()) {
    Put("I");
    Put(m.msgId);
    if (!firstPart) {
      Put(":");
      Put(part);
    }
    PutLineEnd();
  }
  if (firstPart || !state::settings.verticalSplitting) PutField('R', m.refMsgId);
  PutField('V', m.sender);
  PutField('A', m.recipient);
  if (!m.subject.empty()) {
    Put("W");
    Put(m.subject);
    if (!firstPart) {
      Put(" (");
      Put(part);
      Put(")");
    }
    PutLineEnd();
  }
  PutField('F', m.followupTo);
  PutField('O', m.oText);
  PutField('E', m.dateTime);
  if (!m.group.empty()) {
    PutField('G', m.group);
    Put("D");
    Put(text::View({&m.distribution, 1}));
    PutLineEnd();
  }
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

void BeginMailWithId(state::MailRecord& mail, std::string_view id) {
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

void WriteFormedMailLine(std::string_view formed) {
  if (writer.lineLength != 1) {
    WriteMailLine(formed.substr(1, formed.size() - 3));
    return;
  }
  const auto size = static_cast<std::uint32_t>(formed.size());
  MakeRoomFor(size);
  Put(formed);
  writer.partSize += size;
  runlog::FlushInDebugMode(runlog::infileHandle);
}

void EndMail() {
  EndMailLine();
  WriteSignature();
  WriteClosingLine();
}

}  // namespace store
