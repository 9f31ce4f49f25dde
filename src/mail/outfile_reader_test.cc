/*
 * Runs the OUTFILE reader over small exchange files in a temporary directory and checks the mails,
 * ballot records, follow-up address and log lines that come out. The fixture writes a file, opens
 * it as runlog::outfileHandle and offers two ways in: ReadAll plays the dispatcher's loop, while
 * some tests call ReadMail and BodyReader step by step. The reader keeps its position in globals,
 * so a test that opens a second file must first bring outfilePos back to 0, directly or through
 * ReadAll or InitOutfileReader. Expected log lines are read back only after the log has been
 * closed.
 */
#include "mail/outfile_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace mail {
namespace {

using testing_support::Lines;
using testing_support::SplitCrlfLines;

// Settings, ballot table, current mail, log file and reader position are globals that outlive a
// test, so the fixture sets them up afresh instead of holding them as members.
class OutfileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state::InitSettings();
    state::InitBallotTable();
    state::ClearMail(state::currentMail);
    InitOutfileReader();
    // The log must be open before the first read, since log blocks and overlong header lines write
    // to it while ReadMail runs.
    ASSERT_TRUE(fileio::CreateFile(runlog::logFile, "TALLYRIX.LOG", fileio::Access::kWriteOnly,
                                   fileio::CreateKind::kReplace));
  }
  // Several tests have already closed one or both files by now, so this relies on CloseFile
  // accepting a handle it has closed before.
  void TearDown() override {
    fileio::CloseFile(runlog::outfileHandle);
    fileio::CloseFile(runlog::logFile);
  }

  // The OUTFILE as the box writes it: UTF-8 fixture lines in CP437, each ended by CR LF
  // (the last one only with lastLineEnd).
  void WriteOutfile(const Lines& lines, bool lastLineEnd = true) {
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      bytes += text::Utf8ToCp437(lines[i]);
      // Without lastLineEnd the CR LF stands only between lines: "#1@X", "WA", ":a" become
      // "#1@X\r\nWA\r\n:a", a file that ends inside its last line.
      if (lastLineEnd || i + 1 < lines.size()) bytes += "\r\n";
    }
    WriteOutfileBytes(bytes);
  }
  // Takes the bytes as they are, for fixtures with NULs or mixed line ends. It neither closes an
  // OUTFILE that is still open nor touches outfilePos; both are left to the caller.
  void WriteOutfileBytes(const std::string& bytes) {
    dir.Write("OUTFILE.TXT", bytes);
    ASSERT_TRUE(fileio::OpenFile(runlog::outfileHandle, "OUTFILE.TXT", fileio::Access::kReadOnly));
  }

  // The body from outfilePos on, as a handler reads it.
  static Lines Body() {
    Lines lines;
    BodyReader body = BeginBody();
    // The view points into the reader's raw buffer and lasts only until the next call, so the text
    // of the line is copied into the list.
    for (std::string_view line; body.Next(line);) lines.emplace_back(line);
    return lines;
  }

  // The loop of the dispatcher: every mail read with TRUE as "id subject", followed by
  // "|" and each body line when the handler reads the body.
  static Lines ReadAll(bool readBodies) {
    Lines mails;
    outfilePos = 0;
    // Setting outfilePos alone would not do: the loop asks AtEnd before ReadMail repositions the
    // file, and after an earlier pass the file still stands at its end, so a second pass would
    // read nothing.
    fileio::SetPos(runlog::outfileHandle, fileio::Origin::kFromStart, 0);
    for (int calls = 0; !fileio::AtEnd(runlog::outfileHandle); ++calls) {
      // A reader that kept going back to the same line would never reach the end of the file; the
      // limit turns that hang into a failure that names the position.
      if (calls == 10000) {
        ADD_FAILURE() << "the reader makes no progress at " << outfilePos;
        break;
      }
      // FALSE does not end the loop. For "#1@X", "WA", "#2@X" the first call returns FALSE with
      // the file back in front of "#2@X", and the next call reads that mail.
      if (ReadMail(state::currentMail)) {
        std::string mail = std::string(state::currentMail.id.view()) + " " +
                           std::string(state::currentMail.subject.view());
        if (readBodies) {
          for (const std::string& line : Body()) mail += "|" + line;
        }
        mails.push_back(mail);
      }
      // ReadMail overwrites only the fields whose lines it meets, so without clearing, a mail with
      // no "W" line would show the subject of the one before.
      state::ClearMail(state::currentMail);
    }
    return mails;
  }

  // Closing the file brings buffered lines to disk before it is read. Nothing can be logged
  // afterwards until a test creates the log again, so this comes last in a pass.
  Lines Log() {
    fileio::CloseFile(runlog::logFile);
    return SplitCrlfLines(dir.Read("TALLYRIX.LOG"));
  }

  // The order of these two members matters: cwd is built from dir.path(), and as members are
  // destroyed in reverse, cwd goes before the directory it refers to. The fixture opens its files
  // by bare names relative to cwd.
  testing_support::ScopedTempDir dir;
  testing_support::ScopedCurrentDir cwd{dir.path()};
};

