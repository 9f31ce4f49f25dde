// A voter's own vote, for both kinds: taking it back ("Zurückziehen CFV:") and asking what
// is stored for him ("Meine Stimme CFV:"), through mail, with what the count then makes of
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/strings.h"

namespace program_test {
namespace {

// Mails withdrawals, queries and status requests for one ballot into whole runs of the program,
// and checks the replies, the logged outcomes and the vote file. WriteWahl puts the ballot and its
// stored votes on disk, Withdraw, Query and Status build the mails, and Replies runs them and
// picks the answers out of the INFILE. The box keeps its files between the runs of a test, so a
// second batch meets what the first one appended, and each expected line count builds on the one
// before.
const std::string kStamp = "14.03.2024 10:00:00 | ";

class OwnVoteBox : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    WriteSettings({"TmpPath := 'TMP\\';", "AllowPreview := TRUE;"});
    std::filesystem::create_directories(box.path() + "/TMP");
    // Short templates make the replies predictable: #ENDE becomes the last voting day, so a late
    // mail gets exactly "Zu spät, Ende war 31.03.2024".
    box.WriteLines("TEMPLATE/" + kind->Template("VOTEOK.TXT"), {"OK #STIMME"});
    box.WriteLines("TEMPLATE/" + kind->Template("TIMEOU.TXT"), {"Zu spät, Ende war #ENDE"});
  }

  // The running ballot Wahl (items JA and NEIN, open to all, last voting day 31.03.2024)
  // with these vote lines.
  void WriteWahl(const Lines& votes, state::Eligibility eligibility = state::Eligibility::kAllUsers,
                 std::uint16_t flags = 0) {
    state::BallotRecord ballot = Sample("Wahl", "77@TEST");
    ballot.eligibility = eligibility;
    ballot.flags |= flags;
    // With this value a vote may name both items: the query test has "JA, NEIN" counted as it
    // stands.
    ballot.votesPerVoter = state::kVotesNotGiven;
    ballot.endDate = {2024, 3, 31};
    text::Assign(ballot.textFile, Say("QZ_CFV00.TXT"));
    text::Assign(ballot.voteFile, Say("QZ_CFV00.VOT"));
    // OMOV votes in these tests name AJ or AN. The idents must be changed before WriteBallots
    // stores the record.
    if (flags & state::kFlagOmov) {
      text::Assign(ballot.items[0].ident, "AJ");
      text::Assign(ballot.items[1].ident, "AN");
    }
    box.WriteLines(Say("QZ_CFV00.TXT"), {"Text"});
    // The name goes through the same Say call as in the record above, so ballot and file agree for
    // either kind.
    box.WriteLines(Say("QZ_CFV00.VOT"), votes);
    WriteBallots({ballot});
  }

  Mail Withdraw(const std::string& sender) const {
    return PrivateMail(sender, Say("Zurückziehen CFV: Wahl"), {"bitte"});
  }
  Mail Query(const std::string& sender) const {
    return PrivateMail(sender, Say("Meine Stimme CFV: Wahl"), {"?"});
  }
  // The status reply shows the count itself, which tells whether a line of the vote file is really
  // counted and not merely stored.
  Mail Status() const {
    return PrivateMail(kLeader, Say("Stand CFV: Wahl"), {"Key: GEHEIMSCHLUESSEL"});
  }

  // The texts of the replies to the mails (the box numbers them 1@TEST, 2@TEST, ...), without
  // the signature and the closing line; results and notices of the run are left out.
  std::vector<Lines> Replies(const std::vector<Mail>& mails, const Lines& args = {"/q"}) {
    // The default /q skips CheckCFVs. A test that wants the ballot ended by date has to pass empty
    // arguments.
    Run(mails, args);
    std::vector<Lines> replies;
    for (const Mail& mail : box.Infile()) {
      bool reply = false;
      for (std::size_t n = 1; n <= mails.size(); ++n) {
        // A reply names the mail it answers in field '-'. With two mails, 1@TEST and 2@TEST are
        // accepted and anything else in the INFILE is passed over.
        reply = reply || mail.Field('-') == std::to_string(n) + "@TEST";
      }
      if (!reply) continue;
      EXPECT_GE(mail.body.size(), 3u);
      // Cuts the last three lines, so a body of five leaves two. The expectation above does not
      // stop the test, hence the min: a shorter body gives an empty reply instead of an iterator
      // before its begin.
      replies.emplace_back(mail.body.begin(),
                           mail.body.end() - std::min<std::size_t>(3, mail.body.size()));
    }
    return replies;
  }
};

