// The sample box's answer templates as the program fills them, for both kinds: every answer
// and notice they make has each placeholder word replaced and no "<Name>" for the reader to
// fill, and what they tell a sender not entitled is what the result then shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/strings.h"

namespace program_test {
namespace {

class SampleTemplatesTest : public EachKind<BallotBoxTest> {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    const std::filesystem::path source =
        std::filesystem::path(TALLYRIX_SOURCE_DIR) / "examples/box/TEMPLATE";
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
      const std::string name = entry.path().filename().string();
      box.WriteBytes("TEMPLATE/" + name, SourceFile("examples/box/TEMPLATE/" + name));
    }
  }

  // A running ballot of the fixture's kind with files of its own.
  state::BallotRecord Running(std::string_view name, int number, dates::Date endDate) const {
    state::BallotRecord ballot = Sample(name, "7" + std::to_string(number) + "@TEST");
    const std::string base = Say("QZ_CFV0") + std::to_string(number);
    text::Assign(ballot.textFile, base + ".TXT");
    text::Assign(ballot.voteFile, base + ".VOT");
    box.WriteLines(base + ".TXT", {"Frage?", "[JA] ja", "[NEIN] nein"});
    box.WriteBytes(base + ".VOT", "");
    ballot.endDate = endDate;
    return ballot;
  }
};

TEST_P(SampleTemplatesTest, EveryAnswerIsFilledInAndTellsWhatHappens) {
  WriteBallots({Running("Wahl", 1, {2024, 4, 1}), Running("Alt", 2, {2024, 3, 1})});
  const std::string key = "Key: GEHEIMSCHLUESSEL";
  Run({
      PrivateMail("Bert @ XY1", Say("CFV: Wahl"), {"[JA]"}),
      PrivateMail("Carl @ XY1", Say("CFV: Wahl"), {"[JA] [NEIN]"}),
      PrivateMail("dora@example.org", Say("CFV: Wahl"), {"[JA]"}),
      PrivateMail(kLeader, Say("Verlängere CFV: Wahl"), {key, "Letzte Stimmabgabe: 15.04.2024"}),
      PrivateMail(kLeader, Say("Beende CFV: Wahl"), {key}),
      PrivateMail("Bert @ XY1", Say("CFV: Wahl"), {"[NEIN]"}),
      PrivateMail("Bert @ XY1", Say("CFV: Alt"), {"[JA]"}),
      PrivateMail(kLeader, Say("Neuer CFV: Kurz"), {"Laufzeit: 3 Tage", "[AJ] ja"}),
      PrivateMail("Bert @ XY1", "Was nun?", {"x"}),
      PrivateMail("Bert @ XY1", "Liste", {"x"}),
  });
  const std::vector<Mail> infile = box.Infile();
  const std::regex placeholder("#[A-Z]{4,}");
  for (const Mail& mail : infile) {
    // Only the command list of the answer to an unknown command shows a command's form.
    const bool commandList = mail.Field('W') == "Was nun?";
    for (const std::string& line : mail.body) {
      EXPECT_FALSE(std::regex_search(line, placeholder)) << mail.Field('W') << ": " << line;
      if (!commandList) {
        EXPECT_EQ(line.find("<Name>"), std::string::npos) << mail.Field('W') << ": " << line;
      }
    }
  }

  // A line of each template, so that every one of them was sent.
  const std::vector<std::pair<std::string, std::string>> sent = {
      {"VOTEOK", "vielen Dank! Ihre Stimme zu"},
      {"VOTEER", "ist leider ungültig:"},
      {"NOACCE", "sind Sie leider nicht stimmberechtigt."},
      {"NEWTIM", "Die Abstimmung wurde verlängert."},
      {"BREAK", "Die Abstimmung wurde vorzeitig abgebrochen."},
      {"NOTFOU", Say("finde ich keinen CFV dieses Namens, der dieses Kommando annimmt.")},
      {"TIMEOU", "kam leider zu spät"},
      {"END", "Die Abstimmung ist beendet"},
      {"ERROR", "Bitte korrigieren Sie den Abstimmungstext"},
      {"UNKNOWN", "enthält kein Kommando, das ich kenne."},
      {"NOT_AL", "dem Abstimmungsleiter-Team (AL-Team) oder einem bestimmten Kreis von"},
  };
  for (const auto& [name, said] : sent) {
    // clang 14 cannot capture a structured binding in a lambda.
    const std::string_view phrase = said;
    const bool found = std::any_of(infile.begin(), infile.end(), [&](const Mail& mail) {
      return std::any_of(mail.body.begin(), mail.body.end(), [&](const std::string& line) {
        return line.find(phrase) != std::string::npos;
      });
    });
    EXPECT_TRUE(found) << name;
  }

  // The answer to dora says her mail counts among the votes given, as invalid, and that the
  // list names her as not entitled: the result of the stop shows both.
  const auto result = std::find_if(infile.begin(), infile.end(), [&](const Mail& mail) {
    return mail.Field('W') == Say("CFV abgebrochen: Wahl") && mail.Field('A') == kLeader;
  });
  ASSERT_NE(result, infile.end());
  const Lines& body = result->body;
  EXPECT_NE(std::find(body.begin(), body.end(), "Abgegebene Stimmen gesamt:      3"), body.end())
      << testing::PrintToString(body);
  EXPECT_NE(std::find(body.begin(), body.end(), "davon ungültig:                 2"), body.end());
  EXPECT_TRUE(std::any_of(body.begin(), body.end(), [](const std::string& line) {
    return line.starts_with("dora@example.org") &&
           line.find("nicht abstimmungsberechtigt") != std::string::npos;
  })) << testing::PrintToString(body);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SampleTemplatesTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
