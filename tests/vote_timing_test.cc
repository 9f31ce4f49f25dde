// When a vote counts, as a box sees it, for both kinds: by the day its mail was written, also
// when the network brings it to a later run; a date stamp that names no instant counts as
// written in the run; VoteGraceDays holds a ballot open after its last voting day for such
// late mail, and only a vote in time ever reaches the vote file.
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

const std::string kVera = "Vera Votum @ XY1";
const std::string kWim = "Wim Wahl @ XY2";
const std::string kKey = "Key: GEHEIMSCHLUESSEL";

// The vote line of a ballot without box column.
std::string VoteLine(const std::string& stamp, const std::string& sender, const std::string& vote) {
  return Padded(stamp + " | " + sender, 70) + " | " + vote;
}

// The last voting day of every ballot here is 04.03.2024; its result goes to Anna @ TEST
// and into MAUS.INFO. Each answer template shows its name and the vote.
class VoteTimingBox : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    Settings({});
    std::filesystem::create_directories(box.path() + "/TMP");
    for (const char* name : {"VOTEOK", "VOTEER", "NOACCE", "TIMEOU", "END"}) {
      box.WriteLines("TEMPLATE/" + kind->Template(std::string(name) + ".TXT"),
                     {std::string(name) + ": #STIMME"});
    }
  }

  void Settings(const Lines& more) {
    Lines settings = {"TmpPath := 'TMP\\';", "AllowPreview := TRUE;"};
    settings.insert(settings.end(), more.begin(), more.end());
    WriteSettings(settings);
  }

  void WriteWahl(const Lines& votes = {}) {
    state::BallotRecord ballot = Sample("Wahl", "QZPUBLIK00");
    ballot.endDate = {2024, 3, 4};
    WriteBallots({ballot});
    box.WriteLines("QZ_CFV01.TXT", {"Text"});
    box.WriteLines("QZ_CFV01.VOT", votes);
  }

  // A vote mail for Wahl with its own date stamp.
  Mail VoteMail(const std::string& sender, const std::string& stamp, const std::string& item) {
    Mail mail = PrivateMail(sender, Say("CFV: Wahl"), {"[" + item + "]"});
    mail.fields['E'] = stamp;
    return mail;
  }

  // One run at the instant (YYYYMMDDhhmmss) over the mails; the INFILE it wrote.
  std::vector<Mail> RunAt(const std::string& now, const std::vector<Mail>& mails,
                          const Lines& arguments = {}) {
    box.environment["TALLYRIX_NOW"] = now;
    Run(mails, arguments);
    return box.Infile();
  }

  // The first line of each mail's text, the answers to votes among them.
  static Lines FirstLines(const std::vector<Mail>& mails) {
    Lines lines;
    for (const Mail& mail : mails) lines.push_back(mail.body.empty() ? "" : mail.body[0]);
    return lines;
  }

  // The outcome and warning lines of the log.
  Lines Notes() const { return program_test::Outcomes(box.Log()); }

  state::BallotState StateOfWahl() const {
    const auto ballots = Ballots();
    EXPECT_EQ(ballots.size(), 1u);
    return ballots.empty() ? state::BallotState::kCreated : ballots[0].state;
  }
};

using VoteTimingTest = EachKind<VoteTimingBox>;

