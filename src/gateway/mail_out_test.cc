/*
 * Tests delivery from the INFILE's bytes to the finished message. Most tests build an INFILE from
 * Part values, deliver it to a Maildir or a fake sendmail script in a temporary folder, and read
 * the messages back through GMime, so they check what a mail reader would see. Others call
 * BuildMessage or the side file ledger directly, and the last one runs the real program through
 * the shell. Repeated deliveries take a fresh ledger over the same INFILE, which is how the tests
 * show that nothing goes twice.
 */
#include "gateway/mail_out.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "gateway/out_infile.h"
#include "gateway/out_ledger.h"
#include "gateway/out_message.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"

namespace gateway {
namespace {

// Its domain, box.example.org, is also the one that the Message-Id check looks for.
constexpr const char* kFrom = "wahl@box.example.org";
constexpr const char* kIncoming = "lz4k2.1f.0@tallyrix-mail";  // an identifier "in" gave

// One mail as the daemon writes it, from UTF-8 fields; empty fields get no line.
struct Part {
  std::string ident;
  std::string refId;
  std::string refMsgId;
  std::string recipient;
  std::string subject;
  std::string group;
  std::vector<std::string> body;
};

// The body is always "Text" and an empty line, which a message must give back as "Text\n\n".
// Without a group the mail is a personal one.
Part P(std::string ident, std::string refId, std::string refMsgId, std::string recipient,
       std::string subject, std::string group = "") {
  return Part{std::move(ident),   std::move(refId), std::move(refMsgId), std::move(recipient),
              std::move(subject), std::move(group), {"Text", ""}};
}

// Also yields the expected bytes of a kept mail: an INFILE of one part must equal that part's file
// in UNSENT/.
std::string InfileOf(const std::vector<Part>& parts) {
  std::string out;
  auto line = [&out](char key, const std::string& value) {
    if (!value.empty()) out += key + text::Utf8ToCp437(value) + "\r\n";
  };
  for (const Part& p : parts) {
    line('#', p.ident);
    line('-', p.refId);
    line('R', p.refMsgId);
    line('V', "Tallyrix @ XY1");
    line('A', p.recipient);
    line('W', p.subject);
    line('E', "20261225120000");
    line('G', p.group);
    if (!p.group.empty()) out += "DN\r\n";
    // Body lines are written even when empty, unlike the fields above, so the empty last line
    // becomes a bare ":" and is not lost.
    for (const std::string& b : p.body) out += ":" + text::Utf8ToCp437(b) + "\r\n";
  }
  return out;
}

// What a message says, as GMime reads it back.
struct Parsed {
  std::string to;
  std::string subject;
  std::string body;
  std::map<std::string, std::string> heads;  // the few that the tests look at
};

// Input that GMime cannot parse gives an empty Parsed, so the comparisons in the test fail instead
// of the test crashing.
Parsed Parse(const std::string& bytes) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  g_object_unref(stream);
  Parsed p;
  if (message == nullptr) return p;
  // This string belongs to the caller and must be freed; the subject and the header values below
  // belong to the message and are copied before it is released.
  char* to = internet_address_list_to_string(g_mime_message_get_to(message), nullptr, FALSE);
  p.to = to != nullptr ? to : "";
  g_free(to);
  const char* subject = g_mime_message_get_subject(message);
  p.subject = subject != nullptr ? subject : "";
  for (const char* name :
       {"From", "Reply-To", "In-Reply-To", "References", "X-Loop", "Auto-Submitted", "Message-Id",
        "Date", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"}) {
    const char* value = g_mime_object_get_header(GMIME_OBJECT(message), name);
    // GMime keeps the Content-* fields with the body part, so a name that the message does not
    // know is looked up there too. A field found in neither place gets no entry in heads, which
    // lets the tests count absent ones.
    if (value == nullptr) {
      GMimeObject* part = g_mime_message_get_mime_part(message);
      if (part != nullptr) value = g_mime_object_get_header(part, name);
    }
    if (value != nullptr) p.heads[name] = value;
  }
  GMimeObject* part = g_mime_message_get_mime_part(message);
  if (part != nullptr && GMIME_IS_TEXT_PART(part)) {
    // The text comes back with its transfer encoding undone and converted to UTF-8, so it can be
    // compared with the literals of the tests.
    char* body = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
    p.body = body != nullptr ? body : "";
    g_free(body);
  }
  g_object_unref(message);
  return p;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  // With an error code a missing folder gives an empty list and no exception, so a test may look
  // into an outbox that was never made.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    files.push_back(entry.path().string());
  }
  // The system lists a folder in no fixed order.
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadFile(const std::string& path) {
  // A missing file reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks only at new/, where finished messages land. The order follows the file names and not the
// INFILE, so the tests find a message by its subject.
std::vector<Parsed> Outbox(const std::string& maildir) {
  std::vector<Parsed> messages;
  for (const std::string& f : FilesIn(maildir + "/new")) messages.push_back(Parse(ReadFile(f)));
  return messages;
}

// The pointer reaches into the given vector and is void once that is changed or assigned again.
// The first match wins, so the subjects within a test must differ.
const Parsed* BySubject(const std::vector<Parsed>& messages, const std::string& subject) {
  for (const Parsed& p : messages) {
    if (p.subject == subject) return &p;
  }
  return nullptr;
}

class MailOut : public testing::Test {
 protected:
  static void SetUpTestSuite() { g_mime_init(); }

  // The member's name is put in CP437 because the INFILE's fields are too. The outbox is only
  // named here, not created; the delivery has to make it.
  MailOut() {
    lists.members = {{"anna@example.org", "Anna Adler"},
                     {"bernd@example.net", text::Utf8ToCp437("Bernd Bär")}};
    lists.boards = {{"MAUS.WAHLEN", "wahlen@lists.example.org"}};
    lists.allowed = {"sysop@example.org"};
    options.subcommand = Subcommand::kOut;
    options.from = kFrom;
    options.outbox = dir.Join("outbox");
  }

  // With the side file as ledger unless forgetful.
  int Deliver(const std::vector<Part>& parts, bool forgetful = false) {
    // The INFILE must be written before the ledger is made, as SideLedger reads it to bind itself
    // to its content.
    dir.Write("INFILE.DAT", InfileOf(parts));
    return DeliverInfile(options, lists, "XY1", dir.Join("INFILE.DAT"),
                         forgetful ? ForgetfulLedger() : SideLedger());
  }
  // Each call reads the INFILE and its side file anew, so a second delivery with it behaves like a
  // new run of the program and not like one that still remembers.
  DeliveryLedger SideLedger() {
    return SideFileLedger(dir.Join("INFILE.DAT"), dir.Read("INFILE.DAT"));
  }

  testing_support::ScopedTempDir dir;
  AddressLists lists;
  GatewayOptions options;
};

TEST_F(MailOut, EachMailGoesWhereItMayOrIsKeptInUnsent) {
  struct Case {
    Part part;
    std::string to;  // "" for UNSENT
    std::string autoSubmitted;
  };
  const std::string other = "QZAAAAAA99";  // an identifier of the box, not the gateway's
  const std::vector<Case> cases = {
      {P("QZAAAAAA00", kIncoming, "<m0@stranger.example>", "fremd@Stranger.Example", "reply"),
       "fremd@stranger.example", "auto-replied"},
      {P("QZAAAAAA01", kIncoming, "<m1@example.org>", "ANNA ADLER @ xy1", "member reply"),
       "anna@example.org", "auto-replied"},
      {P("QZAAAAAA02", kIncoming, "", "Bernd Bär @ XY1", "reply without R"), "bernd@example.net",
       "auto-replied"},
      {P("QZAAAAAA03", "", "", "fremd@stranger.example", "result to a stranger"), "", ""},
      {P("QZAAAAAA04", "", "", "sysop@Example.ORG", "allowed"), "sysop@example.org",
       "auto-generated"},
      {P("QZAAAAAA05", "", "", "anna@example.org", "result to a member"), "anna@example.org",
       "auto-generated"},
      {P("QZAAAAAA06", "", "", "wahlen@lists.example.org", "to a board's address"),
       "wahlen@lists.example.org", "auto-generated"},
      {P("QZAAAAAA07", "", "", "", "CFV", "maus.wahlen"), "wahlen@lists.example.org",
       "auto-generated"},
      {P("QZAAAAAA08", "", "", "", "CFV elsewhere", "MAUS.OHNE"), "", ""},
      {P("QZAAAAAA09", "", "", "Sysop @ XY1", "copy"), "", ""},
      {P("QZAAAAAA10", kIncoming, "", "a@example.org, b@example.org", "two addresses"), "", ""},
      {P("QZAAAAAA11", kIncoming, "", "a b@example.org", "a blank"), "", ""},
      {P("QZAAAAAA12", kIncoming, "", "a@example.org\x01", "a control character"), "", ""},
      {P("QZAAAAAA13", kIncoming, "", "Carl Clown @ XY1", "a user but no member"), "", ""},
      {P("QZAAAAAA14", kIncoming, "", "", "reply without address"), "", ""},
      {P("QZAAAAAA15", other, "", "fremd@stranger.example", "not our reference"), "", ""},
      // A mail that MaxMessageSize split with VerticalSplitting: the second part names the
      // first and stays a reply.
      {P("QZAAAAAA16", kIncoming, "<m16@stranger.example>", "fremd@stranger.example", "long (1)"),
       "fremd@stranger.example", "auto-replied"},
      {P("QZAAAAAA17", "QZAAAAAA16", "", "fremd@stranger.example", "long (2)"),
       "fremd@stranger.example", "auto-replied"},
  };
  std::vector<Part> parts;
  // The order matters for the split mail: QZAAAAAA17 names QZAAAAAA16, which has to be in the same
  // INFILE.
  for (const Case& c : cases) parts.push_back(c.part);
  testing::internal::CaptureStderr();
  // The status is 0 although several mails are not sent, since a kept mail counts as done. The
  // forgetful ledger leaves the side file out of this test.
  EXPECT_EQ(Deliver(parts, true), 0);
  const std::string errors = testing::internal::GetCapturedStderr();

  const std::vector<Parsed> sent = Outbox(options.outbox);
  std::size_t expectedSent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part.subject);
    const Parsed* p = BySubject(sent, c.part.subject);
    const std::string unsentFile = dir.Join("UNSENT/" + c.part.ident);
    if (c.to.empty()) {
      EXPECT_EQ(p, nullptr);
      // A kept mail must be the same bytes the daemon wrote, not a converted form.
      EXPECT_EQ(ReadFile(unsentFile), InfileOf({c.part}));
      EXPECT_NE(errors.find(c.part.ident + ": not sent, "), std::string::npos);
      continue;
    }
    // Counted so that the size check after the loop also catches a message that belongs to no case
    // or went out twice.
    ++expectedSent;
    EXPECT_FALSE(dir.Exists("UNSENT/" + c.part.ident));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->to, c.to);
    EXPECT_EQ(p->heads.at("From"), kFrom);
    EXPECT_EQ(p->heads.at("X-Loop"), kFrom);
    EXPECT_EQ(p->heads.at("Auto-Submitted"), c.autoSubmitted);
    // Only a mail to a group carries Reply-To; a personal one must not have the field at all.
    EXPECT_EQ(p->heads.count("Reply-To"), c.part.group.empty() ? 0u : 1u);
    if (!c.part.group.empty()) {
      EXPECT_EQ(p->heads.at("Reply-To"), kFrom);
    }
    EXPECT_EQ(p->body, "Text\n\n");
  }
  EXPECT_EQ(sent.size(), expectedSent);
  const Parsed* reply = BySubject(sent, "reply");
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->heads.at("In-Reply-To"), "<m0@stranger.example>");
  EXPECT_EQ(reply->heads.at("References"), "<m0@stranger.example>");
  EXPECT_EQ(BySubject(sent, "reply without R")->heads.count("In-Reply-To"), 0u);
  EXPECT_EQ(BySubject(sent, "long (2)")->heads.at("In-Reply-To"), "<m16@stranger.example>");
  EXPECT_EQ(BySubject(sent, "allowed")->heads.count("In-Reply-To"), 0u);
  // Every message has an identifier of its own in the gateway's domain.
  std::vector<std::string> ids;
  for (const Parsed& p : sent) {
    const std::string& id = p.heads.at("Message-Id");
    EXPECT_NE(id.find("@box.example.org"), std::string::npos) << id;
    ids.push_back(id);
  }
  // Sorting brings equal identifiers side by side, so one pass over neighbours finds a duplicate.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// Checks the head of a message: 7-bit text, every line either a field "Name: ..." or a