using OwnVoteTest = EachKind<OwnVoteBox>;

TEST_P(OwnVoteTest, AWithdrawnVoteIsLeftOutUntilTheVoterVotesAgain) {
  WriteWahl(
      {Padded(kStamp + "Vera @ XY1", 70) + " | JA", Padded(kStamp + "Otto @ XY2", 70) + " | NEIN"});
  // The sender is spelled in small letters, yet must match the stored "Vera @ XY1". The status
  // request follows in the same run and must already see the withdrawal.
  const std::vector<Lines> replies = Replies({Withdraw("vera @ xy1"), Status()});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0], (Lines{"",
                               Say("Ihre Stimme zum CFV \"Wahl\" ist zurückgezogen und wird "
                                   "nicht gezählt."),
                               "Sie können bis einschließlich 31.03.2024 wieder abstimmen;",
                               "dann zählt Ihre neue Stimme."}));
  EXPECT_TRUE(Contains(replies[1], "Abgegebene Stimmen gesamt:      1"));
  EXPECT_TRUE(Contains(replies[1], "JA     0 Stimmen (   0.0%)"));
  EXPECT_FALSE(Contains(replies[1], Padded("Vera @ XY1", 50) + "JA"));
  EXPECT_EQ(Outcomes(), (Lines{"   Stimme zurückgezogen", "   Zwischenstand zugestellt"}));
  const Lines votes = box.ReadLines(Say("QZ_CFV00.VOT"));
  ASSERT_EQ(votes.size(), 3u);
  // A withdrawal is one more line and the old vote stays in the file. The later line overrides it
  // for the count, under the name as this mail spelled it.
  EXPECT_EQ(votes[2], Padded("15.03.2024 09:00:00 | vera @ xy1", 70) + " | * zurückgezogen");

  // Nothing is left to withdraw, and nothing is written; a new vote counts as usual.
  const std::vector<Lines> again =
      Replies({Withdraw("Vera @ XY1"), Withdraw("Ida @ XY3"),
               PrivateMail("Vera @ XY1", Say("CFV: Wahl"), {"[NEIN]"}), Status()});
  ASSERT_EQ(again.size(), 4u);
  EXPECT_EQ(again[0], (Lines{"", Say("Ihre Stimme zum CFV \"Wahl\" ist schon zurückgezogen;"),
                             "es gibt nichts zurückzuziehen."}));
  // Ida never voted, so her reply differs from Vera's, though the log has the same outcome for
  // both.
  EXPECT_EQ(again[1], (Lines{"", Say("Von Ihnen ist keine Stimme zum CFV \"Wahl\" gespeichert;"),
                             "es gibt nichts zurückzuziehen."}));
  // Otto's NEIN and Vera's new one: 2 of 2 votes, hence 100 percent.
  EXPECT_TRUE(Contains(again[3], "NEIN     2 Stimmen ( 100.0%)"));
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.VOT")).size(), 4u);
  EXPECT_EQ(Outcomes(), (Lines{"   keine Stimme zurückzuziehen", "   keine Stimme zurückzuziehen",
                               "   Stimme gezählt", "   Zwischenstand zugestellt"}));
}

// A withdrawal counts by its date stamp, as a vote does; after the end there is no ballot to
// withdraw from.
TEST_P(OwnVoteTest, AWithdrawalOutOfTimeIsAnsweredAsALateVote) {
  WriteWahl({Padded(kStamp + "Vera @ XY1", 70) + " | JA"});
  Mail late = Withdraw("Vera @ XY1");
  // Noon of 1 April, the day after the last voting day.
  late.fields['E'] = "202404011200";
  const std::vector<Lines> replies = Replies({late});
  EXPECT_EQ(replies, (std::vector<Lines>{{"Zu spät, Ende war 31.03.2024"}}));
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV abgelaufen")}));
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.VOT")).size(), 1u);

  // The run of 02.04. ends the ballot; a withdrawal then finds it no longer running.
  box.environment["TALLYRIX_NOW"] = "20240402090000";
  // Without /q the run does CheckCFVs before it reads the OUTFILE, so the ballot has ended by the
  // time the mail is handled.
  Replies({Withdraw("Vera @ XY1")}, {});
  EXPECT_EQ(Outcomes().back(), Say("   CFV abgelaufen"));
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.VOT")).size(), 1u);
}

