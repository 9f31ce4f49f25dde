/*
 * Checks template replies by what they leave behind: the lines of the INFILE and of the log. A
 * test writes a template below the temporary directory, fills state::replyMail through
 * PrepareReply, SendUnknownCommandReply or by hand, sends it and compares the lines in order.
 * Settings, reply mail, placeholder values and kept templates are global, so the order of steps
 * inside a test matters. Several tests send the same template repeatedly, because the first use
 * reads the file and later ones may replay kept lines until InitAnswerForms.
 */
#include "mail/answer_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "tests/support/mail_writer_fixture.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace mail {
namespace {

using testing_support::kClosingLine;
using testing_support::Lines;

// Each value but the recipient returns in an expected INFILE line: id behind "-", msgId behind
// "R", sender behind "A" and subject behind "W".
state::MailRecord Incoming() {
  state::MailRecord in;
  text::Assign(in.id, "A4711@XY2");
  text::Assign(in.msgId, "<a4711@xy2.maus.de>");
  text::Assign(in.sender, "Bert Muster @ XY2");
  text::Assign(in.recipient, "Tallyrix @ XY1");
  text::Assign(in.subject, "Wahlen");
  return in;
}

class AnswerFormTest : public testing_support::MailWriterTest {
 protected:
  // The base goes first, and the template path is set after it so that this value is the one in
  // force. The setting is written with a backslash, while the tests create the files with "/".
  void SetUp() override {
    MailWriterTest::SetUp();
    text::Assign(state::settings.templatePath, "TEMPLATE\\");
    std::filesystem::create_directory(dir.Join("TEMPLATE"));
  }
};

// Only the first occurrence of a word in a line is replaced, so "#BETREFF und #BETREFF" becomes
// "Wahlen und #BETREFF". #STIMME gets no value here and stays as written.
TEST_F(AnswerFormTest, UnknownCommandReplyFillsThePlaceholdersOfTheReply) {
  dir.Write("TEMPLATE/UNKNOWN.TXT",
            "Am #EINGANG kam '#BETREFF'.\r\n"
            "#BETREFF und #BETREFF\r\n"
            "Stimme: #STIMME\r\n"
            "\r\n"
            "Gruß an #ADRESSE\r\n"_cp);
  const state::MailRecord in = Incoming();
  SendUnknownCommandReply(in);

  EXPECT_EQ(
      Infile(),
      (Lines{"#QZAAAAAA00", "-A4711@XY2", "R<a4711@xy2.maus.de>", "ABert Muster @ XY2", "WWahlen",
             ":Am 16.08.1997 kam 'Wahlen'.", ":Wahlen und #BETREFF", ":Stimme: #STIMME", ":",
             ":" + std::string("Gruß an Bert Muster @ XY2"_cp), ":", kClosingLine}));
  EXPECT_EQ(Log(), (Lines{" > QZAAAAAA00:  an Bert Muster @ XY2", "   Fehlermeldung zugestellt"}));
}

// The references are set after PrepareReply, so only DoAnswerForm can overwrite them. The empty
// msgId must be copied too: the "R" line then disappears, where a skipped copy would send
// "<alt@xy1>".
TEST_F(AnswerFormTest, ReplyRefersToTheIncomingMailWhateverTheCallerSet) {
  dir.Write("TEMPLATE/V_NOTFOU.TXT", "Nicht gefunden.\r\n");
  state::MailRecord in = Incoming();
  in.msgId = {};  // the mail had no "I" line
  state::PrepareReply(in);
  text::Assign(state::replyMail.refId, "ALT@XY1");
  text::Assign(state::replyMail.refMsgId, "<alt@xy1>");
  DoAnswerForm(&in, "V_NOTFOU.TXT");
  EXPECT_EQ(Infile(), (Lines{"#QZAAAAAA00", "-A4711@XY2", "ABert Muster @ XY2", "WWahlen",
                             ":Nicht gefunden.", ":", kClosingLine}));
}

// With nullptr the reply keeps P1@XY1 and <p1@xy1>. No PrepareReply runs here, so the mail is
// cleared first and the value of #ENDE is set by hand.
TEST_F(AnswerFormTest, WithoutIncomingMailTheCallersReferencesStay) {
  dir.Write("TEMPLATE/V_END.TXT", "Beendet am #ENDE.\r\n");
  state::ClearMail(state::replyMail);
  text::Assign(state::replyMail.group, "MAUS.INFO");
  text::Assign(state::replyMail.subject, "CFV beendet: Test");
  text::Assign(state::replyMail.refId, "P1@XY1");
  text::Assign(state::replyMail.refMsgId, "<p1@xy1>");
  text::Assign(state::PlaceholderValue(state::Placeholder::kEnde), "15.08.1997");
  DoAnswerForm(nullptr, "V_END.TXT");
  EXPECT_EQ(Infile(), (Lines{"#QZAAAAAA00", "-P1@XY1", "R<p1@xy1>", "WCFV beendet: Test",
                             "GMAUS.INFO", "DN", ":Beendet am 15.08.1997.", ":", kClosingLine}));
}

TEST_F(AnswerFormTest, MissingTemplateIsLoggedAndSendsNothing) {
  // A directory of the template's name is no template either.
  std::filesystem::create_directory(dir.Join("TEMPLATE/UNKNOWN.TXT"));
  SendUnknownCommandReply(Incoming());
  // The failed open returns before BeginMail, so not even a header line is written.
  EXPECT_EQ(Infile(), Lines{});
  EXPECT_EQ(Log(), (Lines{std::string(" * (DoAnswerForm): Formulartext TEMPLATE\\UNKNOWN.TXT "
                                      "konnte nicht geöffnet werden!"_cp),
                          "   Fehlermeldung zugestellt"}));
}

struct LookupCase {
  const char* name;
  const char* templatePath;
  const char* templateName;
  // Relative to the test's directory and written with "/", unlike templatePath and templateName.
  const char* fileOnDisk;
};

// Test lists show the case by its name, not as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds only the parameter, as the fixture already brings the test base class.
class TemplateLookupTest : public AnswerFormTest,
                           public ::testing::WithParamInterface<LookupCase> {};

TEST_P(TemplateLookupTest, FindsTheFile) {
  std::filesystem::create_directory(dir.Join("HELP"));
  dir.Write(GetParam().fileOnDisk, "gefunden\r\n");
  // Replaces the path from SetUp, before the lookup reads it.
  text::Assign(state::settings.templatePath, GetParam().templatePath);
  state::PrepareReply(Incoming());
  DoAnswerForm(nullptr, GetParam().templateName);
  const Lines lines = Infile();
  ASSERT_GE(lines.size(), 6u);
  // Five header lines ("#", "-", "R", "A", "W") come first, so the body begins at index 5. This
  // needs PrepareReply to have set both references, as DoAnswerForm gets no mail.
  EXPECT_EQ(lines[5], ":gefunden");
}

// "TEMPLATE" needs the added backslash to give TEMPLATE\UNKNOWN.TXT, while an empty path must stay
// empty. HELP\HILFE.TXT must not get the template directory in front. The case names become parts
// of test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    AnswerForm, TemplateLookupTest,
    ::testing::Values(
        LookupCase{"InTheTemplateDirectory", "TEMPLATE\\", "UNKNOWN.TXT", "TEMPLATE/UNKNOWN.TXT"},
        LookupCase{"DirectoryWithoutBackslash", "TEMPLATE", "UNKNOWN.TXT", "TEMPLATE/UNKNOWN.TXT"},
        LookupCase{"EmptyDirectoryIsTheCurrentOne", "", "UNKNOWN.TXT", "UNKNOWN.TXT"},
        LookupCase{"NameWithBackslashIsUsedUnchanged", "TEMPLATE\\", "HELP\\HILFE.TXT",
                   "HELP/HILFE.TXT"}),
    [](const auto& info) { return std::string(info.param.name); });