// folded continuation, so no value could have started a line of its own.
void ExpectCleanHead(const std::string& message) {
  const std::size_t end = message.find("\n\n");
  ASSERT_NE(end, std::string::npos);
  // One newline of the blank line is kept, so the last head line ends like the others and the
  // search in the loop always finds an end.
  const std::string head = message.substr(0, end + 1);
  std::size_t pos = 0;
  while (pos < head.size()) {
    const std::size_t nl = head.find('\n', pos);
    const std::string line = head.substr(pos, nl - pos);
    pos = nl + 1;
    SCOPED_TRACE(line);
    // 998 characters without the line end is the limit that RFC 5322 sets for a line.
    EXPECT_LE(line.size(), 998u);
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
      // The cast keeps a byte above 0x7F from turning negative where char is signed; DEL is
      // refused as well.
      return static_cast<unsigned char>(c) < 0x7F && (c >= ' ' || c == '\t');
    }));
    const bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    const std::size_t colon = line.find(':');
    // No blank may stand before the colon. In "Subject: x" the colon is at 7 and the blank at 8; a
    // line without a blank gives npos, which is greater than any position and passes.
    const bool field = colon != std::string::npos && colon > 0 && line.find(' ') > colon;
    EXPECT_TRUE(folded || field);
  }
}

