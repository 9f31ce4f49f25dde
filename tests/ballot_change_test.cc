// "Ändere CFV:" and "Lösche CFV:" (and their CFO twins) on ballots of earlier runs: what
// changes, what a refusal leaves as it was, and which files go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "state/ballot_table.h"
#include "tests/ballot_box.h"
#include "tests/harness.h"
#include "text/strings.h"

namespace program_test {
namespace {

// The usual new text. It differs from Wahl on purpose: a third item, another length, and no lines
// for class, board or votes per voter, so a value left over from the old record shows up. The key
// line comes first because one test changes or drops exactly that line.
const Lines kNewText = {"Key: WAHL-1997", "Laufzeit: 3 Wochen", "Neue Frage?",
                        "[JA] [NEIN] [ENTH]"};

// Every test starts with the ballot Wahl already created by an earlier run, so the mails here meet
// a stored record and its files. EachKind runs each test once per ballot kind.
class BallotChangeTest : public EachKind<BallotBoxTest> {
 protected:
  void SetUp() override {
    BallotBoxTest::SetUp();
    CreateWahl();
  }

  // A stored ballot beside Wahl with files of its own.
  state::BallotRecord Stored(std::string_view name, state::BallotState s, int number) const {
    // Only a record is made here; nothing is written to disk. A test that needs one of the files
    // writes it itself. Mails to these ballots use the key GEHEIMSCHLUESSEL, which the sample
    // record brings along.
    state::BallotRecord ballot = Sample(name, "QZPUBLIC00");
    // The number is not padded, so 10 gives QZ_CFV10 but 5 would give QZ_CFV5. Use two digits, and
    // not 00, which belongs to Wahl.
    const std::string base = Say("QZ_CFV") + std::to_string(number);
    text::Assign(ballot.textFile, base + ".TXT");
    text::Assign(ballot.voteFile, base + ".VOT");
    ballot.state = s;
    return ballot;
  }
};

TEST_P(BallotChangeTest, AChangeReplacesTextAndRecordAndKeepsTheKey) {
  Run({PrivateMail(kLeader, Say("Ändere CFV: Wahl"), kNewText)});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 1u);
  const Lines reply = Text(infile[0]);
  // Guards the range of four lines taken next; a shorter reply must end the test instead of
  // reading past its end.
  ASSERT_GE(reply.size(), 4u);
  EXPECT_EQ(Lines(reply.begin(), reply.begin() + 4),
            (Lines{"", Say("Der CFV wurde wie folgt geändert:"), "Titel: Wahl", ""}));
  EXPECT_NE(std::find(reply.begin(), reply.end(), "          JA, NEIN, ENTH, "), reply.end());
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV wurde geändert")}));

  // The key and duration lines are taken out as settings; only the question and the items reach
  // the text file.
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.TXT")), (Lines{"Neue Frage?", "[JA] [NEIN] [ENTH]"}));
  // The new text is first written under this name, so after a successful change nothing may be
  // left there.
  EXPECT_FALSE(box.Exists(Say("QZ_CFV00.$TX")));
  const auto ballots = Ballots();
  ASSERT_EQ(ballots.size(), 1u);
  const state::BallotRecord& ballot = ballots[0];
  EXPECT_EQ(ballot.key.view(), "WAHL-1997");
  EXPECT_EQ(ballot.textFile.view(), Say("QZ_CFV00.TXT"));
  // Everything the text sets starts anew: a leader's ballot without a class line is for
  // the MausNet, in its default board, without limit.
  EXPECT_EQ(ballot.eligibility, state::Eligibility::kMausNetUsers);
  EXPECT_EQ(ballot.flags, kind->flags);
  EXPECT_EQ(ballot.group.view(), kind->mausNetGroup);
  // The new text names no limit, so the limit is reset and not carried over from the old record.
  EXPECT_EQ(ballot.votesPerVoter, state::kVotesNotGiven);
  // 3 weeks are kept as 3 * 7 = 21 days, a length and not a day of the month, since the ballot has
  // not been started.
  EXPECT_EQ(ballot.endDate.day, 21);
  EXPECT_EQ(ballot.items[2].ident.view(), "ENTH");
  EXPECT_EQ(ballot.state, state::BallotState::kCreated);

