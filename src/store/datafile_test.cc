/*
 * Checks reading and writing of the ballot table through real files in a temporary directory. Each
 * test fills slots of state::ballotTable or stores raw bytes as the data file, calls ReadDatafile,
 * LoadDatafile or WriteDatafile, and compares table, file bytes and log with expected ones. The
 * calls share the global table, the file name and datafileRead, so the fixture sets up the run
 * state and empties the table before each test. A write needs datafileRead to be TRUE: a test
 * either reads successfully first or sets it by hand.
 */
#include "store/datafile.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/ballot_record.h"
#include "state/ballot_table.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace store {
namespace {

constexpr std::size_t kRecord = state::kBallotRecordSize;

// The record in its file form, so that a comparison also covers bytes a text view hides, such as
// those behind a name's NUL.
std::string Encoded(const state::BallotRecord& ballot) {
  std::array<char, kRecord> bytes{};
  state::EncodeBallot(ballot, bytes);
  return {bytes.data(), bytes.size()};
}

// A record as another run stored it: a name, a key, and bytes behind the NULs.
std::string StoredRecord(std::string_view name, std::string_view key = "ABCDEFGHIJKLMNOP") {
  // The filler is nonzero everywhere, so a field that is cleared or cut at its NUL on the way
  // through the table shows up as a difference.
  std::string bytes(kRecord, '\0');
  for (std::size_t i = 0; i < kRecord; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  bytes.replace(state::kNameOffset, name.size() + 1, std::string(name) + '\0');
  bytes.replace(state::kKeyOffset, 32, std::string(32, '\0'));
  // The 32 bytes were zeroed first, so a shorter key ends in NULs: 31 characters leave one.
  bytes.replace(state::kKeyOffset, key.size(), key);
  return bytes;
}

class DatafileTest : public testing::Test {
 protected:
  // InitRunState comes first, as the file name and log options set after it belong to the run
  // state. The log file must be open before the code under test writes to it.
  void SetUp() override {
    runlog::InitRunState();
    runlog::SetLogOptions({.debug = true});
    text::Assign(runlog::fileNames.dataFile, dir_.Join("TALLYRIX.DAT"));
    ASSERT_TRUE(fileio::CreateFile(runlog::logFile, dir_.Join("TALLYRIX.LOG"),
                                   fileio::Access::kWriteOnly, fileio::CreateKind::kReplace));
    state::InitBallotTable();
  }
  void TearDown() override {
    fileio::CloseFile(runlog::logFile);
    runlog::InitRunState();
  }

  // The log is still open while it is read; without the flush, lines still buffered could be
  // missing.
  std::string Log() {
    fileio::FlushFile(runlog::logFile);
    return dir_.Read("TALLYRIX.LOG");
  }
  // Taken from the run state at each call, so it follows a test that changes the path.
  std::string Name() const { return std::string(runlog::fileNames.dataFile.view()); }
  void Store(std::string_view bytes) const { dir_.Write("TALLYRIX.DAT", bytes); }
  std::string Stored() const { return dir_.Read("TALLYRIX.DAT"); }

  testing_support::ScopedTempDir dir_;
};

TEST_F(DatafileTest, UsedSlotsAreWrittenInOrderAndReadBackPacked) {
  text::Assign(state::ballotTable[3].name, "Wahl drei");
  // Index 100 lies far behind the 9 characters of the name: the whole field is stored, not just
  // its text.
  state::ballotTable[3].name[100] = 'x';
  state::ballotTable[3].items[0].result = 12.5f;
  text::Assign(state::ballotTable[7].name, "Wahl sieben");
  state::ballotTable[7].state = state::BallotState::kRunning;
  state::ballotTable[5].key[0] = 'K';  // a free slot: not written
  // The records as the data file holds them, at the offsets of its layout: the unset
  // fields are zero but the votes per voter, 65535 (no limit).
  std::string slot3(kRecord, '\0');
  slot3.replace(0, 9, "Wahl drei");
  slot3[100] = 'x';
  // The explicit length 4 is needed because the literal begins with NUL and would otherwise give
  // an empty string. 12.5f is 0x41480000, low byte first.
  slot3.replace(576, 4, std::string("\x00\x00\x48\x41", 4));  // 12.5f
  slot3.replace(831, 2, "\xFF\xFF");
  std::string slot7(kRecord, '\0');
  slot7.replace(0, 11, "Wahl sieben");
  slot7.replace(831, 2, "\xFF\xFF");
  // The state is the last byte of the record, 1269 - 1 = 1268; slot3 keeps 0 there as its state
  // was never set.
  slot7[1268] = '\x01';

  store::datafileRead = true;  // as if read from an empty file
  EXPECT_TRUE(WriteDatafile());
  const std::string file = Stored();
  // 8 + 2 x 1269 = 2546. An assertion, because substr below throws when the file is shorter than
  // its start offset.
  ASSERT_EQ(file.size(), 2546u);
  EXPECT_EQ(file.substr(0, 8), "TaRx0100");
  EXPECT_EQ(file.substr(8, kRecord), slot3);
  EXPECT_EQ(file.substr(8 + kRecord), slot7);

  // Empties the table so that what is found afterwards can only come from the file; slots 3 and 7
  // come back as 0 and 1.
  state::InitBallotTable();
  ReadDatafile();
  EXPECT_EQ(Encoded(state::ballotTable[0]), slot3);
  EXPECT_EQ(Encoded(state::ballotTable[1]), slot7);
  EXPECT_EQ(state::UsedBallotSlots(), 2u);
  const std::string log = Log();
  // Both lines are searched as one string, so they must follow each other directly.
  EXPECT_NE(log.find(" ' (WriteDatafile): Datenfile '" + Name() +
                     "' angelegt\r\n"
                     " ' (WriteDatafile): Datei geschlossen\r\n"),
            std::string::npos);
  EXPECT_NE(log.find(" ' (ReadDatafile): Datenfile '" + Name() + std::string("' geöffnet\r\n"_cp)),
            std::string::npos);
  EXPECT_NE(log.find(" ' (ReadDatafile): Datei geschlossen\r\n"), std::string::npos);
}

TEST_F(DatafileTest, StoredRecordsComeBackByteForByte) {
  const std::string file = "TaRx0100" + StoredRecord("Erste Wahl") + StoredRecord("Zweite");
  Store(file);
  ReadDatafile();
  EXPECT_EQ(state::ballotTable[0].name.view(), "Erste Wahl");
  EXPECT_EQ(state::ballotTable[1].name.view(), "Zweite");
  // Wipes the file, so the equality below proves that WriteDatafile produced the bytes again.
  Store("");
  EXPECT_TRUE(WriteDatafile());
  EXPECT_EQ(Stored(), file);
}

TEST_F(DatafileTest, KeyIsCutToThirtyCharacters) {
  const std::string key31(31, 'Q');
  Store("TaRx0100" + StoredRecord("Wahl", key31));
  ReadDatafile();
  EXPECT_EQ(state::ballotTable[0].key.view(), std::string(30, 'Q'));
  // Also in a short last record that ends inside the key.
  state::InitBallotTable();
  // Leaves out the state byte at 1268 and the byte before it, so the cut to 30 must not depend on
  // a complete record.
  Store("TaRx0100" + StoredRecord("Wahl", key31).substr(0, kRecord - 2));
  ReadDatafile();
  EXPECT_EQ(state::ballotTable[0].key.view(), std::string(30, 'Q'));
}

TEST_F(DatafileTest, EmptyTableIsTheHeaderAlone) {
  store::datafileRead = true;
  EXPECT_TRUE(WriteDatafile());
  EXPECT_EQ(Stored(), "TaRx0100");
  ReadDatafile();
  EXPECT_EQ(state::UsedBallotSlots(), 0u);
}

// Only the "01" is compared: the minor part may be higher or not even digits.
TEST_F(DatafileTest, AcceptedVersionsShareTheMajorNumber) {
  for (std::string_view version : {"0100", "0199", "01xy"}) {
    state::InitBallotTable();
    Store("TaRx" + std::string(version) + StoredRecord("Wahl"));
    ReadDatafile();
    EXPECT_EQ(state::ballotTable[0].name.view(), "Wahl") << version;
  }
}

// Covers a major number of 02 and of 11, a magic in the wrong letter case, and files shorter than
// the 8-byte header. One byte is already a wrong format, whereas an empty file is a valid table.
TEST_F(DatafileTest, WrongFormatIsReportedAndKeepsTheFile) {
  const std::string files[] = {
      "TaRx0200" + StoredRecord("Wahl"),
      "TaRx1100" + StoredRecord("Wahl"),
      "Tarx0100" + StoredRecord("Wahl"),
      "XXXX0100",
      "TaRx",
      "T",
  };
  for (const std::string& file : files) {
    Store(file);
    EXPECT_EQ(ReadDatafile(), DatafileOutcome::kWrongFormat) << file.substr(0, 8);
    EXPECT_EQ(Stored(), file);
  }
}

// The reader that must not change the file comes to the same outcomes and table, silently.
TEST_F(DatafileTest, LoadingReadsAsReadDatafileWithoutAWord) {
  const struct {
    std::string file;  // empty: no file
    DatafileOutcome outcome;
    std::size_t ballots;
  } cases[] = {
      {"TaRx0100" + StoredRecord("Wahl") + StoredRecord("Zweite"), DatafileOutcome::kRead, 2},
      {"TaRx0200" + StoredRecord("Wahl"), DatafileOutcome::kWrongFormat, 0},
      {"", DatafileOutcome::kNotReadable, 0},
  };
  for (const auto& c : cases) {
    state::InitBallotTable();
    // The previous case leaves its file behind, and the last case needs none to be there.
    std::filesystem::remove(dir_.Join("TALLYRIX.DAT"));
    if (!c.file.empty()) Store(c.file);
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadDatafile(fileio::Access::kReadOnly), c.outcome);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(state::UsedBallotSlots(), c.ballots);
    if (c.ballots > 0) {
      EXPECT_EQ(state::ballotTable[1].name.view(), "Zweite");
    }
  }
  // Checked once after the loop, so it covers all three outcomes.
  EXPECT_EQ(Log(), "");
}

TEST_F(DatafileTest, EmptyFileIsATableWithoutBallots) {
  Store("");
  ReadDatafile();
  EXPECT_EQ(state::UsedBallotSlots(), 0u);
  EXPECT_EQ(Log().find(" * "), std::string::npos);
  // The empty file counted as read, so this ballot may be stored: 8 + 1269 = 1277 bytes.
  text::Assign(state::ballotTable[0].name, "Neu");
  EXPECT_TRUE(WriteDatafile());
  EXPECT_EQ(Stored().size(), 8 + kRecord);
}

TEST_F(DatafileTest, UnreadableFileIsNotOverwrittenAtTheEnd) {
  const DatafileOutcome outcome = ReadDatafile();  // there is no data file
  EXPECT_EQ(outcome, DatafileOutcome::kNotReadable);
  EXPECT_EQ(state::UsedBallotSlots(), 0u);
  // With a used slot, the refusal below can't be explained by an empty table.
  text::Assign(state::ballotTable[0].name, "Neu");
  EXPECT_FALSE(store::datafileRead);
  EXPECT_FALSE(WriteDatafile());
  EXPECT_FALSE(dir_.Exists("TALLYRIX.DAT"));
  const std::string log = Log();
  EXPECT_NE(log.find(" * (ReadDatafile): Konnte Datenfile '" + Name() + "' nicht lesen!\r\n"),
            std::string::npos);
  EXPECT_NE(log.find(" * (WriteDatafile): Datenfile '" + Name() + "' "), std::string::npos);
  EXPECT_EQ(log.find("(WriteDatafile): Datenfile '" + Name() + "' angelegt"), std::string::npos);

  // A later successful read makes the table writable again.
  Store("TaRx0100");
  ReadDatafile();
  EXPECT_TRUE(store::datafileRead);
  EXPECT_TRUE(WriteDatafile());
  // The header alone fills no slot and frees none, so "Neu" is still in slot 0 and is written as
  // the one record.
  EXPECT_EQ(Stored().size(), 8 + kRecord);
}

TEST_F(DatafileTest, FailedCreationIsReported) {
  // The directory MISSING doesn't exist, so the file can't be created. datafileRead is set below
  // so that the write gets past its guard to that failure.
  text::Assign(runlog::fileNames.dataFile, dir_.Join("MISSING/TALLYRIX.DAT"));
  text::Assign(state::ballotTable[0].name, "Wahl");
  store::datafileRead = true;
  EXPECT_FALSE(WriteDatafile());
  EXPECT_NE(
      Log().find(" * (WriteDatafile): Konnte Datenfile '" + Name() + "' nicht schreiben!\r\n"),
      std::string::npos);
}

TEST_F(DatafileTest, ShortLastRecordEndsTheReadingAndKeepsItsBytes) {
  const std::string second = StoredRecord("Halbe Wahl");
  Store("TaRx0100" + StoredRecord("Ganze Wahl") + second.substr(0, 600));
  // Byte 1268 lies beyond the 600 bytes stored for this record, so the value must survive the
  // read.
  state::ballotTable[1].state = state::BallotState::kEnded;  // behind the short record's bytes
  ReadDatafile();
  EXPECT_EQ(state::ballotTable[0].name.view(), "Ganze Wahl");
  EXPECT_EQ(state::ballotTable[1].name.view(), "Halbe Wahl");
  const std::string slot1 = Encoded(state::ballotTable[1]);
  EXPECT_EQ(slot1.substr(0, 600), second.substr(0, 600));
  EXPECT_EQ(state::ballotTable[1].state, state::BallotState::kEnded);
  EXPECT_TRUE(state::ballotTable[2].IsFree());
}

// The table has 32 slots: "Wahl 31" takes the last one, and the 33rd record, "Wahl 32", is
// dropped.
TEST_F(DatafileTest, RecordsAfterTheThirtySecondAreNotRead) {
  std::string file = "TaRx0100";
  for (int i = 0; i < 33; ++i) file += StoredRecord("Wahl " + std::to_string(i));
  Store(file);
  ReadDatafile();
  EXPECT_EQ(state::ballotTable[31].name.view(), "Wahl 31");
  EXPECT_EQ(state::UsedBallotSlots(), 32u);
}

}  // namespace
}  // namespace store
