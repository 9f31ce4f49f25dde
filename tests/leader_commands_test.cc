// The vote-leader commands as a box sees them: mails in the OUTFILE, replies in the INFILE,
// the outcome in the log and the table in TALLYRIX.ALS after the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace program_test {
namespace {

using Lines = std::vector<std::string>;

// What the NOT_AL.TXT template of SetUp yields for a mail with the subject "Neuer AL". Other
// commands carry their own subject in the reply, so their tests spell the line out.
const Lines kNotLeader = {"Kein AL: Neuer AL"};

// A box TEST with the local sysop Sara Sysop and the user Lea Lokal, the fixed leader
// Carl Frei @ XY3, and a list file with a permanent and a one-time leader.
class LeaderCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.environment["MAUSPATH"] = box.path();
    box.WriteBytes("MAUSVAR.DAT", MausVarFile("TEST"));
    box.WriteBytes("MUSER.DAT", UserFile({{'S', "Sara", "Sysop"}, {' ', "Lea", "Lokal"}}));
    std::filesystem::create_directories(box.path() + "/TEMPLATE");
    std::filesystem::create_directories(box.path() + "/CONF");
    box.WriteLines("TEMPLATE/NOT_AL.TXT", {"Kein AL: #BETREFF"});
    // Makes Norbert Nord a sysop of the box NORD, found through ConfPath. The text behind the
    // semicolon is no part of his name.
    box.WriteLines("CONF/NORD.EXP", {"%S Norbert Nord ; Sysop von NORD"});
    box.WriteLines("TALLYRIX.ALS", {"+:Anna Beispiel @ XY1", "1:Olga Einmal @ XY2"});
    WriteSettings({});
  }

  // Writes the settings all tests share, followed by those of the test. Carl Frei is thus a leader
  // in each run set up this way; a test that must do without him, or without ConfPath, calls
  // box.WriteSettings itself.
  void WriteSettings(const Lines& more) {
    Lines settings = {"AllowRemoteAccess := TRUE;", "ConfPath := 'CONF\\';",
                      "TemplatePath := 'TEMPLATE\\';", "AL.0.Name := 'Carl Frei @ XY3';"};
    settings.insert(settings.end(), more.begin(), more.end());
    box.WriteSettings(settings);
  }

  // Runs the mails; every mail must have got exactly one reply, to its sender.
  std::vector<Mail> Replies(const std::vector<Mail>& mails) {
    std::vector<Mail> replies = box.RunMails(mails);
    // Only an EXPECT, since a gtest ASSERT cannot leave a function that returns a value. The loop
    // below therefore stops at the shorter of the two vectors, and the tests assert the size
    // before they index the result.
    EXPECT_EQ(replies.size(), mails.size());
    for (std::size_t i = 0; i < replies.size() && i < mails.size(); ++i) {
      // The reply goes to the sender as he wrote himself: "anna beispiel@xy1" is answered under
      // that spelling, though the list has "Anna Beispiel @ XY1".
      EXPECT_EQ(replies[i].Field('A'), mails[i].Field('V'));
      EXPECT_EQ(replies[i].Field('W'), mails[i].Field('W'));
      // The reply refers to the mail by its number in the OUTFILE, counted from one in each run:
      // the first mail is "1@TEST".
      EXPECT_EQ(replies[i].Field('-'), std::to_string(i + 1) + "@TEST");
    }
    return replies;
  }

  // A missing file reads as an empty table. A test that cares about the difference must ask
  // box.Exists as well.
  Lines List() const {
    return box.Exists("TALLYRIX.ALS") ? box.ReadLines("TALLYRIX.ALS") : Lines{};
  }

  Box box;
};

