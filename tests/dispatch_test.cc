// The mail loop as a box sees it: mails in the OUTFILE, replies in the INFILE, one log entry
// per mail, and what the service blocks of the OUTFILE change in the data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "state/ballot_table.h"
#include "tests/harness.h"
#include "tests/support/crlf_lines.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace program_test {
namespace {

using Lines = std::vector<std::string>;
using testing_support::Cp437Lines;

const std::string kSignature = "<Diese Nachricht wurde automatisch erzeugt>";
const std::string kClosing = " Tallyrix 0.97ß" + std::string(29, ' ') + "15.03.2024  10:15:30";
// Also serves as a marker: the remote-sender test compares entries with this constant to tell
// outcome lines from the lines that name a sender.
const std::string kUnknownAnswered = "   Fehlermeldung zugestellt";

// A box named TEST with a small template for unrecognised commands.
class DispatchTest : public ::testing::Test {
 protected:
  // The steps build the box from outside in: environment, station file, template directory, then
  // the template in it and the setting that points there. Tests that call WriteSettings again
  // repeat the TemplatePath entry along with their own.
  void SetUp() override {
    box.environment["MAUSPATH"] = box.path();
    box.WriteBytes("MAUSVAR.DAT", MausVarFile("TEST"));
    std::filesystem::create_directories(box.path() + "/TEMPLATE");
    // Because this one line echoes the subject, the first body line of a reply shows which subject
    // the program worked with. ContinuedSubjectsAreCompletedFromTheBody depends on this wording.
    box.WriteLines("TEMPLATE/UNKNOWN.TXT", {"Unbekannt: #BETREFF"});
    box.WriteSettings({"TemplatePath := 'TEMPLATE\\';"});
  }

  // Runs the OUTFILE as it stands; the run must end normally and sanitizer-clean.
  void RunBox() {
    // EXPECT rather than ASSERT lets a test go on to its reply and log checks after a bad exit, so
    // one failing run shows all its symptoms.
    const RunResult run = box.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
  }

  // The log lines of the last run's mail phase, without its first and last line.
  Lines MailPhase() const {
    // The order of the three checks keeps both marker lines out: the end marker clears the flag
    // before the push, and the start marker sets it only after. Clearing at each start marker
    // leaves the newest run when the log holds several, which the tests that run the box in a loop
    // need. Without a start marker the result is empty.
    Lines phase;
    bool inside = false;
    for (const std::string& line : box.Log()) {
      if (line == " - Outfile gelesen") inside = false;
      if (inside) phase.push_back(line);
      if (line == " - lese OUTFILE.TXT") {
        inside = true;
        phase.clear();
      }
    }
    return phase;
  }

  // The subjects keep the order of the INFILE, so comparing this list checks the order and number
  // of the replies as well as their text.
  Lines RepliedSubjects() const {
    Lines subjects;
    for (const Mail& reply : box.Infile()) subjects.push_back(reply.Field('W'));
    return subjects;
  }

  // GoogleTest constructs the fixture anew for each TEST_F, so tests share no box. Loops inside
  // one test do reuse it and must rewrite the files that differ between their cases.
  Box box;
};

// A mail to the daemon in OUTFILE form, with its line ends; the subject in CP437, the body
// in UTF-8.
std::string MailBytes(int number, std::string_view subject, const Lines& body = {"x"}) {
  // MailBytes(1, "Eins") gives the lines "#1@TEST", "VAnna @ TEST", "ATallyrix @ TEST", "WEins"
  // and ":x", each ended by CR LF. An empty body list yields a mail that stops after its subject.
  std::string bytes =
      Cp437Lines({"#" + std::to_string(number) + "@TEST", "VAnna @ TEST", "ATallyrix @ TEST"});
  // The subject skips Cp437Lines because it is in CP437 already. This lets a test pass byte values
  // that are not valid UTF-8.
  bytes += "W" + std::string(subject) + "\r\n";
  for (const std::string& line : body) bytes += Cp437Lines({":" + line});
  return bytes;
}

std::string EveryByte() {
  std::string bytes;
  // The counter is an int so that it can reach 256 and end the loop. The result contains CR, LF
  // and the end-of-file mark 26, so inside an OUTFILE it does not stay one line.
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Every byte that can stand inside a line: not NUL, CR, LF, or the DOS end-of-file mark.
std::string EveryLineByte() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) {
    // Of the 255 values from 1 to 255 this drops 10, 13 and 26, which leaves 252 bytes.
    if (b != '\r' && b != '\n' && b != 26) bytes += static_cast<char>(b);
  }
  return bytes;
}