// Calls BuildMessage without an INFILE, so that only the writing of the message is tested, and
// lets GMime undo it again.
TEST_F(MailOut, HeadValuesAreEncodedAndFoldedAndTheBodyComesBackWhole) {
  // Has no blank inside, so folding at blanks alone cannot shorten it.
  const std::string longWord(120, 'W');
  // The first subject needs encoding, the second needs encoding and folding around long words, and
  // the third already looks like an encoded word: a reader must get it back as it stands and not
  // decoded to "kein Wort".
  const std::vector<std::string> subjects = {
      "Ergebnis: Änderung der Satzung für Grüße an Müller",
      "Re: " + longWord + " ÄÖÜ äöü ß " +
          std::string("Wahl über die Einrichtung einer Gruppe für ") + longWord +
          " und noch mehr Text, der sehr lang ist und über viele Zeilen gehen muss",
      "=?utf-8?q?kein_Wort?= bleibt wie es ist, auch in einem langen Betreff mit Ümläuten, "
      "der über mehr als eine Zeile geht",
  };
  const std::string longLine(3000, 'x');
  // Each line has a trap for the transfer encoding: a tab and umlauts, 3000 characters in one
  // line, a blank at the end that would be lost if written plainly, and an empty last line.
  const std::vector<std::string> body = {"Grüße,\tTab", longLine + " Ende", "blank at end ", ""};
  for (const std::string& subject : subjects) {
    SCOPED_TRACE(subject);
    InfileMail mail;
    mail.ident = "QZAAAAAA00";
    mail.subject = text::Utf8ToCp437(subject);
    for (const std::string& b : body) mail.body.push_back(text::Utf8ToCp437(b));
    const Route route{RouteKind::kReply, "anna@example.org", ""};
    const std::string message = BuildMessage(mail, route, kFrom, NewMessageId(kFrom));
    ExpectCleanHead(message);
    const Parsed p = Parse(message);
    EXPECT_EQ(p.subject, subject);
    EXPECT_EQ(p.body, "Grüße,\tTab\n" + longLine + " Ende\nblank at end \n\n");
    EXPECT_EQ(p.heads.at("MIME-Version"), "1.0");
    EXPECT_EQ(p.heads.at("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(p.heads.at("Content-Transfer-Encoding"), "quoted-printable");
    EXPECT_EQ(p.heads.count("Date"), 1u);
  }
  // A control byte in a CP437 head value arrives as its glyph, never as a control.
  InfileMail mail;
  // The literal is split because "\x07b" would be read as one longer hex escape, "b" being a hex
  // digit. The bell must come back as a bullet and the tab as a blank.
  mail.subject =
      "a\x07"
      "b\tc";
  const Parsed p =
      Parse(BuildMessage(mail, Route{RouteKind::kListed, "a@b.de", ""}, kFrom, "<x@y.z>"));
  EXPECT_EQ(p.subject, "a\u2022b c");
}

// Four mails to Anna and one to Bernd under a limit of 2: Anna's first two and Bernd's go, her
// last two wait. Bernd's comes last, so it also shows that a full address does not stop the
// others.
TEST_F(MailOut, AtMostSoManyMailsToOneAddressInOneCall) {
  options.maxPerRecipient = 2;
  std::vector<Part> parts;
  for (int i = 0; i < 4; ++i) {
    // Addressed by the member's name, while the error line names the mail address: the limit
    // counts the address that the route found.
    parts.push_back(P("QZAAAAAA0" + std::to_string(i), kIncoming, "", "Anna Adler @ XY1",
                      "an Anna " + std::to_string(i)));
  }
  parts.push_back(P("QZAAAAAA10", kIncoming, "", "bernd@example.net", "an Bernd"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Deliver(parts), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("QZAAAAAA02: not sent now to anna@example.org: more than 2"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("QZAAAAAA03: not sent now"), std::string::npos);
  std::vector<Parsed> sent = Outbox(options.outbox);
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_NE(BySubject(sent, "an Bernd"), nullptr);
  EXPECT_EQ(BySubject(sent, "an Anna 2"), nullptr);

  // The next call, with what the side file remembers, sends the rest and nothing twice.
  EXPECT_EQ(DeliverInfile(options, lists, "XY1", dir.Join("INFILE.DAT"), SideLedger()), 0);
  sent = Outbox(options.outbox);
  // The count starts again at 0 in each call, so Anna's two remaining mails just fit: 3 + 2 = 5.
  EXPECT_EQ(sent.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_NE(BySubject(sent, "an Anna " + std::to_string(i)), nullptr);
  // With every mail recorded there is nothing left to do, which is status 0 and no new message.
  EXPECT_EQ(DeliverInfile(options, lists, "XY1", dir.Join("INFILE.DAT"), SideLedger()), 0);
  EXPECT_EQ(Outbox(options.outbox).size(), 5u);
}

// A sendmail that records its arguments and its standard input, refuses the address in
// the file "refuse" with exit status 75 and dies of SIGKILL for kill@example.org.
constexpr const char* kFakeSendmail = R"sh(#!/bin/sh
here=$(dirname "$0")
n=$(ls "$here/calls" | wc -l)
for a in "$@"; do printf '[%s]' "$a"; done >> "$here/args"
echo >> "$here/args"
cat > "$here/calls/$n"
if [ -f "$here/refuse" ] && [ "$(cat "$here/refuse")" = "$5" ]; then exit 75; fi
if [ "$5" = kill@example.org ]; then kill -9 $$; fi
exit 0
)sh";

// Covers the four ways a mail can end here: sent, refused with an exit status, sendmail killed by
// a signal, and kept in UNSENT/. The script takes its fifth argument as the address, after -i, -f,
// the sender and "--".
TEST_F(MailOut, SendmailGetsTheAddressAsItsArgumentAndAResumedDeliverySendsOnlyTheRest) {
  dir.Write("sendmail", kFakeSendmail);
  ::chmod(dir.Join("sendmail").c_str(), 0755);
  // The script names each saved message after the number of files already in here, so the first
  // call writes calls/0. The folder must exist before the first call.
  std::filesystem::create_directory(dir.Join("calls"));
  // The shell drops the newline at the end when it compares the content with the address.
  dir.Write("refuse", "bernd@example.net\n");
  // An empty outbox makes the delivery use sendmail.
  options.outbox.clear();
  options.sendmail = dir.Join("sendmail");
  // The mail to this address is no reply, so it would be kept and never reach the script unless
  // the address is allowed.
  lists.allowed.push_back("kill@example.org");
  const std::vector<Part> parts = {
      P("QZAAAAAA00", kIncoming, "", "Anna Adler @ XY1", "eins"),
      P("QZAAAAAA01", kIncoming, "", "Bernd Bär @ XY1", "zwei"),
      P("QZAAAAAA02", "", "", "kill@example.org", "drei"),
      P("QZAAAAAA03", "", "", "fremd@stranger.example", "vier"),
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(Deliver(parts), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("QZAAAAAA01: not sent now to bernd@example.net: " + options.sendmail +
                        ": exit status 75"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("QZAAAAAA02: not sent now to kill@example.org: " + options.sendmail +
                        ": ended by signal 9"),
            std::string::npos)
      << errors;
  const std::string from = kFrom;
  // One line for each call, in the order of the INFILE. The stranger's mail has no line, as it
  // never got as far as sendmail.
  EXPECT_EQ(dir.Read("args"), "[-i][-f][" + from + "][--][anna@example.org]\n" + "[-i][-f][" +
                                  from + "][--][bernd@example.net]\n" + "[-i][-f][" + from +
                                  "][--][kill@example.org]\n");
  EXPECT_EQ(Parse(dir.Read("calls/0")).subject, "eins");
  EXPECT_TRUE(dir.Exists("UNSENT/QZAAAAAA03"));

  // Bernd's mail and the one to kill@ are retried; Anna's went and the stranger's is kept.
  std::filesystem::remove(dir.Join("refuse"));
  // The script appends to this file, so it is removed to show the calls of the second delivery
  // alone.
  std::filesystem::remove(dir.Join("args"));
  lists.allowed.pop_back();
  testing::internal::CaptureStderr();
  EXPECT_EQ(DeliverInfile(options, lists, "XY1", dir.Join("INFILE.DAT"), SideLedger()), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(dir.Read("args"), "[-i][-f][" + from + "][--][bernd@example.net]\n");
  // Number 3, as the first delivery left 0, 1 and 2: the script saves its input before it refuses
  // or dies, so failed calls count too.
  EXPECT_EQ(Parse(dir.Read("calls/3")).subject, "zwei");
  EXPECT_TRUE(dir.Exists("UNSENT/QZAAAAAA02"));
  // The stranger's mail was recorded when it was kept, so the second delivery must not leave
  // another copy of it.
  EXPECT_FALSE(dir.Exists("UNSENT/QZAAAAAA03-2"));
}

// Two kinds of failure with opposite results: a mail that cannot be sent lets the next one be
// tried, a mail that cannot be recorded ends the call.
TEST_F(MailOut, AMailThatCannotGoOrBeRecordedIsNotMarkedAndStopsNothingElse) {
  const std::vector<Part> parts = {P("QZAAAAAA00", kIncoming, "", "Anna Adler @ XY1", "eins"),
                                   P("QZAAAAAA01", kIncoming, "", "fremd@x.example", "zwei")};
  // An outbox that is a plain file cannot take anything.
  dir.Write("outbox", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Deliver(parts), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("QZAAAAAA00: not sent now to anna@example.org: "), std::string::npos);
  EXPECT_NE(errors.find("QZAAAAAA01: not sent now to fremd@x.example: "), std::string::npos);
  // With the plain file gone the outbox can be created as a folder. Neither mail was marked, so
  // both go now.
  std::filesystem::remove(dir.Join("outbox"));
  EXPECT_EQ(DeliverInfile(options, lists, "XY1", dir.Join("INFILE.DAT"), SideLedger()), 0);
  EXPECT_EQ(Outbox(options.outbox).size(), 2u);

  // A ledger that cannot record the first mail: nothing else goes, so that a retry sends
  // at most that one again.
  std::filesystem::remove_all(dir.Join("outbox"));
  // It reports both mails as not delivered, although the side file has them by now, so the first
  // one is sent again before its record fails.
  const DeliveryLedger broken{[](std::size_t) { return false; }, [](std::size_t) { return false; }};
  testing::internal::CaptureStderr();
  EXPECT_EQ(DeliverInfile(options, lists, "XY1", dir.Join("INFILE.DAT"), broken), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be recorded"), std::string::npos);
  // The first mail was already out when recording it failed; the second was not tried.
  EXPECT_EQ(Outbox(options.outbox).size(), 1u);
}

// Works on the ledger alone: the content is handed over as a string, and no INFILE needs to exist
// under the path. Each new SideFileLedger stands for a new run, so what it knows can only come
// from the disk.
TEST_F(MailOut, TheSideFileCountsOnlyForItsOwnInfile) {
  const std::string path = dir.Join("INFILE.DAT");
  DeliveryLedger ledger = SideFileLedger(path, "first");
  EXPECT_FALSE(ledger.delivered(0));
  EXPECT_TRUE(ledger.markDelivered(0));
  // Leaves out mail 1, so the ledger must remember single numbers and not just how far it got.
  EXPECT_TRUE(ledger.markDelivered(2));
  ledger = SideFileLedger(path, "first");
  EXPECT_TRUE(ledger.delivered(0));
  EXPECT_FALSE(ledger.delivered(1));
  EXPECT_TRUE(ledger.delivered(2));

  // A write cut short: the torn number counts for nothing and does not spoil the next.
  std::ofstream(path + ".sent", std::ios::app) << "1";
  ledger = SideFileLedger(path, "first");
  EXPECT_FALSE(ledger.delivered(1));
  // If this 3 were simply put behind the torn "1", the file would read 13; the checks below make
  // sure that 3 is known and neither 1 nor 13 is.
  EXPECT_TRUE(ledger.markDelivered(3));
  ledger = SideFileLedger(path, "first");
  EXPECT_TRUE(ledger.delivered(0) && ledger.delivered(2) && ledger.delivered(3));
  EXPECT_FALSE(ledger.delivered(1) || ledger.delivered(13));

  // A new INFILE under the old name starts from nothing.
  ledger = SideFileLedger(path, "second");
  EXPECT_FALSE(ledger.delivered(0));
  EXPECT_TRUE(ledger.markDelivered(1));
  ledger = SideFileLedger(path, "second");
  // Mail 0 was recorded for "first" only, so the new content must have dropped the old records and
  // not added to them.
  EXPECT_FALSE(ledger.delivered(0));
  EXPECT_TRUE(ledger.delivered(1));
}

// Runs the built program, so reading the options, the exit status and the side file's place beside
// the INFILE are tested together.
TEST_F(MailOut, TheSubcommandSendsAnInfileOnceAndNeedsTheBoxNameOnlyForMembers) {
  dir.Write("members", "anna@example.org = Anna Adler\n");
  dir.Write("INFILE.DAT", InfileOf({P("QZAAAAAA00", kIncoming, "", "Anna Adler @ XY1", "eins"),
                                    P("QZAAAAAA01", "", "", "x@y.de", "zwei")}));
  const std::string base = std::string(TALLYRIX_MAIL_BINARY) + " out --from " + kFrom +
                           " --outbox " + dir.Join("outbox") + " ";
  auto run = [&](const std::string& rest) {
    // Standard error goes to a file that each run overwrites, so a check on it sees the last run
    // only.
    const int status = std::system((base + rest + " 2>" + dir.Join("errors")).c_str());
    // A program that died of a signal gives -1, which matches none of the expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // No MAUSVAR.DAT beside the INFILE and no --box-name: a member's address cannot be told.
  EXPECT_EQ(run("--members " + dir.Join("members") + " " + dir.Join("INFILE.DAT")), 2);
  EXPECT_NE(dir.Read("errors").find("--box-name"), std::string::npos);
  const std::string line =
      "--members " + dir.Join("members") + " --box-name XY1 " + dir.Join("INFILE.DAT");
  // One mail is sent and one is kept, which together make a full success.
  EXPECT_EQ(run(line), 0);
  EXPECT_NE(dir.Read("errors").find("QZAAAAAA01: not sent, 'x@y.de' is neither"),
            std::string::npos);
  // An assertion and not an expectation, because the next line takes the first element.
  ASSERT_EQ(FilesIn(dir.Join("outbox/new")).size(), 1u);
  EXPECT_EQ(Parse(ReadFile(FilesIn(dir.Join("outbox/new"))[0])).to, "anna@example.org");
  EXPECT_TRUE(dir.Exists("outbox/cur") && dir.Exists("outbox/tmp"));
  // The same command again: the side file of the first run must keep the sent mail from going
  // twice and the kept one from being kept twice.
  EXPECT_EQ(run(line), 0);
  EXPECT_EQ(FilesIn(dir.Join("outbox/new")).size(), 1u);
  EXPECT_EQ(FilesIn(dir.Join("UNSENT")).size(), 1u);
  // No members are given here, so the missing box name is no obstacle and the 2 comes from the
  // INFILE that cannot be read.
  EXPECT_EQ(run(dir.Join("missing")), 2);
}

}  // namespace
}  // namespace gateway
