#include "run/dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/file_io.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/ballot_table.h"
#include "state/help_lists.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/help_list.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/mail_writer_fixture.h"
#include "text/cp437.h"
#include "text/ring_list.h"
#include "text/strings.h"

namespace run {
namespace {

using testing_support::Cp437;
using testing_support::Lines;

constexpr std::string_view kDemonNames = "Programm Watchdog System Dämon Daemon Demon"_cp;

// Settings as a box installs them: every switch on, the default program names.
void DefaultSettings() {
  state::InitSettings();
  state::settings.enableVoteFunctions = true;
  state::settings.allowRemoteAccess = true;
  state::settings.maxMessageSize = 16000;
  text::Assign(state::settings.demonNames, kDemonNames);
  text::Assign(state::settings.helpListCommand, "Hilfeliste");
  text::Assign(state::settings.helpPath, "HELP\\");
  text::Assign(state::settings.templatePath, "TEMPLATE\\");
  text::Assign(state::localBoxName, "XY1");
}

class DispatchTest : public testing_support::MailWriterTest {
 protected:
  void SetUp() override {
    MailWriterTest::SetUp();
    DefaultSettings();
    state::InitBallotTable();
    state::ClearMail(state::currentMail);
    mail::InitOutfileReader();
    std::filesystem::create_directory(dir.Join("TEMPLATE"));
    dir.Write("TEMPLATE/UNKNOWN.TXT", "Unbekannt: #BETREFF\r\n");
    dir.Write("TEMPLATE/NOT_AL.TXT", "Kein AL: #BETREFF\r\n");
    dir.Write("TEMPLATE/V_NOTFOU.TXT", "Nicht gefunden: #BETREFF\r\n");
    dir.Write("TEMPLATE/O_NOTFOU.TXT", "Nicht gefunden: #BETREFF\r\n");
  }
  void TearDown() override {
    fileio::CloseFile(runlog::outfileHandle);
    state::DisposeHelpLists();
    MailWriterTest::TearDown();
  }

  // Runs the mail phase over an OUTFILE of these UTF-8 lines.
  void Process(const Lines& outfile) {
    dir.Write("OUTFILE.TXT", testing_support::Cp437Lines(outfile));
    ASSERT_TRUE(fileio::OpenFile(runlog::outfileHandle, "OUTFILE.TXT", fileio::Access::kReadOnly));
    ProcessOutfile();
  }
  // A private mail of a local user to the daemon.
  static Lines Mail(const std::string& id, const std::string& subject) {
    return {"#" + id + "@XY1", "I<" + id + "@xy1>", "VAnna Muster @ XY1",
            "ATallyrix @ XY1", "W" + subject,       ":Text"};
  }

