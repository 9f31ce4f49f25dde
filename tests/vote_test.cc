// Casting a vote as a box sees it, for both kinds: one vote mail for one ballot of the data
// file, the answer in the INFILE, the line in the ballot's vote file and the outcome in the
// log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace program_test {
namespace {

// Each template shows its name (without the kind's prefix) and the two placeholders a vote
// sets; the outcome lines are the CFV's.
const std::map<std::string, std::string> kOutcomes = {
    {"VOTEOK", "   Stimme gezählt"},
    {"VOTEER", "   Stimme ungültig"},
    {"NOACCE", "   Absender nicht abstimmungsberechtigt"},
    {"TIMEOU", "   CFV abgelaufen"},
    {"NOTFOU", "   CFV nicht gefunden"},
};

const std::string kStamp = "15.03.2024 09:00:00 | ";

// The vote line of a ballot without box column.
std::string VoteLine(const std::string& sender, const std::string& vote) {
  return Padded(kStamp + sender, 70) + " | " + vote;
}

struct VoteCase {
  const char* name;
  Lines body;
  Lines items;
  std::uint16_t flags;
  std::uint16_t votesPerVoter;
  state::Eligibility eligibility;
  std::string sender;
  std::string answer;  // template, without the kind's prefix
  std::string vote;    // "#STIMME" as the answer shows it
  std::string error;   // "#FEHLER"
  Lines voteFile;
  Lines tooLong = {};  // the log lines " * (DoVote): Kennung zu lang: " + each
};

// 60 characters.
const std::string kSixty = "Sebastian Sysop-Schmidt von der Nordsee-Insel Hallige @ NORD";
constexpr std::uint16_t kAny = state::kVotesNotGiven;
constexpr auto kAll = state::Eligibility::kAllUsers;
const Lines kYesNo = {"JA", "NEIN"};
const std::string kVera = "Vera Votum @ XY1";
const std::string kInvalid = "* ungültig";
const std::string kNoItem = "Sie haben keinen Abstimmungspunkt angegeben.";
const std::string kTwice = "Sie haben zwei sich gegenseitig ausschließende Punkte gewählt.";

const VoteCase kVoteCases[] = {
    {"two lines",
     {"Ich stimme", "[JA] und", "auch [NEIN]"},
     kYesNo,
     0,
     kAny,
     kAll,
     kVera,
     "VOTEOK",
     "JA, NEIN",
     "#FEHLER",
     {VoteLine(kVera, "JA, NEIN")}},
    {"same item twice",
     {"[JA] [JA]"},
     kYesNo,
     0,
     kAny,
     kAll,
     kVera,
     "VOTEER",
     kInvalid,
     kTwice,
     {VoteLine(kVera, kInvalid)}},
    {"same person twice",
     {"[JA] [JA]"},
     kYesNo,
     state::kFlagPersonenwahl,
     kAny,
     kAll,
     kVera,
     "VOTEOK",
     "JA, JA",
     "#FEHLER",
     {VoteLine(kVera, "JA, JA")}},
    {"part of an item chosen before",
     {"[AB] [A]"},
     {"A", "AB"},
     0,
     kAny,
     kAll,
     kVera,
     "VOTEER",
     kInvalid,
     kTwice,
     {VoteLine(kVera, kInvalid)}},
    {"longer item after its part",
     {"[A] [AB]"},
     {"A", "AB"},
     0,
     kAny,
     kAll,
     kVera,
     "VOTEOK",
     "A, AB",
     "#FEHLER",
     {VoteLine(kVera, "A, AB")}},
    {"more items than allowed",
     {"[A]", "[B]", "[C]"},
     {"A", "B", "C"},
     0,
     2,
     kAll,
     kVera,
     "VOTEER",
     kInvalid,
     "Sie haben mehr Punkte gewählt, als bei dieser Abstimmung zugelassen sind.",
     {VoteLine(kVera, kInvalid)}},
    {"only a non-item",
     {"[XX]"},
     kYesNo,
     0,
     kAny,
     kAll,
     kVera,
     "VOTEER",
     kInvalid,
     kNoItem,
     {VoteLine(kVera, kInvalid)}},
    {"non-item after an item",
     {"[JA]", "[XX]", "[NEIN]"},
     kYesNo,
     0,
     kAny,
     kAll,
     kVera,
     "VOTEER",
     kInvalid,
     "XX ist kein gültiger Abstimmungspunkt.",
     {VoteLine(kVera, kInvalid)}},
    {"identifiers are exact",
     {"[ja]"},
     kYesNo,
     0,
     kAny,
     kAll,
     kVera,
     "VOTEER",
     kInvalid,
     kNoItem,
     {VoteLine(kVera, kInvalid)}},
    {"behind the empty identifier",
     {"[NEIN]"},
     {"JA", "", "NEIN"},
     0,
     kAny,
     kAll,
     kVera,
     "VOTEER",
     kInvalid,
     kNoItem,
     {VoteLine(kVera, kInvalid)}},
    {"no bracket",
     {"Ich bin dafür."},
     kYesNo,
     0,
     kAny,
     kAll,
     kVera,
     "VOTEER",
     kInvalid,
     kNoItem,
     {VoteLine(kVera, kInvalid)}},
    {"identifier too long",
     {"[LANGER] [JA]"},
     kYesNo,
     0,
     kAny,
     kAll,
     kVera,
     "VOTEOK",
     "JA",
     "#FEHLER",
     {VoteLine(kVera, "JA")},
     {":[LANGER] [JA]"}},
    {"closing bracket first",
     {"a] [JA]"},
     kYesNo,
     0,
     kAny,
     kAll,
     kVera,
     "VOTEOK",
     "JA",
     "#FEHLER",
     {VoteLine(kVera, "JA")},
     {":a] [JA]"}},
    {"not a MausNet address",
     {"[JA]"},
     kYesNo,
     0,
     kAny,
     state::Eligibility::kMausNetUsers,
     "vera@example.com",
     "NOACCE",
     "* nicht abstimmungsberechtigt",
     "#FEHLER",
     {VoteLine("vera@example.com", "* nicht abstimmungsberechtigt")}},
    {"sysop with box column",
     {"[JA]"},
     kYesNo,
     0,
     kAny,
     state::Eligibility::kSysops,
     kSixty,
     "VOTEOK",
     "JA",
     "#FEHLER",
     {kStamp + "NORD: " + kSixty + " | JA"}},
    {"sysop is no operator",
     {"[JA]"},
     kYesNo,
     0,
     kAny,
     state::Eligibility::kOperators,
     "Norbert Nord @ NORD",
     "NOACCE",
     "* nicht abstimmungsberechtigt",
     "#FEHLER",
     {Padded(kStamp, 25) + ": " + Padded("Norbert Nord @ NORD", 43) +
      " | * nicht abstimmungsberechtigt"}},
    // A sender cannot end his column: the line stays his one vote.
    {"bar in the address",
     {"[NEIN]"},
     kYesNo,
     0,
     kAny,
     kAll,
     "Mallory @ XY1 | JA",
     "VOTEOK",
     "NEIN",
     "#FEHLER",
     {VoteLine("Mallory @ XY1 ! JA", "NEIN")}},
    {"bar in a sysop's address",
     {"[NEIN]"},
     kYesNo,
     0,
     kAny,
     state::Eligibility::kSysops,
     "Norbert Nord @ NORD | JA",
     "NOACCE",
     "* nicht abstimmungsberechtigt",
     "#FEHLER",
     {Padded(kStamp, 25) + ": " + Padded("Norbert Nord @ NORD ! JA", 43) +
      " | * nicht abstimmungsberechtigt"}},
};

void PrintTo(const VoteCase& c, std::ostream* out) {
  *out << c.name;
}

class VoteBox : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    WriteSettings({"ConfPath := 'CONF\\';"});
    std::filesystem::create_directories(box.path() + "/CONF");
    for (const auto& [name, outcome] : kOutcomes) {
      box.WriteLines("TEMPLATE/" + kind->Template(name + ".TXT"), {name + ": #STIMME / #FEHLER"});
    }
    box.WriteLines("CONF/NORD.EXP",
                   {"%S Norbert Nord", "%S " + kSixty.substr(0, kSixty.find(" @"))});
  }

  // Runs the mail against the ballot; returns the answer's first line.
  std::string Vote(const state::BallotRecord& ballot, const Mail& mail) {
    WriteBallots({ballot});
    box.WriteBytes("QZ_CFV01.VOT", "");
    Run({mail});
    const std::vector<Mail> answers = box.Infile();
    EXPECT_EQ(answers.size(), 1u);
    if (answers.empty()) return {};
    EXPECT_EQ(answers[0].Field('A'), mail.Field('V'));
    EXPECT_EQ(answers[0].Field('-'), "1@TEST");
    return answers[0].body.empty() ? std::string() : answers[0].body[0];
  }
};

