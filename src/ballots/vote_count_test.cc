/*
 * Vote files are written to the fixture's directory and counted, and the outcome is compared with
 * expected item results, statistics, lists, result mail and log lines. The fixture works on record
 * 0 of the global ballot table: a test fills in items, flags and eligibility, writes the vote
 * file, and then lets Count run ReadVotes and CountVotes in that order. The count leaves its sums
 * in the ballot's items, and its totals and the names of its temporary files in the CountResult,
 * from which the helpers read them back. Expected texts are UTF-8 while the files hold CP437, so
 * the helpers convert in both directions. The last test checks the number formatting by itself.
 */
#include "ballots/vote_count.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "ballots/counting_area.h"
#include "ballots/vote_line.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/mail_writer_fixture.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace ballots {
namespace {

using testing_support::Lines;

// One line of a vote file, in UTF-8.
struct Vote {
  std::string date;  // DD.MM.YYYY
  std::string time;  // HH:MM:SS
  std::string address;
  // Item identifiers joined by ", ", or a text beginning with "*" for a vote that names no item.
  std::string vote;
  std::string box = {};  // only for ballots with a box column
};

// The width is in bytes, so a UTF-8 umlaut in s would take two places; the addresses padded in
// these tests are plain ASCII. A text longer than the width comes back uncut.
std::string Padded(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Holds one vote area and one result, which each Count overwrites; a test that counts several
// times must check the first outcome before it counts again.
class VoteCountTest : public testing_support::MailWriterTest {
 protected:
  // The base class is set up first, then the global table is initialised, and only then is record
  // 0 filled in: initialising it later would undo the name and the vote file set here.
  void SetUp() override {
    MailWriterTest::SetUp();
    state::InitBallotTable();
    text::Assign(ballot().name, "Test");
    text::Assign(ballot().voteFile, "QZ_CFV00.VOT");
  }

  static state::BallotRecord& ballot() { return state::ballotTable[0]; }

  // Overwrites identifiers from the first item on and leaves those behind the list as they were. A
  // second call in the same test must therefore name at least as many items as the first, or old
  // ones would still take part.
  static void Items(std::initializer_list<std::string_view> idents) {
    std::size_t j = 0;
    for (const std::string_view ident : idents) text::Assign(ballot().items[j++].ident, ident);
  }

  // Whether the lines get a box column is read from the ballot at the time of the call, so a test
  // has to set the eligibility before it writes its votes.
  void WriteVotes(const std::vector<Vote>& votes) {
    const bool withBox = ballot().eligibility == state::Eligibility::kSysops;
    std::string bytes;
    for (const Vote& v : votes) {
      dates::Date d;
      dates::Time t;
      // A mistyped date or time in a test's own data fails here instead of showing up later as an
      // odd count.
      EXPECT_TRUE(dates::ParseDate(v.date, '.', d) && dates::ParseTime(v.time, ':', t));
      VoteLine line;
      FormatVoteLine(d, t, withBox, v.box, text::Utf8ToCp437(v.address), text::Utf8ToCp437(v.vote),
                     line);
      // The line end belongs to the vote: a last line without it is passed over by ReadVotes, as a
      // test below shows.
      bytes += std::string(line.view()) + "\r\n";
    }
    dir.Write("QZ_CFV00.VOT", bytes);
  }

  // Reads the vote file anew each time, so a file changed in between is seen. Both calls must name
  // the same ballot.
  void Count() {
    votes = ReadVotes(0);
    count = CountVotes(0, votes);
  }

  // The sums that the count left in the items, in item order. The first empty identifier ends the
  // list, so only items named through Items appear.
  static std::vector<float> Results() {
    std::vector<float> results;
    for (const state::BallotItem& item : ballot().items) {
      if (item.ident.empty()) break;
      results.push_back(item.result);
    }
    return results;
  }

  // The body WriteVoteResult writes, without the pending line and the closing line.
  Lines ResultLines() {
    text::FixedText<40> id;
    // WriteVoteResult writes into an open reply mail, so the mail has to be begun before it and
    // ended after it; only then is the text looked for in the INFILE.
    store::BeginMail(state::replyMail, id);
    WriteVoteResult(0, count);
    store::EndMail();
    Lines body;
    for (const std::string& line : Infile()) {
      // Body lines carry a leading ":" there, which is cut off; other lines belong to the mail's
      // frame.
      if (line.starts_with(":")) body.push_back(text::Cp437ToUtf8(line.substr(1)));
    }
    EXPECT_GE(body.size(), 2u);
    body.resize(body.size() - 2);
    return body;
  }

  // A temporary file of the count, UTF-8; it must exist.
  Lines TempFile(const text::FixedText<256>& name) {
    // An empty name is how the count says that it has no such list, so it must not be taken for a
    // file that is merely empty.
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(dir.Exists(std::string(name.view())));
    Lines lines;
    for (const std::string& line : testing_support::SplitCrlfLines(dir.Read(name.view()))) {
      lines.push_back(text::Cp437ToUtf8(line));
    }
    return lines;
  }

  CountingArea votes;
  CountResult count;
};

// The cases share one ballot and one vote file name. Each is written, counted and checked in turn,
// so the loop also shows that results of the previous case do not leak into the next.
TEST_F(VoteCountTest, OfEveryVoterTheNewestVoteCounts) {
  struct Case {
    const char* name;
    std::vector<Vote> votes;
    // Voters whose newest line counts, the invalid ones included: the case with two invalid votes
    // expects 2 here and 2 below.
    std::uint32_t counted;
    std::uint32_t invalid;
    std::vector<float> results;  // JA, NEIN
  };
  // Fills the compared length exactly. With " @ XY1" or " @ XY2" behind it the difference lies
  // beyond character 50 and the two are one voter; 49 times "a" and a "b" differ in character 50
  // itself and are two.
  const std::string fifty(50, 'a');
  const Case cases[] = {
      {"later time counts",
       {{"15.03.2024", "11:00:00", "Anna @ XY1", "NEIN"},
        {"15.03.2024", "10:00:00", "Anna @ XY1", "JA"}},
       1,
       0,
       {0, 1}},
      {"later day beats later time",
       {{"15.03.2024", "01:00:00", "Anna @ XY1", "JA"},
        {"14.03.2024", "23:00:00", "Anna @ XY1", "NEIN"}},
       1,
       0,
       {1, 0}},
      {"equal stamps: the later line",
       {{"15.03.2024", "10:00:00", "Anna @ XY1", "JA"},
        {"15.03.2024", "10:00:00", "Anna @ XY1", "NEIN"}},
       1,
       0,
       {0, 1}},
      {"case and umlauts name one voter",
       {{"15.03.2024", "10:00:00", "Jörg Müller @ XY1", "JA"},
        {"15.03.2024", "10:00:01", "JOERG MUELLER @ xy1", "NEIN"}},
       1,
       0,
       {0, 1}},
      {"only the first 50 characters count",
       {{"15.03.2024", "10:00:00", fifty + " @ XY1", "JA"},
        {"15.03.2024", "10:00:01", fifty + " @ XY2", "NEIN"}},
       1,
       0,
       {0, 1}},
      {"a difference within 50 characters makes two voters",
       {{"15.03.2024", "10:00:00", fifty.substr(1) + "b", "JA"},
        {"15.03.2024", "10:00:01", fifty, "NEIN"}},
       2,
       0,
       {1, 1}},
      {"an invalid newest vote leaves the valid one uncounted",
       {{"15.03.2024", "10:00:00", "Anna @ XY1", "JA"},
        {"15.03.2024", "10:00:01", "Anna @ XY1", "* ungültig"},
        {"15.03.2024", "10:00:00", "Bert @ XY1", "* nicht abstimmungsberechtigt"}},
       2,
       2,
       {0, 0}},
      {"an unknown part is ignored, the vote counts",
       {{"15.03.2024", "10:00:00", "Anna @ XY1", "JA, XX, ja"}},
       1,
       0,
       {1, 0}},
  };
  // Stays valid for all cases, as nothing in the loop touches the identifiers. In the last case
  // "JA, XX, ja" must give JA 1, not 2: a repeated choice adds nothing on an ordinary ballot.
  Items({"JA", "NEIN"});
  for (const Case& c : cases) {
    WriteVotes(c.votes);
    Count();
    EXPECT_EQ(count.countedVotes, c.counted) << c.name;
    EXPECT_EQ(count.invalidVotes, c.invalid) << c.name;
    EXPECT_EQ(Results(), c.results) << c.name;
    // The count empties the area it was given.
    EXPECT_EQ(votes.voteCount, 0u) << c.name;
  }
}

TEST_F(VoteCountTest, FourCharacterItemsCountInEveryPositionAndAPersonTwice) {
  Items({"MAYR", "HUBE", "KURZ"});
  // With this flag a name given twice counts twice. HUBE gets 1 from Anna and 2 from Bert, 3 in
  // all; without the flag Bert's repetition would add nothing.
  ballot().flags = state::kFlagPersonenwahl;
  WriteVotes({{"15.03.2024", "10:00:00", "Anna @ XY1", "MAYR, HUBE, KURZ"},
              {"15.03.2024", "10:00:00", "Bert @ XY1", "HUBE, HUBE"}});
  Count();
  EXPECT_EQ(Results(), (std::vector<float>{1, 3, 1}));
}

TEST_F(VoteCountTest, NormalResultIsPerQuestion) {
  Items({"A1", "A2", "B1", "B2"});
  std::vector<Vote> votes;
  for (int i = 0; i < 48; ++i) {
    // Voters 0 to 11 choose A1, the other 36 choose A2, and voter 0 alone also answers the B
    // question. A1 thus has 12 of 48, or 25%, while B1 has 1 of 1, or 100%: the share is taken
    // from the votes for the same question, not from all voters.
    votes.push_back({"15.03.2024", "10:00:00", "Voter " + std::to_string(i) + " @ XY1",
                     i < 12 ? (i == 0 ? "A1, B1" : "A1") : "A2"});
  }
  // Raises the total to 49 and the invalid votes to 1, but enters no percentage.
  votes.push_back({"15.03.2024", "10:00:00", "Zora @ XY1", "* ungültig"});
  WriteVotes(votes);
  Count();
  EXPECT_EQ(ResultLines(), (Lines{
                               "Abgegebene Stimmen gesamt:     49",
                               "davon ungültig:                 1",
                               "",
                               "Von den gültigen Stimmen entfielen auf",
                               "",
                               "A1    12 Stimmen (  25.0%)",
                               "A2    36 Stimmen (  75.0%)",
                               "",
                               "B1     1 Stimme  ( 100.0%)",
                               "B2     0 Stimmen (   0.0%)",
                           }));
  const Lines list = TempFile(count.voteList);
  // Stops the test if the list is too short, since the last entry is accessed by index below.
  ASSERT_EQ(list.size(), 49u);
  EXPECT_EQ(list[0], Padded("Voter 0 @ XY1", 50) + "A1, B1");
  // The invalid vote is listed with its text in place of the choices. Zora was written last and
  // also sorts last, behind the "Voter" addresses.
  EXPECT_EQ(list[48], Padded("Zora @ XY1", 50) + "* ungültig");
  EXPECT_TRUE(count.boxResults.empty());
}

// A box of three voters, two for AJ and one for AN, gives AJ two thirds and AN one third of
// its vote; a box whose one voter chose AN gives AN its whole vote.
TEST_F(VoteCountTest, OmovBoxesShareOneVotePerQuestion) {
  Items({"AJ", "AN"});
  ballot().flags = state::kFlagOmov;
  ballot().eligibility = state::Eligibility::kSysops;
  // Written in reverse order on purpose for the lists below, which must come out sorted by box and
  // then by address.
  WriteVotes({{"15.03.2024", "10:00:00", "Dora @ SUED", "AN", "SUED"},
              {"15.03.2024", "10:00:00", "Carl @ NORD", "AN", "NORD"},
              {"15.03.2024", "10:00:00", "Bert @ NORD", "AJ", "NORD"},
              {"15.03.2024", "10:00:00", "Anna @ NORD", "AJ", "NORD"}});
  Count();
  EXPECT_EQ(TempFile(count.boxResults),
            (Lines{" --- NORD --- ", "AJ         0.67", "AN         0.33", " --- SUED --- ",
                   "AN         1.00"}));
  // In this list the box and its ":" take ten characters before the address, and both together are
  // padded to 50.
  EXPECT_EQ(TempFile(count.voteList), (Lines{Padded("NORD:     Anna @ NORD", 50) + "AJ",
                                             Padded("NORD:     Bert @ NORD", 50) + "AJ",
                                             Padded("NORD:     Carl @ NORD", 50) + "AN",
                                             Padded("SUED:     Dora @ SUED", 50) + "AN"}));
  // The two boxes hand out one vote each, two in all. AJ has 0.67 of them, or 33.3%, and AN has
  // 0.33 + 1 = 1.33, or 66.7%.
  EXPECT_EQ(ResultLines(), (Lines{
                               "Abgegebene Stimmen gesamt:      4",
                               "davon ungültig:                 0",
                               "",
                               "Ergebnis der Abstimmung",
                               "",
                               "AJ   0.67 Stimmen (  33.3%)",
                               "AN   1.33 Stimmen (  66.7%)",
                           }));
  // A second count starts afresh from the vote file.
  Count();
  // If the items kept their sums from the first count, AN would now stand at 8/3. The comparison
  // allows for rounding, because 1/3 + 1 is not exact in a float.
  EXPECT_FLOAT_EQ(ballot().items[1].result, 4.0f / 3.0f);
}

TEST_F(VoteCountTest, OmovCountsAUserOfABoxOnceAndVotesWithoutBoxNot) {
  Items({"AJ", "AN"});
  ballot().flags = state::kFlagOmov;
  ballot().eligibility = state::Eligibility::kSysops;
  WriteVotes({{"15.03.2024", "10:00:00", "Anna @ NORD", "AJ", "NORD"},
              {"15.03.2024", "11:00:00", "anna @ nord.maus.de", "AN", "NORD"},
              {"15.03.2024", "10:00:00", "Bert @ NORD", "AN", "NORD"}});
  Count();
  EXPECT_EQ(count.countedVotes, 2u);
  // Anna's two addresses are one user of NORD, and the one sorted first counts, so her AJ stands
  // against Bert's AN although her AN is newer. Counting her twice would give AJ 1/3 and AN 2/3.
  // Halves are exact in a float, so they can be compared directly.
  EXPECT_EQ(Results(), (std::vector<float>{0.5f, 0.5f}));

  // An address without "@" names no user: it is taken as the voter sorted before it.
  WriteVotes({{"15.03.2024", "10:00:00", "Anna @ NORD", "AJ", "NORD"},
              {"15.03.2024", "11:00:00", "Annabell", "AN", "NORD"},
              {"15.03.2024", "10:00:00", "Bert @ NORD", "AN", "NORD"}});
  Count();
  EXPECT_EQ(count.countedVotes, 2u);
  EXPECT_EQ(Results(), (std::vector<float>{0.5f, 0.5f}));

  // A ballot without box column has no boxes: its voters are counted, nothing is added up.
  ballot().eligibility = state::Eligibility::kAllUsers;
  WriteVotes({{"15.03.2024", "10:00:00", "Anna @ NORD", "AJ"},
              {"15.03.2024", "10:00:00", "Bert @ SUED", "AN"}});
  Count();
  EXPECT_EQ(count.countedVotes, 2u);
  EXPECT_EQ(Results(), (std::vector<float>{0, 0}));
  // The file is created because the count is an OMOV count with votes, but with no box to report
  // it stays empty.
  EXPECT_EQ(TempFile(count.boxResults), Lines{});
}

// The user name of an OMOV voter is the address before its "@", blanks before the "@" left
// out, letter case and umlauts folded, as long as a name can be compared: one user from
// each of these pairs of addresses, whose address first in the count's order counts (Bert's
// blanks sort before "@"). A user counted twice would add a share to NORD's AN.
TEST_F(VoteCountTest, OmovTakesTheUserNameWhateverItsLengthAndBlanks) {
  Items({"AJ", "AN"});
  ballot().flags = state::kFlagOmov;
  ballot().eligibility = state::Eligibility::kSysops;
  WriteVotes({{"15.03.2024", "10:00:00", "Bert   @ NORD", "AJ", "NORD"},
              {"15.03.2024", "12:00:00", "bert@nord.maus.de", "AN", "NORD"},
              {"15.03.2024", "10:00:00",
               "Ännchen Überlang-Müller von Hohenzollern-Sigmaringen @ NORD", "AN", "NORD"},
              {"15.03.2024", "11:00:00",
               "ännchen überlang-müller von hohenzollern-sigmaringen-veringen @ nord.maus.de", "AJ",
               "NORD"},
              {"15.03.2024", "10:00:00", "Carl  @ SUED", "AN", "SUED"}});
  Count();
  // Five lines, three users: Bert and Ännchen each have one line that gives way to the other.
  EXPECT_EQ(count.statistics.voters, 3u);
  EXPECT_EQ(count.statistics.replaced, 2u);
  // Bert's AJ counts although his AN is newer, because his first address decides. Ännchen's name
  // is longer than 50 characters, so her two lines agree over the whole compared length and the
  // newer one, AJ, wins. NORD thus gives its whole vote to AJ, and SUED gives its own to AN
  // through Carl.
  EXPECT_EQ(Results(), (std::vector<float>{1, 1}));
}

// A voter whose newest line withdraws his vote is not counted at all, until he votes again;
// the statistics account for every line.
TEST_F(VoteCountTest, AWithdrawnVoterIsLeftOutAndEveryLineIsAccountedFor) {
  Items({"JA", "NEIN"});
  // The constant is CP437, but WriteVotes expects UTF-8 and converts it back; passed on directly,
  // its umlaut would be converted twice.
  const std::string withdrawn = text::Cp437ToUtf8(kWithdrawal);
  WriteVotes({{"14.03.2024", "10:00:00", "Anna @ XY1", "JA"},
              {"14.03.2024", "11:00:00", "ANNA @ XY1", withdrawn},
              {"14.03.2024", "10:00:00", "Bert @ XY2", "NEIN"},
              {"14.03.2024", "09:00:00", "Carl @ XY3", "JA"},
              {"14.03.2024", "10:00:00", "Carl @ XY3", withdrawn},
              {"14.03.2024", "11:00:00", "Carl @ XY3", "NEIN"},
              {"14.03.2024", "10:00:00", "Dora @ XY4", "* ungültig"},
              {"14.03.2024", "10:00:00", "Eve @ XY5", "* nicht abstimmungsberechtigt"}});
  Count();
  // Of the five voters the withdrawn Anna drops out. Dora and Eve stay in this number and are the
  // two invalid votes below, whether invalid or not entitled.
  EXPECT_EQ(count.countedVotes, 4u);
  EXPECT_EQ(count.invalidVotes, 2u);
  EXPECT_EQ(Results(), (std::vector<float>{0, 2}));
  const CountStatistics& s = count.statistics;
  // Each line falls into exactly one group: 2 valid + 1 invalid + 1 not entitled + 3 replaced + 1
  // withdrawn = 8 mails. The replaced ones are Anna's JA and Carl's JA and withdrawal. Without the
  // replaced lines the same sum gives the 5 voters.
  EXPECT_EQ((std::vector<std::uint32_t>{s.mails, s.voters, s.valid, s.invalid, s.notEntitled,
                                        s.replaced, s.withdrawn}),
            (std::vector<std::uint32_t>{8, 5, 2, 1, 1, 3, 1}));
  EXPECT_EQ(TempFile(count.voteList),
            (Lines{Padded("Bert @ XY2", 50) + "NEIN", Padded("Carl @ XY3", 50) + "NEIN",
                   Padded("Dora @ XY4", 50) + "* ungültig",
                   Padded("Eve @ XY5", 50) + "* nicht abstimmungsberechtigt"}));

  // OMOV: the withdrawn user of a box gives it no share.
  Items({"AJ", "AN"});
  ballot().flags = state::kFlagOmov;
  ballot().eligibility = state::Eligibility::kSysops;
  WriteVotes({{"14.03.2024", "10:00:00", "Anna @ NORD", "AJ", "NORD"},
              {"14.03.2024", "11:00:00", "Anna @ NORD", withdrawn, "NORD"},
              {"14.03.2024", "10:00:00", "Bert @ SUED", "AN", "SUED"}});
  Count();
  EXPECT_EQ(count.countedVotes, 1u);
  EXPECT_EQ(Results(), (std::vector<float>{0, 1}));
  // NORD has no heading either: a box whose only user withdrew does not appear at all.
  EXPECT_EQ(TempFile(count.boxResults), (Lines{" --- SUED --- ", "AN         1.00"}));
}

// The voters without a count are the count's voters, and finding them writes no file.
TEST_F(VoteCountTest, VotersAreFoundAsTheCountFindsThemWithoutWritingAFile) {
  Items({"AJ", "AN"});
  const std::string withdrawn = text::Cp437ToUtf8(kWithdrawal);
  const struct {
    const char* what;
    bool omov;
    std::vector<Vote> votes;
    // A voter who withdrew is still included, as are invalid ones: Anna, Bert and Dora make 3. In
    // the OMOV case Annabell is taken for the Anna before her, and Anna of SUED is another user
    // than Anna of NORD, which again makes 3.
    std::int64_t voters;
  } cases[] = {
      {"no votes", false, {}, 0},
      {"one address in two letter cases, a withdrawn one and an invalid one",
       false,
       {{"14.03.2024", "10:00:00", "Anna @ XY1", "AJ"},
        {"14.03.2024", "11:00:00", "ANNA @ XY1", "AN"},
        {"14.03.2024", "10:00:00", "Bert @ XY2", withdrawn},
        {"14.03.2024", "10:00:00", "Dora @ XY4", "* ungültig"}},
       3},
      {"OMOV: one user of a box from two addresses, and one without \"@\"",
       true,
       {{"15.03.2024", "10:00:00", "Anna @ NORD", "AJ", "NORD"},
        {"15.03.2024", "11:00:00", "anna @ nord.maus.de", "AN", "NORD"},
        {"15.03.2024", "11:00:00", "Annabell", "AN", "NORD"},
        {"15.03.2024", "10:00:00", "Bert @ NORD", "AN", "NORD"},
        {"15.03.2024", "10:00:00", "Anna @ SUED", "AN", "SUED"}},
       3},
  };
  for (const auto& c : cases) {
    // Both are set anew for each case and before WriteVotes, which picks the line layout by the
    // eligibility.
    ballot().flags = c.omov ? state::kFlagOmov : 0;
    ballot().eligibility = c.omov ? state::Eligibility::kSysops : state::Eligibility::kAllUsers;
    WriteVotes(c.votes);
    // Taken inside the loop because Count, further down, leaves its lists in the directory, and
    // they belong to the starting state of the next case.
    std::vector<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      before.push_back(e.path().filename().string());
    }
    EXPECT_EQ(CountVoters(0), c.voters) << c.what;
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      after.push_back(e.path().filename().string());
    }
    EXPECT_EQ(after, before) << c.what;
    // The real count runs only after the directory was compared, since it does create files.
    Count();
    EXPECT_EQ(count.statistics.voters, c.voters) << c.what;
  }
  std::filesystem::remove(dir.Join("QZ_CFV00.VOT"));
  // A missing vote file gives -1, as opposed to 0 for the empty file of the first case.
  EXPECT_EQ(CountVoters(0), -1);
}

