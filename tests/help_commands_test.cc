// The help commands as a box sees them: mails in the OUTFILE, replies in the INFILE, the
// outcome in the log, and the help texts and VOTEHELP.CFG in the help directory afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "text/cp437.h"

namespace program_test {
namespace {

using Lines = std::vector<std::string>;

// Has to equal the AL.0.Name line in WriteSettings. If one of the two changes alone, the leader's
// mails are refused with the text of NOT_AL.TXT.
const std::string kLeader = "Carl Frei @ XY3";
// Depends on what SetUp writes: the file name CONF/NORD.EXP gives the box and its %S line gives
// the name. If they disagree, this sender drops out of the sysop class.
const std::string kSysop = "Norbert Nord @ NORD";
const std::string kMausNetUser = "Mia Maus @ XY2";
const std::string kLocalUser = "Lea Lokal @ TEST";
const std::string kInternetUser = "ina@example.org";

// A box TEST with the fixed vote leader Carl Frei @ XY3, the sysop Norbert Nord of the
// box NORD, and the help directory HELP\ with the built-in text alone.
class HelpCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.environment["MAUSPATH"] = box.path();
    box.WriteBytes("MAUSVAR.DAT", MausVarFile("TEST"));
    for (const char* dir : {"TEMPLATE", "CONF", "HELP"}) {
      std::filesystem::create_directories(box.path() + "/" + dir);
    }
    // Both refusal templates are cut down to one line with the subject, so a reply tells which
    // refusal was chosen and for which mail: a sysop who asks for "Al-Team" gets exactly "Kein AL:
    // Al-Team".
    box.WriteLines("TEMPLATE/NOT_AL.TXT", {"Kein AL: #BETREFF"});
    box.WriteLines("TEMPLATE/EXCEED.TXT", {"Zuviel: #BETREFF"});
    box.WriteLines("CONF/NORD.EXP", {"%S Norbert Nord ; Sysop von NORD"});
    box.WriteLines("HELP/HELP.TXT", {"Hallo #ADRESSE, hier ist die Hilfe."});
    WriteSettings({});
  }

  // The settings of the box, with more in front; a key of more replaces the box's own.
  void WriteSettings(const Lines& more) {
    Lines settings = more;
    for (const std::string line :
         {"AllowRemoteAccess := TRUE;", "ConfPath := 'CONF\\';", "TemplatePath := 'TEMPLATE\\';",
          "HelpPath := 'HELP\\';", "AL.0.Name := 'Carl Frei @ XY3';"}) {
      // For "HelpPath := #039;" the key is "HelpPath", and the search below asks for it with the
      // blank behind it. A caller must therefore write that blank; it also keeps a longer key that
      // merely begins the same way from dropping the default.
      const std::string key = line.substr(0, line.find(' '));
      const bool replaced = std::any_of(
          more.begin(), more.end(), [&](const std::string& m) { return m.starts_with(key + " "); });
      if (!replaced) settings.push_back(line);
    }
    box.WriteSettings(settings);
  }

  // Runs the mails; every reply must go to the sender of a mail under its subject.
  std::vector<Mail> Replies(const std::vector<Mail>& mails) {
    // Checks in one direction: a reply without a matching mail fails, but a mail without a reply
    // is not noticed here. Tests that expect an answer to each mail compare the numbers
    // themselves.
    std::vector<Mail> replies = box.RunMails(mails);
    for (const Mail& reply : replies) {
      bool answers = false;
      for (const Mail& mail : mails) {
        answers =
            answers || (reply.Field('A') == mail.Field('V') && reply.Field('W') == mail.Field('W'));
      }
      EXPECT_TRUE(answers) << reply.Field('A') << ": " << reply.Field('W');
    }
    return replies;
  }

  // The texts of the replies, in order.
  std::vector<Lines> ReplyTexts(const std::vector<Mail>& mails) {
    std::vector<Lines> texts;
    // Goes through Replies, so tests that look at texts alone still have the addresses checked.
    // Text n belongs to mail n as long as each mail brings one reply; a failed change of a text
    // brings two and shifts the later ones.
    for (const Mail& reply : Replies(mails)) texts.push_back(ReplyText(reply));
    return texts;
  }

  // The help texts created by "Neue Hilfe:", HELP0000.TXT to HELP9999.TXT.
  Lines NewTextFiles() const {
    Lines names;
    for (const auto& f : std::filesystem::directory_iterator(box.path() + "/HELP")) {
      const std::string name = f.path().filename().string();
      // Twelve characters are "HELP", four more and ".TXT". The four are not checked for digits,
      // so a test must not put a file such as HELPNETZ.TXT there. The iterator gives no fixed
      // order, hence callers do not rely on one.
      if (name.size() == 12 && name.starts_with("HELP") && name.ends_with(".TXT") &&
          name != "HELP.TXT") {
        names.push_back(name);
      }
    }
    return names;
  }