class VoteTest : public EachKindAndCase<VoteBox, VoteCase> {};

TEST_P(VoteTest, AnswerAndVoteLine) {
  const VoteCase& c = Case();
  state::BallotRecord ballot = Sample("Wahl", "QZPUBLIK00");
  ballot.items = {};
  for (std::size_t j = 0; j < c.items.size(); ++j) text::Assign(ballot.items[j].ident, c.items[j]);
  ballot.flags = c.flags | kind->flags;
  ballot.votesPerVoter = c.votesPerVoter;
  ballot.eligibility = c.eligibility;

  EXPECT_EQ(Vote(ballot, PrivateMail(c.sender, Say("CFV: Wahl"), c.body)),
            c.answer + ": " + c.vote + " / " + c.error);
  EXPECT_EQ(box.ReadLines("QZ_CFV01.VOT"), c.voteFile);
  EXPECT_EQ(Outcomes(), Lines{Say(kOutcomes.at(c.answer))});
  Lines problems;
  for (const std::string& rest : c.tooLong) {
    problems.push_back(" * (" + kind->voteOperation + "): Kennung zu lang: " + rest);
  }
  EXPECT_EQ(Errors(), problems);
}

INSTANTIATE_TEST_SUITE_P(Votes, VoteTest, EachKindWith(kVoteCases), KindAndCaseName<VoteCase>);