// A stamp that names no instant would be recorded as it stands and then passed over by the
// count; the vote is judged and recorded as written in the run, and the log says so. Judged
// by its stamp, "199702301100" would be in time even after the last voting day.
TEST_P(VoteTimingTest, AStampThatNamesNoInstantCountsAsWrittenInTheRun) {
  const Lines broken = {"199713051100", "199702301100", "2024O3O40900", "2024030409"};
  const Lines voters = {"Anna @ XY1", "Bert @ XY1", "Carl @ XY1", "Dora @ XY1"};
  Settings({"VoteGraceDays := 2;"});
  WriteWahl();
  std::vector<Mail> mails;
  for (std::size_t i = 0; i < broken.size(); ++i) {
    mails.push_back(VoteMail(voters[i], broken[i], "JA"));
  }
  mails.push_back(PrivateMail(kLeader, Say("Stand CFV: Wahl"), {kKey}));

  // 04.03., the last voting day: in time.
  const std::vector<Mail> answers = RunAt("20240304211500", mails);
  ASSERT_EQ(answers.size(), 5u);
  EXPECT_EQ(FirstLines(answers),
            (Lines{"VOTEOK: JA", "VOTEOK: JA", "VOTEOK: JA", "VOTEOK: JA", ""}));
  Lines voteFile;
  Lines notes;
  for (std::size_t i = 0; i < broken.size(); ++i) {
    voteFile.push_back(VoteLine("04.03.2024 21:15:00", voters[i], "JA"));
    notes.push_back(" ! (" + kind->voteOperation + "): ungültiger Datumsstempel '" + broken[i] +
                    "', gewertet mit Datum und Zeit des Laufs");
    notes.push_back("   Stimme gezählt");
  }
  notes.push_back("   Zwischenstand zugestellt");
  EXPECT_EQ(box.ReadLines("QZ_CFV01.VOT"), voteFile);
  EXPECT_EQ(Notes(), notes);
  // The count reads every one of them.
  const Lines status = answers[4].body;
  EXPECT_TRUE(Contains(status, "Abgegebene Stimmen gesamt:      4"));
  EXPECT_TRUE(Contains(status, "JA     4 Stimmen ( 100.0%)"));
  EXPECT_EQ(Errors(), Lines{});

  // 05.03.: the ballot still runs, but a vote without a day of its own is late.
  const std::vector<Mail> late = RunAt("20240305080000", {VoteMail(kVera, "199702301100", "JA")});
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].body[0], "TIMEOU: #STIMME");
  EXPECT_EQ(Notes(), (Lines{" ! (" + kind->voteOperation +
                                "): ungültiger Datumsstempel '199702301100', gewertet mit Datum "
                                "und Zeit des Laufs",
                            Say("   CFV abgelaufen")}));
  EXPECT_EQ(box.ReadLines("QZ_CFV01.VOT"), voteFile);
  EXPECT_EQ(StateOfWahl(), state::BallotState::kRunning);
}

// The vote of the last evening that the network brings to the next morning's run: it is in
// time, but only a grace day keeps the ballot open for that run; without one the run ends
// the ballot before it reads the vote.
TEST_P(VoteTimingTest, TheLastEveningsVoteInTheNextMorningsRun) {
  struct Case {
    const char* grace;
    std::string answer;
    Lines voteFile;
    state::BallotState after;
  };
  const Case cases[] = {
      {"1",
       "VOTEOK: NEIN",
       {VoteLine("04.03.2024 23:50:00", kVera, "NEIN")},
       state::BallotState::kRunning},
      {"0", "TIMEOU: #STIMME", {}, state::BallotState::kEnded},
  };
  for (const Case& c : cases) {
    Settings({std::string("VoteGraceDays := ") + c.grace + ";"});
    WriteWahl();
    const std::vector<Mail> answers =
        RunAt("20240305063000", {VoteMail(kVera, "202403042350", "NEIN")});
    ASSERT_FALSE(answers.empty()) << c.grace;
    EXPECT_EQ(answers.back().body[0], c.answer) << c.grace;
    EXPECT_EQ(box.ReadLines("QZ_CFV01.VOT"), c.voteFile) << c.grace;
    EXPECT_EQ(StateOfWahl(), c.after) << c.grace;
  }
}