// Each body line is an entry of its own: "Hallo," fails for want of an "@", yet the two lines
// after it are still entered. Case and blanks are normalised before storing, so "  anna
// beispiel@xy5 " becomes "Anna Beispiel @ XY5".
TEST_F(LeaderCommandsTest, NewLeadersArePermanentOrForOneCfv) {
  const auto replies =
      Replies({PrivateMail("Carl Frei @ XY3", "Neuer AL",
                           {"Hallo,", "  anna beispiel@xy5 ", "EINMAL:  bert muster@xy2"})});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(ReplyText(replies[0]), (Lines{" '@' fehlt", "Anna Beispiel @ XY5 als AL eingetragen",
                                          "Bert Muster @ XY2 für einen CFV eingetragen"}));
  EXPECT_EQ(Outcomes(box.Log()), (Lines{" ! '@' fehlt", "   Anna Beispiel @ XY5 als AL eingetragen",
                                        "   Bert Muster @ XY2 für einen CFV eingetragen"}));
  // New entries go behind the old ones, "+:" for permanent and "1:" for one CFV. Anna @ XY5 is no
  // duplicate of Anna @ XY1, because the box belongs to the address.
  EXPECT_EQ(List(), (Lines{"+:Anna Beispiel @ XY1", "1:Olga Einmal @ XY2", "+:Anna Beispiel @ XY5",
                           "1:Bert Muster @ XY2"}));
}

TEST_F(LeaderCommandsTest, NewLeaderRepliesLineByLine) {
  // All six mails go through one run and share its table, so their order counts: Olga must still
  // be a one-time leader when the second mail names her, and becomes permanent only with the
  // fourth.
  const auto replies = Replies({
      PrivateMail("Anna Beispiel @ XY1", "Neuer AL", {"anna beispiel @ xy1", "Carl Frei @ XY3"}),
      PrivateMail("Anna Beispiel @ XY1", "Neuer AL", {"Einmal: olga einmal@xy2"}),
      // A box part that normalising leaves empty takes the "@" with it.
      PrivateMail("Anna Beispiel @ XY1", "Neuer AL", {"SYSOP", "sysop@", "Einmal: Carl @ "}),
      // Without "Einmal:" a one-time leader becomes permanent, at the end of the table.
      PrivateMail("Anna Beispiel @ XY1", "Neuer AL", {"olga einmal@xy2"}),
      // A local sysop may, though he is no leader; a local user may not.
      PrivateMail("Sara Sysop @ TEST", "Neuer AL", {"Dora Nix @ TEST"}),
      PrivateMail("Lea Lokal @ TEST", "Neuer AL", {"Lea Lokal @ TEST"}),
  });
  ASSERT_EQ(replies.size(), 6u);
  // The tail of a reply when no line of the mail entered anybody. Turning Olga from one-time to
  // permanent counts as an entry, so the fourth reply lacks it.
  const Lines nothingNew = {"", "Keine neue Adresse eingetragen!", ""};
  auto with = [](Lines lines, const Lines& tail) {
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
  };
  // A leader from the settings counts as entered just like one from the list, hence the refusal
  // for Carl Frei.
  EXPECT_EQ(ReplyText(replies[0]), with({"Anna Beispiel @ XY1 ist bereits eingetragen!",
                                         "Carl Frei @ XY3 ist bereits eingetragen!"},
                                        nothingNew));
  EXPECT_EQ(ReplyText(replies[1]),
            with({"Olga Einmal @ XY2 ist bereits eingetragen!"}, nothingNew));
  EXPECT_EQ(ReplyText(replies[2]), with({" '@' fehlt", " '@' fehlt", " '@' fehlt"}, nothingNew));
  EXPECT_EQ(ReplyText(replies[3]), (Lines{"Olga Einmal @ XY2 als AL eingetragen"}));
  EXPECT_EQ(ReplyText(replies[4]), (Lines{"Dora Nix @ TEST als AL eingetragen"}));
  EXPECT_EQ(ReplyText(replies[5]), kNotLeader);
  // Nine lines for six mails: a duplicate gets no log line of its own, only the closing one, while
  // the third mail logs its three faults and then the closing line.
  EXPECT_EQ(Outcomes(box.Log()),
            (Lines{"   keine neue Adresse eingetragen", "   keine neue Adresse eingetragen",
                   " ! '@' fehlt", " ! '@' fehlt", " ! '@' fehlt",
                   "   keine neue Adresse eingetragen", "   Olga Einmal @ XY2 als AL eingetragen",
                   "   Dora Nix @ TEST als AL eingetragen", "   Absender ist kein AL"}));
  // Carl Frei is missing here because leaders of the settings are not written to the list file.
  EXPECT_EQ(List(), (Lines{"+:Anna Beispiel @ XY1", "+:Olga Einmal @ XY2", "+:Dora Nix @ TEST"}));
}