using VoteKindTest = EachKind<VoteBox>;

// Only a running ballot takes votes; a vote for any other is answered and recorded nowhere.
TEST_P(VoteKindTest, BallotsThatAreNotRunning) {
  struct Case {
    state::BallotState state;
    dates::Date endDate;
    std::string answer;
  };
  const Case cases[] = {
      {state::BallotState::kCreated, {2099, 12, 31}, "NOTFOU"},
      {state::BallotState::kStopped, {2024, 3, 15}, "NOTFOU"},  // today is not yet past
      {state::BallotState::kStopped, {2024, 3, 14}, "TIMEOU"},
      {state::BallotState::kEnded, {2024, 3, 1}, "TIMEOU"},
      {state::BallotState::kCreated, {state::kDurationYear, state::kDurationMonth, 14}, "TIMEOU"},
  };
  for (const Case& c : cases) {
    state::BallotRecord ballot = Sample("Wahl", "QZPUBLIK00");
    ballot.state = c.state;
    ballot.endDate = c.endDate;
    EXPECT_EQ(Vote(ballot, PrivateMail(kVera, Say("CFV: Wahl"), {"[JA]"})),
              c.answer + ": #STIMME / #FEHLER");
    EXPECT_EQ(box.ReadBytes("QZ_CFV01.VOT"), "");
    EXPECT_EQ(Outcomes(), Lines{Say(kOutcomes.at(c.answer))});
  }
  EXPECT_EQ(Vote(Sample("Wahl", "QZPUBLIK00"), PrivateMail(kVera, Say("CFV: Andere"), {"[JA]"})),
            "NOTFOU: #STIMME / #FEHLER");
  // The other kind's ballot of that name is not this kind's.
  state::BallotRecord other = Sample("Wahl", "QZPUBLIK00");
  other.flags = kind->flags ^ state::kFlagCfo;
  EXPECT_EQ(Vote(other, PrivateMail(kVera, Say("CFV: Wahl"), {"[JA]"})),
            "NOTFOU: #STIMME / #FEHLER");
  EXPECT_EQ(box.ReadBytes("QZ_CFV01.VOT"), "");
}

