/*
 * Runs a table of ballot mails through ReadCfv and compares what comes out with the expected
 * fields and log lines. For each case the mail environment is built anew, Parse turns the body
 * into a mail, sets the record's presets and lets ReadCfv fill the record, the flags and a text
 * file. Describe then flattens these three into strings under short names, so that a case can
 * state just the fields it is about. Bodies and expectations are written in UTF-8, while record,
 * text file and log hold CP437; fields are converted one way, expected log lines the other.
 */
#include "ballots/ballot_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "mail/outfile_reader.h"
#include "state/ballot_table.h"
#include "state/leader_table.h"
#include "tests/support/ballot_mail_fixture.h"
#include "tests/support/crlf_lines.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {
namespace {

using testing_support::Lines;

// Leader and local cases share this address, so what separates their results is the leader entry
// alone.
constexpr std::string_view kSender = "Anna @ TEST";

// kLeader and kLocal send from the same box and differ in the leaderEntry passed to ReadCfv;
// kRemote has no leader entry either and writes from another box, which matters for the board of a
// CFO.
enum class From { kLeader, kLocal, kRemote };

// A field left out of expect goes unchecked, but log is compared in full: an empty log asserts
// that the body caused no error or warning.
struct Case {
  std::string name;
  BallotKind kind;
  From from;
  Lines body;  // UTF-8, without the ":"
  // Fields of the result (see Describe) that the case is about.
  std::map<std::string, std::string> expect;
  // Every error and warning line of the log, UTF-8.
  Lines log;
};

// The names must stay in the order of state::ClassIndex, which picks them without a range check.
std::string ClassName(state::Eligibility e) {
  static const char* const kNames[] = {"alle", "mausnet", "lokal", "sysops", "betreiber"};
  return kNames[state::ClassIndex(e)];
}

// Joins the half-open range from..to-1 with commas: two items give "JA,NEIN", an empty range gives
// "". An accepted identifier cannot contain a comma, so the joined text is unambiguous.
std::string Items(const state::BallotRecord& ballot, std::size_t from, std::size_t to) {
  std::string items;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) items += ",";
    items += ballot.items[i].ident.view();
  }
  return items;
}

// The record and flags as the cases name them, every text as UTF-8.
std::map<std::string, std::string> Describe(const state::BallotRecord& b, const ParseFlags& f,
                                            const Lines& textFile) {
  // The list ends at the first empty identifier or, when full, at kBallotItems; the bound is
  // tested first so that a full list is not read past its end. As Parse fills the slots with
  // "ALT", a parser that fails to end its list shows up here as extra items.
  std::size_t count = 0;
  while (count < state::kBallotItems && !b.items[count].ident.empty()) ++count;
  std::string text;
  // The bar goes between lines, so an empty line stays visible: "Hallo", "" and "  eingerückt  "
  // become "Hallo||  eingerückt  ".
  for (std::size_t i = 0; i < textFile.size(); ++i) text += (i ? "|" : "") + textFile[i];
  auto utf8 = [](std::string_view s) { return text::Cp437ToUtf8(s); };
  // A running time keeps its number of days in endDate.day and is no calendar date, so IsDuration
  // decides first: two weeks read "14 Tage", a fixed end "31.12.1997". The flags appear as their
  // plain number, 3 when both voting types are set.
  return {
      {"end", IsDuration(b.endDate) ? std::to_string(b.endDate.day) + " Tage"
                                    : std::string(dates::DateToString(b.endDate, '.').view())},
      {"class", ClassName(b.eligibility)},
      {"flags", std::to_string(b.flags)},
      {"votes", std::to_string(b.votesPerVoter)},
      {"group", utf8(b.group)},
      {"queriesTo", utf8(b.queriesTo)},
      {"resultTo", utf8(b.resultTo)},
      {"key", utf8(b.key)},
      {"items", Items(b, 0, count)},
      {"text", utf8(text)},
      {"forcedLocal", f.forcedLocal ? "ja" : "nein"},
      {"tooManyItems", f.tooManyItems ? "ja" : "nein"},
      {"groupReset", f.groupReset ? "ja" : "nein"},
      {"badIdent", utf8(f.badIdent)},
  };
}