// The template line is six characters longer than a body line holds, so the six left over must
// follow behind a ":" of their own.
TEST_F(AnswerFormTest, LongTemplateLineArrivesAsTwoBodyLines) {
  const std::string longLine(store::kMailLineText + 6, 'x');
  dir.Write("TEMPLATE/UNKNOWN.TXT", longLine + "\r\n");
  state::PrepareReply(Incoming());
  DoAnswerForm(nullptr, "UNKNOWN.TXT");
  const Lines lines = Infile();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[5], ":" + longLine.substr(0, store::kMailLineText));
  EXPECT_EQ(lines[6], ":xxxxxx");
}

// The body lines of every reply in the INFILE, one list per mail part.
std::vector<Lines> Bodies(const Lines& infile) {
  std::vector<Lines> bodies;
  for (const std::string& line : infile) {
    // Body text beginning with "#" is stored as ":#...", so it opens no new list. Header lines are
    // dropped.
    if (line.rfind("#", 0) == 0) bodies.emplace_back();
    if (line.rfind(":", 0) == 0 && !bodies.empty()) bodies.back().push_back(line);
  }
  return bodies;
}

// The template has one line with a placeholder and one without, as the two are kept in different
// forms. Replies one and three read the file, two and four replay kept lines, so each pair must be
// equal.
TEST_F(AnswerFormTest, AnEditOfATemplateTakesEffectWithTheNextRun) {
  // The second version has the first one's length, so that only its bytes tell it apart.
  dir.Write("TEMPLATE/UNKNOWN.TXT", "Erste  #BETREFF\r\nZeile A\r\n");
  SendUnknownCommandReply(Incoming());
  dir.Write("TEMPLATE/UNKNOWN.TXT", "Zweite #BETREFF\r\nZeile B\r\n");
  SendUnknownCommandReply(Incoming());
  InitAnswerForms();  // the next run
  SendUnknownCommandReply(Incoming());
  SendUnknownCommandReply(Incoming());
  const std::vector<Lines> bodies = Bodies(Infile());
  ASSERT_EQ(bodies.size(), 4u);
  EXPECT_EQ(bodies[0], (Lines{":Erste  Wahlen", ":Zeile A", ":", kClosingLine}));
  EXPECT_EQ(bodies[1], bodies[0]);
  EXPECT_EQ(bodies[2], (Lines{":Zweite Wahlen", ":Zeile B", ":", kClosingLine}));
  EXPECT_EQ(bodies[3], bodies[2]);
}

