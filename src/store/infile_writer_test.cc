/*
 * Drives the INFILE writer through whole mails, from BeginMail over the body lines to EndMail, and
 * compares the resulting lines and the log with literal expectations. The cases cover header
 * order, splitting by size, signatures, line capacity, flushing and the identifier sequence. The
 * writer keeps its state in one global object, so a mail must be ended before the next begins, and
 * identifiers go on counting from mail to mail. Expected identifiers start at QZAAAAAA00, the form
 * that a counter of 0 gives.
 */
#include "store/infile_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/settings.h"
#include "tests/support/mail_writer_fixture.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace store {
namespace {

using testing_support::kClosingLine;
using testing_support::Lines;
using testing_support::SplitCrlfLines;

// Without a leading "@" a signature is text, not a file name, and goes out as one body line.
const std::string kDefaultSignature = "<Diese Nachricht wurde automatisch erzeugt>";

// Joins fixed lines with those of a test parameter; an empty list among them adds nothing.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class InfileWriterTest : public testing_support::MailWriterTest {
 protected:
  void SetUp() override {
    MailWriterTest::SetUp();
    // Set after the base SetUp, as the value tests start from. Tests that count bytes or lines
    // closely empty it again.
    text::Assign(state::settings.signature, kDefaultSignature);
  }
};

// Has no sender, so no "V" line is expected. The refId holds an "@" and therefore survives
// BeginMail. A fresh record is returned each time because BeginMail may empty the refId of the one
// it is given.
state::MailRecord Reply() {
  state::MailRecord m;
  text::Assign(m.recipient, "Anna Beispiel @ XY1");
  text::Assign(m.subject, "Liste");
  text::Assign(m.refId, "A12345@XY1");
  text::Assign(m.programName, "Tallyrix 0.97ß"_cp);
  return m;
}

TEST_F(InfileWriterTest, ReplyWithTwoBodyLines) {
  state::MailRecord m = Reply();
  text::FixedText<32> id;
  BeginMail(m, id);
  WriteMailLine("Zeile eins");
  WriteMailLine("Zeile zwei");
  // WriteMailLine has already ended the last line, so the line EndMail finishes first is empty.
  // That is the lone ":" before the signature.
  EndMail();

  EXPECT_EQ(id.view(), "QZAAAAAA00");
  EXPECT_EQ(Infile(),
            (Lines{"#QZAAAAAA00", "-A12345@XY1", "AAnna Beispiel @ XY1", "WListe", ":Zeile eins",
                   ":Zeile zwei", ":", ":" + kDefaultSignature, kClosingLine}));
  // The empty sender leaves nothing between ": " and " an ".
  EXPECT_EQ(Log(), (Lines{" > QZAAAAAA00:  an Anna Beispiel @ XY1"}));
}

// The fields are set in nearly the order WritePartHeader writes them, but that order comes from
// the writer alone. The programName is set to show that no header line carries it.
TEST_F(InfileWriterTest, EveryHeaderFieldInItsOrderAndProgramNameNever) {
  state::MailRecord m;
  text::Assign(m.refId, "R1@XY1");
  text::Assign(m.msgId, "<m1@xy1.maus.de>");
  text::Assign(m.refMsgId, "<r1@xy1.maus.de>");
  text::Assign(m.sender, "Tallyrix @ XY1");
  text::Assign(m.recipient, "Anna @ XY2");
  text::Assign(m.subject, "CFV: Test");
  text::Assign(m.followupTo, "Poster");
  text::Assign(m.oText, "Organisation");
  text::Assign(m.dateTime, "199708161234");
  text::Assign(m.group, "MAUS.INFO");
  text::Assign(m.programName, "Tallyrix");
  m.distribution = 'L';
  text::FixedText<32> id;
  BeginMail(m, id);
  EndMail();

  const Lines lines = Infile();
  // Guards the iterator range and the index below, which would run past the end of a shorter file.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 12),
            (Lines{"#QZAAAAAA00", "-R1@XY1", "I<m1@xy1.maus.de>", "R<r1@xy1.maus.de>",
                   "VTallyrix @ XY1", "AAnna @ XY2", "WCFV: Test", "FPoster", "OOrganisation",
                   "E199708161234", "GMAUS.INFO", "DL"}));
  EXPECT_EQ(lines[12], ":");
  // A mail to a board is logged with its board.
  EXPECT_EQ(Log(), (Lines{" > QZAAAAAA00: Tallyrix @ XY1 in MAUS.INFO"}));
}