// Without the bodies: each expected mail up to its first body line.
Lines WithoutBodies(const Lines& mails) {
  // An entry without "|" stays whole, because find then yields npos and substr takes everything.
  Lines heads;
  for (const std::string& mail : mails) heads.push_back(mail.substr(0, mail.find('|')));
  return heads;
}

// One OUTFILE with its expected results. The mails are given with their bodies and cut down for
// the pass that skips them; the log must be the same in both passes.
struct SequenceCase {
  const char* name;
  Lines outfile;
  bool lastLineEnd;
  Lines mails;  // "id subject|body line|..."
  Lines log;
};

// When a body is skipped, the next ReadMail starts at its first line and has to pass over the ":"
// lines itself, so both passes must find the same mails. In the case with ":?vorab" no group is
// open yet, which ends the log block, and the ":#QZ1" and ":?a" behind it are stray lines that
// leave no trace in the log. The identifier of 60 letters loses its "@" when cut to 40, yet still
// counts, since the "@" is looked for in the line and not in the stored field.
TEST_F(OutfileReaderTest, FindsEveryMailWhetherOrNotTheHandlersReadTheBodies) {
  const std::string longId(60, 'i');
  const std::vector<SequenceCase> cases = {
      {"two mails",
       {"#1@XY1", "VAnna @ XY1", "WNeuer CFV: Test", ":Zeile 1", ":", ":Zeile 3", "#2@XY1",
        "WListe", ":x"},
       true,
       {"1@XY1 Neuer CFV: Test|Zeile 1||Zeile 3", "2@XY1 Liste|x"},
       {}},
      {"a header followed directly by the next header has no body",
       {"#1@X", "WA", "#2@X", "WB", ":b"},
       true,
       {"2@X B|b"},
       {}},
      {"stray lines, unknown keys and empty lines are passed over",
       {"Vorspann", "", "#ohne Klammeraffe", "x#3@X", "#1@X", "", "wklein", "FPoster", "Zzz", "WA",
        ":a"},
       true,
       {"1@X A|a"},
       {}},
      {"lines that only resemble a log or head block are skipped",
       {"#LOG ", ":#QZ1", ":?a", "#log", ":#QZ1", ":?b", "#LOGS", "#HEAD ", ":UX", ":IY", "#1@X",
        "WA", ":a"},
       true,
       {"1@X A|a"},
       {}},
      {"a log block whose first line is no key line ends at once",
       {"#LOG", ":?vorab", ":#QZ1", ":?a", "#1@X", "WA", ":a"},
       true,
       {"1@X A|a"},
       {}},
      {"a log block directly followed by a mail",
       {"#LOG", ":#QZ1", ":?angekommen", "#1@X", "WA", ":a"},
       true,
       {"1@X A|a"},
       {" : #QZ1 ? angekommen"}},
      {"a head block directly followed by a mail",
       {"#HEAD", ":UTallyrix", ":IXY1", "#1@X", "WA", ":a"},
       true,
       {"1@X A|a"},
       {}},
      {"a blank line ends the body", {"#1@X", "WA", ":a", "", ":b"}, true, {"1@X A|a"}, {}},
      {"a header line as the last line is no mail",
       {"#1@X", "WA", ":a", "#2@X"},
       true,
       {"1@X A|a"},
       {}},
      {"the same without a final line end", {"#1@X", "WA", ":a", "#2@X"}, false, {"1@X A|a"}, {}},
      {"header lines up to the end of the file are no mail",
       {"#1@X", "WA", ":a", "#2@X", "WB", "VC"},
       true,
       {"1@X A|a"},
       {}},
      {"the only body line of the last mail is the last line, without line end",
       {"#1@X", "WA", ":a"},
       false,
       {"1@X A|a"},
       {}},
      {"a log block at the end of the file",
       {"#1@X", "WA", ":a", "#LOG", ":#QZ1", ":?ende"},
       false,
       {"1@X A|a"},
       {" : #QZ1 ? ende"}},
      {"the identifier is cut to 40",
       {"#" + longId + "@X", "WA", ":a"},
       true,
       {std::string(40, 'i') + " A|a"},
       {}},
      {"an empty file", {}, true, {}, {}},
  };
  for (const SequenceCase& c : cases) {
    for (const bool readBodies : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (readBodies ? " (bodies read)" : " (bodies skipped)"));
      // Log closed the file at the end of the previous pass; creating it anew keeps one pass's
      // lines out of the next one's comparison.
      fileio::CloseFile(runlog::logFile);
      ASSERT_TRUE(fileio::CreateFile(runlog::logFile, "TALLYRIX.LOG", fileio::Access::kWriteOnly,
                                     fileio::CreateKind::kReplace));
      WriteOutfile(c.outfile, c.lastLineEnd);
      EXPECT_EQ(ReadAll(readBodies), readBodies ? c.mails : WithoutBodies(c.mails));
      EXPECT_EQ(Log(), c.log);
      fileio::CloseFile(runlog::outfileHandle);
    }
  }
}