  // Anybody with the key may change it, and gets the class and board of his kind's rules.
  Run({PrivateMail("Lea @ TEST", Say("Ändere CFV: Wahl"), kNewText)});
  // One line after two runs: the outcomes are those of the latest run only.
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV wurde geändert")}));
  EXPECT_EQ(Ballots()[0].eligibility, kind->otherChangeClass);
  EXPECT_EQ(Ballots()[0].group.view(), kind->otherChangeGroup);
}

// Four refusals for different reasons share one run. The files are compared as bytes at the end,
// so a write by any of the four would show.
TEST_P(BallotChangeTest, RefusedChangesLeaveRecordAndTextAsTheyWere) {
  const std::string datafile = box.ReadBytes("TALLYRIX.DAT");
  const std::string text = box.ReadBytes(Say("QZ_CFV00.TXT"));
  Lines wrongKey = kNewText;
  // Differs from the right key in letter case only, which pins that keys are compared exactly.
  wrongKey[0] = "Key: wahl-1997";
  // Leaves out the key line; the answer is the same as for a wrong key.
  const Lines noKey(kNewText.begin() + 1, kNewText.end());
  Lines tooShort = kNewText;
  // Takes the place of the duration line: a fixed last day has to meet the 7-day minimum too.
  tooShort[1] = "Letzte Stimmabgabe: 21.03.2024";
  Run({PrivateMail(kLeader, Say("Ändere CFV: Wahl"), wrongKey),
       PrivateMail(kLeader, Say("Ändere CFV: Wahl"), noKey),
       PrivateMail(kLeader, Say("Ändere CFV: Wahl"), tooShort),
       PrivateMail(kLeader, Say("Ändere CFV: Unbekannt"), kNewText)});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 4u);
  EXPECT_EQ(Text(infile[0]), (Lines{"Fehler: Sie haben nicht den korrekten Schlüssel angegeben."}));
  EXPECT_EQ(Text(infile[1]), (Lines{"Fehler: Sie haben nicht den korrekten Schlüssel angegeben."}));
  EXPECT_EQ(Text(infile[2]), (Lines{Say("Fehler: Ein CFV muß mindestens 7 Tage laufen.")}));
  EXPECT_EQ(Text(infile[3]), (Lines{Say("Nicht gefunden: Ändere CFV: Unbekannt")}));
  EXPECT_EQ(Outcomes(),
            (Lines{"   falscher Schlüssel", "   falscher Schlüssel",
                   "   falsche oder unvollständige Angaben", Say("   CFV nicht gefunden")}));
  EXPECT_EQ(box.ReadBytes("TALLYRIX.DAT"), datafile);
  EXPECT_EQ(box.ReadBytes(Say("QZ_CFV00.TXT")), text);
  EXPECT_FALSE(box.Exists(Say("QZ_CFV00.$TX")));
}

TEST_P(BallotChangeTest, RunningAndEndedBallotsAreRefusedStoppedOnesChanged) {
  // Wahl stays at index 0, so the three added ballots stand at 1 to 3 and the stopped one is read
  // back as index 3.
  std::vector<state::BallotRecord> ballots = Ballots();
  ballots.push_back(Stored("Läuft", state::BallotState::kRunning, 10));
  ballots.push_back(Stored("Vorbei", state::BallotState::kEnded, 11));
  ballots.push_back(Stored("Gestoppt", state::BallotState::kStopped, 12));
  WriteBallots(ballots);
  Lines text = {"Key: GEHEIMSCHLUESSEL", "[JA]"};
  // The mail to the running ballot has no key at all, yet the answer is about the state: the state
  // is checked before the key.
  Run({PrivateMail(kLeader, Say("Ändere CFV: Läuft"), {"x"}),
       PrivateMail(kLeader, Say("Ändere CFV: Vorbei"), text),
       PrivateMail(kLeader, Say("Ändere CFV: Gestoppt"), text)});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 3u);
  EXPECT_EQ(Text(infile[0]), (Lines{Say("Fehler: Der CFV läuft bereits.")}));
  EXPECT_EQ(Text(infile[1]), (Lines{Say("Fehler: Der CFV ist bereits beendet.")}));
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV läuft bereits."), Say("   CFV bereits beendet."),
                               Say("   CFV wurde geändert")}));
  // A change does not turn a stopped ballot back into a newly created one.
  EXPECT_EQ(Ballots()[3].state, state::BallotState::kStopped);
  // The test never wrote this file, so its content comes from the change alone.
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV12.TXT")), (Lines{"[JA]"}));
}