// The kept line must hold its placeholders unfilled, or the second reply would repeat the first
// one's subject.
TEST_F(AnswerFormTest, AKeptTemplateIsFilledWithEachMailsValues) {
  dir.Write("TEMPLATE/UNKNOWN.TXT", "Re: #BETREFF von #ADRESSE\r\n#STIMME\r\n");
  state::MailRecord in = Incoming();
  SendUnknownCommandReply(in);
  // #ADRESSE is replaced before #BETREFF, so the word in this subject stays.
  text::Assign(in.subject, "#ADRESSE fragt");
  SendUnknownCommandReply(in);
  const std::vector<Lines> bodies = Bodies(Infile());
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], (Lines{":Re: Wahlen von Bert Muster @ XY2", ":#STIMME", ":", kClosingLine}));
  EXPECT_EQ(bodies[1],
            (Lines{":Re: #ADRESSE fragt von Bert Muster @ XY2", ":#STIMME", ":", kClosingLine}));
}

// The second call logs the same failure although the file is there by then, because the kept entry
// says missing and the disk is not asked again.
TEST_F(AnswerFormTest, ATemplateMissingAtItsFirstUseStaysMissingForTheRun) {
  const std::string missing(
      " * (DoAnswerForm): Formulartext TEMPLATE\\UNKNOWN.TXT "
      "konnte nicht geöffnet werden!"_cp);
  SendUnknownCommandReply(Incoming());
  dir.Write("TEMPLATE/UNKNOWN.TXT", "Da\r\n");
  SendUnknownCommandReply(Incoming());
  InitAnswerForms();
  SendUnknownCommandReply(Incoming());
  EXPECT_EQ(Bodies(Infile()), (std::vector<Lines>{{":Da", ":", kClosingLine}}));
  // The one mail sent still gets the first id, QZAAAAAA00: the two failed calls used none up.
  EXPECT_EQ(Log(),
            (Lines{missing, "   Fehlermeldung zugestellt", missing, "   Fehlermeldung zugestellt",
                   " > QZAAAAAA00:  an Bert Muster @ XY2", "   Fehlermeldung zugestellt"}));
}

