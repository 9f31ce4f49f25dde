/*
 * Checks how RFC 5322 messages become OUTFILE mails or are passed over with a reason. The tests in
 * the middle share one path: a stored or freshly written message goes through Convert, which calls
 * ConvertMessages, cuts the result into lines and makes them comparable as UTF-8, while the fates
 * stay in the fixture. Two tests go around that path: one feeds the raw OUTFILE to the daemon's
 * reader, the other runs the program itself and looks at its exit status and output. The fixture
 * fixes time zone, own address and authserv-id first, so a test changes options or lists before it
 * converts.
 */
#include "gateway/mail_in.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "fileio/file_io.h"
#include "gateway/gateway_ident.h"
#include "mail/outfile_reader.h"
#include "runlog/run_state.h"
#include "state/mail_records.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"

namespace gateway {
namespace {

using testing_support::Lines;

// Ends in a slash, as the tests append the bare file name.
const std::string kTestdata = std::string(TALLYRIX_SOURCE_DIR) + "/src/gateway/testdata/in/";

// CP437 as UTF-8, TAB left as it is.
std::string ToUtf8(std::string_view cp437) {
  // CP437 has one byte per character, so converting byte by byte cannot split one.
  std::string out;
  for (const char c : cp437) out += c == '\t' ? std::string("\t") : text::Cp437ToUtf8({&c, 1});
  return out;
}

// GoogleTest builds a new fixture object for every test, so changed options, lists and files do
// not reach the next test. The time zone belongs to the whole process and has to be put back by
// hand.
class MailInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GMime is set up once for the process: it cannot start again after its shutdown.
    static const bool gmimeReady = (g_mime_init(), true);
    (void)gmimeReady;
    // The value is copied into oldTz before setenv, which may make the pointer from getenv
    // invalid.
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) oldTz = tz;
    // Kept apart from oldTz because an unset TZ and an empty one are different settings, and an
    // empty oldTz alone could not tell them apart.
    hadTz = tz != nullptr;
    // The expected E lines are local time. In December, Berlin is one hour ahead of UTC, so
    // 23:30:05 +0000 becomes 00:30:05 of the next day.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    options.subcommand = Subcommand::kIn;
    // The A line of the expected mails carries this address, and a message that names it in From:
    // or X-Loop: is passed over.
    options.from = "wahl@box.test";
    // Only Authentication-Results: fields under this name count, and it also picks the Received:
    // field that gives the stamp.
    options.authservId = "mx.box.test";
  }
  void TearDown() override {
    if (hadTz) {
      setenv("TZ", oldTz.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library takes over a changed TZ for certain only after tzset, here as in SetUp.
    tzset();
  }

  // The OUTFILE lines of the messages, in UTF-8, every "#" line that is a gateway
  // identifier shown as "#ID"; the fates in fates.
  Lines Convert(const std::vector<std::string>& paths) {
    std::string outfile;
    // The box is called XY1 throughout, which is why members appear as "Name @ XY1". Convert does
    // not empty fates itself, yet callers in a loop expect exactly one fate after every round, so
    // the call has to start the list anew.
    ConvertMessages(options, lists, "XY1", paths, outfile, fates);
    Lines lines = testing_support::SplitCrlfLines(outfile);
    for (std::string& line : lines) {
      // Measured before the change to UTF-8, where an umlaut takes two bytes instead of one. The
      // limit is 1023 bytes with the leading letter or colon and without CR LF.
      EXPECT_LE(line.size(), 1023u);
      if (line.starts_with("#")) {
        // The identifier is checked for its form only and then replaced, so expected lines need
        // not know it. A "#" line smuggled in by a message would fail here or show up as one "#ID"
        // too many; body text is not affected, since its lines start with ":".
        EXPECT_TRUE(IsGatewayIdent(line.substr(1))) << line;
        line = "#ID";
      }
      line = ToUtf8(line);
    }
    return lines;
  }
  Lines ConvertFile(const std::string& name) { return Convert({kTestdata + name}); }

  // A message written into the temporary directory, with a file time of 2 Dec 2024,
  // 12:00:00 UTC.
  std::string Message(const std::string& name, const std::string& text) {
    dir.Write(name, text);
    // Has to follow the write, which sets the file time to now. Tests without a usable Received:
    // field then expect 13:00:00, the same moment in Berlin.
    const utimbuf times{1733140800, 1733140800};
    utime(dir.Join(name).c_str(), &times);
    return dir.Join(name);
  }

  // Beyond the three fields SetUp fills, the defaults apply; the tests rely on acceptSpf being off
  // among them.
  GatewayOptions options;
  AddressLists lists;
  std::vector<MessageFate> fates;
  testing_support::ScopedTempDir dir;
  std::string oldTz;
  bool hadTz = false;
};

struct TakenCase {
  const char* file;
  Lines outfile;
};

TEST_F(MailInTest, RealWorldMessagesBecomeOutfileMails) {
  const TakenCase cases[] = {
      {"qp_windows1252.eml",
       {"#ID", "I<AM0PR01MB1234@example.org>", "Vanna@example.org", "Awahl@box.test",
        "WCFV: Neues Brett MAUS.TREFFEN", "E20241203091542", ":Hallo,", ":",
        ":ich stimme für [JA] - \"Treffen\" kosten 5 EUR.", ":Grüße"}},
      // The HTML alternative is the same text once more: no note for it.
      {"base64_utf8_alternative.eml",
       {"#ID", "I<CAB=xyz+1@mail.gmail.example>", "VBernd.Baer@gmail.example", "Awahl@box.test",
        "WCFV: Grüße an alle", "E20241203091542", ":Ich wähle [NEIN].", ":", ":- Bernd :-)"}},
      // Signed by a parent of the sender's domain; format=flowed; the attachment is left out
      // with a note.
      {"latin1_attachment.eml",
       {"#ID", "I<5f1e-ab@mail.example.net>", "Vcarla@mail.example.net", "Awahl@box.test", "WListe",
        "E20241203091542", ":Bitte die Liste. Ärger, Öl, Übel, ao.",
        ":<Anhang weggelassen: application/pdf \"Satzung.pdf\">"}},
      // Nothing a sender encodes starts a line of its own.
      {"encoded_crlf.eml",
       {"#ID", "I<xy@example.org>", "Veve@example.org", "Awahl@box.test", "WListe#2@XY1WNeuer AL ä",
        "E20241203091542", ":einszweidrei\tvier", ":fünf", ":#3@XY1"}},
      {"html_only.eml",
       {"#ID", "Vanna@example.org", "Awahl@box.test", "WCFV: Html", "E20241203091542",
        ":Ich stimme für [JA]", ":Grüße & Dank"}},
      // Still one body line, or the daemon would pass the mail over.
      {"empty_body.eml",
       {"#ID", "Vanna@example.org", "Awahl@box.test", "WListe", "E20241203091542", ":"}},
  };
  for (const TakenCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ConvertFile(c.file), c.outfile);
    ASSERT_EQ(fates.size(), 1u);
    EXPECT_TRUE(fates[0].taken) << fates[0].reason;
  }
}