// The newest line of a voter as the count identifies him.
TEST_F(VoteCountTest, NewestLineOfTheVoterTheCountTakesTheSenderFor) {
  Items({"JA", "NEIN"});
  WriteVotes({{"14.03.2024", "10:00:00", "Anna @ XY1", "JA"},
              {"14.03.2024", "11:00:00", "ANNA @ XY1", "NEIN"},
              {"14.03.2024", "12:00:00", "Bert @ XY2", "JA"}});
  // The sender's own spelling need not occur in the file: both of Anna's lines match without
  // regard to letter case, and the one of 11:00 is the newer.
  const VoterLine anna = CountedLineOf(0, "anna @ xy1", "");
  ASSERT_EQ(anna.kind, VoterLine::kVote);
  EXPECT_EQ(anna.vote, "NEIN");
  EXPECT_EQ(anna.day, dates::DayNumber({2024, 3, 14}));
  EXPECT_EQ(anna.seconds, 11u * 3600);
  EXPECT_EQ(CountedLineOf(0, "Carl @ XY3", "").kind, VoterLine::kNone);

  // OMOV: the user name of the box, whatever follows the "@" and the box's letter case; of
  // his addresses the first counts, but a withdrawal from any of them takes back what he
  // voted before it.
  Items({"AJ", "AN"});
  ballot().flags = state::kFlagOmov;
  ballot().eligibility = state::Eligibility::kSysops;
  const std::string withdrawn = text::Cp437ToUtf8(kWithdrawal);
  WriteVotes({{"14.03.2024", "10:00:00", "Anna @ NORD", "AJ", "NORD"},
              {"14.03.2024", "11:00:00", "anna @ nord.maus.de", "AN", "nord"},
              {"14.03.2024", "12:00:00", "Anna @ SUED", "AJ", "SUED"},
              {"14.03.2024", "13:00:00", "anna @ sued.maus.de", withdrawn, "SUED"}});
  // The sender writes from the address whose own line says AN, yet is shown AJ: the user's first
  // address is the one the count takes.
  const VoterLine nord = CountedLineOf(0, "anna @ nord.maus.de", "NORD");
  ASSERT_EQ(nord.kind, VoterLine::kVote);
  EXPECT_EQ(nord.vote, "AJ");
  // The withdrawal of 13:00 came from the other address, but it also cancels the AJ of 12:00.
  EXPECT_EQ(CountedLineOf(0, "Anna @ SUED", "sued").kind, VoterLine::kWithdrawn);
  EXPECT_EQ(CountedLineOf(0, "Anna @ WEST", "WEST").kind, VoterLine::kNone);
  Count();
  // The count agrees with the lookups: Anna of NORD counts, Anna of SUED is the withdrawn one.
  EXPECT_EQ(count.countedVotes, 1u);
  EXPECT_EQ(count.statistics.withdrawn, 1u);

  // A vote after the withdrawal counts again, from whichever address.
  WriteVotes({{"14.03.2024", "10:00:00", "Anna @ NORD", "AJ", "NORD"},
              {"14.03.2024", "11:00:00", "anna @ nord.maus.de", withdrawn, "NORD"},
              {"14.03.2024", "12:00:00", "anna @ nord.maus.de", "AN", "NORD"}});
  Count();
  // The withdrawal of 11:00 removes the AJ of 10:00 although it came from another address. Only
  // the AN of 12:00 is left, so here the second address counts.
  EXPECT_EQ(Results(), (std::vector<float>{0, 1}));
}

