// A confirmed vote is counted as it was confirmed, for both kinds: the longest vote, the
// identifiers of a ballot text, and the voters and boxes of an OMOV count, each seen through
// mail from the ballot's creation to the count that its stop mails.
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

const std::string kKey = "Key: ZAEHLUNG";

// A result line of a normal count: the identifier, the votes in six characters, the
// percentage in six with one decimal.
std::string ResultLine(const std::string& ident, int votes, const std::string& percent) {
  return ident + Padded("", 6 - std::to_string(votes).size()) + std::to_string(votes) +
         (votes == 1 ? " Stimme  (" : " Stimmen (") + Padded("", 6 - percent.size()) + percent +
         "%)";
}

class ConfirmedVoteBox : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    WriteSettings({"TmpPath := 'TMP\\';"});
    std::filesystem::create_directories(box.path() + "/TMP");
    box.WriteLines("TEMPLATE/" + kind->Template("VOTEOK.TXT"), {"OK #STIMME"});
    box.WriteLines("TEMPLATE/" + kind->Template("VOTEER.TXT"), {"Ungültig: #FEHLER"});
    box.WriteLines("TEMPLATE/" + kind->Template("BREAK.TXT"), {"Abbruch"});
  }

  // A ballot text of the leader's, open to everybody, its result to him alone.
  Lines BallotText(const Lines& more) const {
    Lines text = {kKey, "Gruppe: MAUS.WAHL", "Abstimmungsberechtigt: Alle",
                  "Auswertung an: " + kLeader, "Laufzeit: 2 Wochen"};
    text.insert(text.end(), more.begin(), more.end());
    return text;
  }

  Mail Create(const Lines& more) const {
    return PrivateMail(kLeader, Say("Neuer CFV: Zählung"), BallotText(more));
  }
  Mail Start() const { return PrivateMail(kLeader, Say("Starte CFV: Zählung"), {kKey}); }
  Mail Vote(const std::string& sender, const Lines& body) const {
    return PrivateMail(sender, Say("CFV: Zählung"), body);
  }
  Mail Stop() const { return PrivateMail(kLeader, Say("Beende CFV: Zählung"), {kKey}); }

  // One run over the mails; the text of the mail that has the subject, which must be there.
  Lines RunAndRead(const std::vector<Mail>& mails, const std::string& subject) {
    Run(mails, {"/q"});
    for (const Mail& mail : box.Infile()) {
      if (mail.Field('W') == subject) return Text(mail);
    }
    ADD_FAILURE() << "no mail " << subject;
    return {};
  }
  Lines Count(const std::vector<Mail>& mails) {
    return RunAndRead(mails, Say("CFV abgebrochen: Zählung"));
  }
};

using ConfirmedVoteTest = EachKind<ConfirmedVoteBox>;

// 31 items of four characters and one of one: a vote for all 32 is the longest a mail can
// give, and a vote for the 31 long ones must not count for the short one.
TEST_P(ConfirmedVoteTest, TheLongestVoteCountsForExactlyItsItems) {
  Lines items;
  std::string all;
  std::string longOnes;
  for (int i = 100; i < 131; ++i) {
    const std::string ident = "I" + std::to_string(i);
    items.push_back("[" + ident + "] Punkt " + ident);
    longOnes += "[" + ident + "]";
  }
  items.push_back("[Z] Punkt Z");
  all = longOnes + "[Z]";
  const Lines result = Count(
      {Create(items), Start(), Vote("Vera @ XY1", {longOnes}), Vote("Otto @ XY2", {all}), Stop()});
  for (int i = 100; i < 131; ++i) {
    EXPECT_TRUE(Contains(result, ResultLine("I" + std::to_string(i), 2, "3.2"))) << i;
  }
  EXPECT_TRUE(Contains(result, ResultLine("Z", 1, "100.0")));
  std::string vote;
  for (int i = 100; i < 131; ++i) vote += "I" + std::to_string(i) + ", ";
  EXPECT_TRUE(Contains(result, Padded("Otto @ XY2", 50) + vote + "Z"));
  EXPECT_TRUE(Contains(Text(box.Infile()[4]), "OK " + vote + "Z"));
}

// Blanks around an identifier are not part of it, in the ballot text and in a vote alike.
TEST_P(ConfirmedVoteTest, BlanksAroundIdentifiersAreNotPartOfThem) {
  const Lines result =
      Count({Create({"[ JA ] ja", "[  NEIN  ] nein"}), Start(), Vote("Vera @ XY1", {"[JA]"}),
             Vote("Otto @ XY2", {"[ NEIN ]"}), Vote("Ida @ XY3", {"[  JA  ]"}), Stop()});
  EXPECT_TRUE(Contains(result, ResultLine("JA", 2, "100.0")));
  EXPECT_TRUE(Contains(result, ResultLine("NEIN", 1, "100.0")));
  EXPECT_TRUE(Contains(result, "davon ungültig:                 0"));
  // The confirmation names the items as they are counted, the text stays as written.
  const Lines confirmation = Text(box.Infile()[0]);
  EXPECT_TRUE(Contains(confirmation, "Folgende Punkte stehen zur Abstimmung:"));
  EXPECT_TRUE(Contains(confirmation, Padded("", 10) + "JA, NEIN, "));
  EXPECT_TRUE(Contains(confirmation, "[  NEIN  ] nein"));
}