struct CharsetCase {
  const char* contentType;
  const char* encoding;
  // A view with its own length, so the bytes reach the message as written. In such literals a hex
  // escape runs on over following hex digits: a byte in front of a letter from a to f needs the
  // literal split in two.
  std::string_view body;
  const char* line;  // UTF-8
};

TEST_F(MailInTest, BodiesAreReadInTheirCharset) {
  using namespace std::string_view_literals;
  // Characters that CP437 lacks are either spelled out, as the euro sign becomes "EUR", or
  // replaced one for one: the six KOI8-R bytes of the Cyrillic word give six question marks.
  const CharsetCase cases[] = {
      {"text/plain; charset=windows-1252", "8bit", "\x84Gr\xFC\xDF\x93 \x80 \x81"sv,
       "\"Grüß\" EUR ?"},
      // Undefined in Windows-1252, and so shown, not dropped.
      {"text/plain; charset=iso-8859-15", "8bit", "5 \xA4"sv, "5 EUR"},
      // Labelled Latin-1, used as Windows-1252.
      {"text/plain; charset=iso-8859-1", "quoted-printable", "=93ja=94 =E4"sv, "\"ja\" ä"},
      // Labelled Latin-1, but UTF-8.
      {"text/plain; charset=iso-8859-1", "8bit", "\xC3\xA4"sv, "ä"},
      // No charset and no UTF-8: Windows-1252 ("Ã¤" then transliterated).
      {"text/plain", "8bit", "\xE4 \xC3\xA4"sv, "ä A?"},
      {"text/plain; charset=x-unbekannt", "8bit", "\xE4"sv, "ä"},
      {"text/plain; charset=koi8-r", "8bit", "\xF0\xD2\xC9\xD7\xC5\xD4"sv, "??????"},
      {"text/plain; charset=utf-8", "base64", "w6RiYwpkZQ=="sv, "äbc"},
      {"text/plain; charset=utf-8", "8bit", "kaputt \xC3("sv, "kaputt ?("},
      {"text/plain; charset=utf-16le", "base64", "5AAgAKwg"sv, "ä EUR"},
  };
  // These messages carry no Authentication-Results: field and would otherwise be passed over
  // before their body mattered.
  options.trustUnauthenticated = true;
  options.authservId.clear();
  for (const CharsetCase& c : cases) {
    SCOPED_TRACE(c.contentType + std::string(" ") + c.encoding);
    const Lines out = Convert({Message(
        "m", "From: a@x.de\nMIME-Version: 1.0\nContent-Type: " + std::string(c.contentType) +
                 "\nContent-Transfer-Encoding: " + c.encoding + "\n\n" + std::string(c.body) +
                 "\n")});
    // A lower bound, because a body may give more than one line and only the first is compared.
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[5], std::string(":") + c.line);
  }
}