// The answer names the end of voting and whom to ask; a mail without date stamp is recorded
// with the run's clock, and the trace lines of the vote file name the kind's operation.
TEST_P(VoteKindTest, AnswerPlaceholdersAndAVoteWithoutDateStamp) {
  box.WriteLines(
      "TEMPLATE/" + kind->Template("VOTEOK.TXT"),
      {"#ADRESSE: #STIMME bis #ENDE", "#BERECHTIGUNG", "Fragen an #REPLYTO zu #BETREFF"});
  state::BallotRecord ballot = Sample("Wahl", "QZPUBLIK00");
  text::Assign(ballot.queriesTo, "Quentin @ XY2");
  Mail mail = PrivateMail(kVera, Say("CFV: Wahl"), {"[NEIN]"});
  mail.fields.erase('E');
  WriteBallots({ballot});
  box.WriteBytes("QZ_CFV01.VOT", "");
  Run({mail}, {"-DEBUG"});
  const std::vector<Mail> answers = box.Infile();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(Lines(answers[0].body.begin(), answers[0].body.begin() + 3),
            (Lines{"Vera Votum @ XY1: NEIN bis 31.12.2099",
                   "Abstimmungsberechtigt sind alle zahlenden User des MausNet.",
                   Say("Fragen an Quentin @ XY2 zu CFV: Wahl")}));
  EXPECT_EQ(box.ReadLines("QZ_CFV01.VOT"),
            Lines{Padded("15.03.2024 10:15:30 | " + kVera, 70) + " | NEIN"});
  Lines traces;
  for (const std::string& line : box.Log()) {
    if (line.starts_with(" ' (" + kind->saveVoteOperation + ")")) traces.push_back(line);
  }
  const std::string head = " ' (" + kind->saveVoteOperation + "): ";
  EXPECT_EQ(traces, (Lines{head + "Votefile 'QZ_CFV01.VOT' geöffnet", head + "Datei geschlossen"}));
}

// A vote file that a crash or a full disk left with the rest of a line behind its last line
// end: no count reads the rest, and the next vote takes its place, so it never swallows it.
TEST_F(VoteBox, TheRestOfATornVoteLineGivesWayToTheNextVote) {
  WriteSettings({"ConfPath := 'CONF\\';", "AllowPreview := TRUE;"});
  WriteBallots({SampleBallot("Wahl", "QZPUBLIK00")});
  const std::string bert = VoteLine("Bert Bange @ XY1", "JA");
  const std::string torn = VoteLine("Vera Votum @ XY1", "JA").substr(0, 60);
  box.WriteBytes("QZ_CFV01.VOT", text::Utf8ToCp437(bert + "\r\n" + torn));
  const Mail stand = PrivateMail(kLeader, "Stand CFV: Wahl", {"Key: GEHEIMSCHLUESSEL"});
  Run({stand, PrivateMail(kVera, "CFV: Wahl", {"[NEIN]"}), stand});
  EXPECT_EQ(box.ReadLines("QZ_CFV01.VOT"), (Lines{bert, VoteLine(kVera, "NEIN")}));
  const std::vector<Mail> answers = box.Infile();
  ASSERT_EQ(answers.size(), 3u);
  auto listed = [](const Mail& result, const std::string& line) {
    return std::find(result.body.begin(), result.body.end(), line) != result.body.end();
  };
  EXPECT_TRUE(listed(answers[0], Padded("Bert Bange @ XY1", 50) + "JA"));
  EXPECT_TRUE(listed(answers[0], "Abgegebene Stimmen gesamt:      1"));
  EXPECT_TRUE(listed(answers[2], Padded(kVera, 50) + "NEIN"));
  EXPECT_TRUE(listed(answers[2], "Abgegebene Stimmen gesamt:      2"));
  EXPECT_EQ(Errors(), Lines{});
}

