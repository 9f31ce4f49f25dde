#include "ballots/vote.h"
#include "ballots/ballot_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "fileio/file_io.h"
#include "runlog/log.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "tests/support/ballot_mail_fixture.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {
namespace {

using testing_support::Lines;

class VoteTest : public testing_support::BallotMailTest {
 protected:
  void SetUp() override {
    BallotMailTest::SetUp();
    text::Assign(state::settings.templatePath, "TEMPLATE\\");
    std::filesystem::create_directory(dir.Join("TEMPLATE"));
    for (const char* name : {"V_VOTEOK", "O_VOTEOK", "O_VOTEER"}) {
      dir.Write(std::string("TEMPLATE/") + name + ".TXT", std::string(name) + ": #STIMME\r\n");
    }
  }
  ~VoteTest() override {
    fileio::SetFaultForTesting(fileio::Fault::kNone);
    // The next test's file of the same name is another one, in another directory.
    CloseVoteFiles();
  }

  // A running ballot of the kind in slot 0 with the items JA and NEIN and an empty vote file.
  void PutBallot(BallotKind kind) {
    state::BallotRecord& ballot = state::ballotTable[0];
    text::Assign(ballot.name, "Wahl");
    text::Assign(ballot.voteFile, "QZ_CFX00.VOT");
    text::Assign(ballot.items[0].ident, "JA");
    text::Assign(ballot.items[1].ident, "NEIN");
    ballot.flags = PropertiesOf(kind).kindFlags;
    ballot.endDate = {2099, 12, 31};
    ballot.state = state::BallotState::kRunning;
    dir.Write("QZ_CFX00.VOT", "");
  }

  // The body lines of the INFILE, without the closing line of each mail.
  Lines Bodies() {
    Lines bodies;
    for (const std::string& line : Infile()) {
      if (line.starts_with(":") && line != testing_support::kClosingLine) bodies.push_back(line);
    }
    return bodies;
  }
};

// The CFO's vote reads its templates and the names in its log lines from the kind table.
TEST_F(VoteTest, ACfoVoteUsesTheTemplatesAndNamesOfItsKind) {
  PutBallot(BallotKind::kCfo);
  runlog::SetLogOptions({.debug = true});
  ReadMailWithBody("Vera @ XY1", "CFO: Wahl", {"[NEIN] [LANGER]"});
  DoVote(BallotKind::kCfo, state::currentMail);
  ReadMailWithBody("Vera @ XY1", "CFO: Wahl", {"[XX]"});
  DoVote(BallotKind::kCfo, state::currentMail);
  EXPECT_EQ(Bodies(), (Lines{":O_VOTEOK: NEIN", ":", ":O_VOTEER: * ung\x81ltig", ":"}));
  const Lines log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), " * (DoVoteCfo): Kennung zu lang:  [LANGER]"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      " ' (DoVoteCfo.SaveVote): Votefile 'QZ_CFX00.VOT' ge\x94"
                      "ffnet"),
            log.end());
  EXPECT_EQ(testing_support::SplitCrlfLines(dir.Read("QZ_CFX00.VOT")).size(), 2u);
  // A CFV handler does not find the CFO.
  ReadMailWithBody("Vera @ XY1", "CFV: Wahl", {"[JA]"});
  EXPECT_EQ(FindCfv(BallotKind::kCfv, state::currentMail.subject), state::kNoBallot);
}

// A disk that does not take the line: the vote is not confirmed, its sender asked again.
TEST_F(VoteTest, AVoteTheDiskDoesNotTakeIsNotConfirmed) {
  PutBallot(BallotKind::kCfv);
  ReadMailWithBody("Vera @ XY1", "CFV: Wahl", {"[JA]"});
  fileio::SetFaultForTesting(fileio::Fault::kWrite, 1, ENOSPC);
  DoVote(BallotKind::kCfv, state::currentMail);
  EXPECT_GE(fileio::InjectedFaultsForTesting(), 1u);
  fileio::SetFaultForTesting(fileio::Fault::kNone);
  const Lines log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      " * (SaveVote): Votefile 'QZ_CFX00.VOT' konnte nicht geschrieben werden!"),
            log.end());
  EXPECT_EQ(log.back(), "   Stimme nicht gespeichert");
  EXPECT_EQ(Bodies(),
            (Lines{":", ":Ihre Stimme konnte nicht gespeichert werden und wird nicht gez\x84hlt.",
                   ":Bitte stimmen Sie sp\x84ter noch einmal ab.", ":"}));
}

}  // namespace
}  // namespace ballots