// A vote written after the last voting day is refused in every run that still finds the
// ballot running: a quiet one, and one in the grace days. It never reaches the vote file, so
// the voter's vote in time is the one that the result counts.
TEST_P(VoteTimingTest, ALateVoteLeavesTheVoteInTimeCounted) {
  const std::string inTime = VoteLine("03.03.2024 10:00:00", kVera, "JA");
  struct Case {
    const char* grace;
    Lines arguments;
  };
  const Case cases[] = {{"0", {"/q"}}, {"2", {}}};
  for (const Case& c : cases) {
    Settings({std::string("VoteGraceDays := ") + c.grace + ";"});
    WriteWahl({inTime});
    const std::vector<Mail> answers = RunAt("20240305090000",
                                            {VoteMail(kVera, "202403050830", "NEIN"),
                                             PrivateMail(kLeader, Say("Stand CFV: Wahl"), {kKey})},
                                            c.arguments);
    ASSERT_EQ(answers.size(), 2u) << c.grace;
    EXPECT_EQ(answers[0].Field('A'), kVera);
    EXPECT_EQ(answers[0].body[0], "TIMEOU: #STIMME") << c.grace;
    EXPECT_EQ(Notes(), Say(Lines{"   CFV abgelaufen", "   Zwischenstand zugestellt"})) << c.grace;
    EXPECT_EQ(box.ReadLines("QZ_CFV01.VOT"), Lines{inTime}) << c.grace;
    EXPECT_TRUE(Contains(answers[1].body, Padded(kVera, 50) + "JA")) << c.grace;
    EXPECT_EQ(StateOfWahl(), state::BallotState::kRunning) << c.grace;
  }
  // The end: the result counts the vote in time.
  const std::vector<Mail> results = RunAt("20240307080000", {});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].Field('W'), Say("Auszählung CFV: Wahl"));
  EXPECT_TRUE(Contains(results[0].body, Padded(kVera, 50) + "JA"));
  EXPECT_TRUE(Contains(results[0].body, "Abgegebene Stimmen gesamt:      1"));
}

// With a last voting day of 04.03., each day's run gets a vote written on 04.03. and one
// written that day. The ballot takes the first and refuses the second until VoteGraceDays
// days have passed; the next run ends it and mails its result. Its removal stays 30 days
// after the last voting day. A value above 7 counts as 7.
TEST_P(VoteTimingTest, TheEndComesOnTheRightDay) {
  struct Case {
    const char* grace;
    std::string endDay;  // the day of the run that ends the ballot
  };
  const Case cases[] = {{"0", "05"}, {"1", "06"}, {"2", "07"}, {"9", "12"}};
  for (const Case& c : cases) {
    Settings({std::string("VoteGraceDays := ") + c.grace + ";"});
    WriteWahl();
    bool ended = false;
    for (int day = 5; day <= 13; ++day) {
      const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
      const std::vector<Mail> mails = RunAt(
          "202403" + dd + "080000",
          {VoteMail(kVera, "202403042300", "JA"), VoteMail(kWim, "202403" + dd + "0700", "NEIN")});
      const bool ends = dd == c.endDay;
      const std::string what = std::string("grace ") + c.grace + ", day " + dd;
      std::vector<std::string> subjects;
      for (const Mail& mail : mails) subjects.push_back(mail.Field('W'));
      Lines expected;
      if (ends) {
        expected = Say(Lines{"Auszählung CFV: Wahl", "Auszählung CFV: Wahl", "CFV beendet: Wahl"});
      }
      expected.push_back(Say("CFV: Wahl"));
      expected.push_back(Say("CFV: Wahl"));
      EXPECT_EQ(subjects, expected) << what;
      const std::string veraAnswer = ended || ends ? "TIMEOU: #STIMME" : "VOTEOK: JA";
      EXPECT_EQ(FirstLines(mails).end()[-2], veraAnswer) << what;
      EXPECT_EQ(FirstLines(mails).back(), "TIMEOU: #STIMME") << what;
      ended = ended || ends;
      EXPECT_EQ(StateOfWahl(), ended ? state::BallotState::kEnded : state::BallotState::kRunning)
          << what;
    }
    EXPECT_TRUE(ended) << c.grace;
  }
  // 30 days after 04.03. the ballot is still there, on the 31st it goes.
  RunAt("20240403080000", {});
  EXPECT_EQ(Ballots().size(), 1u);
  RunAt("20240404080000", {});
  EXPECT_EQ(Ballots().size(), 0u);
  EXPECT_EQ(Notes(), Lines{});
  EXPECT_TRUE(Contains(box.Log(), Say(" - CFV 30 Tage abgelaufen; wird gelöscht: Wahl")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, VoteTimingTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