  Lines ListFile() const {
    return box.Exists("HELP/VOTEHELP.CFG") ? box.ReadLines("HELP/VOTEHELP.CFG") : Lines{};
  }

  // gtest builds a new fixture for each test, and with it a new box. Within one test the files
  // stay from run to run, so a later run meets the log and the list of the one before.
  Box box;
};

// A help text of exactly this many bytes, CR LF included.
std::string TextOfSize(std::size_t bytes) {
  // The line end takes two of the bytes: TextOfSize(300) holds 298 times "x", the length expected
  // in the replies. bytes must be at least 2, or the unsigned subtraction wraps round and the
  // string constructor throws.
  return std::string(bytes - 2, 'x') + "\r\n";
}

// Sends sixteen mails, four senders by four texts. Both lists rise from the lowest class to the
// highest, so text t must be refused to sender s exactly when t > s; a new sender or text has to
// be inserted at the place of its class.
TEST_F(HelpCommandsTest, TextsGoToSendersOfTheirClassOrAHigherOne) {
  const Lines list = {"Help.1.Command := 'Netz';",    "Help.1.Access := 'MausNet';",
                      "Help.1.File := 'NETZ.TXT';",   "Help.2.Command := 'Sysops';",
                      "Help.2.Access := 'Sysop';",    "Help.2.File := 'SYSOPS.TXT';",
                      "Help.3.Command := 'AL-Team';", "Help.3.Access := 'Chef';",
                      "Help.3.File := 'ALTEAM.TXT';"};
  box.WriteLines("HELP/VOTEHELP.CFG", list);
  box.WriteLines("HELP/NETZ.TXT", {"Netz"});
  box.WriteLines("HELP/SYSOPS.TXT", {"Sysops"});
  box.WriteLines("HELP/ALTEAM.TXT", {"AL-Team"});
  const std::vector<std::string> senders = {kInternetUser, kMausNetUser, kSysop, kLeader};
  const std::vector<std::string> texts = {"Hilfe", "netz", "SYSOPS", "Al-Team"};
  std::vector<Mail> mails;
  for (const std::string& sender : senders) {
    for (const std::string& subject : texts) mails.push_back(PrivateMail(sender, subject, {"x"}));
  }
  const std::vector<Lines> replies = ReplyTexts(mails);
  ASSERT_EQ(replies.size(), mails.size());
  Lines outcomes;
  for (std::size_t s = 0; s < senders.size(); ++s) {
    for (std::size_t t = 0; t < texts.size(); ++t) {
      SCOPED_TRACE(senders[s] + " / " + texts[t]);
      // The mails were built sender by sender. Sender 2, the sysop, with text 3, "Al-Team", is
      // reply 2 * 4 + 3 = 11, and as 3 > 2 it must be the refusal.
      const Lines& reply = replies[s * texts.size() + t];
      if (t > s) {
        EXPECT_EQ(reply, (Lines{"Kein AL: " + texts[t]}));
        outcomes.push_back(" ! nicht berechtigt - Hilfetext nicht zugestellt");
      } else {
        EXPECT_EQ(reply.size(), 1u);
        outcomes.push_back("   Hilfetext zugestellt");
      }
    }
  }
  EXPECT_EQ(replies[0], (Lines{"Hallo ina@example.org, hier ist die Hilfe."}));
  EXPECT_EQ(replies[15], (Lines{"AL-Team"}));
  EXPECT_EQ(Outcomes(box.Log()), outcomes);
  // Looking entries up changes nothing: the file stays as written by hand.
  EXPECT_EQ(ListFile(), list);
}