// A ballot stored by an earlier version with blanks in an identifier is voted on and counted
// without them.
TEST_P(ConfirmedVoteTest, AStoredIdentifierWithBlanksIsVotedWithout) {
  state::BallotRecord ballot = Sample("Zählung", "77@TEST");
  text::Assign(ballot.items[0].ident, " JA ");
  text::Assign(ballot.items[1].ident, "NEIN");
  ballot.eligibility = state::Eligibility::kAllUsers;
  text::Assign(ballot.key, "ZAEHLUNG");
  text::Assign(ballot.resultTo, kLeader);
  text::Assign(ballot.textFile, Say("QZ_CFV00.TXT"));
  text::Assign(ballot.voteFile, Say("QZ_CFV00.VOT"));
  box.WriteLines(Say("QZ_CFV00.TXT"), {"Text"});
  box.WriteLines(Say("QZ_CFV00.VOT"), {});
  WriteBallots({ballot});
  const Lines result = Count({Vote("Vera @ XY1", {"[JA]"}), Stop()});
  EXPECT_EQ(Outcomes()[0], "   Stimme gezählt");
  EXPECT_TRUE(Contains(result, ResultLine("JA", 1, "100.0")));
}

// What no vote could name, or the count could not tell from the mark of an invalid vote or
// from the next item, refuses the text: "Neuer" leaves no ballot, "Ändere" the old one.
TEST_P(ConfirmedVoteTest, IdentifiersThatCannotBeCountedRefuseTheText) {
  struct Case {
    std::string line;
    std::string why;
  };
  const Case cases[] = {
      {"[*] alle", "[*] ist nicht zulässig: sie enthält \"*\"."},
      {"[A,B] beide", "[A,B] ist nicht zulässig: sie enthält \",\"."},
      {"[A B] x", "[A B] ist nicht zulässig: sie enthält ein Leerzeichen."},
      {"[ ] leer", "[ ] ist nicht zulässig: sie ist leer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove(box.path() + "/TALLYRIX.DAT");
    Run({Create({"[JA] ja", c.line})});
    EXPECT_TRUE(Ballots().empty());
    EXPECT_EQ(Text(box.Infile()[0]), (Lines{"Fehler: Die Kennung " + c.why}));
    Run({Create({"[JA] ja"}),
         PrivateMail(kLeader, Say("Ändere CFV: Zählung"), BallotText({"[NEIN] nein", c.line}))});
    ASSERT_EQ(Ballots().size(), 1u);
    EXPECT_EQ(Ballots()[0].items[0].ident.view(), "JA");
    EXPECT_EQ(Text(box.Infile()[1]), (Lines{"Fehler: Die Kennung " + c.why}));
  }
}

// "Stimmen pro Wähler:" without a number would refuse every vote that names an item.
TEST_P(ConfirmedVoteTest, ABallotWithoutAVotePerVoterIsRefused) {
  for (const std::string line : {"Stimmen pro Wähler:", "Stimmen pro Wähler: 0"}) {
    Run({Create({line, "[JA] ja"})});
    EXPECT_TRUE(Ballots().empty()) << line;
    EXPECT_EQ(Text(box.Infile()[0]),
              (Lines{"Fehler: Die Zahl der Stimmen pro Wähler muss mindestens 1 sein."}));
  }
}

// OMOV: every box one vote per question, whatever the letter case of its name; two voters
// of one user name at two boxes are two voters.
TEST_P(ConfirmedVoteTest, OmovGroupsBoxesWhateverTheirLetterCase) {
  state::BallotRecord ballot = Sample("Zählung", "77@TEST");
  text::Assign(ballot.items[0].ident, "AJ");
  text::Assign(ballot.items[1].ident, "AN");
  ballot.flags |= state::kFlagOmov;
  ballot.eligibility = state::Eligibility::kSysops;
  ballot.votesPerVoter = state::kVotesNotGiven;
  text::Assign(ballot.key, "ZAEHLUNG");
  text::Assign(ballot.resultTo, kLeader);
  text::Assign(ballot.textFile, Say("QZ_CFV00.TXT"));
  text::Assign(ballot.voteFile, Say("QZ_CFV00.VOT"));
  box.WriteLines(Say("QZ_CFV00.TXT"), {"Text"});
  const std::string stamp = "14.03.2024 10:00:00 | ";
  box.WriteLines(Say("QZ_CFV00.VOT"),
                 {Padded(stamp + "XY1", 25) + ": " + Padded("Sara @ XY1", 48) + " | AJ",
                  Padded(stamp + "xy1", 25) + ": " + Padded("Sam @ xy1", 48) + " | AN",
                  Padded(stamp + "XY2", 25) + ": " + Padded("Otto @ XY2", 48) + " | AN",
                  Padded(stamp + "XY3", 25) + ": " + Padded("Otto @ XY3", 48) + " | AJ"});
  WriteBallots({ballot});
  const Lines result = Count({Stop()});
  EXPECT_TRUE(Contains(result, "Abgegebene Stimmen gesamt:      4"));
  // XY1 gives half a vote to each answer, XY2 and XY3 a whole one each.
  EXPECT_TRUE(Contains(result, "AJ   1.50 Stimmen (  50.0%)"));
  EXPECT_TRUE(Contains(result, "AN   1.50 Stimmen (  50.0%)"));
  EXPECT_EQ(std::count_if(result.begin(), result.end(),
                          [](const std::string& line) { return line.starts_with(" --- "); }),
            3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConfirmedVoteTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
