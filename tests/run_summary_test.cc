// The summary line of a run: what became of its mails, votes and ballots, and how many
// problems the log got; in the log before its closing line and on the console before the
// phase line of CloseFiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/strings.h"

namespace program_test {
namespace {

class RunSummaryTest : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    WriteSettings({"VoteGraceDays := 2;"});
    for (const char* name : {"VOTEOK.TXT", "VOTEER.TXT", "NOACCE.TXT", "TIMEOU.TXT", "END.TXT"}) {
      box.WriteLines("TEMPLATE/" + kind->Template(name), {name});
    }
  }

  state::BallotRecord BallotIn(std::string_view name, state::BallotState s, dates::Date end,
                               int number) {
    state::BallotRecord ballot = Sample(name, "77@TEST");
    ballot.state = s;
    ballot.endDate = end;
    const std::string base = "QZ_CFV0" + std::to_string(number);
    text::Assign(ballot.textFile, base + ".TXT");
    text::Assign(ballot.voteFile, base + ".VOT");
    box.WriteLines(base + ".TXT", {"Text"});
    box.WriteLines(base + ".VOT", {});
    return ballot;
  }
};

Mail WrittenOn(Mail mail, std::string stamp) {
  mail.fields['E'] = std::move(stamp);
  return mail;
}

TEST_F(RunSummaryTest, EveryCountOfTheRun) {
  using S = state::BallotState;
  // Wahl's last day was yesterday: with two days' grace it still takes yesterday's votes.
  WriteBallots({BallotIn("Wahl", S::kRunning, {2024, 3, 14}, 0),
                BallotIn("Alt", S::kRunning, {2024, 3, 10}, 1),
                BallotIn("Uralt", S::kEnded, {2024, 1, 1}, 2),
                BallotIn("Weg", S::kCreated, {2024, 4, 30}, 3)});
  Mail publicMessage = PrivateMail("Otto @ XY2", "Hallo", {"x"});
  publicMessage.fields.erase('A');
  publicMessage.fields['G'] = "MAUS.INFO";
  Run({WrittenOn(PrivateMail("Vera @ XY1", "CFV: Wahl", {"[JA]"}), "202403141200"),
       WrittenOn(PrivateMail("Otto @ XY2", "CFV: Wahl", {"[ZULANGX]"}), "202403141200"),
       WrittenOn(PrivateMail("ina@example.org", "CFV: Wahl", {"[JA]"}), "202403141200"),
       PrivateMail("Ida @ XY3", "CFV: Wahl", {"[NEIN]"}),
       PrivateMail(kLeader, "Neuer CFV: Neu", kWahlText),
       PrivateMail(kLeader, "Starte CFV: Neu", {"Key: WAHL-1997"}),
       PrivateMail(kLeader, "Lösche CFV: Weg", {"Key: GEHEIMSCHLUESSEL"}), publicMessage});
  const std::string summary =
      " - Zusammenfassung: Mails 8 gelesen, 7 beantwortet, 1 übergangen; Stimmen 1 gezählt, "
      "1 ungültig, 1 nicht berechtigt, 1 zu spät; Abstimmungen 1 angelegt, 1 gestartet, "
      "1 beendet, 2 entfernt; 1 Probleme";
  const Lines log = box.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.end()[-2], summary);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.starts_with(" * "); }),
            1);
  EXPECT_EQ(Outcomes()[0], "   Stimme gezählt");
}

TEST_F(RunSummaryTest, TheConsoleShowsItBeforeClosingTheFiles) {
  box.WriteOutfile({PrivateMail("Otto @ XY2", "Gibt es nicht", {"x"})});
  const RunResult run = box.Run({"/q"});
  const Lines console = run.ConsoleLines();
  const auto closing = std::find(console.begin(), console.end(), " ... CloseFiles");
  ASSERT_NE(closing, console.end());
  EXPECT_TRUE(closing[-1].starts_with(" - Zusammenfassung: Mails 1 gelesen, "));
  // With LOGTOSTDOUT the log's echo shows it, once.
  const RunResult echoed = box.Run({"/q", "-LOGTOSTDOUT"});
  const Lines lines = echoed.ConsoleLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with(" - Zusammenfassung"); }),
            1);
}

// A run that ends before it reads its OUTFILE has nothing to sum up.
TEST_F(RunSummaryTest, NoneWithoutTheOutfile) {
  const RunResult run = box.Run();
  for (const std::string& line : run.ConsoleLines()) {
    EXPECT_FALSE(line.starts_with(" - Zusammenfassung")) << line;
  }
  for (const std::string& line : box.Log()) {
    EXPECT_FALSE(line.starts_with(" - Zusammenfassung")) << line;
  }
}

}  // namespace
}  // namespace program_test