// The new text cannot take the old one's place (here a directory stands there): the
// ballot keeps its record, and no new file is left behind.
TEST_P(BallotChangeTest, AFailingTextReplacementKeepsTheBallotAsItWas) {
  const std::string datafile = box.ReadBytes("TALLYRIX.DAT");
  std::filesystem::remove(box.path() + Say("/QZ_CFV00.TXT"));
  std::filesystem::create_directory(box.path() + Say("/QZ_CFV00.TXT"));
  // A file inside keeps the directory from being empty, so it cannot simply be removed or
  // replaced.
  box.WriteLines(Say("QZ_CFV00.TXT/INHALT"), {"x"});
  Run({PrivateMail(kLeader, Say("Ändere CFV: Wahl"), kNewText)});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 1u);
  EXPECT_EQ(Text(infile[0]),
            (Lines{Say("Fehler: Der neue Text konnte nicht gespeichert werden; der "
                       "CFV bleibt unverändert.")}));
  EXPECT_EQ(Errors(),
            (Lines{Say(" * (DoChangeCfv): CFV-Text 'QZ_CFV00.TXT' konnte nicht ersetzt werden!")}));
  // The failure is logged as an error and gets no outcome line.
  EXPECT_EQ(Outcomes(), Lines{});
  // The record may be stored only once the new text is in place; otherwise it would list items
  // that the old text does not have.
  EXPECT_EQ(box.ReadBytes("TALLYRIX.DAT"), datafile);
  EXPECT_FALSE(box.Exists(Say("QZ_CFV00.$TX")));
}

// A run killed while it wrote the new text leaves that file beside the old one; the ballot
// is the old one, and the next change writes over the leftover.
TEST_P(BallotChangeTest, AKilledTextReplacementKeepsTheBallotAsItWas) {
  box.WriteLines(Say("QZ_CFV00.$TX"), {"Halb geschrieben", "[X"});
  // A start publishes the ballot's text, which shows which of the two files is read.
  Run({PrivateMail(kLeader, Say("Starte CFV: Wahl"), {"Key: WAHL-1997"})});
  const auto infile = box.Infile();
  // The first mail answers the sender, the second is the publication.
  ASSERT_EQ(infile.size(), 2u);
  const Lines publication = Text(infile[1]);
  EXPECT_NE(std::find(publication.begin(), publication.end(), "Wer soll die Box leiten?"),
            publication.end());
  EXPECT_EQ(std::find(publication.begin(), publication.end(), "Halb geschrieben"),
            publication.end());

  // Written again so that the change meets a leftover whatever the start did with the first one.
  box.WriteLines(Say("QZ_CFV00.$TX"), {"Halb geschrieben", "[X"});
  std::vector<state::BallotRecord> ballots = Ballots();
  // The start left the ballot running, and a running ballot refuses changes.
  ballots[0].state = state::BallotState::kStopped;
  WriteBallots(ballots);
  Run({PrivateMail(kLeader, Say("Ändere CFV: Wahl"), kNewText)});
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV wurde geändert")}));
  EXPECT_EQ(box.ReadLines(Say("QZ_CFV00.TXT")), (Lines{"Neue Frage?", "[JA] [NEIN] [ENTH]"}));
  EXPECT_FALSE(box.Exists(Say("QZ_CFV00.$TX")));
}