// No InitAnswerForms stands between the deliveries, so "Zweite" arrives only because a name with a
// backslash is never kept.
TEST_F(AnswerFormTest, AHelpTextIsReadAtEveryDelivery) {
  // A help command of the same run may have changed it.
  std::filesystem::create_directory(dir.Join("HELP"));
  for (const char* version : {"Erste\r\n", "Zweite\r\n"}) {
    dir.Write("HELP/HILFE.TXT", version);
    state::PrepareReply(Incoming());
    DoAnswerForm(nullptr, "HELP\\HILFE.TXT");
  }
  const std::vector<Lines> bodies = Bodies(Infile());
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0].front(), ":Erste");
  EXPECT_EQ(bodies[1].front(), ":Zweite");
}

// On replay "drei", "vier" and "fünf" come from one joined block instead of three separate writes.
// The small size limit forces splits, which must fall at the same lines both times.
TEST_F(AnswerFormTest, ARepeatedTemplateIsSplitIntoPartsAsTheFirstTime) {
  dir.Write("TEMPLATE/UNKNOWN.TXT", "eins\r\nzwei #BETREFF\r\ndrei\r\nvier\r\nfünf\r\n"_cp);
  state::settings.maxMessageSize = 14;
  SendUnknownCommandReply(Incoming());
  SendUnknownCommandReply(Incoming());
  const std::vector<Lines> parts = Bodies(Infile());
  // Two equal replies give an even number of parts, so the list can be cut in the middle and its
  // halves compared.
  ASSERT_EQ(parts.size() % 2, 0u);
  const auto half = static_cast<std::ptrdiff_t>(parts.size() / 2);
  const std::vector<Lines> first(parts.begin(), parts.begin() + half);
  EXPECT_EQ(std::vector<Lines>(parts.begin() + half, parts.end()), first);
  ASSERT_GT(first.size(), 2u);
  // Exact lists: these early parts end without the empty line and the closing line.
  EXPECT_EQ(first[0], (Lines{":eins"}));
  EXPECT_EQ(first[1], (Lines{":zwei Wahlen"}));
}

// The order of the log shows the sequence: template opened, mail written, file closed. The lines
// marked with an apostrophe are traces, which is why debug is switched on first.
TEST_F(AnswerFormTest, DebugModeTracesOpenAndClose) {
  runlog::SetLogOptions({.debug = true});
  dir.Write("TEMPLATE/NOT_AL.TXT", "");
  state::PrepareReply(Incoming());
  DoAnswerForm(nullptr, "NOT_AL.TXT");
  EXPECT_EQ(Log(), (Lines{std::string(" ' (DoAnswerForm): Formulartext 'TEMPLATE\\NOT_AL.TXT' "
                                      "geöffnet"_cp),
                          " > QZAAAAAA00:  an Bert Muster @ XY2",
                          " ' (DoAnswerForm): Datei geschlossen"}));
  // An empty template still makes a mail: the pending empty line and the closing line.
  const Lines lines = Infile();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{":", kClosingLine}));
}

}  // namespace
}  // namespace mail