bool IsMessageId(const std::string& id) {
  // The length test comes first so that the indexes up to 7 and substr(8) lie within the string.
  // "QZAAAAAA00" passes; "QZAAAAAA01" fails on its last two digits.
  if (id.size() != 10 || !id.starts_with("QZ")) return false;
  for (std::size_t i = 2; i < 8; ++i) {
    if (id[i] < 'A' || id[i] > 'Z') return false;
  }
  return id.substr(8) == "00";
}

TEST_F(DispatchTest, UnknownCommandIsAnsweredFromTheTemplate) {
  box.WriteLines(
      "TEMPLATE/UNKNOWN.TXT",
      {"Hallo #ADRESSE,", "", "am #EINGANG kam: #BETREFF (#BETREFF)", "#STIMME bleibt", "Grüße"});
  Mail mail = PrivateMail("Anna Beispiel @ TEST", "Wie wählt man?", {"Frage"});
  // This value has to come back twice: in the R field of the reply and after "MId:" in the log
  // entry.
  mail.fields['I'] = "<1@test.maus.de>";
  box.WriteOutfile({mail});
  RunBox();

  const std::vector<Mail> replies = box.Infile();
  ASSERT_EQ(replies.size(), 1u);
  const Mail& reply = replies[0];
  // Only the form of the identifier is checked here; the log comparison below then takes the
  // actual one from the reply.
  EXPECT_TRUE(IsMessageId(reply.id)) << reply.id;
  // No sender, date or board: only what the answer refers to and where it goes.
  EXPECT_EQ(reply.fields, (std::map<char, std::string>{{'-', "1@TEST"},
                                                       {'R', "<1@test.maus.de>"},
                                                       {'A', "Anna Beispiel @ TEST"},
                                                       {'W', "Wie wählt man?"}}));
  // A word is replaced once per line; a word without a value stays.
  EXPECT_EQ(reply.body, (Lines{"Hallo Anna Beispiel @ TEST,", "",
                               "am 15.03.2024 kam: Wie wählt man? (#BETREFF)", "#STIMME bleibt",
                               "Grüße", "", kSignature, kClosing}));
  // The whole phase is compared, so an additional log line fails the test just as a missing one
  // does.
  EXPECT_EQ(MailPhase(),
            (Lines{" < MId: <1@test.maus.de> von Anna Beispiel @ TEST: unbekanntes Kommando: Wie "
                   "wählt man?",
                   " > " + reply.id + ":  an Anna Beispiel @ TEST", kUnknownAnswered}));
}

TEST_F(DispatchTest, WithoutVoteFunctionsABallotCommandIsUnknownAndTheDataFileUntouched) {
  box.WriteBytes("TEMPLATE/UNKNOWN.TXT", SourceFile("examples/box/TEMPLATE/UNKNOWN.TXT"));
  box.WriteSettings({"EnableVoteFunctions := FALSE;", "TemplatePath := 'TEMPLATE\\';"});
  // Neither read nor written, so even a file the program would refuse does not matter.
  const std::string datafile = DatafileBytes({BallotBytes(SampleBallot("Test", ""))}, "0200");
  // The bytes are kept in a variable because the last check compares the file with them after the
  // run.
  box.WriteBytes("TALLYRIX.DAT", datafile);
  box.WriteOutfile({PrivateMail("Anna @ TEST", "Neuer CFV: Test", {"Abstimmungstext"})});
  // Box::Run is called directly instead of RunBox because the console output is needed: no line
  // there may mention the data file.
  const RunResult run = box.Run();
  EXPECT_EQ(run.exitCode, 0);
  for (const std::string& line : run.ConsoleLines())
    EXPECT_EQ(line.find("Datafile"), std::string::npos);

  const Lines phase = MailPhase();
  ASSERT_EQ(phase.size(), 3u);
  EXPECT_EQ(phase[0], " < MId:  von Anna @ TEST: unbekanntes Kommando: Neuer CFV: Test");
  EXPECT_EQ(phase[2], kUnknownAnswered);
  const std::vector<Mail> replies = box.Infile();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].Field('W'), "Neuer CFV: Test");
  // The sample template uses only what every reply knows.
  for (const std::string& line : replies[0].body)
    EXPECT_EQ(line.find('#'), std::string::npos) << line;
  EXPECT_NE(std::find(replies[0].body.begin(), replies[0].body.end(), "    Neuer CFV: Test"),
            replies[0].body.end());
  EXPECT_EQ(box.ReadBytes("TALLYRIX.DAT"), datafile);
}