TEST_F(VoteCountTest, EmptyOrMissingVoteFileCountsNothing) {
  Items({"JA", "NEIN"});
  // With no votes the share is given as 0.0% instead of the quotient of zero by zero. JA and NEIN
  // are set apart by a blank line, as two questions.
  const Lines zero = {
      "Abgegebene Stimmen gesamt:      0",
      "davon ungültig:                 0",
      "",
      "Von den gültigen Stimmen entfielen auf",
      "",
      "JA     0 Stimmen (   0.0%)",
      "",
      "NEIN     0 Stimmen (   0.0%)",
  };
  dir.Write("QZ_CFV00.VOT", "");
  Count();
  // An empty vote file still gets its list, only without lines; the file must exist.
  EXPECT_EQ(TempFile(count.voteList), Lines{});
  EXPECT_TRUE(count.boxResults.empty());
  EXPECT_EQ(ResultLines(), zero);

  std::filesystem::remove(dir.Join("QZ_CFV00.VOT"));
  ballot().flags = state::kFlagOmov;
  Count();
  EXPECT_EQ(count.countedVotes, 0u);
  EXPECT_TRUE(count.boxResults.empty());  // an OMOV count without votes writes no box results
  // This being the last line of the log, the count that follows the failed read reports nothing
  // further.
  EXPECT_EQ(Log().back(), " * (ReadVotes): Konnte Votefile 'QZ_CFV00.VOT' nicht öffnen!"_cp);
}