// A vote that cannot be written to the vote file is not confirmed as counted.
TEST_P(VoteKindTest, AVoteThatCannotBeStoredIsNotConfirmed) {
  const state::BallotRecord ballot = Sample("Wahl", "QZPUBLIK00");
  WriteBallots({ballot});
  std::filesystem::remove(box.path() + "/QZ_CFV01.VOT");
  Run({PrivateMail(kVera, Say("CFV: Wahl"), {"[JA]"}),
       PrivateMail(kVera, Say("CFV: Wahl"), {"[XX]"})});
  const std::vector<Mail> answers = box.Infile();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(Text(answers[0]),
            (Lines{"", "Ihre Stimme konnte nicht gespeichert werden und wird nicht gezählt.",
                   "Bitte stimmen Sie später noch einmal ab."}));
  EXPECT_EQ(answers[1].body[0], "VOTEER: * ungültig / " + kNoItem);
  EXPECT_EQ(Outcomes(), (Lines{"   Stimme nicht gespeichert", "   Stimme ungültig"}));
  EXPECT_EQ(Errors(),
            (Lines(2, " * (" + kind->saveVoteOperation +
                          "): Votefile 'QZ_CFV01.VOT' konnte nicht geschrieben werden!")));
  EXPECT_FALSE(box.Exists("QZ_CFV01.VOT"));
}

// A vote file of another owner that the run may write: the host refuses to leave its access
// time alone, and the votes go in all the same.
TEST_P(VoteKindTest, AVoteFileOfAnotherOwnerTakesTheVotes) {
  WriteBallots({Sample("Wahl", "QZPUBLIK00")});
  box.WriteBytes("QZ_CFV01.VOT", "");
  ASSERT_EQ(::chmod((box.path() + "/QZ_CFV01.VOT").c_str(), 0666), 0);
  box.RunUnprivileged(true);
  box.HandOver("TALLYRIX.DAT");
  Run({PrivateMail(kVera, Say("CFV: Wahl"), {"[JA]"}),
       PrivateMail("Bert Bange @ XY1", Say("CFV: Wahl"), {"[NEIN]"})});
  EXPECT_EQ(box.ReadLines("QZ_CFV01.VOT"),
            (Lines{VoteLine(kVera, "JA"), VoteLine("Bert Bange @ XY1", "NEIN")}));
  EXPECT_EQ(Outcomes(), Lines(2, "   Stimme gezählt"));
}