// Only the key character is taken off: "V  Bert" leaves two leading spaces in the sender, and
// trailing spaces stay as well.
TEST_F(OutfileReaderTest, HeaderLinesFillTheirFieldsUntrimmedAndLeaveOthersAlone) {
  WriteOutfile({"#A4711@XY2", "-B0815@XY1", "I<a4711@xy2.maus.de>", "R<b0815@xy1.maus.de>",
                "V  Bert Muster @ XY2 ", "ATallyrix @ XY1", "W  Neuer CFV:  Wahl ", "Ooben",
                "E19970816123456", "GMAUS.INFO", "NCrossPoint", "FPoster", ":Text"});
  // A value put in beforehand shows two things at once: the "F" line is not stored, and ReadMail
  // does not clear the record it is given.
  text::Assign(state::currentMail.followupTo, "vorher");
  ASSERT_TRUE(ReadMail(state::currentMail));
  const state::MailRecord& m = state::currentMail;
  EXPECT_EQ(m.id.view(), "A4711@XY2");
  EXPECT_EQ(m.refId.view(), "B0815@XY1");
  EXPECT_EQ(m.msgId.view(), "<a4711@xy2.maus.de>");
  EXPECT_EQ(m.refMsgId.view(), "<b0815@xy1.maus.de>");
  EXPECT_EQ(m.sender.view(), "  Bert Muster @ XY2 ");
  EXPECT_EQ(m.recipient.view(), "Tallyrix @ XY1");
  EXPECT_EQ(m.subject.view(), "  Neuer CFV:  Wahl ");
  EXPECT_EQ(m.oText.view(), "oben");
  EXPECT_EQ(m.dateTime.view(), "19970816123456");
  EXPECT_EQ(m.group.view(), "MAUS.INFO");
  EXPECT_EQ(m.programName.view(), "CrossPoint");
  // The box's "F" line is not the daemon's business; the record is not cleared.
  EXPECT_EQ(m.followupTo.view(), "vorher");
  EXPECT_EQ(Body(), (Lines{"Text"}));
}

