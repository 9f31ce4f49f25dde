/*
 * Checks how ballots are found by subject, how new file names avoid taken ones, and how keys are
 * read from lines and whole mail bodies. The first fixture empties the ballot table and works in a
 * temporary directory, since file names are probed relative to the current one. The key-line tests
 * use the mail fixture instead, because ReadKeyLines needs a mail that has been read.
 */
#include "ballots/ballot_access.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fileio/file_io.h"
#include "mail/outfile_reader.h"
#include "runlog/run_state.h"
#include "state/ballot_table.h"
#include "tests/support/ballot_mail_fixture.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {
namespace {

using testing_support::ScopedCurrentDir;
using testing_support::ScopedTempDir;

// Sets only name and flags, which is enough for FindCfv to see a used slot of that kind; tests add
// file names or a key themselves.
void PutBallot(std::size_t slot, std::string_view name, BallotKind kind) {
  state::BallotRecord& ballot = state::ballotTable[slot];
  text::Assign(ballot.name, name);
  ballot.flags = PropertiesOf(kind).kindFlags;
}

class BallotAccessTest : public ::testing::Test {
 protected:
  void SetUp() override { state::InitBallotTable(); }

  // Declared before cwd, so it is destroyed after it: the process leaves the directory before that
  // is removed.
  ScopedTempDir dir;
  ScopedCurrentDir cwd{dir.path()};
};

// Slots 0 and 1 share a name and differ in kind, slots 1 and 3 differ only in the case of a
// letter, so a search that ignored either would return the wrong slot.
TEST_F(BallotAccessTest, FindCfvTakesTheNameBehindTheColonWithUmlautsTransliterated) {
  PutBallot(0, "Wahl", BallotKind::kCfo);
  PutBallot(1, "Wahl", BallotKind::kCfv);
  PutBallot(2, "Gr\x81n", BallotKind::kCfv);  // "Grün"
  PutBallot(3, "wahl", BallotKind::kCfv);
  struct Case {
    BallotKind kind;
    std::string_view subject;
    std::size_t slot;
  };
  const Case cases[] = {
      {BallotKind::kCfv, "Neuer CFV:  Wahl  ", 1},
      {BallotKind::kCfo, "Stand CFO: Wahl", 0},
      {BallotKind::kCfv, "Starte CFV: wahl", 3},
      {BallotKind::kCfv, "Starte CFV: WAHL", state::kNoBallot},
      {BallotKind::kCfv, "Starte CFV: Gruen", 2},
      {BallotKind::kCfv, "Gr\x81n", 2},  // no colon: the whole subject
      {BallotKind::kCfv, "Starte CFV:", state::kNoBallot},
      {BallotKind::kCfo, "Stand CFO: Gruen", state::kNoBallot},
  };
  for (const Case& c : cases) EXPECT_EQ(FindCfv(c.kind, c.subject), c.slot) << c.subject;
}

TEST_F(BallotAccessTest, FindCfvNeverFindsAFreeSlotByItsOldContents) {
  PutBallot(0, "Alt", BallotKind::kCfv);
  state::RemoveBallot(0);
  EXPECT_EQ(FindCfv(BallotKind::kCfv, "Lösche CFV: Alt"_cp), state::kNoBallot);
}

TEST_F(BallotAccessTest, FileNameSkipsExistingTextFilesAndNamesOfUsedSlots) {
  text::FixedText<14> base;
  ASSERT_TRUE(MakeBallotFileName(BallotKind::kCfv, base));
  EXPECT_EQ(base.view(), "QZ_CFV00");

  // Blocks 00 by an existing file alone, with no ballot naming it.
  dir.Write("QZ_CFV00.TXT", "");
  // A ballot whose text file was never created still owns its number.
  PutBallot(0, "Ohne Text", BallotKind::kCfv);
  text::Assign(state::ballotTable[0].textFile, "QZ_CFV01.TXT");
  text::Assign(state::ballotTable[0].voteFile, "QZ_CFV01.VOT");
  PutBallot(1, "Alte Stimmen", BallotKind::kCfv);
  // Written in small letters to show that the comparison ignores case. With 00 to 02 blocked in
  // three different ways, 03 is the first free number.
  text::Assign(state::ballotTable[1].voteFile, "qz_cfv02.vot");
  ASSERT_TRUE(MakeBallotFileName(BallotKind::kCfv, base));
  EXPECT_EQ(base.view(), "QZ_CFV03");

  // Numbers are counted per kind, so the taken CFV names do not push the CFO name beyond 00.
  ASSERT_TRUE(MakeBallotFileName(BallotKind::kCfo, base));
  EXPECT_EQ(base.view(), "QZ_CFO00");
}

TEST_F(BallotAccessTest, FileNameFailsWhenEveryNumberIsTaken) {
  for (int n = 0; n < 100; ++n) {
    // Creates QZ_CFV00.TXT to QZ_CFV99.TXT, every name the search can try.
    dir.Write("QZ_CFV" + std::string{static_cast<char>('0' + n / 10)} +
                  std::string{static_cast<char>('0' + n % 10)} + ".TXT",
              "");
  }
  text::FixedText<14> base;
  // Filled beforehand, so that the empty result proves the function cleared it.
  text::Assign(base, "x");
  EXPECT_FALSE(MakeBallotFileName(BallotKind::kCfv, base));
  EXPECT_TRUE(base.empty());
}

TEST_F(BallotAccessTest, KeyOfLineCutsTheValueTo30AndKeepsInnerBlanks) {
  struct Case {
    std::string_view line;
    bool found;
    std::string_view key;
  };
  const Case cases[] = {
      {"Key:   geheim  wort   ", true, "geheim  wort"},
      {"  mein KEY: ABC", true, "ABC"},
      {"Key:", true, ""},
      {"Key: 1234567890123456789012345678  X", true, "1234567890123456789012345678"},
      {"Key: 1234567890123456789012345678901234567890", true, "123456789012345678901234567890"},
      {"Schluessel: ABC", false, "unchanged"},
  };
  for (const Case& c : cases) {
    text::FixedText<32> key;
    // The preset shows that a line without "Key:" leaves the key alone, while "Key:" with nothing
    // behind it empties it.
    text::Assign(key, "unchanged");
    EXPECT_EQ(KeyOfLine(c.line, key), c.found) << c.line;
    EXPECT_EQ(key.view(), c.key) << c.line;
  }
}

class ReadKeyLinesTest : public testing_support::BallotMailTest {
 protected:
  // Each call reads a new mail, so the body starts afresh, and compares with the key of slot 0,
  // which the test must set first.
  bool Check(const testing_support::Lines& body) {
    ReadMailWithBody("Anna @ TEST", "Lösche CFV: Wahl", body);
    return ReadKeyLines(0);
  }
};

TEST_F(ReadKeyLinesTest, TheLastKeyLineDecides) {
  PutBallot(0, "Wahl", BallotKind::kCfv);
  // The inner blank must survive the trimming for the first check to match.
  text::Assign(state::ballotTable[0].key, "ABC DEF");
  EXPECT_TRUE(Check({"Hallo", "key:  ABC DEF  "}));
  EXPECT_FALSE(Check({"Hallo"}));
  EXPECT_FALSE(Check({"Key: ABC DEF", "Key: falsch"}));
  EXPECT_TRUE(Check({"Key: falsch", "Mein Key: ABC DEF"}));
  EXPECT_FALSE(Check({"Key: abc def"}));
  // The last body ended with a refused key, yet the position is at the head of the next mail: the
  // body is read through whatever the result.
  EXPECT_EQ(mail::outfilePos, dir.Read("OUTFILE.TXT").rfind("#2@TEST"));
}

}  // namespace
}  // namespace ballots
