#include "mail/help_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "fileio/file_io.h"
#include "mail/outfile_reader.h"
#include "runlog/run_state.h"
#include "state/help_lists.h"
#include "state/leader_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/help_list.h"
#include "store/leader_list.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/mail_writer_fixture.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace mail {
namespace {

using testing_support::Lines;

// A vote leader's help mails on a disk that fails them: the help directory HELP\ holds the
// text of the entry Urnen.
class HelpTextFaultTest : public testing_support::MailWriterTest {
 protected:
  void SetUp() override {
    MailWriterTest::SetUp();
    text::Assign(state::settings.helpPath, "HELP\\");
    text::Assign(runlog::fileNames.helpList, "HELP\\VOTEHELP.CFG");
    std::filesystem::create_directory(dir.Join("HELP"));
    std::filesystem::remove(dir.Join("HELP/VOTEHELP.CFG"));
    dir.Write("HELP/URNEN.TXT", "alter Text\r\n");
    state::InitLeaderTable();
    ASSERT_TRUE(store::AddLeader("Carl Frei @ XY3", state::LeaderSource::kFromSettings));
    ASSERT_TRUE(state::CreateHelpLists());
    store::ReadHelpfiles();
    ASSERT_TRUE(store::AddHelpfile("Urnen", "URNEN.TXT"));
    InitOutfileReader();
  }
  void TearDown() override {
    fileio::SetFaultForTesting(fileio::Fault::kNone);
    fileio::CloseFile(runlog::outfileHandle);
    state::DisposeHelpLists();
    config::DisposeConfig();
    state::InitLeaderTable();
    MailWriterTest::TearDown();
  }

  // Reads the one mail of an OUTFILE with this subject and body, then hands it to the
  // handler while the fault is armed.
  void Handle(void (*handler)(state::MailRecord&), const std::string& subject, const Lines& body,
              fileio::Fault fault) {
    Lines outfile = {"#1@XY3", "VCarl Frei @ XY3", "ATallyrix @ TEST", "W" + subject};
    for (const std::string& line : body) outfile.push_back(":" + line);
    dir.Write("OUTFILE.TXT", testing_support::Cp437Lines(outfile));
    ASSERT_TRUE(fileio::OpenFile(runlog::outfileHandle, "OUTFILE.TXT", fileio::Access::kReadOnly));
    ASSERT_TRUE(ReadMail(state::currentMail));
    fileio::SetFaultForTesting(fault, 1, ENOSPC);
    handler(state::currentMail);
    EXPECT_EQ(fileio::InjectedFaultsForTesting(), 1u);
    fileio::SetFaultForTesting(fileio::Fault::kNone);
  }

  // The body lines of the replies, without what EndMail adds.
  Lines ReplyLines() {
    Lines lines;
    for (const std::string& line : Infile()) {
      if (!line.starts_with(":") || line == ":" || line == testing_support::kClosingLine ||
          line == ":<Diese Nachricht wurde automatisch erzeugt>") {
        continue;
      }
      lines.push_back(text::Cp437ToUtf8(line.substr(1)));
    }
    return lines;
  }

  // The files of the help directory.
  Lines HelpFiles() const {
    Lines names;
    for (const auto& f : std::filesystem::directory_iterator(dir.Join("HELP"))) {
      names.push_back(f.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A text section of 200 lines, more than one write of the file layer takes at once.
  static Lines LongText() {
    Lines body = {"#TEXT"};
    body.insert(body.end(), 200, std::string(500, 't'));
    return body;
  }
};

TEST_F(HelpTextFaultTest, ANewTextThatDidNotReachTheDiskIsNotAdded) {
  Handle(DoNewHelp, "Neue Hilfe: Lang", LongText(), fileio::Fault::kWrite);
  EXPECT_EQ(ReplyLines(), (Lines{"Fehler beim Hinzufügen des Hilfetextes!"}));
  EXPECT_EQ(HelpFiles(), (Lines{"URNEN.TXT"}));
  state::HelpEntry* entry = nullptr;
  text::FixedText<256> path;
  EXPECT_FALSE(store::FindHelpEntry("Lang", entry, path));
}

TEST_F(HelpTextFaultTest, AChangedTextThatCannotBeStoredLeavesTheOldOne) {
  for (const fileio::Fault fault :
       {fileio::Fault::kWrite, fileio::Fault::kFsync, fileio::Fault::kRename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    TearDown();
    SetUp();
    Handle(DoChangeHelp, "Ändere Hilfe: Urnen", LongText(), fault);
    EXPECT_EQ(ReplyLines(),
              (Lines{"Fehler beim Ersetzen des Hilfetextes - Hilfetext nicht geändert!",
                     "Nichts geändert - irgendwas ist schiefgegangen!"}));
    EXPECT_EQ(dir.Read("HELP/URNEN.TXT"), "alter Text\r\n");
    EXPECT_EQ(HelpFiles(), (Lines{"URNEN.TXT"}));
  }
}

// Every change of the list is stored before it is confirmed; a list that cannot be stored
// is put back as it was, and the reply says so.
TEST_F(HelpTextFaultTest, AChangeOfTheListThatCannotBeStoredIsNotConfirmed) {
  struct Case {
    void (*handler)(state::MailRecord&);
    std::string subject;
    Lines body;
    Lines reply;
  };
  const std::vector<Case> cases = {
      {DoNewHelp, "Neue Hilfe: Neu", {"#TEXT", "neu"}, {"Fehler beim Hinzufügen des Hilfetextes!"}},
      {DoDeleteHelp, "Lösche Hilfe: Urnen", {"x"}, {"Fehler beim Entfernen des Hilfetextes!"}},
      {DoChangeHelp,
       "Ändere Hilfe: Urnen",
       {"#INFO", "Neu", "#FLAGS", "Access: Chef"},
       {"Nichts geändert - irgendwas ist schiefgegangen!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    TearDown();
    SetUp();
    ASSERT_TRUE(store::WriteHelpfiles());
    const std::string list = dir.Read("HELP/VOTEHELP.CFG");
    Handle(c.handler, c.subject, c.body, fileio::Fault::kRename);
    EXPECT_EQ(ReplyLines(), c.reply);
    EXPECT_EQ(dir.Read("HELP/VOTEHELP.CFG"), list);
    EXPECT_EQ(dir.Read("HELP/URNEN.TXT"), "alter Text\r\n");
    EXPECT_EQ(HelpFiles(), (Lines{"URNEN.TXT", "VOTEHELP.CFG"}));
    // Memory agrees with the disk: nothing is left to write at the end of the run.
    state::HelpEntry* entry = nullptr;
    text::FixedText<256> path;
    ASSERT_TRUE(store::FindHelpEntry("Urnen", entry, path));
    EXPECT_TRUE(entry->info.empty());
    EXPECT_EQ(entry->access, state::HelpAccess::kWorld);
    EXPECT_FALSE(store::FindHelpEntry("Neu", entry, path));
    fileio::SetFaultForTesting(fileio::Fault::kRename, 1, ENOSPC);
    EXPECT_TRUE(store::WriteHelpfiles());
    EXPECT_EQ(fileio::InjectedFaultsForTesting(), 0u);
  }
}

}  // namespace
}  // namespace mail