TEST_F(MailInTest, LongLinesAreWrappedIntoBodyLines) {
  Lines lines = ConvertFile("long_line.eml");
  ASSERT_GE(lines.size(), 9u);
  // Cut after a blank, so no word is split; together they give the line back.
  Lines body(lines.begin() + 6, lines.end());
  // A line of 3000 characters needs at least three body lines, as each holds up to 1022 after its
  // colon. The fourth is the message's next line.
  ASSERT_EQ(body.size(), 4u);
  std::string whole;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_LE(body[i].size(), 1023u);
    // The third piece ends where the original line ends, so no cut and no blank is expected there.
    if (i < 2) {
      EXPECT_TRUE(body[i].ends_with(" ")) << i;
    }
    // Drops the colon, so that the pieces add up to the 3000 characters of the source line.
    whole += body[i].substr(1);
  }
  EXPECT_EQ(whole.size(), 3000u);
  EXPECT_TRUE(whole.starts_with("Stimme0000 Stimme0001"));
  EXPECT_EQ(body[3], ":Ende");

  lines = ConvertFile("long_word.eml");
  ASSERT_EQ(lines.size(), 5u + 3u);
  // Without a blank to cut at, the word is cut at the limit: 1022 characters and the colon make
  // 1023 bytes. The rest is 3000 - 2044 = 956.
  EXPECT_EQ(lines[5], ":" + std::string(1022, 'x'));
  EXPECT_EQ(lines[6], ":" + std::string(1022, 'x'));
  EXPECT_EQ(lines[7], ":" + std::string(3000 - 2044, 'x'));
}

struct PassedOverCase {
  const char* file;
  const char* reason;  // a part of it
};