TEST_F(LeaderCommandsTest, FullTableEntersNothingMore) {
  Lines list;
  // The 31 distinct entries, "Leiter 0" to "Leiter 30", together with Carl Frei of the settings
  // leave no room for another.
  for (int i = 0; i < 31; ++i) list.push_back("+:Leiter " + std::to_string(i) + " @ XY1");
  box.WriteLines("TALLYRIX.ALS", list);
  const auto replies = Replies({PrivateMail("Carl Frei @ XY3", "Neuer AL", {"Zu Viel @ XY1"})});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(ReplyText(replies[0]),
            (Lines{"Zu Viel @ XY1 konnte nicht eingetragen werden, die AL-Liste ist voll!", "",
                   "Keine neue Adresse eingetragen!", ""}));
  EXPECT_EQ(Outcomes(box.Log()),
            (Lines{" ! AL-Liste voll: Zu Viel @ XY1", "   keine neue Adresse eingetragen"}));
  // The refused address pushes nobody out; all 31 entries come back in their old order.
  EXPECT_EQ(List(), list);
}

// A leader of the settings cannot be deleted by mail, only one of the list.
TEST_F(LeaderCommandsTest, DeleteLeaders) {
  const auto replies = Replies({
      PrivateMail("Carl Frei @ XY3", "Lösche AL", {"carl frei@xy3"}),
      PrivateMail("Carl Frei @ XY3", "Lösche AL",
                  {"anna beispiel@xy1", "Niemand @ XY9", "Olga Einmal @", "Viele Grüße"}),
      PrivateMail("Lea Lokal @ TEST", "Lösche AL", {"Olga Einmal @ XY2"}),
  });
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(ReplyText(replies[0]),
            (Lines{"Carl Frei @ XY3 kann nicht per Mail gelöscht werden!", "",
                   "Der Eintrag muß manuell aus dem TALLYRIX.CFG entfernt werden.", "",
                   "Es wurde keine Adresse gelöscht!", ""}));
  // Four body lines, two answers: "Olga Einmal @" and "Viele Grüße" hold no full address and are
  // passed over in silence, whereas "Neuer AL" reports such lines.
  EXPECT_EQ(ReplyText(replies[1]), (Lines{"Anna Beispiel @ XY1 wurde gelöscht.",
                                          "Niemand @ XY9 ist nicht als AL eingetragen."}));
  EXPECT_EQ(ReplyText(replies[2]), (Lines{"Kein AL: Lösche AL"}));
  EXPECT_EQ(Outcomes(box.Log()),
            (Lines{"   keine Adresse gelöscht", "   Anna Beispiel @ XY1   aus AL-Liste gelöscht",
                   "   Absender ist kein AL"}));
  // Olga outlasts both the incomplete address in Carl's mail and the complete one from Lea, who is
  // no leader.
  EXPECT_EQ(List(), (Lines{"1:Olga Einmal @ XY2"}));
}

