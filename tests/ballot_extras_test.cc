// What a ballot text adds beyond its record, for both kinds: result rules ("Annahme:"), the
// result statistics of ResultStatistics, the objection period ("Einspruchsfrist:") and the
// second call ("Zweiter Aufruf:"), kept in the ballot's side file QZ_CFVnn.REG.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ballots/vote_line.h"
#include "state/ballot_record.h"
#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/strings.h"

namespace program_test {
namespace {

const std::string kKey = "Key: GEHEIMSCHLUESSEL";

std::size_t IndexOf(const Lines& lines, const std::string& line) {
  return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

std::string VoteLine(const std::string& day, const std::string& voter, const std::string& vote) {
  return day + " 10:00:00 | " + voter + " | " + vote;
}

class ExtrasBox : public BallotBoxTest {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    Settings({});
    std::filesystem::create_directories(box.path() + "/TMP");
    box.WriteLines("TEMPLATE/" + kind->Template("END.TXT"), {"Ende"});
    box.WriteLines("TEMPLATE/" + kind->Template("BREAK.TXT"), {"Abbruch"});
  }

  void Settings(const Lines& more) {
    Lines settings = {"TmpPath := 'TMP\\';"};
    settings.insert(settings.end(), more.begin(), more.end());
    WriteSettings(settings);
  }

  // A ballot Wahl of the fixture's kind in slot 0 with its text, votes and side file (none
  // without lines); its result goes to Anna only.
  state::BallotRecord WriteWahl(state::BallotState s, dates::Date end, const Lines& votes,
                                const Lines& extras, std::uint16_t flags = 0) {
    state::BallotRecord ballot = Sample("Wahl", "77@TEST");
    ballot.state = s;
    ballot.endDate = end;
    ballot.flags |= flags;
    ballot.votesPerVoter = state::kVotesNotGiven;
    text::Assign(ballot.resultTo, "Anna @ TEST");
    text::Assign(ballot.queriesTo, "Quentin @ XY2");
    text::Assign(ballot.textFile, File(".TXT"));
    text::Assign(ballot.voteFile, File(".VOT"));
    box.WriteLines(File(".TXT"), {"Text"});
    box.WriteLines(File(".VOT"), votes);
    if (!extras.empty()) box.WriteLines(File(".REG"), extras);
    WriteBallots({ballot});
    return ballot;
  }

  std::string File(const std::string& extension) const { return Say("QZ_CFV00") + extension; }

  std::vector<Mail> RunAt(const std::string& now, const std::vector<Mail>& mails,
                          const Lines& arguments = {}) {
    box.environment["TALLYRIX_NOW"] = now;
    Run(mails, arguments);
    return box.Infile();
  }

  // The text of the one result mail of the run's mails.
  Lines ResultText(const std::vector<Mail>& mails, const std::string& subject) {
    for (const Mail& mail : mails) {
      if (mail.Field('W') == Say(subject)) return ReplyText(mail);
    }
    ADD_FAILURE() << "no mail " << subject;
    return {};
  }
};

using ExtrasTest = EachKind<ExtrasBox>;

// The lines are keyword lines wherever they stand and in any letter case: the side file holds
// them in their own form, the confirmation says how each is understood and the publication
// shows them; a change without them removes the file, a start records its day for the second
// call, and the file goes with the ballot.
TEST_P(ExtrasTest, TheLinesLiveInTheSideFileFromCreationToDeletion) {
  const Lines text = {"Key: WAHL-1997",
                      "Laufzeit: 2 Wochen",
                      "Annahme: [JA] 2:1 NEIN, mindestens 15",
                      "Wer soll die Box leiten?",
                      "[JA] Ja",
                      "[NEIN] Nein",
                      "  einspruchsfrist: 14 Tage",
                      "Zweiter Aufruf: 1 Tag vor Ende",
                      "Annahme: NEIN 1:1 JA"};
  std::vector<Mail> mails =
      RunAt("20240315101530", {PrivateMail(kLeader, Say("Neuer CFV: Wahl"), text)});
  ASSERT_EQ(Ballots().size(), 1u);
  EXPECT_EQ(box.ReadLines(File(".REG")),
            (Lines{"Annahme: JA 2:1 NEIN, mindestens 15", "Annahme: NEIN 1:1 JA",
                   "Einspruchsfrist: 14 Tage", "Zweiter Aufruf: 1 Tag vor Ende"}));
  EXPECT_EQ(box.ReadLines(File(".TXT")),
            (Lines{"Wer soll die Box leiten?", "[JA] Ja", "[NEIN] Nein"}));
  EXPECT_EQ(Ballots()[0].flags, kind->flags);
  ASSERT_EQ(mails.size(), 1u);
  const Lines confirmation = Text(mails[0]);
  const std::size_t items = IndexOf(confirmation, "Folgende Punkte stehen zur Abstimmung:");
  ASSERT_LT(items + 14, confirmation.size());
  EXPECT_EQ(
      Lines(confirmation.begin() + items + 3, confirmation.begin() + items + 11),
      (Lines{"Regel JA 2:1 NEIN, mindestens 15: angenommen, wenn die Stimmen für JA mal 1 "
             "mindestens 2 mal die Stimmen für NEIN sind und JA mindestens 15 Stimmen hat.",
             "",
             "Regel NEIN 1:1 JA: angenommen, wenn die Stimmen für NEIN mal 1 mindestens 1 "
             "mal die Stimmen für JA sind.",
             "", "Einsprüche gegen das Ergebnis sind bis 14 Tage nach der Auszählung möglich.", "",
             "Ein zweiter Aufruf erscheint 1 Tag vor dem letzten Abstimmungstag.", ""}));
  const std::size_t summary = IndexOf(confirmation, "Rückfragen an: Anna @ TEST");
  ASSERT_LT(summary + 5, confirmation.size());
  EXPECT_EQ(Lines(confirmation.begin() + summary + 1, confirmation.begin() + summary + 6),
            (Lines{"Annahme: JA 2:1 NEIN, mindestens 15", "Annahme: NEIN 1:1 JA",
                   "Einspruchsfrist: 14 Tage", "Zweiter Aufruf: 1 Tag vor Ende", ""}));

  // A change without the lines: the file goes, and the confirmation says nothing of them.
  mails = RunAt("20240315101530",
                {PrivateMail(kLeader, Say("Ändere CFV: Wahl"),
                             {"Key: WAHL-1997", "Laufzeit: 2 Wochen", "[JA] [NEIN]"})});
  EXPECT_FALSE(box.Exists(File(".REG")));
  ASSERT_EQ(mails.size(), 1u);
  for (const std::string& line : Text(mails[0])) {
    EXPECT_FALSE(line.starts_with("Regel") || line.starts_with("Annahme")) << line;
  }

  // A change with a second call, and the start: the file has the start day, which the
  // publication does not show.
  mails =
      RunAt("20240315101530", {PrivateMail(kLeader, Say("Ändere CFV: Wahl"),
                                           {"Key: WAHL-1997", "Laufzeit: 2 Wochen",
                                            "Zweiter Aufruf: 3 Tage vor Ende", "[JA] [NEIN]"}),
                               PrivateMail(kLeader, Say("Starte CFV: Wahl"), {"Key: WAHL-1997"})});
  EXPECT_EQ(box.ReadLines(File(".REG")),
            (Lines{"Zweiter Aufruf: 3 Tage vor Ende", "Gestartet: 15.03.2024"}));
  ASSERT_EQ(mails.size(), 3u);
  const Lines publication = Text(mails[2]);
  EXPECT_EQ(mails[2].Field('W'), Say("CFV: Wahl"));
  EXPECT_TRUE(Contains(publication, "Zweiter Aufruf: 3 Tage vor Ende"));
  EXPECT_FALSE(Contains(publication, "Gestartet: 15.03.2024"));

  // Stopped and deleted: the side file goes with the others.
  RunAt("20240316101530", {PrivateMail(kLeader, Say("Beende CFV: Wahl"), {"Key: WAHL-1997"}),
                           PrivateMail(kLeader, Say("Lösche CFV: Wahl"), {"Key: WAHL-1997"})});
  EXPECT_TRUE(Ballots().empty());
  for (const char* extension : {".TXT", ".VOT", ".REG"}) {
    EXPECT_FALSE(box.Exists(File(extension))) << extension;
  }
}

// A ballot number used again never inherits the side file an older ballot left behind, and
// the removal 30 days after the end takes the file.
TEST_P(ExtrasTest, NoStaleSideFile) {
  box.WriteLines(File(".REG"), {"Annahme: JA 2:1 NEIN", "Einspruchsfrist: 3 Tage"});
  RunAt("20240315101530",
        {PrivateMail(kLeader, Say("Neuer CFV: Neu"), {"Laufzeit: 2 Wochen", "[JA] [NEIN]"})});
  ASSERT_EQ(Ballots().size(), 1u);
  EXPECT_EQ(std::string(Ballots()[0].textFile.view()), File(".TXT"));
  EXPECT_FALSE(box.Exists(File(".REG")));

  WriteWahl(state::BallotState::kEnded, {2024, 2, 13}, {}, {"Einspruchsfrist: 3 Tage"});
  RunAt("20240315101530", {});
  EXPECT_TRUE(Ballots().empty());
  EXPECT_FALSE(box.Exists(File(".REG")));
}

struct BadLineCase {
  const char* name;
  Lines lines;
  std::string fehler;
};

const BadLineCase kBadLineCases[] = {
    {"unknown_item",
     {"Annahme: JA 2:1 NIX"},
     "Die Zeile 'Annahme: JA 2:1 NIX' ist nicht zulässig: einen Abstimmungspunkt [NIX] gibt es "
     "nicht."},
    {"zero",
     {"Annahme: JA 0:1 NEIN"},
     "Die Zeile 'Annahme: JA 0:1 NEIN' ist nicht zulässig: die Zahlen müssen ganz und größer als 0 "
     "sein."},
    {"fraction",
     {"Annahme: JA 2:1.5 NEIN"},
     "Die Zeile 'Annahme: JA 2:1.5 NEIN' ist nicht zulässig: die Zahlen müssen ganz und größer als "
     "0 sein."},
    {"minimum_zero",
     {"Annahme: JA 2:1 NEIN, mindestens 0"},
     "Die Zeile 'Annahme: JA 2:1 NEIN, mindestens 0' ist nicht zulässig: die Zahlen müssen ganz "
     "und größer als 0 sein."},
    {"no_ratio",
     {"Annahme: JA NEIN"},
     "Die Zeile 'Annahme: JA NEIN' ist nicht zulässig: sie hat nicht die Form 'Annahme: JA 2:1 "
     "NEIN' oder 'Annahme: JA 2:1 NEIN, mindestens 15'."},
    {"objection_words",
     {"Einspruchsfrist: zwei Wochen"},
     "Die Zeile 'Einspruchsfrist: zwei Wochen' ist nicht zulässig: sie hat nicht die Form "
     "'Einspruchsfrist: 14 Tage'."},
    {"objection_twice",
     {"Einspruchsfrist: 7 Tage", "Einspruchsfrist: 14 Tage"},
     "Die Zeile 'Einspruchsfrist: 14 Tage' ist nicht zulässig: diese Angabe steht schon einmal im "
     "Text."},
    {"second_call_form",
     {"Zweiter Aufruf: 7 Tage"},
     "Die Zeile 'Zweiter Aufruf: 7 Tage' ist nicht zulässig: sie hat nicht die Form 'Zweiter "
     "Aufruf: 7 Tage vor Ende'."},
};

void PrintTo(const BadLineCase& c, std::ostream* os) {
  *os << c.name;
}

class BadLineTest : public EachKindAndCase<ExtrasBox, BadLineCase> {};

// A line that cannot be used refuses the creation and the change with the line named; the
// old ballot and its side file stay as they were.
TEST_P(BadLineTest, RefusesTheTextNamingTheLine) {
  const BadLineCase& c = Case();
  Lines text = {"Laufzeit: 2 Wochen", "[JA] Ja"};
  text.insert(text.end(), c.lines.begin(), c.lines.end());
  text.push_back("[NEIN] Nein");
  std::vector<Mail> mails =
      RunAt("20240315101530", {PrivateMail(kLeader, Say("Neuer CFV: Neu"), text)});
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(Text(mails[0]), (Lines{"Fehler: " + c.fehler}));
  EXPECT_TRUE(Ballots().empty());
  EXPECT_FALSE(box.Exists(File(".TXT")));
  EXPECT_FALSE(box.Exists(File(".REG")));

  WriteWahl(state::BallotState::kCreated, {2099, 12, 31}, {}, {"Einspruchsfrist: 3 Tage"});
  text.insert(text.begin(), kKey);
  mails = RunAt("20240315101530", {PrivateMail(kLeader, Say("Ändere CFV: Wahl"), text)});
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(Text(mails[0]), (Lines{"Fehler: " + c.fehler}));
  EXPECT_EQ(box.ReadLines(File(".REG")), (Lines{"Einspruchsfrist: 3 Tage"}));
  EXPECT_EQ(box.ReadLines(File(".TXT")), (Lines{"Text"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadLineTest, EachKindWith(kBadLineCases),
                         KindAndCaseName<BadLineCase>);

struct RuleCase {
  const char* name;
  int ja;
  int nein;
  std::string result;
};

// "JA 2:1 NEIN, mindestens 15": passes at exactly 2:1 and exactly 15, fails just below each.
const RuleCase kRuleCases[] = {
    {"exactly_2_to_1", 30, 15,
     "Ergebnis: angenommen (JA 2:1 NEIN, mindestens 15): JA 30 * 1 >= 2 * NEIN 15, JA 30 >= 15"},
    {"below_2_to_1", 29, 15,
     "Ergebnis: abgelehnt (JA 2:1 NEIN, mindestens 15): JA 29 * 1 < 2 * NEIN 15, JA 29 >= 15"},
    {"exactly_15", 15, 7,
     "Ergebnis: angenommen (JA 2:1 NEIN, mindestens 15): JA 15 * 1 >= 2 * NEIN 7, JA 15 >= 15"},
    {"below_15", 14, 0,
     "Ergebnis: abgelehnt (JA 2:1 NEIN, mindestens 15): JA 14 * 1 >= 2 * NEIN 0, JA 14 < 15"},
};

void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << c.name;
}

class RuleTest : public EachKindAndCase<ExtrasBox, RuleCase> {};

// The rule's line stands right behind the item results, before the list of votes.
TEST_P(RuleTest, TheResultSaysWhetherTheRulePassed) {
  const RuleCase& c = Case();
  Lines votes;
  for (int i = 0; i < c.ja + c.nein; ++i) {
    votes.push_back(
        VoteLine("14.03.2024", "Wähler " + std::to_string(i) + " @ XY1", i < c.ja ? "JA" : "NEIN"));
  }
  WriteWahl(state::BallotState::kRunning, {2024, 3, 14}, votes,
            {"Annahme: JA 2:1 NEIN, mindestens 15"});
  const Lines result = ResultText(RunAt("20240315101530", {}), "Auszählung CFV: Wahl");
  const std::size_t at = IndexOf(result, c.result);
  ASSERT_LT(at, result.size()) << ::testing::PrintToString(result);
  EXPECT_EQ(result[at - 1], "");
  EXPECT_TRUE(result[at - 2].starts_with("NEIN")) << result[at - 2];
  EXPECT_EQ(Lines(result.begin() + at + 1, result.begin() + at + 4),
            (Lines{"", "", "Die Liste der abgegebenen Stimmen in alphabetischer Reihenfolge:"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RuleTest, EachKindWith(kRuleCases), KindAndCaseName<RuleCase>);

// OMOV shares are compared as the result shows them: 0.33 * 2 is less than 0.67, though a
// third twice is two thirds.
TEST_P(ExtrasTest, OmovSharesAreComparedAsShown) {
  Lines votes;
  for (const auto& [voter, vote] : {std::pair<const char*, const char*>{"Anna @ XY1", "AJ"},
                                    {"Bert @ XY1", "AN"},
                                    {"Carl @ XY1", "AN"}}) {
    ballots::VoteLine line;
    ballots::FormatVoteLine({2024, 3, 14}, {10, 0, 0}, true, "XY1", voter, vote, line);
    votes.emplace_back(line.view());
  }
  state::BallotRecord ballot = WriteWahl(state::BallotState::kRunning, {2024, 3, 14}, votes,
                                         {"Annahme: AJ 1:2 AN"}, state::kFlagOmov);
  ballot.eligibility = state::Eligibility::kSysops;
  // Two answers to one question A, whose box shares add up to 1.
  text::Assign(ballot.items[0].ident, "AJ");
  text::Assign(ballot.items[1].ident, "AN");
  WriteBallots({ballot});
  const Lines result = ResultText(RunAt("20240315101530", {}), "Auszählung CFV: Wahl");
  EXPECT_TRUE(Contains(result, "Ergebnis: abgelehnt (AJ 1:2 AN): AJ 0.33 * 2 < 1 * AN 0.67"))
      << ::testing::PrintToString(result);
}

// With ResultStatistics every result mail, at the end and after a stop, tells where the vote
// mails went; the objection line follows, with the day of the count plus the period and the
// address for queries.
TEST_P(ExtrasTest, StatisticsAndObjectionInEveryResultMail) {
  Settings({"ResultStatistics := TRUE;"});
  const Lines votes = {VoteLine("10.03.2024", "Anna @ XY1", "JA"),
                       VoteLine("11.03.2024", "Anna @ XY1", "NEIN"),
                       VoteLine("11.03.2024", "Bert @ XY1", "* ungültig"),
                       VoteLine("11.03.2024", "Carl @ XY1", "* nicht abstimmungsberechtigt"),
                       VoteLine("11.03.2024", "Dora @ XY1", "JA"),
                       VoteLine("12.03.2024", "Dora @ XY1", "* zurückgezogen"),
                       VoteLine("12.03.2024", "Emil @ XY1", "JA")};
  const Lines expected = {"",
                          "Statistik:",
                          "Eingegangene Stimm-Mails:          7",
                          "verschiedene Wähler:               5",
                          "gültige Stimmen:                   2",
                          "ungültige Stimmen:                 1",
                          "nicht stimmberechtigt:             1",
                          "durch spätere Stimme ersetzt:      2",
                          "zurückgezogen:                     1",
                          "",
                          "Einspruch gegen dieses Ergebnis ist bis zum 29.03.2024 möglich, bitte "
                          "an: Quentin @ XY2",
                          "",
                          "",
                          "Die Liste der abgegebenen Stimmen in alphabetischer Reihenfolge:"};
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "end");
    WriteWahl(state::BallotState::kRunning,
              stop ? dates::Date{2099, 12, 31} : dates::Date{2024, 3, 14}, votes,
              {"Einspruchsfrist: 14 Tage"});
    const std::vector<Mail> mails =
        RunAt("20240315101530",
              stop ? std::vector<Mail>{PrivateMail(kLeader, Say("Beende CFV: Wahl"), {kKey})}
                   : std::vector<Mail>{});
    const Lines result = ResultText(mails, stop ? "CFV abgebrochen: Wahl" : "Auszählung CFV: Wahl");
    const std::size_t at = IndexOf(result, "Statistik:");
    ASSERT_LT(at + expected.size(), result.size() + 2) << ::testing::PrintToString(result);
    EXPECT_EQ(Lines(result.begin() + at - 1, result.begin() + at - 1 + expected.size()), expected);
    EXPECT_TRUE(result[at - 2].starts_with("NEIN")) << result[at - 2];
  }
}

// The state of an ended ballot shows its rules and statistics, but no objection period: that
// runs from the count its result mail reported.
TEST_P(ExtrasTest, StateQueryHasNoObjectionLine) {
  Settings({"ResultStatistics := TRUE;"});
  WriteWahl(state::BallotState::kEnded, {2024, 3, 1}, {VoteLine("01.03.2024", "Anna @ XY1", "JA")},
            {"Annahme: JA 1:1 NEIN", "Einspruchsfrist: 14 Tage"});
  const Lines reply = ReplyText(
      RunAt("20240315101530", {PrivateMail(kLeader, Say("Stand CFV: Wahl"), {kKey})}).at(0));
  EXPECT_TRUE(Contains(reply, "Ergebnis: angenommen (JA 1:1 NEIN): JA 1 * 1 >= 1 * NEIN 0"))
      << ::testing::PrintToString(reply);
  EXPECT_TRUE(Contains(reply, "Statistik:"));
  for (const std::string& line : reply) EXPECT_FALSE(line.starts_with("Einspruch")) << line;
}

// The second call, once: from n days before the last voting day on, with the heads of the
// publication, the voters so far and the ballot's text; not again after a stop and restart.
TEST_P(ExtrasTest, SecondCallIsPublishedOnce) {
  WriteWahl(
      state::BallotState::kRunning, {2024, 3, 22},
      {VoteLine("11.03.2024", "Zora @ XY1", "JA"), VoteLine("11.03.2024", "anton @ XY2", "NEIN"),
       VoteLine("11.03.2024", "Bert @ XY1", "* ungültig"),
       VoteLine("11.03.2024", "Carl @ XY1", "* nicht abstimmungsberechtigt"),
       VoteLine("11.03.2024", "Dora @ XY1", "JA"),
       VoteLine("12.03.2024", "Dora @ XY1", "* zurückgezogen")},
      {"Zweiter Aufruf: 7 Tage vor Ende", "Gestartet: 10.03.2024"});
  EXPECT_TRUE(RunAt("20240314235959", {}).empty());
  EXPECT_EQ(Ballots()[0].flags & state::kFlagSecondCallSent, 0);

  const std::vector<Mail> mails = RunAt("20240315000000", {});
  ASSERT_EQ(mails.size(), 1u);
  const Mail& call = mails[0];
  EXPECT_EQ(call.Field('W'), Say("CFV: Wahl"));
  EXPECT_EQ(call.Field('G'), "MAUS.INFO");
  EXPECT_EQ(call.Field('D'), "N");
  EXPECT_NE(call.id, "77@TEST");
  const Lines body = ReplyText(call);
  ASSERT_GE(body.size(), 13u);
  EXPECT_EQ(Lines(body.begin(), body.begin() + 12),
            (Lines{"", Say("Dies ist der zweite Aufruf zu diesem CFV."),
                   "Es zählen die Stimmen, die bis zum 22.03.2024 geschrieben sind.", "",
                   "Bisher haben abgestimmt (in alphabetischer Reihenfolge):", "   anton @ XY2",
                   "   Bert @ XY1", "   Zora @ XY1", "",
                   "Wer hier fehlt, obwohl er schon abgestimmt hat, schicke seine Stimme",
                   "bitte noch einmal.", ""}));
  EXPECT_EQ(body.back(), "Text");
  EXPECT_TRUE(Contains(body, "Zweiter Aufruf: 7 Tage vor Ende"));
  EXPECT_TRUE(Contains(box.Log(), Say(" - Zweiter Aufruf zum CFV veröffentlicht: Wahl")));
  EXPECT_EQ(Ballots()[0].flags, kind->flags | state::kFlagSecondCallSent);
  EXPECT_EQ(std::string(Ballots()[0].publicationId.view()), "77@TEST");

  EXPECT_TRUE(RunAt("20240316101530", {}).empty());
  RunAt("20240317101530", {PrivateMail(kLeader, Say("Beende CFV: Wahl"), {kKey}),
                           PrivateMail(kLeader, Say("Starte CFV: Wahl"), {kKey})});
  for (const Mail& mail : RunAt("20240318101530", {})) ADD_FAILURE() << mail.Field('W');
  EXPECT_EQ(Ballots()[0].state, state::BallotState::kRunning);
}

struct NotDueCase {
  const char* name;
  const char* now;
  dates::Date end;
  Lines arguments;
};

// "Zweiter Aufruf: 7 Tage vor Ende", started on 10.03.2024 (15.03.2024 for "start_day").
const NotDueCase kNotDueCases[] = {
    {"too_early", "20240314101530", {2024, 3, 22}, {}},
    {"start_day", "20240315101530", {2024, 3, 20}, {}},
    {"after_the_last_day", "20240315101530", {2024, 3, 14}, {}},
    {"quiet_run", "20240316101530", {2024, 3, 20}, {"/q"}},
};

void PrintTo(const NotDueCase& c, std::ostream* os) {
  *os << c.name;
}

class NotDueTest : public EachKindAndCase<ExtrasBox, NotDueCase> {};

TEST_P(NotDueTest, NoSecondCall) {
  const NotDueCase& c = Case();
  Settings({"VoteGraceDays := 2;"});
  WriteWahl(state::BallotState::kRunning, c.end, {VoteLine("11.03.2024", "Zora @ XY1", "JA")},
            {"Zweiter Aufruf: 7 Tage vor Ende",
             std::string("Gestartet: ") + (c.name == std::string("start_day") ? "15" : "10") +
                 ".03.2024"});
  EXPECT_TRUE(RunAt(c.now, {}, c.arguments).empty());
  EXPECT_EQ(Ballots()[0].flags, kind->flags);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotDueTest, EachKindWith(kNotDueCases),
                         KindAndCaseName<NotDueCase>);

// Through the commands: a ballot started today whose second call is due at once gets it the
// next day, not in a later run of its start day.
TEST_P(ExtrasTest, SecondCallNotOnTheDayOfTheStart) {
  RunAt("20240315101530", {PrivateMail(kLeader, Say("Neuer CFV: Wahl"),
                                       {"Key: WAHL-1997", "Laufzeit: 7 Tage",
                                        "Zweiter Aufruf: 7 Tage vor Ende", "[JA] [NEIN]"}),
                           PrivateMail(kLeader, Say("Starte CFV: Wahl"), {"Key: WAHL-1997"})});
  EXPECT_EQ(box.ReadLines(File(".REG")),
            (Lines{"Zweiter Aufruf: 7 Tage vor Ende", "Gestartet: 15.03.2024"}));
  EXPECT_TRUE(RunAt("20240315201530", {}).empty());
  const std::vector<Mail> mails = RunAt("20240316101530", {});
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Field('W'), Say("CFV: Wahl"));
  EXPECT_EQ(ReplyText(mails[0])[4], "Bisher hat noch niemand abgestimmt.");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExtrasTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