TEST_F(HelpCommandsTest, EachAddressReceivesAtMostItsMailLimitPerRun) {
  // The limit follows from the kind of address: 1000 bytes for Mia, 500 for the local user. 0
  // means no limit, so the Internet address gets 3 * 600 = 1800 bytes in one run.
  WriteSettings({"MailLimitMausNet := 1000;", "MailLimitLocal := 500;", "MailLimitNet := 0;"});
  // Sysop600 names the same file as A600 but asks for a higher class. Mia requests it first: if
  // the refusal counted 600 bytes, her A600 would reach 1200 and fail. In the same way the refused
  // B600 must not count, or C300 would fail.
  box.WriteLines(
      "HELP/VOTEHELP.CFG",
      {"Help.1.Command := 'A600';", "Help.1.File := 'A600.TXT';", "Help.2.Command := 'B600';",
       "Help.2.File := 'B600.TXT';", "Help.3.Command := 'C300';", "Help.3.File := 'C300.TXT';",
       "Help.4.Command := 'Sysop600';", "Help.4.Access := 'Sysop';", "Help.4.File := 'A600.TXT';"});
  box.WriteBytes("HELP/A600.TXT", TextOfSize(600));
  box.WriteBytes("HELP/B600.TXT", TextOfSize(600));
  box.WriteBytes("HELP/C300.TXT", TextOfSize(300));
  const std::vector<Mail> mails = {
      // A refused text counts nothing.
      PrivateMail("Mia Maus @ XY2", "Sysop600", {"x"}),
      PrivateMail("Mia Maus @ XY2", "A600", {"x"}),
      // The same address in other letter cases shares the volume: 1200 is above 1000...
      PrivateMail("MIA MAUS @ XY2", "B600", {"x"}),
      // ... 600 + 300 is not.
      PrivateMail("mia maus @ XY2", "C300", {"x"}),
      PrivateMail(kLocalUser, "A600", {"x"}),
      PrivateMail(kLocalUser, "C300", {"x"}),
      PrivateMail(kInternetUser, "A600", {"x"}),
      PrivateMail(kInternetUser, "B600", {"x"}),
      PrivateMail(kInternetUser, "A600", {"x"}),
  };
  const std::vector<Lines> replies = ReplyTexts(mails);
  ASSERT_EQ(replies.size(), mails.size());
  EXPECT_EQ(replies[0], (Lines{"Kein AL: Sysop600"}));
  EXPECT_EQ(replies[2], (Lines{"Zuviel: B600"}));
  EXPECT_EQ(replies[4], (Lines{"Zuviel: A600"}));
  EXPECT_EQ(replies[3], (Lines{std::string(298, 'x')}));
  const std::string delivered = "   Hilfetext zugestellt";
  const std::string exceeded = " ! Mail-Limit erreicht - Hilfetext nicht zugestellt";
  EXPECT_EQ(Outcomes(box.Log()),
            (Lines{" ! nicht berechtigt - Hilfetext nicht zugestellt", delivered, exceeded,
                   delivered, exceeded, delivered, delivered, delivered, delivered}));
}

// A text that takes the sender exactly to his limit is delivered; one byte more is not.
TEST_F(HelpCommandsTest, ATextThatReachesTheLimitExactlyIsDelivered) {
  WriteSettings({"MailLimitMausNet := 900;"});
  box.WriteLines("HELP/VOTEHELP.CFG", {"Help.1.Command := 'A600';", "Help.1.File := 'A600.TXT';",
                                       "Help.2.Command := 'C300';", "Help.2.File := 'C300.TXT';",
                                       "Help.3.Command := 'D1';", "Help.3.File := 'D1.TXT';"});
  box.WriteBytes("HELP/A600.TXT", TextOfSize(600));
  box.WriteBytes("HELP/C300.TXT", TextOfSize(300));
  // A single byte without a line end, which TextOfSize cannot make. 600 + 300 has reached the
  // limit of 900, and this byte would make 901.
  box.WriteBytes("HELP/D1.TXT", "x");
  const std::vector<Lines> replies = ReplyTexts({PrivateMail("Mia Maus @ XY2", "A600", {"x"}),
                                                 PrivateMail("Mia Maus @ XY2", "C300", {"x"}),
                                                 PrivateMail("Mia Maus @ XY2", "D1", {"x"})});
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[1], (Lines{std::string(298, 'x')}));
  EXPECT_EQ(replies[2], (Lines{"Zuviel: D1"}));
}

TEST_F(HelpCommandsTest, AMissingTextCountsNothingAndSendsNothing) {
  box.WriteLines("HELP/VOTEHELP.CFG", {"Help.1.Command := 'Weg';", "Help.1.File := 'WEG.TXT';"});
  // A refusal by class or by limit would bring a reply from one of the two templates. No reply at
  // all shows that a missing file takes neither way; the error line in the log names it.
  EXPECT_TRUE(ReplyTexts({PrivateMail(kLeader, "Weg", {"x"})}).empty());
  const Lines log = box.Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      " * (DoHelp.ExceedLimit): Hilfetext HELP\\WEG.TXT konnte nicht geöffnet "
                      "werden!"),
            log.end());
  EXPECT_EQ(Outcomes(log), (Lines{"   Hilfetext zugestellt"}));
}

