/*
 * Loads the ballot table from the data file and writes it back as a whole. The file is an 8-byte
 * header of magic and version, then one record of fixed size for each used slot. Both ways of
 * reading share Load: ReadDatafile reports to log and console and sets datafileRead, LoadDatafile
 * does neither. WriteDatafile refuses while that flag is false, so a file that could not be read
 * is not replaced by a table that lacks its ballots.
 */
#include "store/datafile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/ballot_record.h"
#include "state/ballot_table.h"
#include "text/console.h"
#include "text/cp437.h"

namespace store {

// Set after each ReadDatafile, so a later read that fails blocks writing again.
bool datafileRead = false;

namespace {

constexpr std::string_view kMagic = "TaRx";
constexpr std::string_view kVersion = "0100";
constexpr std::uint32_t kHeaderSize = 8;
constexpr std::uint32_t kRecordSize = state::kBallotRecordSize;
constexpr std::size_t kKeyChars = 30;

std::string_view DataFileName() {
  return runlog::fileNames.dataFile.view();
}

// The lines about the data file name it.
void LogNamed(std::string_view operation, std::string_view head, std::string_view tail) {
  runlog::LogTagged(" * ", operation, {head, DataFileName(), tail});
}

void TraceNamed(std::string_view operation, std::string_view head, std::string_view tail) {
  runlog::TraceTagged(operation, {head, DataFileName(), tail});
}

// Files of one major version share the record layout; minor versions do not matter.
int MajorVersion(std::string_view version) {
  // Works on character codes, which is enough for a comparison: "0100" and "0150" both give 10 *
  // 48 + 49 = 529, "0200" gives 530.
  return 10 * static_cast<unsigned char>(version[0]) + static_cast<unsigned char>(version[1]);
}

bool HeaderIsValid(fileio::File f) {
  std::array<char, kHeaderSize> header{};
  std::uint32_t got = 0;
  fileio::ReadBytes(f, header.data(), kHeaderSize, got);
  // A file of 1 to 7 bytes ends up here and counts as a wrong format.
  if (got != kHeaderSize) return false;
  const std::string_view bytes(header.data(), header.size());
  return bytes.substr(0, 4) == kMagic && MajorVersion(bytes.substr(4)) == MajorVersion(kVersion);
}

void ReadRecords(fileio::File f) {
  std::array<char, kRecordSize> bytes{};
  // Fills the table from slot 0 and stops at its end or the file's. Slots behind the last record
  // keep what they held.
  for (std::size_t slot = 0; slot < state::kBallotSlots && !fileio::AtEnd(f); ++slot) {
    state::BallotRecord& ballot = state::ballotTable[slot];
    // A short last record overwrites only the bytes it holds; the rest of the slot stays.
    state::EncodeBallot(ballot, bytes);
    std::uint32_t got = 0;
    fileio::ReadBytes(f, bytes.data(), kRecordSize, got);
    state::DecodeBallot(bytes, ballot);
    // Also a short record: its key must be the one the next run reads back.
    ballot.key[kKeyChars] = '\0';
    if (got < kRecordSize) return;
  }
}

void ReportWriteFailure() {
  LogNamed("WriteDatafile", "Konnte Datenfile '", "' nicht schreiben!");
  text::ConsoleLine(" * Fataler Fehler: Konnte Datenfile nicht schreiben!");
}

void WriteRecords(fileio::File f) {
  std::uint32_t put = 0;
  fileio::WriteBytes(f, kMagic.data(), 4, put);
  fileio::WriteBytes(f, kVersion.data(), 4, put);
  std::array<char, kRecordSize> bytes{};
  for (const state::BallotRecord& ballot : state::ballotTable) {
    // Free slots leave no gap in the file: with slots 0 and 2 in use, the ballot of slot 2 comes
    // back in slot 1.
    if (ballot.IsFree()) continue;
    state::EncodeBallot(ballot, bytes);
    fileio::WriteBytes(f, bytes.data(), kRecordSize, put);
  }
}

DatafileOutcome Load(fileio::Access access, bool messages) {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, DataFileName(), access)) {
    if (messages) {
      LogNamed("ReadDatafile", "Konnte Datenfile '", "' nicht lesen!");
      text::ConsoleLine(" * Fataler Fehler: Konnte Datenfile nicht lesen!");
    }
    return DatafileOutcome::kNotReadable;
  }
  if (messages) TraceNamed("ReadDatafile", "Datenfile '", "' geöffnet"_cp);
  // OpenFiles creates the file empty when there is none yet.
  if (fileio::FileLength(f) != 0) {
    // Also moves the file position past the header, so it has to run before ReadRecords.
    if (!HeaderIsValid(f)) {
      fileio::CloseFile(f);
      if (messages) {
        LogNamed("ReadDatafile", "Das Datenfile '", "' hat ein falsches Format!");
        text::ConsoleLine(" * Fataler Fehler: Datenfile hat falsches Format!");
      }
      return DatafileOutcome::kWrongFormat;
    }
    ReadRecords(f);
  }
  fileio::CloseFile(f);
  if (messages) runlog::TraceTagged("ReadDatafile", {"Datei geschlossen"});
  return DatafileOutcome::kRead;
}

}  // namespace

DatafileOutcome ReadDatafile() {
  const DatafileOutcome outcome = Load(fileio::Access::kReadWrite, true);
  datafileRead = outcome == DatafileOutcome::kRead;
  return outcome;
}

DatafileOutcome LoadDatafile(fileio::Access access) {
  return Load(access, false);
}

bool WriteDatafile() {
  if (!datafileRead) {
    LogNamed("WriteDatafile", "Datenfile '",
             "' wurde nicht gelesen und bleibt deshalb unverändert!"_cp);
    return false;
  }
  const bool written = fileio::ReplaceFile(DataFileName(), [](fileio::File f) {
    TraceNamed("WriteDatafile", "Datenfile '", "' angelegt");
    WriteRecords(f);
    return fileio::FileStatus(f) == 0;
  });
  if (!written) {
    ReportWriteFailure();
    return false;
  }
  runlog::TraceTagged("WriteDatafile", {"Datei geschlossen"});
  return true;
}

}  // namespace store