Mail PublicMail(std::string_view sender, std::string_view group) {
  Mail mail = PrivateMail(sender, "Liste", {"an alle"});
  // Taking away the addressee turns the private mail into a public one. With an empty group no G
  // field is set either, which gives the mail that names neither a recipient nor a board.
  mail.fields.erase('A');
  if (!group.empty()) mail.fields['G'] = std::string(group);
  return mail;
}

struct TurnedAway {
  bool allowRemoteAccess;
  Lines mailPhase;  // behind " < MId:  von ": one entry per mail
  Lines replies;    // subjects
};

TEST_F(DispatchTest, RemoteSendersProgramsAndPublicMessagesGetNoReply) {
  // The same five mails run under both settings. Only the first two entries depend on
  // AllowRemoteAccess, so the rest of the phase must come out the same each time.
  const std::vector<Mail> mails = {
      PrivateMail("Bert @ NORD", "Frage von außen", {"x"}),
      PrivateMail("Systembetreuer @ BOX", "Frage vom Programm", {"x"}),
      PublicMail("Carl @ TEST", "MAUS.INFO"),
      // The board of the mail before must not carry over.
      PublicMail("Dora @ TEST", ""),
      PrivateMail("Eva @ TEST", "Frage von hier", {"x"}),
  };
  const TurnedAway cases[] = {
      {true,
       {"Bert @ NORD: unbekanntes Kommando: Frage von außen", kUnknownAnswered,
        "Systembetreuer @ BOX:  *Mail von Programm  ignoriert*",
        "Carl @ TEST:  ' öffentliche Nachricht für Gruppe MAUS.INFO",
        "Dora @ TEST:  ? Fehler: Weder Empfänger noch Gruppe angegeben",
        "Eva @ TEST: unbekanntes Kommando: Frage von hier", kUnknownAnswered},
       {"Frage von außen", "Frage von hier"}},
      // Rejection comes first: the program at another box is rejected, not ignored.
      {false,
       {"Bert @ NORD:  *Zugriff von außen abgewiesen*",
        "Systembetreuer @ BOX:  *Zugriff von außen abgewiesen*",
        "Carl @ TEST:  ' öffentliche Nachricht für Gruppe MAUS.INFO",
        "Dora @ TEST:  ? Fehler: Weder Empfänger noch Gruppe angegeben",
        "Eva @ TEST: unbekanntes Kommando: Frage von hier", kUnknownAnswered},
       {"Frage von hier"}},
  };
  for (const TurnedAway& c : cases) {
    SCOPED_TRACE(c.allowRemoteAccess ? "remote access" : "local only");
    box.WriteSettings(
        {"TemplatePath := 'TEMPLATE\\';",
         std::string("AllowRemoteAccess := ") + (c.allowRemoteAccess ? "TRUE;" : "FALSE;")});
    box.WriteOutfile(mails);
    RunBox();
    Lines expected;
    for (const std::string& entry : c.mailPhase) {
      // For example "Eva @ TEST: unbekanntes Kommando: Frage von hier" gets " < MId:  von " in
      // front, while the line that reports the delivered answer is expected as it stands.
      expected.push_back(entry == kUnknownAnswered ? entry : " < MId:  von " + entry);
    }
    Lines phase;
    for (const std::string& line : MailPhase()) {
      // Lines starting with " > " carry the identifier of a reply, which the table cannot state.
      // Which replies were written is checked by their subjects instead.
      if (!line.starts_with(" > ")) phase.push_back(line);
    }
    EXPECT_EQ(phase, expected);
    EXPECT_EQ(RepliedSubjects(), c.replies);
  }
}