TEST_P(BallotChangeTest, DeletingMovesTheLaterBallotsDownAndRemovesBothFiles) {
  // Wahl has number 00, so B to E get 01 to 04. D, with number 03, has one ballot behind it that
  // must move.
  Run({PrivateMail(kLeader, Say("Neuer CFV: B"), {"Key: KB", "[JA]"}),
       PrivateMail(kLeader, Say("Neuer CFV: C"), {"Key: KC", "[JA]"}),
       PrivateMail(kLeader, Say("Neuer CFV: D"), {"Key: KD", "[JA]"}),
       PrivateMail(kLeader, Say("Neuer CFV: E"), {"Key: KE", "[JA]"})});
  ASSERT_EQ(Ballots().size(), 5u);
  // Without these checks the later ones for absence would also pass if the files had never
  // existed.
  ASSERT_TRUE(box.Exists(Say("QZ_CFV03.TXT")));
  ASSERT_TRUE(box.Exists(Say("QZ_CFV03.VOT")));
  // The key alone gives the right to delete: the sender is not the one who created the ballot, and
  // the key line need not come first.
  Run({PrivateMail("Lea @ TEST", Say("Lösche CFV: D"), {"Hallo", "Key: KD"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 1u);
  EXPECT_EQ(Text(infile[0]), (Lines{"", Say("OK. Der CFV wurde gelöscht")}));
  EXPECT_EQ(Outcomes(), (Lines{Say("   CFV gelöscht: D")}));
  EXPECT_FALSE(box.Exists(Say("QZ_CFV03.TXT")));
  EXPECT_FALSE(box.Exists(Say("QZ_CFV03.VOT")));
  Lines names;
  for (const state::BallotRecord& ballot : Ballots()) names.emplace_back(ballot.name.view());
  EXPECT_EQ(names, (Lines{"Wahl", "B", "C", "E"}));
  // E moves from slot 4 to slot 3 but keeps its files numbered 04. Slot and file number can
  // differ, so neither may be worked out from the other.
  EXPECT_EQ(Ballots()[3].textFile.view(), Say("QZ_CFV04.TXT"));
  EXPECT_TRUE(box.Exists(Say("QZ_CFV04.TXT")));
  EXPECT_TRUE(box.Exists(Say("QZ_CFV04.VOT")));
}

TEST_P(BallotChangeTest, DeleteRefusalsAndEndedBallots) {
  std::vector<state::BallotRecord> ballots = Ballots();
  ballots.push_back(Stored("Läuft", state::BallotState::kRunning, 10));
  ballots.push_back(Stored("Vorbei", state::BallotState::kEnded, 11));
  // The other kind's ballot of the same name is not this kind's.
  state::BallotRecord other = Stored("Wahl", state::BallotState::kCreated, 12);
  // The exclusive or flips the CFO bit, which gives the opposite kind whichever kind is under
  // test.
  other.flags = kind->flags ^ state::kFlagCfo;
  ballots.push_back(other);
  WriteBallots(ballots);
  // Only the vote file is written. Deleting this ballot must work although its text file does not
  // exist.
  box.WriteLines(Say("QZ_CFV11.VOT"), {"Stimme"});
  // The first mail has the right key followed by a wrong one and is refused, so the last key line
  // counts.
  Run({PrivateMail(kLeader, Say("Lösche CFV: Wahl"), {"Key: WAHL-1997", "Key: falsch"}),
       PrivateMail(kLeader, Say("Lösche CFV: Läuft"), {"Key: GEHEIMSCHLUESSEL"}),
       PrivateMail(kLeader, Say("Lösche CFV: Vorbei"), {"Key: GEHEIMSCHLUESSEL"}),
       PrivateMail(kLeader, Say("Lösche CFV: Neu"), {"Key: GEHEIMSCHLUESSEL"})});
  const auto infile = box.Infile();
  ASSERT_EQ(infile.size(), 4u);
  EXPECT_EQ(Text(infile[0]), (Lines{"", "Sie haben nicht den korrekten Schlüssel angegeben."}));
  EXPECT_EQ(Text(infile[1]), (Lines{"", kind->deleteRunning, "",
                                    Say("Mit 'Beende CFV:' können Sie ihn vorzeitig beenden.")}));
  EXPECT_EQ(Text(infile[3]), (Lines{Say("Nicht gefunden: Lösche CFV: Neu")}));
  EXPECT_EQ(Outcomes(), (Lines{"   falscher Schlüssel", kind->deleteRunningLog,
                               Say("   CFV gelöscht: Vorbei"), Say("   CFV nicht gefunden")}));
  EXPECT_FALSE(box.Exists(Say("QZ_CFV11.VOT")));
  Lines names;
  for (const state::BallotRecord& ballot : Ballots()) names.emplace_back(Utf8(ballot.name));
  // The first Wahl survived the wrong key, the second belongs to the other kind. The names are
  // converted to UTF-8 here because one has an umlaut.
  EXPECT_EQ(names, (Lines{"Wahl", "Läuft", "Wahl"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BallotChangeTest, ::testing::ValuesIn(kBallotKinds), KindName);

}  // namespace
}  // namespace program_test