// The distribution is left at the record's default, which is written as "N". The "D" line depends
// on the group, so the replies in the other tests have none.
TEST_F(InfileWriterTest, PublicMailGetsDistributionRightAfterGroup) {
  state::MailRecord m;
  text::Assign(m.subject, "CFV: Test");
  text::Assign(m.group, "MAUS.INFO");
  text::FixedText<32> id;
  BeginMail(m, id);
  EndMail();
  const Lines lines = Infile();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
            (Lines{"#QZAAAAAA00", "WCFV: Test", "GMAUS.INFO", "DN"}));
}

// BeginMail empties the field in the caller's record before it writes the header, so "A" directly
// follows the identifier. The copy kept for later parts is taken afterwards and lacks the refId
// too.
TEST_F(InfileWriterTest, RefIdWithoutAtIsNeitherWrittenNorKept) {
  state::MailRecord m = Reply();
  text::Assign(m.refId, "QZABCDEF00");
  text::FixedText<32> id;
  BeginMail(m, id);
  EndMail();
  EXPECT_TRUE(m.refId.empty());
  const Lines lines = Infile();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "AAnna Beispiel @ XY1");
}

// Body lines of 40 characters in the buffer (42 with CR LF): two fit into 100 bytes.
struct SplitCase {
  const char* name;
  bool verticalSplitting;
  // The headers of the later parts are all that differs between the two cases; the body lines and
  // the place of the splits stay the same.
  Lines part2Header;
  Lines part3Header;
};

// Test lists show the case by its name, not as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitTest : public InfileWriterTest, public ::testing::WithParamInterface<SplitCase> {};

// The first two lines make 84 bytes, and a third would make 126, more than 100, so it opens part
// 2. There it is joined by the empty line that EndMail finishes, 42 + 3 = 45, and the closing line
// opens part 3.
TEST_P(SplitTest, PartsOfAHundredBytes) {
  state::settings.maxMessageSize = 100;
  state::settings.verticalSplitting = GetParam().verticalSplitting;
  state::settings.signature = {};
  state::MailRecord m = Reply();
  text::Assign(m.msgId, "<m1@xy1>");
  text::Assign(m.refMsgId, "<r1@xy1>");
  const std::string body(39, 'x');
  text::FixedText<32> id;
  BeginMail(m, id);
  // The digit replaces the first x, so each text keeps its 39 characters and the lines can still
  // be told apart.
  for (char c : std::string("123")) WriteMailLine(std::string(1, c) + body.substr(1));
  EndMail();

  EXPECT_EQ(id.view(), "QZAAAAAA00");
  const std::string line1 = ":1" + body.substr(1);
  const std::string line2 = ":2" + body.substr(1);
  const std::string line3 = ":3" + body.substr(1);
  EXPECT_EQ(Infile(), Concat({{"#QZAAAAAA00", "-A12345@XY1", "I<m1@xy1>", "R<r1@xy1>",
                               "AAnna Beispiel @ XY1", "WListe", line1, line2},
                              GetParam().part2Header,
                              {line3, ":"},  // 45 bytes: the closing line (67) does not fit
                              GetParam().part3Header,
                              {kClosingLine}}));
  // Each part has a header and an identifier of its own, hence a log line of its own.
  EXPECT_EQ(Log(), (Lines{" > QZAAAAAA00:  an Anna Beispiel @ XY1",
                          " > QZAAAAAA01:  an Anna Beispiel @ XY1",
                          " > QZAAAAAA02:  an Anna Beispiel @ XY1"}));
}