// All five paths go through a single call, which shows that a message passed over, even one that
// cannot be read, does not stop those after it.
TEST_F(MailInTest, MessagesThatAreNotTakenArePassedOverWithTheirReason) {
  const PassedOverCase cases[] = {
      {"bounce.eml", "from a program"},       {"autoreply.eml", "Auto-Submitted: auto-replied"},
      {"forged_ar.eml", "not authenticated"}, {"two_mailboxes.eml", "exactly one mailbox"},
      {"missing.eml", "cannot be read"},
  };
  std::vector<std::string> paths;
  for (const PassedOverCase& c : cases) paths.push_back(kTestdata + c.file);
  // Nothing at all may be written for such messages, not even a head.
  EXPECT_EQ(Convert(paths), Lines{});
  ASSERT_EQ(fates.size(), std::size(cases));
  for (std::size_t i = 0; i < fates.size(); ++i) {
    // Fates are matched to messages by position, so passed-over ones must keep their place in the
    // list.
    EXPECT_EQ(fates[i].path, paths[i]);
    EXPECT_FALSE(fates[i].taken) << paths[i];
    EXPECT_NE(fates[i].reason.find(cases[i].reason), std::string::npos)
        << paths[i] << ": " << fates[i].reason;
    // The subcommand prints one line per message passed over, and a line break inside a reason
    // would spoil that.
    EXPECT_EQ(fates[i].reason.find('\n'), std::string::npos);
  }
}

// Messages that differ from a plain authenticated one in their head: taken or not.
struct HeadCase {
  const char* head;  // lines in front of the Subject:, each ended by "\n"
  bool taken;
  // Searched for as a part of the fate's reason. An empty string is found in every text, so with
  // "" only the taken flag is checked.
  const char* reason;
};

TEST_F(MailInTest, SenderMachinesAndAuthenticationDecideWhatIsTaken) {
  // Put in front of every case, so that a missing pass for x.de is not what turns a message away.
  // The long address, for example, has 33 + 1 + 20 = 54 characters and fails on its length alone.
  const std::string ar = "Authentication-Results: mx.box.test; dmarc=pass header.from=x.de\n";
  const HeadCase cases[] = {
      {"From: Anna <anna@X.DE>\n", true, ""},
      {"From: anna@x.de\nFrom: anna@x.de\n", false, "several From: fields"},
      {"", false, "no From: field"},
      {"From: Wahl: anna@x.de, bob@x.de;\n", false, ""},
      {"From: \"anna adler\"@x.de\n", false, "no plain local-part@domain"},
      // Not RFC 2047 (a raw "@" in the encoded word): what the library reads is no address.
      {"From: =?UTF-8?Q?Eve=0D=0A#1@XY1=0D=0AVSysop_@_XY1?= <eve@x.de>\n", false,
       "no plain local-part@domain"},
      {"From: anna@[192.0.2.1]\n", false, "no plain local-part@domain"},
      {"From: <>\n", false, "null sender"},
      {"From: Mailer-Daemon@x.de\n", false, "MAILER-DAEMON"},
      {"From: anna@x.de\nReturn-Path: <MAILER-DAEMON@x.de>\n", false, "MAILER-DAEMON"},
      {"From: anna@x.de\nReturn-Path: <>\n", false, "null sender"},
      {"From: a.very.long.local.part.indeed.yes@a-sub-domain-of.x.de\n", false, "longer than 50"},
      {"From: anna@x.de\nAuto-Submitted: no (a person)\n", true, ""},
      {"From: anna@x.de\nAuto-Submitted: auto-generated\n", false, "auto-generated"},
      {"From: anna@x.de\nList-Id: <wahl.lists.x.de>\n", false, "List-Id"},
      {"From: anna@x.de\nPrecedence: Junk\n", false, "Precedence: junk"},
      {"From: anna@x.de\nPrecedence: first-class\n", true, ""},
      {"From: anna@x.de\nX-Loop: Wahl@Box.Test\n", false, "X-Loop"},
      {"From: anna@x.de\nX-Loop: other@box.test\n", true, ""},
      {"From: Wahl@BOX.test\n", false, "own address"},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.head);
    Convert({Message("m", ar + c.head + "Subject: Liste\n\nx\n")});
    ASSERT_EQ(fates.size(), 1u);
    EXPECT_EQ(fates[0].taken, c.taken) << fates[0].reason;
    EXPECT_NE(fates[0].reason.find(c.reason), std::string::npos) << fates[0].reason;
  }
}