// One fixture object serves the whole table, so ballot and flags outlive a case; Parse has to
// overwrite both.
class ReadCfvTest : public testing_support::BallotMailTest {
 protected:
  // Parses the body into a record with the presets of a new ballot of the kind.
  void Parse(const Case& c) {
    const std::string sender = c.from == From::kRemote ? "Rita @ FERN" : std::string(kSender);
    ReadMailWithBody(sender, "Neuer CFV: Test", c.body);
    // ReadCfv demands a record in the state of a new ballot. Without this reset, the key, board
    // and result addresses of the case before would still be there.
    ballot = state::BallotRecord{};
    text::Assign(ballot.name, "Test");
    // Without a usable result line the result goes to the initiator, and queriesTo keeps this
    // preset unless a query line replaces it; both must therefore be set before the parse.
    text::Assign(ballot.initiator, sender);
    text::Assign(ballot.queriesTo, sender);
    // A body without a class line leaves this preset in force: "lokal" for a CFV, "mausnet" for a
    // CFO from a leader.
    ballot.eligibility = PropertiesOf(c.kind).newPreset;
    ballot.flags = PropertiesOf(c.kind).kindFlags;
    // Old contents behind the list's end, as in a reused slot.
    for (auto& item : ballot.items) text::Assign(item.ident, "ALT");
    fileio::File textFile = nullptr;
    // ASSERT_TRUE can stand here because Parse returns void; on failure it leaves Parse alone, and
    // the calling loop goes on to its comparisons.
    ASSERT_TRUE(fileio::CreateFile(textFile, "QZ_CFV00.TXT", fileio::Access::kWriteOnly,
                                   fileio::CreateKind::kReplace));
    // Leader entry 0 is the first of the leader table; kLocal and kRemote both pass kNoLeader and
    // differ just in the sender's address.
    flags = ReadCfv(c.kind, state::currentMail, ballot, textFile,
                    c.from == From::kLeader ? 0 : state::kNoLeader);
    // The test reads the file back by name after Parse, so it is closed here first.
    fileio::CloseFile(textFile);
  }

  // The error and warning lines of the log so far.
  Lines Problems() {
    // Lines are recognized by their first three characters and stay in CP437, in the order they
    // were logged.
    Lines problems;
    for (const std::string& line : Log()) {
      if (line.starts_with(" * ") || line.starts_with(" ! ")) problems.push_back(line);
    }
    return problems;
  }

  state::BallotRecord ballot;
  ParseFlags flags;
};

// Brackets(31, 33) gives "[31] [32] [33] " with a blank at the end. That blank is part of the
// expected log line, which quotes the rest of the body line behind the 32nd item: " [33] ".
std::string Brackets(int from, int to) {
  std::string line;
  for (int i = from; i <= to; ++i) line += "[" + std::to_string(i) + "] ";
  return line;
}