TEST_P(OwnVoteTest, AQueryTellsWhatTheCountTakesForTheSender) {
  // Vera's later line replaces her first despite the capitals, and Ida's withdrawal replaces her
  // NEIN. Otto and Nina stand for votes stored but not counted, and Karl, who asks below, has no
  // line.
  WriteWahl({Padded(kStamp + "Vera @ XY1", 70) + " | JA",
             Padded("14.03.2024 11:00:00 | VERA @ XY1", 70) + " | JA, NEIN",
             Padded(kStamp + "Otto @ XY2", 70) + " | * ungültig",
             Padded(kStamp + "Nina @ XY3", 70) + " | * nicht abstimmungsberechtigt",
             Padded(kStamp + "Ida @ XY4", 70) + " | NEIN",
             Padded("14.03.2024 12:00:00 | Ida @ XY4", 70) + " | * zurückgezogen"});
  // Kept to prove at the end that queries leave the vote file unchanged, byte for byte.
  const std::string file = box.ReadBytes(Say("QZ_CFV00.VOT"));
  const std::vector<Lines> replies =
      Replies({Query("vera @ xy1"), Query("Otto @ XY2"), Query("Nina @ XY3"), Query("Ida @ XY4"),
               Query("Karl @ XY5")});
  ASSERT_EQ(replies.size(), 5u);
  const std::string head = Say("Ihre Stimme zum CFV \"Wahl\":");
  EXPECT_EQ(replies[0], (Lines{"", head, "", "Gezählt wird: JA, NEIN",
                               "Abgegeben am 14.03.2024 um 11:00:00."}));
  EXPECT_EQ(replies[1][3],
            "Sie ist ungültig und wird für keinen Punkt gezählt: Sie nannte einen Punkt, den");
  EXPECT_EQ(replies[1].back(), "Abgegeben am 14.03.2024 um 10:00:00.");
  EXPECT_EQ(
      replies[2][3],
      "Sie ist nicht gezählt, da Sie bei dieser Abstimmung nicht abstimmungsberechtigt sind.");
  EXPECT_EQ(replies[3], (Lines{"", head, "",
                               "Sie haben sie am 14.03.2024 um 12:00:00 zurückgezogen; sie wird "
                               "nicht gezählt."}));
  EXPECT_EQ(replies[4], (Lines{"", head, "", "Von Ihnen ist keine Stimme gespeichert."}));
  EXPECT_EQ(Outcomes(), Lines(5, "   Stimme abgefragt"));
  EXPECT_EQ(box.ReadBytes(Say("QZ_CFV00.VOT")), file);

  // After the end, until the ballot is removed.
  box.environment["TALLYRIX_NOW"] = "20240402090000";
  // Unlike a withdrawal, a query is still answered once the ballot has ended. The run may write
  // other replies or results, so just the last one is compared.
  const std::vector<Lines> after = Replies({Query("Vera @ XY1")}, {});
  EXPECT_EQ(after.back(), (Lines{"", head, "", "Gezählt wird: JA, NEIN",
                                 "Abgegeben am 14.03.2024 um 11:00:00."}));
}

// OMOV: the voter is a user name of a box, whatever his address after the "@".
TEST_P(OwnVoteTest, OnOmovBallotsTheVoterIsAUserOfABox) {
  box.WriteLines("XY1.EXP", {"%S Sara Sysop"});
  // The stamp has 22 characters and XY1 three, which fills the 25 columns exactly; a shorter box
  // name would be padded before the colon.
  const std::string boxStamp = Padded(kStamp + "XY1", 25) + ": ";
  WriteWahl({boxStamp + Padded("Sara Sysop @ XY1", 48) + " | AJ"}, state::Eligibility::kSysops,
            state::kFlagOmov);
  // The same question before and after the withdrawal, in one run: the mails are handled in order,
  // so the answers differ.
  const std::vector<Lines> replies =
      Replies({Query("SARA SYSOP @ XY1"), Withdraw("Sara Sysop @ XY1"), Query("Sara Sysop @ XY1")});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0][3], "Gezählt wird: AJ");
  EXPECT_EQ(replies[2][3],
            "Sie haben sie am 15.03.2024 um 09:00:00 zurückgezogen; sie wird nicht gezählt.");
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.VOT")).back(),
            Padded(Padded("15.03.2024 09:00:00 | XY1", 25) + ": Sara Sysop @ XY1", 70) +
                " | * zurückgezogen");
}

// Runs every test above once per ballot kind, with KindName supplying the suffix of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Kinds, OwnVoteTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