TEST_F(VoteCountTest, UnreadableLinesArePassedOverAndABadTimeIsMidnight) {
  Items({"JA", "NEIN"});
  // Needed for the lines marked " ' ", which the log comparisons below expect; the tests that
  // leave it off see only warnings and errors.
  runlog::SetLogOptions({.debug = true});
  dir.Write("QZ_CFV00.VOT",
            "15.03.2024 10:00:00 | Anna @ XY1 | NEIN\r\n"
            "31.02.2024 10:00:00 | Bert @ XY1 | JA\r\n"
            "15.03.2024 10:00:00 Carl @ XY1 JA\r\n"
            "15.03.2024 10:00:00 | Dora @ XY1 JA\r\n"
            "15.03.2024 25:00:00 | Anna @ XY1 | JA\r\n");
  // Of the five lines two are votes, both by Anna. February 31 fails as a date, and the next two
  // lines lack one or both bars; those leave no message in the log, as the expected lines show.
  Count();
  EXPECT_EQ(Results(), (std::vector<float>{0, 1}));  // 00:00:00 is older than 10:00:00
  const Lines log = Log();
  const Lines expected = {
      std::string(" ' (ReadVotes): Votefile 'QZ_CFV00.VOT' geöffnet"_cp),
      " * (ReadVotes): fehlerhaftes Datum in Votefile!",
      " * (ReadVotes): fehlerhafte Uhrzeit in Votefile!",
      " ' (ReadVotes): insgesamt 2 Stimmen gelesen",
      " ' (ReadVotes): Datei geschlossen",
  };
  ASSERT_GE(log.size(), expected.size());
  EXPECT_EQ(Lines(log.begin(), log.begin() + 5), expected);
  EXPECT_EQ(log[5], std::string(" ' (CountVotes): temporäre Datei 1 '"_cp) +
                        std::string(count.voteList.view()) + "' angelegt");
  const std::string day = std::to_string(dates::DayNumber({2024, 3, 15}));
  // Day number in 7 places, then the seconds since midnight in 8: 10:00:00 is 36000. The newer
  // line comes first, and the one with hour 25 follows with 0.
  EXPECT_EQ(log[6], std::string(7 - day.size(), ' ') + day + "   36000 - Anna @ XY1");
  EXPECT_EQ(log[7], std::string(7 - day.size(), ' ') + day + "       0 - Anna @ XY1");
  EXPECT_EQ(log.back(), " ' (CountVotes): temporäre Datei 1 geschlossen"_cp);
}