// Three files named HELP.TXT lie in this box, in HELP, in TEMPLATE and in the box directory
// itself, each with a different line. The reply therefore shows which of them was read.
TEST_F(HelpCommandsTest, AHelpDirectoryThatIsTheCurrentOneIsNotTakenForTheTemplates) {
  // An empty value: the code of a lone quote ('' would be one quote).
  WriteSettings({"HelpPath := #039;"});
  box.WriteLines("HELP.TXT", {"Hilfe aus dem Boxverzeichnis"});
  box.WriteLines("TEMPLATE/HELP.TXT", {"Eine Vorlage, keine Hilfe"});
  EXPECT_EQ(ReplyTexts({PrivateMail(kLocalUser, "Hilfe", {"x"})}),
            (std::vector<Lines>{{"Hilfe aus dem Boxverzeichnis"}}));
}

TEST_F(HelpCommandsTest, TheListShowsEntriesByClassWithTheirNotes) {
  WriteSettings({"HelpListText := 'Hilfetexte:';", "HelpListLegend := 'Legende\\nzweite Zeile';"});
  box.WriteLines(
      "HELP/VOTEHELP.CFG",
      {"HelpInfo := 'Die Anleitung';", "Help.1.Command := 'Urnen';",
       "Help.1.Info := 'Erste Zeile\\nZweite Zeile\\n" + std::string(90, 'u') + "';",
       "Help.1.Access := 'MausNet';", "Help.1.File := 'U.TXT';", "Help.2.Command := 'Geheim';",
       "Help.2.Access := 'Chef';", "Help.2.Hidden := TRUE;", "Help.2.File := 'G.TXT';",
       "Help.3.Command := 'Versteckt';", "Help.3.Hidden := TRUE;", "Help.3.File := 'V.TXT';",
       "Help.4.Command := 'Sysops';", "Help.4.Access := 'Sysop';", "Help.4.File := 'S.TXT';"});
  // The command is accepted with and without the blank, and in small letters. The senders differ
  // in class, so the two replies show what a hidden entry does: Geheim, meant for the leaders,
  // must be missing from the sysop's list.
  const std::vector<Lines> replies = ReplyTexts(
      {PrivateMail(kSysop, "Hilfe Liste", {"x"}), PrivateMail(kLeader, "hilfeliste", {"x"})});
  ASSERT_EQ(replies.size(), 2u);
  // The part up to the entry Urnen, which both replies share. An Info value is split at each \n
  // and indented by four blanks; the piece of 90 letters is cut to 81, which makes a line of 85
  // characters.
  const Lines head = {"",
                      "Hilfetexte:",
                      "",
                      "   Hilfe",
                      "    Die Anleitung",
                      "   Urnen",
                      "    Erste Zeile",
                      "    Zweite Zeile",
                      "    " + std::string(81, 'u'),
                      "    <nur für Benutzer des MausNet>"};
  // Entries keep the order of the file, so Geheim, entry 2, belongs between head and tail.
  // Versteckt is hidden too, but it names no Access, and both senders see it.
  const Lines geheim = {"   Geheim", "    <nur für Mitglieder des AL-Teams>"};
  const Lines tail = {"   Versteckt", "   Sysops",   "    <nur für Sysops>", "",
                      "Legende",      "zweite Zeile"};
  Lines forSysop = head;
  forSysop.insert(forSysop.end(), tail.begin(), tail.end());
  Lines forLeader = head;
  forLeader.insert(forLeader.end(), geheim.begin(), geheim.end());
  forLeader.insert(forLeader.end(), tail.begin(), tail.end());
  EXPECT_EQ(replies[0], forSysop);
  EXPECT_EQ(replies[1], forLeader);
  // The list writes no outcome line of its own.
  EXPECT_EQ(Outcomes(box.Log()), Lines{});
}

TEST_F(HelpCommandsTest, ALegendFileHasItsPlaceholdersReplaced) {
  // The "@" makes the value a file name, here one in the box directory and not in HELP or
  // TEMPLATE. Heading and description are not set, so the reply shows the built-in wording of
  // both.
  WriteSettings({"HelpListLegend := '@LEGENDE.TXT';"});
  box.WriteLines("LEGENDE.TXT", {"Für #ADRESSE", "am #EINGANG"});
  const std::vector<Lines> replies = ReplyTexts({PrivateMail(kLocalUser, "Hilfe Liste", {"x"})});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], (Lines{"", "Folgende Hilfetexte sind verfügbar:", "", "   Hilfe",
                               "    Kurzanleitung mit Beschreibung aller Kommandos", "",
                               "Für Lea Lokal @ TEST", "am 15.03.2024"}));

  WriteSettings({"HelpListLegend := '@FEHLT.TXT';"});
  ReplyTexts({PrivateMail(kLocalUser, "Hilfe Liste", {"x"})});
  const Lines log = box.Log();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      " * (DoListHelp): Legende-Datei FEHLT.TXT konnte nicht geöffnet werden!"),
            log.end());
}