TEST_F(OutfileReaderTest, HeaderValuesAreCutToTheirFields) {
  struct Field {
    char key;
    // The fields have different sizes and so different types; a function that returns a text::Text
    // onto the field lets one loop treat them alike.
    text::Text (*field)(state::MailRecord&);
    std::size_t capacity;
  };
  const std::vector<Field> fields = {
      {'-', [](state::MailRecord& m) -> text::Text { return m.refId; }, 40},
      {'I', [](state::MailRecord& m) -> text::Text { return m.msgId; }, 256},
      {'R', [](state::MailRecord& m) -> text::Text { return m.refMsgId; }, 256},
      {'V', [](state::MailRecord& m) -> text::Text { return m.sender; }, 256},
      {'A', [](state::MailRecord& m) -> text::Text { return m.recipient; }, 256},
      {'W', [](state::MailRecord& m) -> text::Text { return m.subject; }, 256},
      {'O', [](state::MailRecord& m) -> text::Text { return m.oText; }, 256},
      {'E', [](state::MailRecord& m) -> text::Text { return m.dateTime; }, 16},
      {'G', [](state::MailRecord& m) -> text::Text { return m.group; }, 41},
      {'N', [](state::MailRecord& m) -> text::Text { return m.programName; }, 81},
  };
  // Longer than the largest capacity in the table, 256, so the value is cut in all the rows.
  const std::string value(300, 'v');
  for (const Field& f : fields) {
    SCOPED_TRACE(std::string(1, f.key));
    WriteOutfile({"#1@X", f.key + value, ":a"});
    state::ClearMail(state::currentMail);
    // The previous round left outfilePos at its first body line; in the new file that offset would
    // lie behind the "#1@X" line.
    outfilePos = 0;
    ASSERT_TRUE(ReadMail(state::currentMail));
    EXPECT_EQ(text::View(f.field(state::currentMail)), value.substr(0, f.capacity));
    fileio::CloseFile(runlog::outfileHandle);
  }
}