// What a crash left of a vote line behind the last line end is no vote: cut short, Bert's
// "JA, NEIN" would read as "JA" and replace his older vote.
TEST_F(VoteCountTest, TheRestOfALineACrashCutShortIsNoVote) {
  Items({"JA", "NEIN"});
  // Written as raw bytes, because WriteVotes would end the last line properly.
  dir.Write("QZ_CFV00.VOT",
            "15.03.2024 10:00:00 | Anna @ XY1 | NEIN\r\n"
            "15.03.2024 10:00:00 | Bert @ XY1 | NEIN\r\n"
            "15.03.2024 11:00:00 | Bert @ XY1 | JA");
  Count();
  EXPECT_EQ(count.countedVotes, 2u);
  // Bert's complete older line stands, so NEIN has two votes.
  EXPECT_EQ(Results(), (std::vector<float>{0, 2}));
  EXPECT_EQ(
      Log(),
      Lines{std::string(" ! (ReadVotes): unvollständige letzte Zeile im Votefile übergangen"_cp)});
}

TEST_F(VoteCountTest, ACountWithoutItsTemporaryFileCountsNothing) {
  Items({"JA"});
  // The count creates its list under this path, and the test makes no such directory, so creating
  // the file fails.
  text::Assign(state::settings.tmpPath, "FEHLT\\");
  WriteVotes({{"15.03.2024", "10:00:00", "Anna @ XY1", "JA"}});
  Count();
  EXPECT_EQ(count.countedVotes, 0u);
  EXPECT_EQ(Results(), (std::vector<float>{0}));
  // The area is emptied on this path too, although its vote was never counted.
  EXPECT_EQ(votes.voteCount, 0u);
  EXPECT_EQ(
      Log(),
      (Lines{std::string(" * (CountVotes): temporäre Datei 1 konnte nicht angelegt werden!"_cp)}));
}