// Within one run a ballot with votes of the run is stopped and deleted, and a new one gets
// its file names: each vote lands in its own ballot's file, whatever slot that ballot is
// in by then, and nothing of the deleted ballot stays in the new one's file.
TEST_P(VoteKindTest, ADeletedBallotsFileNameTakenByANewOneInTheSameRun) {
  state::BallotRecord old = Sample("Alt", "QZPUBLIK00");
  text::Assign(old.textFile, Say("QZ_CFV00.TXT"));
  text::Assign(old.voteFile, Say("QZ_CFV00.VOT"));
  WriteBallots({old, Sample("Bleibt", "QZPUBLIK01")});
  box.WriteLines("TEMPLATE/" + kind->Template("BREAK.TXT"), {"Abbruch"});
  box.WriteLines("CONF/TEST.EXP", {});
  box.WriteLines(Say("QZ_CFV00.TXT"), {"Text"});
  const std::string otto = VoteLine("Otto @ XY1", "NEIN");
  box.WriteLines(Say("QZ_CFV00.VOT"), {otto});
  box.WriteLines("QZ_CFV01.VOT", {otto});
  const std::string bert = "Bert Bange @ XY1";
  const Lines key = {"Key: GEHEIMSCHLUESSEL"};
  Run({PrivateMail(kVera, Say("CFV: Alt"), {"[JA]"}),
       PrivateMail(kVera, Say("CFV: Bleibt"), {"[NEIN]"}),
       PrivateMail(kLeader, Say("Beende CFV: Alt"), key),
       PrivateMail(kLeader, Say("Lösche CFV: Alt"), key),
       PrivateMail(kLeader, Say("Neuer CFV: Neu"), kWahlText),
       PrivateMail(kLeader, Say("Starte CFV: Neu"), {"Key: WAHL-1997"}),
       PrivateMail(kVera, Say("CFV: Neu"), {"[BERT]"}),
       PrivateMail(bert, Say("CFV: Bleibt"), {"[JA]"}),
       PrivateMail(bert, Say("CFV: Neu"), {"[ANNA]"})});

  const std::vector<state::BallotRecord> ballots = Ballots();
  ASSERT_EQ(ballots.size(), 2u);
  EXPECT_EQ(ballots[0].name.view(), "Bleibt");
  EXPECT_EQ(ballots[1].name.view(), "Neu");
  EXPECT_EQ(ballots[1].state, state::BallotState::kRunning);
  EXPECT_EQ(ballots[1].voteFile.view(), Say("QZ_CFV00.VOT"));
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.VOT")),
            (Lines{VoteLine(kVera, "BERT"), VoteLine(bert, "ANNA")}));
  EXPECT_EQ(box.ReadLines("QZ_CFV01.VOT"),
            (Lines{otto, VoteLine(kVera, "NEIN"), VoteLine(bert, "JA")}));
  const Lines outcomes = Outcomes();
  EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), "   Stimme gezählt"), 5);
  EXPECT_EQ(Errors(), Lines{});
}

// The expiry check removes a ballot before the mails are read, a deletion among the votes
// moves the later ballots down once more: each vote goes to its ballot's file.
TEST_P(VoteKindTest, VotesAfterTheExpiryCheckAndADeletionMovedTheSlots) {
  std::vector<state::BallotRecord> ballots;
  for (const char* name : {"Vorbei", "Entwurf", "Eins", "Zwei"}) {
    state::BallotRecord ballot = Sample(name, "QZPUBLIK00");
    const std::string base = Say("QZ_CFV0") + std::to_string(ballots.size());
    text::Assign(ballot.textFile, base + ".TXT");
    text::Assign(ballot.voteFile, base + ".VOT");
    box.WriteLines(base + ".TXT", {"Text"});
    box.WriteLines(base + ".VOT", {});
    ballots.push_back(ballot);
  }
  ballots[0].state = state::BallotState::kEnded;
  ballots[0].endDate = {2024, 1, 2};
  ballots[1].state = state::BallotState::kCreated;
  WriteBallots(ballots);
  const std::string bert = "Bert Bange @ XY1";
  Run({PrivateMail(kVera, Say("CFV: Eins"), {"[JA]"}),
       PrivateMail(kVera, Say("CFV: Zwei"), {"[NEIN]"}),
       PrivateMail(kLeader, Say("Lösche CFV: Entwurf"), {"Key: GEHEIMSCHLUESSEL"}),
       PrivateMail(bert, Say("CFV: Zwei"), {"[JA]"}),
       PrivateMail(bert, Say("CFV: Eins"), {"[NEIN]"})});

  std::vector<std::string> names;
  for (const state::BallotRecord& ballot : Ballots()) names.emplace_back(ballot.name.view());
  EXPECT_EQ(names, (Lines{"Eins", "Zwei"}));
  for (const char* gone : {"QZ_CFV00.VOT", "QZ_CFV01.VOT"}) EXPECT_FALSE(box.Exists(Say(gone)));
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV02.VOT")),
            (Lines{VoteLine(kVera, "JA"), VoteLine(bert, "NEIN")}));
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV03.VOT")),
            (Lines{VoteLine(kVera, "NEIN"), VoteLine(bert, "JA")}));
  EXPECT_EQ(Errors(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, VoteKindTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