TEST_F(LeaderCommandsTest, SysopEntryMakesEverySysopALeader) {
  box.WriteLines("TALLYRIX.ALS", {"+:SYSOP"});
  // The mails build on one another. Norbert is named nowhere in the list and passes only as a
  // sysop, through the SYSOP entry; once the third mail has removed that entry, his fourth is
  // refused.
  const auto replies = Replies({
      PrivateMail("Norbert Nord @ NORD", "Neuer AL", {"Paula Neu @ NORD"}),
      PrivateMail("Carl Frei @ XY3", "Neuer AL", {"norbert nord@nord"}),
      PrivateMail("Carl Frei @ XY3", "Lösche AL", {"Norbert Nord @ NORD"}),
      PrivateMail("Norbert Nord @ NORD", "Neuer AL", {"Paul Neu @ NORD"}),
  });
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(ReplyText(replies[0]), (Lines{"Paula Neu @ NORD als AL eingetragen"}));
  EXPECT_EQ(ReplyText(replies[1]), (Lines{"Norbert Nord @ NORD ist bereits eingetragen!", "",
                                          "Keine neue Adresse eingetragen!", ""}));
  // The SYSOP entry is what the address was found as, so it is the one removed.
  EXPECT_EQ(ReplyText(replies[2]), (Lines{"Norbert Nord @ NORD wurde gelöscht."}));
  EXPECT_EQ(ReplyText(replies[3]), kNotLeader);
  // Paula stays although the entry that let Norbert enter her is gone.
  EXPECT_EQ(List(), (Lines{"+:Paula Neu @ NORD"}));
}

TEST_F(LeaderCommandsTest, ListShowsOneTimeLeadersOnlyToLeaders) {
  // The leader of the settings comes first, then those of the file in its order.
  const Lines all = {"Carl Frei @ XY3", "Anna Beispiel @ XY1", "Olga Einmal @ XY2 (für einen CFV)"};
  const Lines lasting = {"Carl Frei @ XY3", "Anna Beispiel @ XY1"};
  {
    const auto replies = Replies({
        PrivateMail("anna beispiel@xy1", "AL Liste", {"Bitte"}),
        PrivateMail("Sara Sysop @ TEST", "AL Liste", {"Bitte"}),
        PrivateMail("Lea Lokal @ TEST", "AL Liste", {"Bitte"}),
    });
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(ReplyText(replies[0]), all);
    // Sara may ask for the list as local sysop but is no leader, so Olga is left out for her.
    EXPECT_EQ(ReplyText(replies[1]), lasting);
    EXPECT_EQ(ReplyText(replies[2]), (Lines{"Kein AL: AL Liste"}));
    EXPECT_EQ(Outcomes(box.Log()), (Lines{"   AL-Liste zugestellt", "   AL-Liste zugestellt",
                                          "   Absender ist kein AL"}));
  }
  // Open to everybody, the list is looked up for nobody: one-time leaders stay hidden.
  WriteSettings({"AllowListALs := TRUE;"});
  {
    const auto replies = Replies({
        PrivateMail("Lea Lokal @ TEST", "AL Liste", {"Bitte"}),
        PrivateMail("Anna Beispiel @ XY1", "AL Liste", {"Bitte"}),
    });
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(ReplyText(replies[0]), lasting);
    EXPECT_EQ(ReplyText(replies[1]), lasting);
  }
  // One-time leaders are hidden in the reply only; asking for the list neither drops nor uses up
  // their entries.
  EXPECT_EQ(List(), (Lines{"+:Anna Beispiel @ XY1", "1:Olga Einmal @ XY2"}));
}

TEST_F(LeaderCommandsTest, EmptyListIsAnEmptyReply) {
  // Bypasses the fixture's WriteSettings, which would add Carl Frei and so make the list
  // non-empty.
  box.WriteSettings({"AllowListALs := TRUE;", "TemplatePath := 'TEMPLATE\\';"});
  box.WriteLines("TALLYRIX.ALS", {"; keine Leiter"});
  const auto replies = Replies({PrivateMail("Lea Lokal @ TEST", "AL Liste", {"Bitte"})});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(ReplyText(replies[0]), Lines{});
  // A table without entries leaves no file behind, not even the one with the comment line that was
  // there before.
  EXPECT_FALSE(box.Exists("TALLYRIX.ALS"));
}