// For the end of voting, a month counts 30 days, and 10000 weeks would be 70000 days, which the
// 16-bit day field caps at 65535. A count without a blank behind it ("14Tage") is no number and
// gives 0. An invalid date leaves the end open for a later line; as the default is 21 days too,
// the 3-week case shows this by the absence of "mehrfache Laufzeitangabe" in its log.
TEST_F(ReadCfvTest, BodyLinesAndTheirEffects) {
  // A CFV starts with class "lokal", flags 0 and a default end of 21 days. A class line without a
  // known word still changes the class, to "mausnet". The copy address joins resultTo when the
  // board was defaulted for the local class; a board given in the body, or the default board of
  // the sysops, leaves the initiator alone.
  const BallotKind kCfv = BallotKind::kCfv;
  // A CFO starts with flags 4 and 28 days. Another board is replaced when the sender is no leader
  // and writes from another box; the same wish from this box stands, but the class is forced to
  // "lokal" even though the body asked for none. "maus.gruen" counts as the default board
  // "MAUS.GRÜN", since case is ignored and an umlaut equals its two letters, and it is kept as
  // written.
  const BallotKind kCfo = BallotKind::kCfo;
  // For items, length is measured without outer blanks: "[ABCD ]" fits, "[ABCDE]" is logged and
  // skipped, and the search goes on to "[OK]". A forbidden character is not logged but reported in
  // badIdent, where the first offender stays: "[A,B] x [A|B]" names the comma. The 33 items are
  // spread over two lines, 30 and 3, so the limit of 32 is seen to hold for the whole body.
  const std::vector<Case> cases = {
      // The end of voting.
      {"weeks", kCfv, From::kLeader, {"Laufzeit: 2 Wochen"}, {{"end", "14 Tage"}}, {}},
      {"month, small letters",
       kCfv,
       From::kLeader,
       {"laufzeit: 1 monat"},
       {{"end", "30 Tage"}},
       {}},
      {"no unit",
       kCfv,
       From::kLeader,
       {"Laufzeit: 10"},
       {{"end", "10 Tage"}},
       {" ! (ReadCfv): Zeiteinheit fehlt - rechne mit Tagen"}},
      {"unknown unit",
       kCfv,
       From::kLeader,
       {"Laufzeit: 10 days"},
       {{"end", "0 Tage"}},
       {" * (ReadCfv): falsche Zeiteinheit: days"}},
      {"count in words", kCfv, From::kLeader, {"Laufzeit: zwei Wochen"}, {{"end", "0 Tage"}}, {}},
      {"unit without blank",
       kCfv,
       From::kLeader,
       {"Laufzeit: 14Tage"},
       {{"end", "0 Tage"}},
       {" ! (ReadCfv): Zeiteinheit fehlt - rechne mit Tagen"}},
      {"beyond the field",
       kCfv,
       From::kLeader,
       {"Laufzeit: 10000 Wochen"},
       {{"end", "65535 Tage"}},
       {}},
      {"date, then running time",
       kCfv,
       From::kLeader,
       {"Letzte Stimmabgabe: 31.12.1997", "Laufzeit: 14 Tage"},
       {{"end", "31.12.1997"}},
       {" * (ReadCfv): mehrfache Laufzeitangabe: Laufzeit: 14 Tage"}},
      {"running time, then date",
       kCfv,
       From::kLeader,
       {"Laufzeit: 14 Tage", "  Letzte Stimmabgabe: 31.12.1997"},
       {{"end", "14 Tage"}},
       {" * (ReadCfv): mehrfache Laufzeitangabe:   Letzte Stimmabgabe: 31.12.1997"}},
      {"invalid date: the default",
       kCfv,
       From::kLeader,
       {"Letzte Stimmabgabe: 31.11.1997"},
       {{"end", "21 Tage"}},
       {" * (ReadCfv): ungültige Datumsangabe: 31.11.1997"}},
      {"invalid date leaves the end open",
       kCfv,
       From::kLeader,
       {"Letzte Stimmabgabe: 31.11.1997", "Laufzeit: 3 Wochen"},
       {{"end", "21 Tage"}},
       {" * (ReadCfv): ungültige Datumsangabe: 31.11.1997"}},
      // Addresses and boards.
      {"two result lines",
       kCfv,
       From::kLeader,
       {"Auswertung an: Bert @ XY1", "Auswertung an:  MAUS.INFO "},
       {{"resultTo", "Bert @ XY1, MAUS.INFO"}, {"group", "LOKAL.INFO"}},
       {}},
      {"defaulted board: the class's copy",
       kCfv,
       From::kLeader,
       {"Hallo"},
       {{"resultTo", "Anna @ TEST, Kopie @ TEST"}, {"group", "LOKAL.INFO"}},
       {}},
      {"own board: the initiator alone",
       kCfv,
       From::kLeader,
       {"  GRUPPE:  Maus.Test "},
       {{"resultTo", "Anna @ TEST"}, {"group", "Maus.Test"}},
       {}},
      {"defaulted board of the class set",
       kCfv,
       From::kLeader,
       {"Abstimmungsberechtigt: Sysops"},
       {{"group", "SYSOP.INFO"}, {"resultTo", "Anna @ TEST"}},
       {}},
      {"queries, umlaut in capitals",
       kCfv,
       From::kLeader,
       {"RÜCKFRAGEN AN: Bert @ XY1"},
       {{"queriesTo", "Bert @ XY1"}},
       {}},
      {"text before a keyword: a free line",
       kCfv,
       From::kLeader,
       {"Die Gruppe: MAUS.INFO"},
       {{"group", "LOKAL.INFO"}, {"text", "Die Gruppe: MAUS.INFO"}},
       {}},
      // Class and type.
      {"operators before sysops",
       kCfv,
       From::kLeader,
       {"Abstimmungsberechtigt: Sysops und Betreiber"},
       {{"class", "betreiber"}},
       {}},
      {"no class word",
       kCfv,
       From::kLeader,
       {"Abstimmungsberechtigt: jeder"},
       {{"class", "mausnet"}, {"forcedLocal", "nein"}},
       {}},
      {"no leader: forced local",
       kCfv,
       From::kLocal,
       {"Abstimmungsberechtigt: Alle"},
       {{"class", "lokal"}, {"forcedLocal", "ja"}, {"group", "LOKAL.INFO"}},
       {}},
      {"no leader asking for local",
       kCfv,
       From::kLocal,
       {"Abstimmungsberechtigt: lokal"},
       {{"class", "lokal"}, {"forcedLocal", "nein"}},
       {}},
      {"both types",
       kCfv,
       From::kLeader,
       {"Abstimmungstyp: omov und PERSONENWAHL"},
       {{"flags", "3"}},
       {}},
      {"no type word", kCfv, From::kLeader, {"Abstimmungstyp: geheim"}, {{"flags", "0"}}, {}},
      {"votes", kCfv, From::kLeader, {"Stimmen pro Wähler: 3"}, {{"votes", "3"}}, {}},
      {"votes empty", kCfv, From::kLeader, {"Stimmen pro Wähler:"}, {{"votes", "0"}}, {}},
      {"votes in words",
       kCfv,
       From::kLeader,
       {"Stimmen pro Wähler: viele"},
       {{"votes", "65535"}},
       {}},
      // The key.
      {"key with blanks", kCfv, From::kLeader, {"Key:   ab  cd   "}, {{"key", "ab  cd"}}, {}},
      {"key of 40",
       kCfv,
       From::kLeader,
       {"key: " + std::string(40, 'K')},
       {{"key", std::string(30, 'K')}},
       {}},
      // Items and the text file.
      {"two items",
       kCfv,
       From::kLeader,
       {"[JA] ja  [NEIN] nein"},
       {{"items", "JA,NEIN"}, {"text", "[JA] ja  [NEIN] nein"}},
       {}},
      {"too long",
       kCfv,
       From::kLeader,
       {"[ABCDE] x [OK]"},
       {{"items", "OK"}},
       {" * (ReadCfv): Kennung zu lang: [ABCDE] x [OK]"}},
      {"no closing bracket", kCfv, From::kLeader, {"[A", "[B]"}, {{"items", "B"}}, {}},
      {"closing bracket first",
       kCfv,
       From::kLeader,
       {"x] [B]"},
       {{"items", "B"}},
       {" * (ReadCfv): Kennung zu lang: x] [B]"}},
      // Blanks around an identifier are not part of it; what could never be voted on or
      // counted refuses the text, named as it was written; the text file keeps the line.
      {"blanks around identifiers",
       kCfv,
       From::kLeader,
       {"[ JA ] ja  [  NEIN  ] nein [ABCD ]"},
       {{"items", "JA,NEIN,ABCD"},
        {"badIdent", ""},
        {"text", "[ JA ] ja  [  NEIN  ] nein [ABCD ]"}},
       {}},
      {"empty identifier",
       kCfv,
       From::kLeader,
       {"[A] [] leer", "[X]"},
       {{"items", "A,X"}, {"badIdent", "Die Kennung [] ist nicht zulässig: sie ist leer."}},
       {}},
      {"blank identifier",
       kCfv,
       From::kLeader,
       {"[  ] leer"},
       {{"badIdent", "Die Kennung [  ] ist nicht zulässig: sie ist leer."}},
       {}},
      {"star",
       kCfv,
       From::kLeader,
       {"[A] a [*] b"},
       {{"items", "A"}, {"badIdent", "Die Kennung [*] ist nicht zulässig: sie enthält \"*\"."}},
       {}},
      {"comma, then a bar: the first decides",
       kCfo,
       From::kLeader,
       {"[A,B] x [A|B]"},
       {{"items", ""}, {"badIdent", "Die Kennung [A,B] ist nicht zulässig: sie enthält \",\"."}},
       {}},
      {"bar",
       kCfv,
       From::kLeader,
       {"[A|B]"},
       {{"badIdent", "Die Kennung [A|B] ist nicht zulässig: sie enthält \"|\"."}},
       {}},
      {"inner blank",
       kCfv,
       From::kLeader,
       {"[ A B ] x"},
       {{"badIdent", "Die Kennung [ A B ] ist nicht zulässig: sie enthält ein Leerzeichen."}},
       {}},
      {"33 items",
       kCfv,
       From::kLeader,
       {Brackets(1, 30), Brackets(31, 33)},
       {{"tooManyItems", "ja"}},
       {" * (ReadCfv): zu viele Abstimmungspunkte:  [33] "}},
      {"free lines only",
       kCfv,
       From::kLeader,
       {"Hallo", "", "  eingerückt  "},
       {{"text", "Hallo||  eingerückt  "},
        {"end", "21 Tage"},
        {"class", "lokal"},
        {"group", "LOKAL.INFO"},
        {"resultTo", "Anna @ TEST, Kopie @ TEST"},
        {"key", ""},
        {"items", ""}},
       {}},
      // The second kind.
      {"CFO defaults",
       kCfo,
       From::kLeader,
       {"Gruppe: ANDERE.GRP"},
       {{"end", "28 Tage"},
        {"class", "mausnet"},
        {"flags", "4"},
        {"group", "ANDERE.GRP"},
        {"resultTo", "Anna @ TEST, Cfo Kopie @ TEST"}},
       {}},
      {"CFO: no leader's addresses are free lines",
       kCfo,
       From::kRemote,
       {"Auswertung an: Bert @ XY1", "Rückfragen an: Bert @ XY1", "Abstimmungsberechtigt: Alle"},
       {{"resultTo", "Rita @ FERN, Cfo Kopie @ TEST"},
        {"queriesTo", "Rita @ FERN"},
        {"class", "alle"},
        {"text", "Auswertung an: Bert @ XY1|Rückfragen an: Bert @ XY1"}},
       {}},
      {"CFO: other board from another box",
       kCfo,
       From::kRemote,
       {"Gruppe: ANDERE.GRP"},
       {{"group", "MAUS.GRÜN"}, {"groupReset", "ja"}, {"forcedLocal", "nein"}},
       {}},
      {"CFO: other board from this box",
       kCfo,
       From::kLocal,
       {"Gruppe: ANDERE.GRP"},
       {{"group", "ANDERE.GRP"}, {"class", "lokal"}, {"forcedLocal", "ja"}},
       {}},
      {"CFO: the default board in other letters",
       kCfo,
       From::kRemote,
       {"Gruppe: maus.gruen"},
       {{"group", "maus.gruen"}, {"groupReset", "nein"}},
       {}},
  };
  for (const Case& c : cases) {
    // Adds the case name to every failure below, which would otherwise point to the same few lines
    // for the whole table.
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so the old environment is taken down before a new
    // one is built, and its own TearDown follows the last case. Log lines of one case thus cannot
    // reach the next.
    TearDown();
    SetUp();
    Parse(c);
    const auto described =
        Describe(ballot, flags, testing_support::SplitCrlfLines(dir.Read("QZ_CFV00.TXT")));
    // at() throws for a name that Describe does not supply, so a misspelled field cannot pass
    // unnoticed. EXPECT_EQ lets the remaining fields and cases run after a mismatch.
    for (const auto& [field, value] : c.expect) EXPECT_EQ(described.at(field), value) << field;
    EXPECT_EQ(Problems(), testing_support::Cp437(c.log));
  }
}

}  // namespace
}  // namespace ballots