// The server name is compared as a whole and without regard to case, so "mx.box.test.evil" does
// not match. What stands in parentheses is a comment and proves nothing. A domain below the
// sender's, such as sub.x.de, does not count, nor does ax.de, which merely ends in the same
// letters.
TEST_F(MailInTest, OnlyTheReceivingServersAuthenticationResultsCount) {
  const HeadCase cases[] = {
      {"Authentication-Results: mx.box.test; dmarc=pass header.from=x.de\n", true, ""},
      {"Authentication-Results: MX.Box.Test 1; DKIM=Pass header.d=\"x.de\"\n", true, ""},
      {"Authentication-Results: mx.box.test; dkim=pass header.d=de\n", true, ""},  // a parent
      {"Authentication-Results: mx.box.test; dkim=pass header.d=sub.x.de\n", false, ""},
      {"Authentication-Results: mx.box.test; dkim=pass header.d=ax.de\n", false, ""},
      {"Authentication-Results: mx.box.test; dkim=fail header.d=x.de\n", false, ""},
      {"Authentication-Results: mx.box.test; dmarc=pass header.from=y.de\n", false, ""},
      {"Authentication-Results: evil.test; dmarc=pass header.from=x.de\n", false, ""},
      {"Authentication-Results: mx.box.test (dmarc=pass header.from=x.de); none\n", false, ""},
      {"Authentication-Results: mx.box.test; spf=pass smtp.mailfrom=anna@x.de\n", false, ""},
      {"Authentication-Results: mx.box.test.evil; dmarc=pass header.from=x.de\n", false, ""},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.head);
    Convert({Message("m", std::string(c.head) + "From: anna@x.de\nSubject: Liste\n\nx\n")});
    ASSERT_EQ(fates.size(), 1u);
    EXPECT_EQ(fates[0].taken, c.taken) << fates[0].reason;
  }
  // The same field as in the table, where it was refused; with acceptSpf it is enough.
  const std::string spf = "Authentication-Results: mx.box.test; spf=pass smtp.mailfrom=anna@x.de\n";
  options.acceptSpf = true;
  Convert({Message("m", spf + "From: anna@x.de\nSubject: Liste\n\nx\n")});
  EXPECT_TRUE(fates[0].taken) << fates[0].reason;
  // Switched off again so that the last message, which has no authentication field, is taken
  // through trustUnauthenticated alone.
  options.acceptSpf = false;
  options.trustUnauthenticated = true;
  options.authservId.clear();
  Convert({Message("m", "From: anna@x.de\nSubject: Liste\n\nx\n")});
  EXPECT_TRUE(fates[0].taken) << fates[0].reason;
}

TEST_F(MailInTest, MembersWriteAsUsersOfTheBox) {
  // Names are held in CP437, the OUTFILE's character set, so the one with an umlaut is converted
  // here.
  lists.members = {{"anna@x.de", "Anna Adler"}, {"bernd@xy1", text::Utf8ToCp437("Bernd Bär")}};
  options.trustUnauthenticated = true;
  options.authservId.clear();
  Lines out = Convert({Message("a", "From: anna@X.de\nSubject: Liste\n\nx\n"),
                       Message("b", "From: bernd@XY1\nSubject: Liste\n\nx\n"),
                       Message("c", "From: carla@Xy1\nSubject: Liste\n\nx\n"),
                       Message("d", "From: dora@y.de\nSubject: Liste\n\nx\n")});
  Lines senders;
  for (const std::string& line : out) {
    // Body lines start with ":", so no message text can be mistaken for a sender line.
    if (line.starts_with("V")) senders.push_back(line);
  }
  // Three senders for four messages: carla uses the box's name as domain without being a member
  // and is passed over, while dora, from elsewhere, keeps the plain address.
  EXPECT_EQ(senders, (Lines{"VAnna Adler @ XY1", "VBernd Bär @ XY1", "Vdora@y.de"}));
  ASSERT_EQ(fates.size(), 4u);
  EXPECT_FALSE(fates[2].taken);
  EXPECT_NE(fates[2].reason.find("box's name"), std::string::npos) << fates[2].reason;
}