// A list that the disk did not take whole is no list: it is dropped, so that the result
// mail says it is missing; the count itself stands.
TEST_F(VoteCountTest, AListThatCannotBeWrittenIsDropped) {
  Items({"AJ", "AN"});
  ballot().flags = state::kFlagOmov;
  ballot().eligibility = state::Eligibility::kSysops;
  WriteVotes({{"15.03.2024", "10:00:00", "Anna @ NORD", "AJ", "NORD"}});
  for (const char* lost : {"1", "2"}) {
    SCOPED_TRACE(lost);
    // The box results are closed first.
    fileio::SetFaultForTesting(fileio::Fault::kFlush, std::string_view(lost) == "2" ? 1 : 2,
                               ENOSPC);
    Count();
    // Switched off at once, so that writes after the count are not hit.
    fileio::SetFaultForTesting(fileio::Fault::kNone);
    EXPECT_EQ(Results(), (std::vector<float>{1, 0}));
    EXPECT_EQ(count.voteList.empty(), std::string_view(lost) == "1");
    EXPECT_EQ(count.boxResults.empty(), std::string_view(lost) == "2");
    for (const auto* kept : {&count.voteList, &count.boxResults}) {
      if (!kept->empty()) {
        // The list that survived is removed here, so that the directory count at the end would
        // reveal a dropped one left behind.
        EXPECT_TRUE(std::filesystem::remove(dir.Join(kept->view())));
      }
    }
  }
  // A dropped list is gone: the vote file and the run's INFILE and log are left.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, 3u);
  EXPECT_EQ(Log(), (Lines{std::string(" * (CountVotes): temporäre Datei 1 konnte nicht "
                                      "geschrieben werden!"_cp),
                          std::string(" * (CountVotes): temporäre Datei 2 konnte nicht "
                                      "geschrieben werden!"_cp)}));
}