// From part 2 on, the msgId gets ":" and the part number, and the subject gets the number in
// brackets. With vertical splitting the refId becomes the identifier of the part before and the
// "R" line is dropped, so the parts form a chain.
INSTANTIATE_TEST_SUITE_P(
    InfileWriter, SplitTest,
    ::testing::Values(SplitCase{"EveryPartRefersToTheAnsweredMail",
                                false,
                                {"#QZAAAAAA01", "-A12345@XY1", "I<m1@xy1>:2", "R<r1@xy1>",
                                 "AAnna Beispiel @ XY1", "WListe (2)"},
                                {"#QZAAAAAA02", "-A12345@XY1", "I<m1@xy1>:3", "R<r1@xy1>",
                                 "AAnna Beispiel @ XY1", "WListe (3)"}},
                      SplitCase{"VerticalSplittingRefersToThePartBefore",
                                true,
                                {"#QZAAAAAA01", "-QZAAAAAA00", "I<m1@xy1>:2",
                                 "AAnna Beispiel @ XY1", "WListe (2)"},
                                {"#QZAAAAAA02", "-QZAAAAAA01", "I<m1@xy1>:3",
                                 "AAnna Beispiel @ XY1", "WListe (3)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two lines of 42 bytes give exactly 84, and a new part starts just when the sum exceeds the
// limit. The empty line of EndMail would bring it to 87 and opens part 2.
TEST_F(InfileWriterTest, LinesThatFillThePartExactlyStayInIt) {
  state::settings.maxMessageSize = 84;
  state::settings.signature = {};
  state::MailRecord m = Reply();
  m.refId = {};
  const std::string body(39, 'x');
  text::FixedText<32> id;
  BeginMail(m, id);
  WriteMailLine(body);
  WriteMailLine(body);
  EndMail();
  const Lines lines = Infile();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6),
            (Lines{"#QZAAAAAA00", "AAnna Beispiel @ XY1", "WListe", ":" + body, ":" + body,
                   "#QZAAAAAA01"}));
}

// Any line is larger than 0 bytes, and the check comes before the line is written. The first part
// is therefore a header without a body, and "a" stands in part 2.
TEST_F(InfileWriterTest, SizeZeroPutsEveryBodyLineIntoAPartOfItsOwn) {
  state::settings.maxMessageSize = 0;
  state::MailRecord m = Reply();
  text::FixedText<32> id;
  BeginMail(m, id);
  WriteMailLine("a");
  EndMail();
  // Part n carries the identifier ending in n - 1, because the first part drew 00.
  auto part = [&](int n, const std::string& body) {
    return Lines{"#QZAAAAAA0" + std::to_string(n - 1), "-A12345@XY1", "AAnna Beispiel @ XY1",
                 "WListe (" + std::to_string(n) + ")", body};
  };
  EXPECT_EQ(Infile(), Concat({{"#QZAAAAAA00", "-A12345@XY1", "AAnna Beispiel @ XY1", "WListe"},
                              part(2, ":a"),
                              part(3, ":"),
                              part(4, ":" + kDefaultSignature),
                              part(5, kClosingLine)}));
}

// With ":" and CR LF the line has 153 bytes and would not fit even an empty part. It opens part 2
// and is written there uncut. The 7 bytes of ":kurz" then open part 3, where the rest fits: 7 + 3
// + 67 = 77.
TEST_F(InfileWriterTest, LineLongerThanTheLimitStandsWholeAndAlone) {
  state::settings.maxMessageSize = 100;
  state::settings.signature = {};
  state::MailRecord m = Reply();
  m.refId = {};
  const std::string longLine(150, 'y');
  text::FixedText<32> id;
  BeginMail(m, id);
  WriteMailLine(longLine);
  WriteMailLine("kurz");
  EndMail();
  EXPECT_EQ(Infile(), (Lines{"#QZAAAAAA00", "AAnna Beispiel @ XY1", "WListe",  //
                             "#QZAAAAAA01", "AAnna Beispiel @ XY1", "WListe (2)", ":" + longLine,
                             "#QZAAAAAA02", "AAnna Beispiel @ XY1", "WListe (3)", ":kurz", ":",
                             kClosingLine}));
}

// The expected signatureLines stand between the empty line and the closing line, and log holds
// what follows the header's log line.
struct SignatureCase {
  const char* name;
  std::string signature;
  Lines signatureLines;
  Lines log;
};

// Test lists show the case by its name, not as raw bytes.
void PrintTo(const SignatureCase& c, std::ostream* os) {
  *os << c.name;
}

class SignatureTest : public InfileWriterTest,
                      public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(SignatureTest, SignatureThenClosingLine) {
  // Written for every case, though just the one naming "@SIG.TXT" reads it; each line of the file
  // becomes a body line.
  dir.Write("SIG.TXT", "-- \r\nDie Wahlleitung\r\n");
  text::Assign(state::settings.signature, GetParam().signature);
  state::MailRecord m = Reply();
  m.refId = {};
  text::FixedText<32> id;
  BeginMail(m, id);
  EndMail();
  EXPECT_EQ(Infile(), Concat({{"#QZAAAAAA00", "AAnna Beispiel @ XY1", "WListe", ":"},
                              GetParam().signatureLines,
                              {kClosingLine}}));
  EXPECT_EQ(Log(), Concat({{" > QZAAAAAA00:  an Anna Beispiel @ XY1"}, GetParam().log}));
}

// Where the signature is empty or its file cannot be opened, the mail still gets its closing line.
// The failed open leaves a log line, with the name shown without its "@".
INSTANTIATE_TEST_SUITE_P(
    InfileWriter, SignatureTest,
    ::testing::Values(
        SignatureCase{
            "Text", std::string("Gruß, Tallyrix"_cp), {":" + std::string("Gruß, Tallyrix"_cp)}, {}},
        SignatureCase{"Empty", "", {}, {}},
        SignatureCase{"File", "@SIG.TXT", {":-- ", ":Die Wahlleitung"}, {}},
        SignatureCase{"MissingFile",
                      "@FEHLT.TXT",
                      {},
                      {std::string(" * Konnte Datei für Signature 'FEHLT.TXT' nicht öffnen!"_cp)}}),
    [](const auto& info) { return std::string(info.param.name); });

// BeginMail does not clear the line buffer; it relies on the last line of the mail before having
// been ended. The part number starts again at 1, so the second subject has no number, while the
// identifier goes on to 01.
TEST_F(InfileWriterTest, SecondMailFollowsTheClosingLineOfTheFirst) {
  state::settings.signature = {};
  for (int i = 0; i < 2; ++i) {
    state::MailRecord m = Reply();
    m.refId = {};
    text::FixedText<32> id;
    BeginMail(m, id);
    EndMail();
  }
  EXPECT_EQ(Infile(), (Lines{"#QZAAAAAA00", "AAnna Beispiel @ XY1", "WListe", ":", kClosingLine,
                             "#QZAAAAAA01", "AAnna Beispiel @ XY1", "WListe", ":", kClosingLine}));
}

TEST_F(InfileWriterTest, TextIsWrittenUnchangedAndCutBehindTheBuffer) {
  state::settings.signature = {};
  state::MailRecord m = Reply();
  m.refId = {};
  text::FixedText<32> id;
  BeginMail(m, id);
  // A lone CR or LF is ordinary text to the writer. The expected line keeps both, since lines are
  // split at the pair CR LF.
  WriteMailText("eins\rzwei\n");
  WriteMailLine("drei");
  // The buffer holds ":" and 1024 bytes of text, so after 1023 there is room for one more.
  WriteMailText(std::string(kMailLineText - 1, 'a'));
  WriteMailText("bcd");  // only the b fits
  // The long line is still pending here, and EndMail finishes it. That is why no lone ":" comes
  // before the closing line.
  EndMail();
  const Lines lines = Infile();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], ":eins\rzwei\ndrei");
  EXPECT_EQ(lines[4], ":" + std::string(kMailLineText - 1, 'a') + "b");
  EXPECT_EQ(lines[5], kClosingLine);
}