struct StampCase {
  const char* head;
  const char* stamp;
};

// The time comes from the Received: field whose "by" name is the authserv-id, in any case, even if
// another server's field stands above it. A field folded over several lines is read as one.
// Failing that, the file's time is used, never Date:.
TEST_F(MailInTest, TheStampIsWhenTheReceivingServerTookTheMessage) {
  const std::string ar = "Authentication-Results: mx.box.test; dmarc=pass header.from=x.de\n";
  const StampCase cases[] = {
      // The topmost Received: of the server; the one below it and Date: do not count.
      {"Received: from relay by mx.box.test; Tue, 3 Dec 2024 23:30:05 +0000\n"
       "Received: from x by mx.box.test; Mon, 2 Dec 2024 10:00:00 +0000\n"
       "Date: Fri, 1 Jan 2021 00:00:00 +0000\n",
       "20241204003005"},
      {"Received: by filter.box.test; Tue, 3 Dec 2024 10:00:00 +0000\n"
       "Received: from a (a [192.0.2.1]) by MX.BOX.TEST (Postfix)\n\twith ESMTP id 1;\n"
       "\tWed, 4 Dec 2024 11:12:13 +0100 (CET)\n",
       "20241204111213"},
      // None of the server's own, or none readable: the file's time.
      {"Received: from x by elsewhere.test; Tue, 3 Dec 2024 10:00:00 +0000\n"
       "Date: Fri, 1 Jan 2021 00:00:00 +0000\n",
       "20241202130000"},
      {"Received: from x by mx.box.test; no date at all\n", "20241202130000"},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.head);
    const Lines out = Convert({Message("m", ar + c.head + "From: anna@x.de\nSubject: L\n\nx\n")});
    ASSERT_EQ(out.size(), 6u);
    // No Message-ID: here, so the E line is fifth. In the first case 23:30:05 UTC on 3 December
    // gives 00:30:05 on the 4th.
    EXPECT_EQ(out[4], std::string("E") + c.stamp);
  }
  // Without an authserv-id, the topmost Received: stands for the server.
  options.trustUnauthenticated = true;
  options.authservId.clear();
  // Reuses the first case, whose topmost Received: gives the same stamp even though no server name
  // is set to look for.
  const Lines out = Convert({Message("m", std::string(cases[0].head) + "From: a@x.de\n\nx\n")});
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[4], "E20241204003005");
}