// No vote is left out of a count for want of room, not even beyond 16,000 votes.
TEST_F(VoteCountTest, MoreVotesThanTheFirstBlockHolds) {
  Items({"JA", "NEIN"});
  constexpr int kVoters = 16000 + 500;
  // Makes sure that at least three blocks are needed, even if the block size is changed.
  static_assert(kVoters > 2 * ballots::kVotesPerBlock);
  std::string bytes;
  for (int i = 0; i < kVoters; ++i) {
    bytes += "15.03.2024 10:00:00 | Voter " + std::to_string(i) + " @ XY1 | " +
             (i % 4 == 0 ? "NEIN" : "JA") + "\r\n";
  }
  // Voter 1 first chose JA. This line, read last, must replace one from the first block, so the
  // voters stay at 16,500 while one vote moves.
  bytes += "15.03.2024 11:00:00 | Voter 1 @ XY1 | NEIN\r\n";
  dir.Write("QZ_CFV00.VOT", bytes);
  Count();
  EXPECT_EQ(count.countedVotes, static_cast<std::uint32_t>(kVoters));
  // Every fourth voter chose NEIN: 4,125 against 12,375 for JA. Voter 1's change makes that 4,126
  // and 12,374.
  EXPECT_EQ(Results(), (std::vector<float>{kVoters * 3 / 4 - 1, kVoters / 4 + 1}));
}