TEST_F(InfileWriterTest, DebugModeFlushesEveryLine) {
  state::MailRecord m = Reply();
  text::FixedText<32> id;
  BeginMail(m, id);
  WriteMailLine("eins");
  EXPECT_EQ(dir.Read("INFILE.TXT"), "");  // still in the file's buffer

  // EndMailLine flushes just in debug mode. The first flush carries out what was buffered before,
  // so the header and ":eins" appear together with ":zwei".
  runlog::SetLogOptions({.debug = true});
  WriteMailLine("zwei");
  EXPECT_EQ(
      SplitCrlfLines(dir.Read("INFILE.TXT")),
      (Lines{"#QZAAAAAA00", "-A12345@XY1", "AAnna Beispiel @ XY1", "WListe", ":eins", ":zwei"}));
  // Ends the mail so that the shared writer is not left with one open.
  EndMail();
}

// The two digits run from 00 to 99. The next draw adds 1 to the counter, whose last letter goes
// from A to B, and starts again at 00.
TEST_F(InfileWriterTest, IdentifiersCountThroughTheDigitsAndCarryIntoTheLetters) {
  Lines ids;
  for (int i = 0; i < 150; ++i) {
    text::FixedText<32> id;
    NextMessageId(id);
    ids.emplace_back(id.view());
  }
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(ids[i], "QZAAAAAA" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(ids[100 + i], "QZAAAAAB" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }
}

// A counter of 25 gives the digit 25, Z, in the last place, and 26 is written as BA. Of
// 4294967295, 13 full ranges of 26^6 drop out and leave 279062207, whose last digit is 21, the V.
// No fixture is needed, since drawing identifiers touches no file.
TEST(MessageIdTest, LettersAreTheBase26DigitsOfTheCounter) {
  const struct {
    std::uint32_t counter;
    const char* first;
    const char* afterHundred;
  } cases[] = {
      {25, "QZAAAAAZ00", "QZAAAABA00"},
      {308915775, "QZZZZZZZ00", "QZAAAAAA00"},    // 26^6 - 1, then the letters wrap
      {4294967295u, "QZXMRLXV00", "QZAAAAAA00"},  // the counter itself wraps to 0
  };
  for (const auto& c : cases) {
    // Also sets the two digits back to 00, so no case depends on the one before.
    SetMessageCounter(c.counter);
    text::FixedText<32> id;
    NextMessageId(id);
    EXPECT_EQ(id.view(), c.first) << c.counter;
    // Starts at 1 because one identifier is already drawn: 99 more make a hundred, the last ending
    // in 99.
    for (int i = 1; i < 100; ++i) NextMessageId(id);
    EXPECT_EQ(id.view(), std::string(c.first).substr(0, 8) + "99") << c.counter;
    NextMessageId(id);
    EXPECT_EQ(id.view(), c.afterHundred) << c.counter;
  }
}

TEST(MessageIdTest, CounterStartsFromTheStartOfTheRun) {
  ::setenv("TALLYRIX_NOW", "19970816123456", 1);
  // The steps build on one another: the clock is set up under the given time, then the run state,
  // and InitInfileWriter takes the counter from the start date and time held there.
  dates::InitClock();
  runlog::InitRunState();
  InitInfileWriter();
  ::unsetenv("TALLYRIX_NOW");
  // Day number 729617, so C = 729617 * 86400 + 45296 mod 2^32 = 2909411952.
  text::FixedText<32> id;
  // The time 12:34:56 gives the 45296 seconds: 12 * 3600 + 34 * 60 + 56. The day count times 86400
  // exceeds 32 bits, and the unsigned wrap is part of the expected value.
  NextMessageId(id);
  EXPECT_EQ(id.view(), "QZKWRFVS00");
}

}  // namespace
}  // namespace store