// The daemon's own reader takes every mail with its fields and body lines.
TEST_F(MailInTest, TheDaemonReadsWhatInWrites) {
  std::string outfile;
  // Called directly, because Convert would replace the identifiers and change the character set,
  // and the reader needs the bytes as written.
  ConvertMessages(options, lists, "XY1",
                  {kTestdata + "qp_windows1252.eml", kTestdata + "encoded_crlf.eml",
                   kTestdata + "long_line.eml", kTestdata + "empty_body.eml"},
                  outfile, fates);
  // The file is opened by its bare name, so the current directory has to be the one it was written
  // to.
  testing_support::ScopedCurrentDir cwd(dir.path());
  dir.Write("OUTFILE.TXT", outfile);
  ASSERT_TRUE(fileio::OpenFile(runlog::outfileHandle, "OUTFILE.TXT", fileio::Access::kReadOnly));
  // The reader works on global state: the handle, the position and the current mail. The file is
  // opened first, then the reader is set up and the position put at the start.
  mail::InitOutfileReader();
  mail::outfilePos = 0;
  Lines mails;
  // Four mails are expected; the cap of ten ends the loop if the reader keeps returning mails
  // without reaching the end.
  while (!fileio::AtEnd(runlog::outfileHandle) && mails.size() < 10) {
    // Starts each mail empty, so a field it lacks, such as the last mail's message id, does not
    // show the value of the one before.
    state::ClearMail(state::currentMail);
    if (!mail::ReadMail(state::currentMail)) continue;
    const state::MailRecord& m = state::currentMail;
    std::string mail = std::string(m.sender.view()) + " | " + std::string(m.subject.view()) +
                       " | " + std::string(m.dateTime.view()) + " | " + std::string(m.msgId.view());
    // The body is read after the head and before the next ReadMail, since both go through the same
    // file. The counts agree with the conversion tests: the long line gives three pieces and its
    // last line makes four, and the empty body still gives one.
    mail::BodyReader body = mail::BeginBody();
    int bodyLines = 0;
    for (std::string_view line; body.Next(line);) ++bodyLines;
    mails.push_back(text::Cp437ToUtf8(mail) + " | " + std::to_string(bodyLines));
  }
  // The handle is global and would otherwise stay open after this test.
  fileio::CloseFile(runlog::outfileHandle);
  EXPECT_EQ(mails, (Lines{
                       "anna@example.org | CFV: Neues Brett MAUS.TREFFEN | 20241203091542 | "
                       "<AM0PR01MB1234@example.org> | 4",
                       "eve@example.org | Liste#2@XY1WNeuer AL ä | 20241203091542 | "
                       "<xy@example.org> | 3",
                       "anna@example.org | CFV: Lang | 20241203091542 | <long@example.org> | 4",
                       "anna@example.org | Liste | 20241203091542 |  | 1",
                   }));
}

// The subcommand: OUTFILE on standard output, a line per message passed over on standard
// error, and 2 only for an unusable members file or box name.
TEST_F(MailInTest, TheSubcommandReportsWhatItPassesOver) {
  dir.Write("members", "anna@example.org = Anna Adler\n");
  // The same address with two different names makes the members file unusable.
  dir.Write("twice", "anna@example.org = Anna Adler\nanna@example.org = Anna Beta\n");
  // The commands go through the shell with their paths unquoted, so these must not contain blanks.
  const std::string run =
      std::string(TALLYRIX_MAIL_BINARY) + " in --from wahl@box.test --authserv-id mx.box.test ";
  const std::string out = " >" + dir.Join("out") + " 2>" + dir.Join("err");
  const std::string messages = kTestdata + "qp_windows1252.eml " + kTestdata + "bounce.eml";

  // A result of 0 from std::system means that the program ran and exited with 0, although the
  // bounce was passed over.
  ASSERT_EQ(
      std::system(
          (run + "--box-name XY1 --members " + dir.Join("members") + " " + messages + out).c_str()),
      0);
  // The CR LF on both sides makes sure that this is a whole line and not part of another.
  EXPECT_NE(dir.Read("out").find("\r\nVAnna Adler @ XY1\r\n"), std::string::npos);
  const std::string err = dir.Read("err");
  // Two messages, one of them taken, so exactly one line is due.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("bounce.eml: passed over: from a program"), std::string::npos) << err;

  EXPECT_EQ(
      WEXITSTATUS(std::system(
          (run + "--box-name XY1 --members " + dir.Join("twice") + " " + messages + out).c_str())),
      2);
  // The shell empties the file before the program starts, so this is the second run's output: the
  // bad members file is noticed before any mail is written, although the first message could be
  // taken.
  EXPECT_EQ(dir.Read("out"), "");
  // No --box-name and no MAUSVAR.DAT in the current directory.
  EXPECT_EQ(WEXITSTATUS(std::system(
                ("cd " + dir.path() + " && MAUSPATH= " + run + messages + out).c_str())),
            2);
}

}  // namespace
}  // namespace gateway