TEST(NumberFieldTest, RightAlignedAndRounded) {
  struct Case {
    float value;
    // The width covers the whole field, with blanks, sign, point and decimals.
    std::size_t width, decimals;
    std::string_view field;
  };
  // Rounding can carry into the digits before the point: 99.96 becomes 100.0. The value 0.125 is
  // exact in binary, so it is a true tie. With no decimals the point is still written, as in
  // "12.", and it takes up one place of the width.
  const Case cases[] = {
      {0.5f, 5, 2, " 0.50"},
      {2.0f / 3.0f, 5, 2, " 0.67"},
      {1.0f / 3.0f, 7, 2, "   0.33"},
      {0.125f, 5, 2, " 0.13"},  // half a unit rounds up
      {25.0f, 6, 1, "  25.0"},
      {100.0f, 6, 1, " 100.0"},
      {0.0f, 6, 1, "   0.0"},
      {99.96f, 6, 1, " 100.0"},
      {12.0f, 7, 0, "    12."},
      {-1.5f, 6, 1, "  -1.5"},
      // Too long for the field: written whole rather than lost.
      {123456.0f, 7, 0, " 123456."},
      {1234.5f, 7, 2, " 1234.50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberField(c.value, c.width, c.decimals).view(), c.field)
        << c.value << " in " << c.width << "." << c.decimals;
  }
}

}  // namespace
}  // namespace ballots