TEST_F(HelpCommandsTest, VoteLeadersAddTextsFromTheSectionsOfTheirMail) {
  // The order counts: the list is requested after the first text and before the second, so it
  // shows Wahlen but not Urnen. Lines before the first section and behind #ENDE belong to no
  // section, and "#info" and "hidden" show that small letters are accepted.
  const std::vector<Mail> mails = {
      PrivateMail(kLeader, "Neue Hilfe: Wahlen",
                  {"Hallo,", "#TEXT", "Zeile 1", "  Zeile 2  ", "", "#FLAGS", "Access: Sysop",
                   "  hidden: TRUE", "#info", "Wahlen im", "MausNet", "", "#ENDE", "vergessen"}),
      PrivateMail(kLeader, "Hilfe Liste", {"x"}),
      PrivateMail(kLeader, "  neue hilfe:   Urnen  ", {"#TEXT", "Urnen-Text", "#Raute"}),
      // Capital letters only: "sysop" leaves the class at World.
      PrivateMail(kLeader, "Neue Hilfe: Klein", {"#FLAGS", "Access: sysop", "Hidden: ja"}),
      PrivateMail(kLeader, "Neue Hilfe: URNEN", {"#TEXT", "noch einmal"}),
      PrivateMail(kLeader, "Neue Hilfe: Hilfe", {"#TEXT", "noch einmal"}),
      PrivateMail(kSysop, "Neue Hilfe: Fremd", {"#TEXT", "Fremd"}),
  };
  const std::vector<Lines> replies = ReplyTexts(mails);
  ASSERT_EQ(replies.size(), mails.size());
  const Lines added = {"OK, der Hilfetext wurde hinzugefügt."};
  EXPECT_EQ(replies[0], added);
  // The empty line at the end of #info is kept: it is the last \n in the list file and the line of
  // four blanks here. The leader's class is above Sysop, and the hidden entry is listed for him.
  EXPECT_EQ(replies[1],
            (Lines{"", "Folgende Hilfetexte sind verfügbar:", "", "   Hilfe",
                   "    Kurzanleitung mit Beschreibung aller Kommandos", "   Wahlen",
                   "    Wahlen im", "    MausNet", "    ", "    <nur für Sysops>", ""}));
  EXPECT_EQ(replies[2], added);
  EXPECT_EQ(replies[3], added);
  // Names are compared without regard to letter case, so URNEN collides with the Urnen added
  // earlier in this run. Hilfe, in the next reply, counts as taken although the list file has no
  // entry for it.
  EXPECT_EQ(replies[4], (Lines{"Es existiert bereits ein Hilfetext dieses Namens."}));
  EXPECT_EQ(replies[5], (Lines{"Es existiert bereits ein Hilfetext dieses Namens."}));
  EXPECT_EQ(replies[6], (Lines{"Kein AL: Neue Hilfe: Fremd"}));
  EXPECT_EQ(Outcomes(box.Log()),
            (Lines{"   Hilfetext angelegt", "   Hilfetext angelegt", "   Hilfetext angelegt",
                   "   Hilfetext existiert bereits", "   Hilfetext existiert bereits",
                   "   Absender ist kein AL"}));

  const Lines files = NewTextFiles();
  ASSERT_EQ(files.size(), 3u);
  const Lines list = ListFile();
  // Five lines for Wahlen and two each for Urnen and Klein: 5 + 2 + 2 = 9. Default flags and an
  // empty description are not written, so the number also proves that "sysop" and "ja" set nothing
  // for Klein.
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(Lines(list.begin(), list.begin() + 4),
            (Lines{"Help.1.Command := 'Wahlen';", "Help.1.Info    := 'Wahlen im\\nMausNet\\n';",
                   "Help.1.Access  := 'Sysop';", "Help.1.Hidden  := TRUE;"}));
  // Each entry names one of the new files; their texts are the sections' lines.
  const auto fileOf = [&](std::size_t line) {
    // The line ends in a name of twelve characters, such as HELP0000.TXT, followed by a quote and
    // a semicolon, so the name starts 14 characters before the end. Which number an entry got is
    // left open.
    const std::string& l = list[line];
    EXPECT_TRUE(l.starts_with("Help.") && l.find(".File    := 'HELP") != std::string::npos) << l;
    return l.substr(l.size() - 14, 12);
  };
  // Blanks around a line and the empty line before #FLAGS survive in the file. "Zeile 1" comes
  // first because the greeting stood before #TEXT.
  EXPECT_EQ(box.ReadLines("HELP/" + fileOf(4)), (Lines{"Zeile 1", "  Zeile 2  ", ""}));
  EXPECT_EQ(list[5], "Help.2.Command := 'Urnen';");
  EXPECT_EQ(box.ReadLines("HELP/" + fileOf(6)), (Lines{"Urnen-Text"}));
  EXPECT_EQ(list[7], "Help.3.Command := 'Klein';");
  EXPECT_EQ(box.ReadBytes("HELP/" + fileOf(8)), "");
}