TEST_F(DispatchTest, ContinuedSubjectsAreCompletedFromTheBody) {
  struct Case {
    std::string subject;
    Lines body;
    std::string after;  // raw lines behind the body
    std::string completed;
  };
  // The cases fix the rule: the first "##" of the subject gives way to the text behind "##" in the
  // first body line that has one, without surrounding blanks or a closing mark. "A ## B ##" with
  // "## eins" and "## zwei" becomes "A eins B ##", so only one mark is filled. A single "#" does
  // not count, and without a matching body line the subject stays as it is.
  const std::vector<Case> cases = {
      {"Frage zu ##", {"Hallo,", "  ## langen Betreffs  ", "Rest"}, "", "Frage zu langen Betreffs"},
      {"Ohne ##", {"kein Zeichen", "auch hier # nicht"}, "", "Ohne ##"},
      {"A ## B ##", {"## eins", "## zwei"}, "", "A eins B ##"},
      // The body ends at the first line without ":"; a later "##" is no longer body.
      {"Kurz ##", {"x"}, "## danach\r\n", "Kurz ##"},
      {"##", {"##   Frage"}, "", "Frage"},
  };
  std::string outfile;
  Lines expected;
  for (const Case& c : cases) {
    // expected grows by one per case, so its size plus one numbers the mails 1 to 5. All of them
    // go into one OUTFILE and one run.
    outfile += MailBytes(static_cast<int>(expected.size()) + 1, c.subject, c.body) + c.after;
    expected.push_back(c.completed);
  }
  box.WriteBytes("OUTFILE.TXT", outfile);
  RunBox();
  EXPECT_EQ(RepliedSubjects(), expected);
  const Lines phase = MailPhase();
  ASSERT_FALSE(phase.empty());
  EXPECT_EQ(phase[0], " < MId:  von Anna @ TEST: unbekanntes Kommando: Frage zu langen Betreffs");
  for (const Mail& reply : box.Infile()) {
    ASSERT_FALSE(reply.body.empty());
    // The template must see the completed subject too, not only the W field and the log.
    EXPECT_EQ(reply.body[0], "Unbekannt: " + reply.Field('W'));
  }
}

TEST_F(DispatchTest, ALogBlockRenamesPublicationsInTheDataFile) {
  const state::BallotRecord a = SampleBallot("Wahl A", "QZAAAAAA00");
  const state::BallotRecord b = SampleBallot("Wahl B", "QZAAAAAA01");
  // Not published yet: an empty key line must not find it.
  const state::BallotRecord c = SampleBallot("Wahl C", "");
  // The final comparison is byte for byte and expects the records in this same order, so the block
  // may neither move nor drop a ballot.
  box.WriteBytes("TALLYRIX.DAT", DatafileBytes({BallotBytes(a), BallotBytes(b), BallotBytes(c)}));
  // A "#" line selects a publication by its key, and the following line acts on it: "=" gives a
  // new key, "!=" sets the message identifier, "?" leaves the record alone. B-NEU is selected
  // right after the rename, so a new key must be findable within the same block.
  box.WriteLines("OUTFILE.TXT", {
                                    // Not a log block: its lines are skipped.
                                    "#LOG ",
                                    ":#QZAAAAAA00",
                                    ":=FALSCH",
                                    "#log",
                                    ":#QZAAAAAA00",
                                    ":=FALSCH",
                                    "#LOG",
                                    ":#QZAAAAAA01",
                                    ":=B-NEU",
                                    ":#B-NEU",
                                    ":!=<b-neu@test.maus.de>",
                                    ":#",
                                    ":=LEER",
                                    ":#QZAAAAAA00",
                                    ":?unbekannt",
                                    ":x ignoriert",
                                    // The mail right behind the block is read all the same.
                                    "#1@TEST",
                                    "VAnna @ TEST",
                                    "ATallyrix @ TEST",
                                    "WDanke",
                                    ":x",
                                });
  RunBox();
  Lines blockLines;
  for (const std::string& line : MailPhase()) {
    if (line.starts_with(" : ")) blockLines.push_back(line);
  }
  // Four entries for four selected keys: the skipped blocks and the ":x" line leave no trace,
  // while the empty key is logged although it changes nothing.
  EXPECT_EQ(blockLines, (Lines{" : #QZAAAAAA01 = B-NEU", " : #B-NEU != <b-neu@test.maus.de>",
                               " : # = LEER", " : #QZAAAAAA00 ? unbekannt"}));
  EXPECT_EQ(RepliedSubjects(), (Lines{"Danke"}));

  // The expected file differs from the written one in two fields of Wahl B only. A and C are
  // encoded again unchanged, so a stray write to either of them fails the comparison.
  state::BallotRecord renamed = b;
  text::Assign(renamed.publicationId, "B-NEU");
  text::Assign(renamed.publicationMsgId, "<b-neu@test.maus.de>");
  EXPECT_EQ(box.ReadBytes("TALLYRIX.DAT"),
            DatafileBytes({BallotBytes(a), BallotBytes(renamed), BallotBytes(c)}));
}