TEST_F(LeaderCommandsTest, HostileBoxNamesMakeNobodyASysop) {
  // With the default ConfPath the box name alone makes the file name; a drive or a
  // directory in it would lead to a file the sender placed elsewhere.
  box.WriteSettings({"AllowRemoteAccess := TRUE;", "TemplatePath := 'TEMPLATE\\';"});
  // With this entry being a sysop is enough to be a leader, so Mallory would get in if one of the
  // three box names led to his file.
  box.WriteLines("TALLYRIX.ALS", {"+:SYSOP"});
  std::filesystem::create_directories(box.path() + "/ANDERSWO");
  std::filesystem::create_directories(box.path() + "/UP");
  // The files really exist, and drive C points at ANDERSWO: "C:EVIL" would lead to
  // ANDERSWO/EVIL.EXP and "UP/EVIL" to UP/EVIL.EXP. A refusal thus cannot come from a file that is
  // merely missing.
  box.WriteLines("ANDERSWO/EVIL.EXP", {"%S Mallory"});
  box.WriteLines("UP/EVIL.EXP", {"%S Mallory"});
  box.environment["TALLYRIX_DRIVE_C"] = box.path() + "/ANDERSWO";
  const auto replies = Replies({
      PrivateMail("Mallory @ C:EVIL", "Neuer AL", {"Mallory @ XY1"}),
      PrivateMail("Mallory @ UP/EVIL", "Neuer AL", {"Mallory @ XY1"}),
      PrivateMail("Mallory @ UP\\EVIL", "Neuer AL", {"Mallory @ XY1"}),
  });
  ASSERT_EQ(replies.size(), 3u);
  for (const Mail& reply : replies) EXPECT_EQ(ReplyText(reply), kNotLeader);
  const Lines log = box.Log();
  for (std::string_view boxName : {"C:EVIL", "UP/EVIL", "UP\\EVIL"}) {
    EXPECT_NE(std::find(log.begin(), log.end(),
                        " * (IsSysop): ungültiger Boxname: " + std::string(boxName)),
              log.end())
        << boxName;
  }
  EXPECT_EQ(List(), (Lines{"+:SYSOP"}));
}

// A sender cannot make the daemon read a mail of somebody else out of his own: neither at
// the boundaries of the pieces in which a long line is read nor behind a Ctrl-Z, which
// ends no line of the OUTFILE.
TEST_F(LeaderCommandsTest, NoLineOfABodyForgesAMailOfAVoteLeader) {
  // Pads a header line with blanks to 1024 characters, so that whatever follows it begins at the
  // next multiple of 1024.
  auto piece = [](std::string_view start) {
    return std::string(start) + std::string(1024 - start.size(), ' ');
  };
  // With the colon that opens a body line, 1023 x's fill the first 1024 bytes. "#2@TEST" then
  // starts at offset 1024, the A line at 2048, the V line at 3072 and the W line at 4096, each
  // where a new piece begins.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"long line", std::string(1023, 'x') + piece("#2@TEST") + piece("ATallyrix @ TEST") +
                        piece("VAnna Beispiel @ XY1") + "WNeuer AL"},
      {"Ctrl-Z",
       "Hallo\x1a#2@TEST\x1a"
       "ATallyrix @ TEST\x1aVAnna Beispiel @ XY1\x1aWNeuer AL"},
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    // The second body line is what a forged mail from Anna, a leader, would enter. It must stay
    // part of Eve's own mail, which gets the single refusal.
    const auto replies = Replies({PrivateMail("Eve @ XY9", "Neuer AL", {line, "Mallory @ XY9"})});
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(ReplyText(replies[0]), kNotLeader);
    EXPECT_EQ(Outcomes(box.Log()), (Lines{"   Absender ist kein AL"}));
    EXPECT_EQ(List(), (Lines{"+:Anna Beispiel @ XY1", "1:Olga Einmal @ XY2"}));
    // The log grows from run to run; left in place, the second case would find the outcome of the
    // first in it as well.
    std::filesystem::remove(box.path() + "/TALLYRIX.LOG");
  }
}

}  // namespace
}  // namespace program_test