TEST_F(HelpCommandsTest, WithoutAHelpDirectoryNoTextCanBeAdded) {
  WriteSettings({"HelpPath := 'FEHLT\\';"});
  EXPECT_EQ(ReplyTexts({PrivateMail(kLeader, "Neue Hilfe: Urnen", {"#TEXT", "x"})}),
            (std::vector<Lines>{{"Fehler beim Hinzufügen des Hilfetextes!"}}));
  const Lines log = box.Log();
  EXPECT_NE(
      std::find(log.begin(), log.end(), " * (DoNewHelp): Fehler beim Hinzufügen des Hilfetextes!"),
      log.end());
  EXPECT_EQ(Outcomes(log), (Lines{"   Hilfetext nicht angelegt"}));
  EXPECT_FALSE(box.Exists("FEHLT"));
}

class ChangeHelpTest : public HelpCommandsTest {
 protected:
  void SetUp() override {
    HelpCommandsTest::SetUp();
    WriteUrnen();
  }
  // The entry Urnen, for the vote leaders only, and its text; a fresh log.
  void WriteUrnen() {
    // Without the old log, a test that calls this again can compare the outcomes of its last run
    // alone. On the call from SetUp there is no log yet, and std::filesystem::remove then just
    // returns false.
    std::filesystem::remove(box.path() + "/TALLYRIX.LOG");
    // Written with one blank before ":=", while the program pads its keys ("Help.1.Info    :="). A
    // list that the program has rewritten thus differs from this one even when the values are
    // equal, which NothingToChangeIsAnswered relies on.
    box.WriteLines("HELP/VOTEHELP.CFG", {"Help.1.Command := 'Urnen';", "Help.1.Info := 'Alt';",
                                         "Help.1.Access := 'Chef';", "Help.1.Hidden := TRUE;",
                                         "Help.1.File := 'URNEN.TXT';"});
    box.WriteLines("HELP/URNEN.TXT", {"alter Text"});
  }
};