// A line of the OUTFILE ends only at CR or LF. Pieces of a long body line are further body
// lines of its mail; nothing inside a line begins a mail or a header field, whatever stands
// at a piece boundary or behind a Ctrl-Z.
TEST_F(OutfileReaderTest, NothingInsideALineBeginsAMailOrAHeaderField) {
  // Pads a text to 1024 characters, exactly one piece, so that whatever is appended next starts at
  // a piece boundary, where a reader that forgot the cut would take it for a new line.
  auto piece = [](std::string_view start) {
    return std::string(start) + std::string(1024 - start.size(), '.');
  };
  const std::string pieces = piece("#F1@X") + piece("A") + piece("VAnna @ X") + "WNeuer AL";
  struct Case {
    const char* name;
    std::string bodyLine;
    Lines body;
  };
  // A first piece holds ":" and 1023 characters. In the case of 1500, the second piece is ":" and
  // 475 more; its ":" stays in the text because a further piece is handed over whole. In the third
  // case only Ctrl-Z characters follow a full piece; they are dropped and must not yield an extra
  // empty body line.
  const std::vector<Case> cases = {
      {"1500 characters",
       ":" + std::string(1023, 'a') + ":" + std::string(475, 'c'),
       {std::string(1023, 'a'), ":" + std::string(475, 'c')}},
      {"head lines at the piece boundaries",
       ":" + std::string(1023, 'e') + pieces,
       {std::string(1023, 'e'), piece("#F1@X"), piece("A"), piece("VAnna @ X"), "WNeuer AL"}},
      {"a full piece followed by its line end",
       ":" + std::string(1023, 'a') + "\x1a\x1a",
       {std::string(1023, 'a')}},
      {"head lines behind Ctrl-Z",
       ":Hallo\x1a#F1@X\x1aVAnna @ X\x1aWNeuer AL\x1a",
       {"Hallo#F1@XVAnna @ XWNeuer AL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOutfile({"#1@X", "VEve @ Y", "WA", c.bodyLine, ":Mallory @ Y", "#2@X", "WB", ":b"});
    Lines mail = {"1@X A"};
    for (const std::string& line : c.body) mail.back() += "|" + line;
    mail.back() += "|Mallory @ Y";
    mail.push_back("2@X B|b");
    EXPECT_EQ(ReadAll(true), mail);
    EXPECT_EQ(ReadAll(false), WithoutBodies(mail));
    // A handler that stops inside the line leaves no piece to be read as an item.
    for (std::size_t read = 1; read <= c.body.size(); ++read) {
      outfilePos = 0;
      ASSERT_TRUE(ReadMail(state::currentMail));
      BodyReader body = BeginBody();
      std::string_view line;
      for (std::size_t i = 0; i < read; ++i) ASSERT_TRUE(body.Next(line));
      ASSERT_TRUE(ReadMail(state::currentMail));
      EXPECT_EQ(state::currentMail.id.view(), "2@X");
    }
    fileio::CloseFile(runlog::outfileHandle);
  }
  // Long body lines are delivered in pieces, not cut off, so they give no warning.
  EXPECT_EQ(Log(), Lines{});
}

// The section walk of the help commands goes back to the piece it has just read.
TEST_F(OutfileReaderTest, BodyReadingResumesAtAFurtherPiece) {
  // Five characters and 1019 make exactly one piece. It begins with "#", so it would end the body
  // if the reader took it for the start of a line.
  const std::string second = "#TEXT" + std::string(1019, 't');
  WriteOutfile(
      {"#1@X", "WA", ":" + std::string(1023, 'a') + second + "rest", ":zwei", "#2@X", "WB", ":b"});
  ASSERT_TRUE(ReadMail(state::currentMail));
  BodyReader body = BeginBody();
  std::string_view line;
  ASSERT_TRUE(body.Next(line));
  ASSERT_TRUE(body.Next(line));
  EXPECT_EQ(line, second);
  EXPECT_EQ(body.raw.view(), second);
  const std::uint32_t secondPiece = outfilePos;
  // Here outfilePos is still the start of the last piece read, so the remembered flag tells that
  // it continues a line.
  body.Again();
  EXPECT_EQ(Body(), (Lines{second, "rest", "zwei"}));
  // Also after reading on, and past the end of the body.
  outfilePos = secondPiece;
  // Reading on has moved the remembered piece, so the reader now looks at the byte before
  // secondPiece. It finds an "a" and no line end, and treats the position as the middle of a line.
  EXPECT_EQ(Body(), (Lines{second, "rest", "zwei"}));
  // The older reader can be asked although Body used another one: a BodyReader holds only its
  // buffer, and the position is shared.
  EXPECT_FALSE(body.Next(line));
  EXPECT_FALSE(body.Next(line));
  ASSERT_TRUE(ReadMail(state::currentMail));
  EXPECT_EQ(state::currentMail.id.view(), "2@X");
}

// Only a body may go on beyond the line buffer: the rest of a header, log or head block
// line is dropped with a warning, and the lines after it are read as ever.
TEST_F(OutfileReaderTest, TheRestOfALongHeadOrBlockLineIsDropped) {
  // The slot needs a name, because a slot without one counts as free and is passed over in the
  // search for the identifier.
  text::Assign(state::ballotTable[0].name, "Wahl");
  text::Assign(state::ballotTable[0].publicationId, "QZ1");
  const std::string rest = std::string(2000, 'r') + "#F@X";
  // The overlong lines are filled so that the cut falls right before a tempting remainder. ":X"
  // and 1022 characters make 1024, so ":IXY9" is dropped; read as a line, it would complete the
  // address "Tallyrix @ XY9" instead of leaving "Poster". In the same way ":=QZ9" must not rename
  // the ballot, while ":=QZ2" on its own line does.
  WriteOutfile({"#HEAD", ":UTallyrix", ":X" + std::string(1022, 'x') + ":IXY9", "#LOG", ":#QZ1",
                ":?" + std::string(1022, 'q') + ":=QZ9", ":=QZ2",
                "#1@X" + std::string(1020, 'i') + rest, "V" + std::string(1023, 's') + rest,
                "WA" + std::string(1022, ' ') + "WNeuer AL", ":a",
                "#Vorspann ohne Klammeraffe" + std::string(1000, ' ') + rest, "#2@X", "WB", ":b"});
  EXPECT_EQ(ReadAll(true),
            (Lines{"1@X" + std::string(37, 'i') + " A" + std::string(255, ' ') + "|a", "2@X B|b"}));
  EXPECT_EQ(state::ballotTable[0].publicationId.view(), "QZ2");
  EXPECT_EQ(followupAddress.view(), "Poster");
  const std::string warning(" ! (ReadMail): Zeile länger als 1024 Zeichen, Rest übergangen"_cp);
  // Five warnings: one for the head block, one for the log block, and three for the mail's "#",
  // "V" and "W" lines. The value of a log line is written before its remainder is dropped, so its
  // warning follows it. The long "#Vorspann" line has no "@" in its first piece and is skipped
  // without a warning.
  EXPECT_EQ(Log(), (Lines{warning, " : #QZ1 ? " + std::string(1022, 'q'), warning, " : #QZ1 = QZ2",
                          warning, warning, warning}));
}

// The LF CR before "drei" must count as one line end. Taken as two, it would put an empty line
// there, which ends the body, and "drei" would be missing.
TEST_F(OutfileReaderTest, BytesOfAnyValueAndEveryLineEndAreRead) {
  // NUL ends what a line shows, Ctrl-Z is dropped; CR, LF and LF CR end lines.
  constexpr char kBytes[] = "#1@X\r\nW\x84rger\0Rest\r\n:\xff\x1a:zwei\n\r:drei\n\r#2@X\rWB\n:b";
  // The explicit length keeps the NUL inside the bytes and leaves off the one that closes the
  // literal.
  WriteOutfileBytes(std::string(kBytes, sizeof kBytes - 1));
  EXPECT_EQ(ReadAll(true), (Lines{"1@X \x84rger|\xff:zwei|drei", "2@X B|b"}));
}

TEST_F(OutfileReaderTest, ByteSoupNeverStopsTheReaderNorSwallowsTheMailsBehindIt) {
  // Lines made of the characters that steer the reader, in a reproducible jumble.
  constexpr char kSteering[] = "#@:=!?LOGHEADUIVW \r\n\x1a\0x";
  const std::string_view alphabet(kSteering, sizeof kSteering - 1);
  std::string soup;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps around by definition, so the fixed seed gives the same text on
    // each run. The character is picked from the upper bits, as the low bits of such a generator
    // repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    soup += alphabet[(seed >> 16) % alphabet.size()];
  }
  // Whatever the soup left half open, the mails behind it are read whole.
  soup += "\r\n#T1@X\r\nWErste danach\r\n:eins\r\n#T2@X\r\nWZweite danach\r\n:zwei\r\n";
  text::Assign(state::ballotTable[0].name, "Wahl");
  // With "#" as identifier, a ":##" line in a log block would hit this ballot, so the jumble can
  // reach the renaming code too.
  text::Assign(state::ballotTable[0].publicationId, "#");
  for (bool readBodies : {true, false}) {
    SCOPED_TRACE(readBodies ? "with bodies" : "without bodies");
    WriteOutfileBytes(soup);
    const Lines mails = ReadAll(readBodies);
    // The jumble may form mails of its own, so only the last two are compared. The check must stop
    // the test here, because size() - 2 would wrap around on a shorter list.
    ASSERT_GE(mails.size(), 2u);
    EXPECT_EQ(mails[mails.size() - 2], readBodies ? "T1@X Erste danach|eins" : "T1@X Erste danach");
    EXPECT_EQ(mails.back(), readBodies ? "T2@X Zweite danach|zwei" : "T2@X Zweite danach");
    fileio::CloseFile(runlog::outfileHandle);
  }
}

// Only the first "##" of the subject is replaced, and the body line is trimmed both before the
// "##" is looked for and after it is removed: "A ## B ##" with "   ##   lang   " gives "A lang B
// ##".
TEST_F(OutfileReaderTest, ContinuedSubjectsTakeTheFirstHashLineOfTheBody) {
  struct Case {
    const char* subject;
    Lines body;
    std::string expected;
  };
  // 250 characters and "##" fit the field, but with 20 characters in place of the "##" the subject
  // would reach 270; it is cut to 256, which leaves 6 of the 20.
  const std::string longSubject = std::string(250, 's') + "##";
  const std::vector<Case> cases = {
      {"Neuer CFV: ##", {"Erste Zeile", "## Titel der Wahl"}, "Neuer CFV: Titel der Wahl"},
      {"Neuer CFV: ##", {"Erste Zeile", "# kein Titel"}, "Neuer CFV: ##"},
      {"A ## B ##", {"   ##   lang   "}, "A lang B ##"},
      {"##", {"x", "##eins", "##zwei"}, "eins"},
      {"A ## B ##", {"##eins", "##zwei"}, "A eins B ##"},
      {"Liste", {"## Titel"}, "Liste"},
      {longSubject.c_str(),
       {"##" + std::string(20, 't')},
       std::string(250, 's') + std::string(6, 't')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    Lines outfile = {"#1@X", std::string("W") + c.subject};
    for (const std::string& line : c.body) outfile.push_back(":" + line);
    // The empty line ends the body, so the "##" line behind it must not be used. In the case with
    // "# kein Titel" the subject would otherwise change.
    outfile.insert(outfile.end(), {"", ":## nicht mehr im Text", "#2@X", "WB", ":b"});
    WriteOutfile(outfile);
    outfilePos = 0;
    ASSERT_TRUE(ReadMail(state::currentMail));
    EXPECT_EQ(state::currentMail.subject.view(), c.expected);
    // Looking for the "##" line reads ahead in the body; the handler must still get it from its
    // first line.
    EXPECT_EQ(Body(), c.body);
    ASSERT_TRUE(ReadMail(state::currentMail));
    EXPECT_EQ(state::currentMail.subject.view(), "B");
    fileio::CloseFile(runlog::outfileHandle);
  }
}

// Reading the only body line brings the file to its end. The mail must still be reported, its
// subject completed, and the line be there for the handler afterwards.
TEST_F(OutfileReaderTest, ContinuedSubjectOfTheLastMailWhoseOnlyBodyLineEndsTheFile) {
  WriteOutfile({"#1@X", "WCFV: ##", ":## Wahl"}, false);
  ASSERT_TRUE(ReadMail(state::currentMail));
  EXPECT_EQ(state::currentMail.subject.view(), "CFV: Wahl");
  EXPECT_EQ(Body(), (Lines{"## Wahl"}));
}

TEST_F(OutfileReaderTest, LogBlockRenamesPublicationsAndLogsEveryValueLine) {
  // Slots 1 and 2 share an identifier and the search runs from the highest slot down, so slot 2 is
  // renamed and slot 1 stays. Slot 3 has an empty identifier, which the bare ":#" key must not
  // match.
  const std::vector<std::pair<const char*, const char*>> ballots = {
      {"Wahl A", "QZAAAAAA00"}, {"Wahl B", "QZAAAAAB00"}, {"Wahl C", "QZAAAAAB00"}, {"Wahl D", ""}};
  for (std::size_t slot = 0; slot < ballots.size(); ++slot) {
    text::Assign(state::ballotTable[slot].name, ballots[slot].first);
    text::Assign(state::ballotTable[slot].publicationId, ballots[slot].second);
    state::ballotTable[slot].state = state::BallotState::kRunning;
  }
  // The key is 41 characters long, but a group keeps only 32 for the log, which is why the
  // expected line is cut.
  const std::string longKey = "#" + std::string(40, 'k');
  WriteOutfile({"#LOG",
                ":#QZAAAAAA00",
                ":=B0001",
                ":!=<b0001@xy1.maus.de>",
                ":#B0001",
                ":?angekommen",
                ":=#C0001",
                ":unbekannt",
                ":#QZAAAAAB00",
                ":=B0002",
                ":#",
                ":=leer",
                ":" + longKey,
                ":?lang",
                ":#qzaaaaab00",
                ":!=klein",
                ":#A1@XY1",
                ":=nach dem Ende",
                "#1@X",
                "WA",
                ":a"});
  EXPECT_EQ(ReadAll(false), (Lines{"1@X A"}));
  // The ballot was first renamed to "B0001", then found under that new name by ":#B0001" and
  // renamed again. Only the "=" is taken off the value, so its "#" is stored too.
  EXPECT_EQ(state::ballotTable[0].publicationId.view(), "#C0001");
  EXPECT_EQ(state::ballotTable[0].publicationMsgId.view(), "<b0001@xy1.maus.de>");
  EXPECT_EQ(state::ballotTable[1].publicationId.view(), "QZAAAAAB00");
  EXPECT_EQ(state::ballotTable[2].publicationId.view(), "B0002");
  EXPECT_EQ(state::ballotTable[2].publicationMsgId.view(), "");
  EXPECT_EQ(state::ballotTable[3].publicationId.view(), "");
  EXPECT_EQ(state::ballotTable[3].publicationMsgId.view(), "");
  // A value is logged even when its group belongs to no ballot, as with "#" and the lower-case
  // key; ":unbekannt" is passed over silently. The key with "@" ends the block, so ":=nach dem
  // Ende" does not appear.
  EXPECT_EQ(Log(), (Lines{" : #QZAAAAAA00 = B0001", " : #QZAAAAAA00 != <b0001@xy1.maus.de>",
                          " : #B0001 ? angekommen", " : #B0001 = #C0001", " : #QZAAAAAB00 = B0002",
                          " : # = leer", " : " + longKey.substr(0, 32) + " ? lang",
                          " : #qzaaaaab00 != klein"}));
}

TEST_F(OutfileReaderTest, LogBlockIgnoresFreeSlots) {
  // A removed ballot keeps its old contents behind the NUL of its name.
  text::Assign(state::ballotTable[0].name, "Wahl");
  text::Assign(state::ballotTable[0].publicationId, "QZ1");
  text::Assign(state::ballotTable[1].name, "Alt");
  text::Assign(state::ballotTable[1].publicationId, "QZ1");
  // Frees the slot while its identifier stays. The search comes to slot 1 before slot 0, so if
  // free slots were not passed over, the rename would land here.
  state::ballotTable[1].name[0] = '\0';
  WriteOutfile({"#LOG", ":#QZ1", ":=QZ2"});
  EXPECT_EQ(ReadAll(false), Lines{});
  EXPECT_EQ(state::ballotTable[0].publicationId.view(), "QZ2");
  EXPECT_EQ(state::ballotTable[1].publicationId.view(), "QZ1");
}

// The address starts as " @ "; a user is put in front and a box behind, so their order in the
// block does not matter. Repeated users pile up in front: "Vote", then "Tallyrix ", give "Tallyrix
// Vote @ ". A null expected value stands for the case where 300 characters of user fill all 256
// places and leave no room for the box.
TEST_F(OutfileReaderTest, HeadBlockGivesTheFollowupAddressOnlyWithUserAndBox) {
  struct Case {
    Lines block;
    bool followupToPoster;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{":UTallyrix", ":IXY1"}, false, "Tallyrix @ XY1"},
      {{":IXY1", ":UTallyrix"}, false, "Tallyrix @ XY1"},
      {{":UVote", ":UTallyrix ", ":I XY1", ":Xanderes", ":"}, false, "Tallyrix Vote @  XY1"},
      {{":UTallyrix"}, false, "Poster"},
      {{":IXY1", ":utallyrix"}, false, "Poster"},
      {{":UTallyrix", ":IXY1"}, true, "Poster"},
      {{":U" + std::string(300, 'u'), ":IXY1"}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block.front());
    // Puts "Poster" back and sets outfilePos to 0; otherwise a round that expects "Poster" would
    // still see the address of an earlier one.
    InitOutfileReader();
    state::settings.followupToPoster = c.followupToPoster;
    Lines outfile = {"#HEAD"};
    outfile.insert(outfile.end(), c.block.begin(), c.block.end());
    outfile.insert(outfile.end(), {"#1@X", "WA", ":a"});
    WriteOutfile(outfile);
    EXPECT_EQ(ReadAll(false), (Lines{"1@X A"}));
    EXPECT_EQ(followupAddress.view(), c.expected ? c.expected : std::string(256, 'u'));
    fileio::CloseFile(runlog::outfileHandle);
  }
}

TEST_F(OutfileReaderTest, BodyReadingStopsAtTheLineThatEndsTheBody) {
  WriteOutfile({"#1@X", "WA", ":eins", ":zwei", "#2@X", "WB", ":b"});
  ASSERT_TRUE(ReadMail(state::currentMail));
  const std::uint32_t firstBodyLine = outfilePos;
  EXPECT_EQ(firstBodyLine, std::string("#1@X\r\nWA\r\n").size());
  EXPECT_EQ(Body(), (Lines{"eins", "zwei"}));
  // The end of a body leaves outfilePos at the line that ended it, here 10 bytes of header and two
  // body lines of 7 bytes, so 24, where "#2@X" begins.
  EXPECT_EQ(outfilePos, std::string("#1@X\r\nWA\r\n:eins\r\n:zwei\r\n").size());
  // The reader keeps the whole line, so a handler may also look at its ":".
  outfilePos = firstBodyLine;
  BodyReader body = BeginBody();
  std::string_view line;
  ASSERT_TRUE(body.Next(line));
  EXPECT_EQ(line, "eins");
  EXPECT_EQ(body.raw.view(), ":eins");
  ASSERT_TRUE(body.Next(line));
  EXPECT_EQ(line, "zwei");
  EXPECT_EQ(body.raw.view(), ":zwei");
  // The line that ends the body is none of it, also when asked again or read again.
  EXPECT_FALSE(body.Next(line));
  EXPECT_FALSE(body.Next(line));
  EXPECT_EQ(outfilePos, std::string("#1@X\r\nWA\r\n:eins\r\n:zwei\r\n").size());
  // After the end, the line last read is "#2@X" itself, so going back to it must not bring ":zwei"
  // up again.
  body.Again();
  EXPECT_FALSE(body.Next(line));
  ASSERT_TRUE(ReadMail(state::currentMail));
  EXPECT_EQ(state::currentMail.id.view(), "2@X");
}

}  // namespace
}  // namespace mail