  // The log without the lines of the INFILE writer, which tell of every mail it writes.
  Lines LogOfDispatch() {
    Lines lines;
    for (const std::string& line : Log()) {
      if (!line.starts_with(" > ")) lines.push_back(line);
    }
    return lines;
  }
  // The lines of the dispatch itself and the handlers' outcome lines, without what a
  // handler reports on the way (files it could not open, its checks).
  Lines LogOfDispatchAndOutcomes() {
    Lines lines;
    for (const std::string& line : Log()) {
      if (line.starts_with(" - ") || line.starts_with(" < ") || line.starts_with("   ")) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  // The subjects of the mails in the INFILE.
  Lines RepliedSubjects() {
    Lines subjects;
    for (const std::string& line : Infile()) {
      if (line.starts_with("W")) subjects.push_back(line.substr(1));
    }
    return subjects;
  }
};

TEST_F(DispatchTest, SubjectsReachTheFirstMatchingCommand) {
  // The outcome lines tell the handlers apart: the sender is no vote leader, so a
  // vote-leader command or the listing is refused, a command on a ballot finds none, and an
  // unknown command gets the error reply. The list of help texts is sent without an outcome
  // line.
  const char* const kUnknown = "   Fehlermeldung zugestellt";
  const char* const kRefused = "   Absender ist kein AL";
  const char* const kListed = "";
  const char* const kNoBallot = "   CFV nicht gefunden";
  const char* const kNoCfo = "   CFO nicht gefunden";
  const char* const kNoCreator = "   Absender ist nicht berechtigt einen CFV anzulegen";
  struct Case {
    const char* subject;
    bool voteFunctions;
    const char* helpListCommand;
    const char* logged;   // behind ": " of the mail's log line
    const char* outcome;  // null for a row whose handler does nothing yet
  };
  const std::vector<Case> cases = {
      {"CFV: Wahl", true, "Hilfeliste", "Stimmabgabe", kNoBallot},
      {"cfo: Wahl", true, "Hilfeliste", "Stimmabgabe CFO", kNoCfo},
      {"Stand CFV: Wahl", true, "Hilfeliste", "Stand CFV:", kNoBallot},
      {"  neuer cfv: Test", true, "Hilfeliste", "Neuer CFV:", kNoCreator},
      {"Listen", true, "Hilfeliste", "Liste", kRefused},
      {"AL Liste", true, "Hilfeliste", "AL Liste", kRefused},
      {"Verlängere CFO: Wahl", true, "Hilfeliste", "Verlängere CFO:", kNoCfo},
      {"Neuer AL", true, "Hilfeliste", "Neuer AL", kRefused},
      {"Lösche AL", true, "Hilfeliste", "Lösche AL", kRefused},
      {"Ändere Hilfe: Urnen", true, "Hilfeliste", "Ändere Hilfe:", kRefused},
      {"Hilfe Liste", true, "Hilfeliste", "Hilfe Liste", kListed},
      {"hilfeliste bitte", true, "Hilfeliste", "Hilfeliste", kListed},
      {"Hilfen", true, "Hilfen", "Hilfen", kListed},
      {"AL Liste", false, "Hilfeliste", "AL Liste", kRefused},
      {"Neuer CFV: Test", false, "Hilfeliste", "unbekanntes Kommando: Neuer CFV: Test", kUnknown},
      {"Liste", false, "Hilfeliste", "unbekanntes Kommando: Liste", kUnknown},
      {"Re: Neuer CFV: Test", true, "Hilfeliste", "unbekanntes Kommando: Re: Neuer CFV: Test",
       kUnknown},
      {"Hilfeliste", true, "", "unbekanntes Kommando: Hilfeliste", kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    TearDown();
    SetUp();
    state::settings.enableVoteFunctions = c.voteFunctions;
    text::Assign(state::settings.helpListCommand, c.helpListCommand);
    Process(Mail("A1", c.subject));
    Lines expected = {" - lese OUTFILE.TXT",
                      std::string(" < MId: <A1@xy1> von Anna Muster @ XY1: ") + c.logged};
    if (c.outcome && *c.outcome) expected.push_back(c.outcome);
    expected.push_back(" - Outfile gelesen");
    EXPECT_EQ(LogOfDispatchAndOutcomes(), Cp437(expected));
    EXPECT_EQ(RepliedSubjects(), c.outcome ? Cp437({c.subject}) : Lines{});
  }
}

TEST_F(DispatchTest, TurnsAwayPassesOverAndLogsEveryMailWithABody) {
  state::settings.allowRemoteAccess = false;
  Lines outfile = {
      // From another box, with a group: rejected.
      "#B1@XY2",
      "I<b1@xy2>",
      "VBert @ XY2",
      "GMAUS.INFO",
      "WListe",
      ":x",
      // No recipient and no group: the group of the mail before is gone.
      "#A2@XY1",
      "I<a2@xy1>",
      "VAnna @ XY1",
      "WListe",
      ":x",
      // A program.
      "#S3@XY1",
      "I<s3@xy1>",
      "VSystembetreuer @ XY1",
      "ATallyrix @ XY1",
      "WListe",
      ":x",
      // No body: not even logged.
      "#A4@XY1",
      "I<a4@xy1>",
      "VAnna @ XY1",
      "ATallyrix @ XY1",
      "WWas?",
      // A public message.
      "#C5@XY1",
      "I<c5@xy1>",
      "VCarl @ XY1",
      "GMAUS.INFO",
      "WListe",
      ":x",
      // Without a message id.
      "#D6@XY1",
      "VDora @ XY1",
      "ATallyrix @ XY1",
      "WWie geht das?",
      ":x",
  };
  const Lines last = Mail("A7", "Danke");
  outfile.insert(outfile.end(), last.begin(), last.end());
  Process(outfile);
  EXPECT_EQ(LogOfDispatch(),
            Cp437({" - lese OUTFILE.TXT",
                   " < MId: <b1@xy2> von Bert @ XY2:  *Zugriff von außen abgewiesen*",
                   " < MId: <a2@xy1> von Anna @ XY1:  ? Fehler: Weder Empfänger noch Gruppe "
                   "angegeben",
                   " < MId: <s3@xy1> von Systembetreuer @ XY1:  *Mail von Programm  ignoriert*",
                   " < MId: <c5@xy1> von Carl @ XY1:  ' öffentliche Nachricht für Gruppe MAUS.INFO",
                   " < MId:  von Dora @ XY1: unbekanntes Kommando: Wie geht das?",
                   "   Fehlermeldung zugestellt",
                   " < MId: <A7@xy1> von Anna Muster @ XY1: unbekanntes Kommando: Danke",
                   "   Fehlermeldung zugestellt", " - Outfile gelesen"}));
  EXPECT_EQ(RepliedSubjects(), (Lines{"Wie geht das?", "Danke"}));
  // Nothing of the last mail outlives the loop.
  EXPECT_TRUE(state::currentMail.subject.empty());
  EXPECT_TRUE(state::currentMail.sender.empty());
}

TEST_F(DispatchTest, WithoutTheLocalBoxNameEveryMailIsFromOutside) {
  state::settings.allowRemoteAccess = false;
  text::Assign(state::localBoxName, "");
  Lines outfile = Mail("A1", "Liste");
  outfile.insert(outfile.end(), {"#B2@X", "I<b2>", "VBert @ ", "ATallyrix @ ", "WListe", ":x"});
  Process(outfile);
  EXPECT_EQ(
      LogOfDispatch(),
      Cp437({" - lese OUTFILE.TXT",
             " < MId: <A1@xy1> von Anna Muster @ XY1:  *Zugriff von außen abgewiesen*",
             " < MId: <b2> von Bert @ :  *Zugriff von außen abgewiesen*", " - Outfile gelesen"}));
}

TEST_F(DispatchTest, HelpEntriesAreTriedAfterTheFixedWords) {
  ASSERT_TRUE(state::CreateHelpLists());
  for (const char* command : {"Hilfe Liste", "Übersicht", "Urnen", "urnen"}) {
    ASSERT_TRUE(store::AddHelpfile(text::Utf8ToCp437(command), "HELP0001.TXT"));
  }
  Lines outfile = Mail("A1", "uebersicht");
  for (const char* subject : {"Hilfe Liste", "URNEN", "Urnen bitte"}) {
    const Lines mail = Mail("A1", subject);
    outfile.insert(outfile.end(), mail.begin(), mail.end());
  }
  Process(outfile);
  const std::string mailLine = " < MId: <A1@xy1> von Anna Muster @ XY1: ";
  EXPECT_EQ(LogOfDispatchAndOutcomes(),
            (Lines{" - lese OUTFILE.TXT", mailLine + "uebersicht", "   Hilfetext zugestellt",
                   mailLine + "Hilfe Liste", mailLine + "URNEN", "   Hilfetext zugestellt",
                   mailLine + "unbekanntes Kommando: Urnen bitte", "   Fehlermeldung zugestellt",
                   " - Outfile gelesen"}));
}

}  // namespace
}  // namespace run