TEST_F(ChangeHelpTest, EachSectionGivenIsChanged) {
  struct Case {
    Lines body;
    std::string reply;
    Lines list;  // lines 2 to 4 of VOTEHELP.CFG afterwards, between Command and File
    Lines text;
  };
  // The confirmation is a single line in the order description, flags, text and not in that of the
  // mail: the third case sends its text first and still gets "Kurzinfo" first. That case also
  // shows that "T" is enough for a true flag.
  const std::vector<Case> cases = {
      // A description alone sets the flags back to World, not hidden.
      {{"#INFO", "Neu"}, "Kurzinfo geändert. ", {"Help.1.Info    := 'Neu';"}, {"alter Text"}},
      {{"#FLAGS", "Access: MausNet"},
       "Flags geändert.",
       {"Help.1.Info    := 'Alt';", "Help.1.Access  := 'MausNet';"},
       {"alter Text"}},
      {{"#TEXT", "neuer Text", "#FLAGS", "Access: Chef", "Hidden: T", "#INFO", "Neu"},
       "Kurzinfo geändert. Flags geändert.Hilfetext geändert.",
       {"Help.1.Info    := 'Neu';", "Help.1.Access  := 'Chef';", "Help.1.Hidden  := TRUE;"},
       {"neuer Text"}},
      // A text section without lines keeps the old text.
      {{"#TEXT", "#FLAGS", "Access: Chef", "Hidden: TRUE"}, "Flags geändert.", {}, {"alter Text"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    WriteUrnen();
    EXPECT_EQ(ReplyTexts({PrivateMail(kLeader, "Ändere Hilfe: URNEN", c.body)}),
              (std::vector<Lines>{{c.reply}}));
    EXPECT_EQ(Outcomes(box.Log()), (Lines{"   Hilfe geändert"}));
    Lines list = {"Help.1.Command := 'Urnen';"};
    // An empty list in a case stands for the old three lines in padded form. The last case uses
    // it: its flags equal the old ones, and the reply still reports them as changed.
    if (c.list.empty()) {
      // Unchanged flags are written back as they were.
      list.insert(list.end(), {"Help.1.Info    := 'Alt';", "Help.1.Access  := 'Chef';",
                               "Help.1.Hidden  := TRUE;"});
    }
    list.insert(list.end(), c.list.begin(), c.list.end());
    list.push_back("Help.1.File    := 'URNEN.TXT';");
    EXPECT_EQ(ListFile(), list);
    EXPECT_EQ(box.ReadLines("HELP/URNEN.TXT"), c.text);
    // The new text goes into the file that the entry already names; no numbered file may appear as
    // with "Neue Hilfe:".
    EXPECT_EQ(NewTextFiles(), Lines{});
  }
}

TEST_F(ChangeHelpTest, NothingToChangeIsAnswered) {
  const Lines original = ListFile();
  // Three ways to change nothing: a mail without a section, a name without an entry, and a sender
  // who is no vote leader. The last mail would be valid from a leader, so the class alone explains
  // its refusal.
  const std::vector<Mail> mails = {
      PrivateMail(kLeader, "Ändere Hilfe: Urnen", {"Keine Abschnitte"}),
      PrivateMail(kLeader, "Ändere Hilfe: Wahlen", {"#INFO", "x"}),
      PrivateMail(kMausNetUser, "Ändere Hilfe: Urnen", {"#INFO", "x"}),
  };
  const std::vector<Lines> replies = ReplyTexts(mails);
  EXPECT_EQ(replies, (std::vector<Lines>{{"Nichts geändert - irgendwas ist schiefgegangen!"},
                                         {"Es existiert kein Hilfetext dieses Namens."},
                                         {"Kein AL: Ändere Hilfe: Urnen"}}));
  EXPECT_EQ(Outcomes(box.Log()), (Lines{"   Fehler beim Ändern der Hilfe",
                                        "   Hilfetext nicht gefunden", "   Absender ist kein AL"}));
  EXPECT_EQ(ListFile(), original);
}

TEST_F(ChangeHelpTest, ATextThatCannotBeReplacedStaysAsItWas) {
  box.WriteLines("HELP/VOTEHELP.CFG",
                 {"Help.1.Command := 'Fehlt';", "Help.1.File := 'FEHLT\\F.TXT';",
                  "Help.2.Command := 'Ordner';", "Help.2.File := 'ORDNER.TXT';"});
  // The rename over a directory fails after the new text was written.
  std::filesystem::create_directory(box.path() + "/HELP/ORDNER.TXT");
  // Two mails bring four replies, since a failed text is reported by itself before the summary of
  // the change. For Fehlt the description is still changed; for Ordner there was nothing else to
  // do, so the summary says that nothing changed.
  const std::vector<Lines> replies = ReplyTexts({
      PrivateMail(kLeader, "Ändere Hilfe: Fehlt", {"#TEXT", "neu", "#INFO", "Info"}),
      PrivateMail(kLeader, "Ändere Hilfe: Ordner", {"#TEXT", "neu"}),
  });
  EXPECT_EQ(replies, (std::vector<Lines>{
                         {"Fehler beim Anlegen des Tempfiles für den Hilfetext!"},
                         {"Kurzinfo geändert. "},
                         {"Fehler beim Ersetzen des Hilfetextes - Hilfetext nicht geändert!"},
                         {"Nichts geändert - irgendwas ist schiefgegangen!"}}));
  EXPECT_EQ(Outcomes(box.Log()),
            (Lines{"   Hilfetext nicht geändert", "   Hilfe geändert",
                   "   Hilfetext nicht geändert", "   Fehler beim Ändern der Hilfe"}));
  EXPECT_TRUE(std::filesystem::is_directory(box.path() + "/HELP/ORDNER.TXT"));
  // A replacement is first written under a name with "$" in it. When it cannot take the place of
  // the old file it must be removed again, so no such name may be left.
  for (const auto& f : std::filesystem::directory_iterator(box.path() + "/HELP")) {
    EXPECT_EQ(f.path().filename().string().find('$'), std::string::npos) << f.path();
  }
}

TEST_F(HelpCommandsTest, VoteLeadersDeleteTextsButNotTheBuiltInOne) {
  box.WriteLines("HELP/VOTEHELP.CFG",
                 {"Help.1.Command := 'Urnen';", "Help.1.File := 'URNEN.TXT';",
                  "Help.2.Command := 'Wahlen';", "Help.2.File := 'WAHLEN.TXT';"});
  box.WriteLines("HELP/URNEN.TXT", {"Urnen"});
  box.WriteLines("HELP/WAHLEN.TXT", {"Wahlen"});
  // All in one run, so the second mail already meets the list without Urnen. The third names the
  // built-in text, which cannot be removed, and the fourth comes from a sysop, whose class is not
  // enough for deleting.
  const std::vector<Lines> replies = ReplyTexts({
      PrivateMail(kLeader, "Lösche Hilfe: urnen", {"x"}),
      PrivateMail(kLeader, "Lösche Hilfe: Urnen", {"x"}),
      PrivateMail(kLeader, "Lösche Hilfe: HILFE", {"x"}),
      PrivateMail(kSysop, "Lösche Hilfe: Wahlen", {"x"}),
  });
  EXPECT_EQ(replies, (std::vector<Lines>{{"OK, der Hilfetext wurde gelöscht."},
                                         {"Es existiert kein Hilfetext dieses Namens."},
                                         {"Fehler beim Entfernen des Hilfetextes!"},
                                         {"Kein AL: Lösche Hilfe: Wahlen"}}));
  const Lines log = box.Log();
  EXPECT_NE(
      std::find(log.begin(), log.end(), " * (DoNewHelp): Fehler beim Entfernen des Hilfetextes!"),
      log.end());
  EXPECT_EQ(Outcomes(log), (Lines{"   Hilfetext gelöscht", "   Hilfetext nicht gefunden",
                                  "   Hilfetext nicht gelöscht", "   Absender ist kein AL"}));
  EXPECT_FALSE(box.Exists("HELP/URNEN.TXT"));
  EXPECT_TRUE(box.Exists("HELP/HELP.TXT"));
  // Wahlen was entry 2 and is now entry 1: the rewritten list is numbered anew, without a gap.
  EXPECT_EQ(ListFile(), (Lines{"Help.1.Command := 'Wahlen';", "Help.1.File    := 'WAHLEN.TXT';"}));
}

// The sample box's help directory, as the demo installs it.
TEST_F(HelpCommandsTest, TheSampleBoxListsItsHelpTexts) {
  for (const char* name : {"HELP.TXT", "VOTEHELP.CFG", "ABSTIMM.TXT", "ALTEAM.TXT"}) {
    box.WriteBytes(std::string("HELP/") + name,
                   SourceFile(std::string("examples/box/HELP/") + name));
  }
  const std::vector<Lines> replies = ReplyTexts(
      {PrivateMail(kLocalUser, "Hilfe Liste", {"x"}), PrivateMail(kLocalUser, "Abstimmen", {"x"})});
  ASSERT_EQ(replies.size(), 2u);
  const Lines& list = replies[0];
  // The sender is a plain local user, so the entry for the vote leaders is listed with its note
  // although he could not request it. Looking for single lines and a minimum length lets the
  // sample texts be reworded freely.
  EXPECT_NE(std::find(list.begin(), list.end(), "   Abstimmen"), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), "    <nur für Mitglieder des AL-Teams>"),
            list.end());
  EXPECT_GT(replies[1].size(), 10u);
}