TEST_F(DispatchTest, ABrokenOutfileLosesNoLaterMail) {
  const std::string longLine(1500, 'y');
  const std::string strangeSubject = "Z" + EveryLineByte();
  struct Case {
    const char* what;
    std::string outfile;
    Lines replies;  // subjects, UTF-8
  };
  // A mail counts once it has a body line. ":x" without a line end is enough, which the case built
  // with substr tests by cutting off the final CR LF, but a mail that ends in its header gets no
  // reply. The escape \x81 is the CP437 byte for "ü".
  const std::vector<Case> cases = {
      {"stray lines and bytes of every value",
       "vorweg ohne Schl\x81ssel\r\n\r\n#ohne Klammeraffe\r\n#HEAD\r\n:Ufoo\r\n" + EveryByte() +
           "\r\n" + MailBytes(1, "Eins") + "Zeile ohne Schl\x81ssel\r\n" + EveryByte() + "\r\n" +
           MailBytes(2, "Zwei"),
       {"Eins", "Zwei"}},
      {"a subject of every byte",
       MailBytes(1, strangeSubject) + MailBytes(2, "Zwei"),
       {text::Cp437ToUtf8(strangeSubject), "Zwei"}},
      {"1500 characters in a header line and a body line",
       MailBytes(1, "Eins", {"kurz", longLine, "mehr"}) + "#2@TEST\r\nO" + longLine +
           "\r\nVAnna @ TEST\r\nATallyrix @ TEST\r\nWZwei\r\n:x\r\n" + MailBytes(3, "Drei"),
       {"Eins", "Zwei", "Drei"}},
      {"a mail without a body",
       "#1@TEST\r\nVAnna @ TEST\r\nWLeer\r\n" + MailBytes(2, "Zwei"),
       {"Zwei"}},
      {"a header as last line", MailBytes(1, "Eins") + "#2@TEST\r\n", {"Eins"}},
      {"a header as last line without line end", MailBytes(1, "Eins") + "#2@TEST", {"Eins"}},
      {"no line end behind the last body line",
       MailBytes(1, "Eins") + MailBytes(2, "Zwei").substr(0, MailBytes(2, "Zwei").size() - 2),
       {"Eins", "Zwei"}},
      {"no line end behind the last header line",
       MailBytes(1, "Eins") + "#2@TEST\r\nVAnna @ TEST\r\nWZwei",
       {"Eins"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box.WriteBytes("OUTFILE.TXT", c.outfile);
    RunBox();
    EXPECT_EQ(RepliedSubjects(), c.replies);
    std::size_t logged = 0;
    for (const std::string& line : MailPhase()) logged += line.starts_with(" < MId:") ? 1 : 0;
    // Every mail that counts here is private, local and unrecognised, so it gets exactly one log
    // entry and one reply. Equal numbers show that an incomplete mail is not logged either.
    EXPECT_EQ(logged, c.replies.size());
  }
}

}  // namespace
}  // namespace program_test