// The user guide names every command word exactly as the program recognises it, in DOS
// lines that a vote leader could send in again by mail.
TEST(SampleHelpText, NamesEveryCommand) {
  const std::string guide = SourceFile("examples/box/HELP/HELP.TXT");
  ASSERT_FALSE(guide.empty());
  // Goes from one LF to the next. Behind a final LF, guide[at + 1] is the terminating zero of the
  // string, which may be read, so the end needs no special case. The test for at > 0 protects
  // guide[at - 1] in the same way.
  for (std::size_t at = guide.find('\n'); at != std::string::npos; at = guide.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && guide[at - 1] == '\r') << "a line without CR at byte " << at;
    // Else it could not be sent in again through "Ändere Hilfe:".
    EXPECT_NE(guide[at + 1], '#') << "a line beginning with # behind byte " << at;
  }
  for (const char* word : {"CFV:",
                           "CFO:",
                           "Stand CFV:",
                           "Stand CFO:",
                           "Liste",
                           "Neuer CFV:",
                           "Neuer CFO:",
                           "Ändere CFV:",
                           "Ändere CFO:",
                           "Lösche CFV:",
                           "Lösche CFO:",
                           "Starte CFV:",
                           "Starte CFO:",
                           "Beende CFV:",
                           "Beende CFO:",
                           "Verlängere CFV:",
                           "Verlängere CFO:",
                           "Neuer AL",
                           "Lösche AL",
                           "AL Liste",
                           "Neue Hilfe:",
                           "Lösche Hilfe:",
                           "Ändere Hilfe:",
                           "Hilfe Liste",
                           "Hilfeliste",
                           "Key:",
                           "Gruppe:",
                           "Rückfragen an:",
                           "Auswertung an:",
                           "Abstimmungstyp:",
                           "Stimmen pro Wähler:",
                           "Abstimmungsberechtigt:",
                           "Letzte Stimmabgabe:",
                           "Laufzeit:",
                           "Einmal:",
                           "#INFO",
                           "#FLAGS",
                           "#TEXT",
                           "Access:",
                           "Hidden:"}) {
    // The guide is in code page 437 and this source in UTF-8, where "Ä" takes two bytes instead of
    // one, hence the conversion. A word also counts inside a longer one: "CFV:" is found in "Stand
    // CFV:".
    EXPECT_NE(guide.find(text::Utf8ToCp437(word)), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace program_test
