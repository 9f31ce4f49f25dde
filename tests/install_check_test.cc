// Whole-program tests of tallyrix-check: the sample box as an operator installs it, checked
// clean, and each problem the check reports, one at a time.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "state/ballot_table.h"
#include "state/user_record.h"
#include "tests/harness.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace program_test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// What a directory holds, as far as a program could have changed it: every entry with its
// type, mode, modification time and, for files, its bytes. The directories' own times tell
// whether anything was created or removed in them, even when it is gone again.
struct Entry {
  fs::file_type type;
  mode_t mode;
  // Kept with its nanoseconds, so a file rewritten with the same bytes within the same second can
  // still show as changed. The access time is not recorded, because merely reading a file may move
  // it.
  timespec modified;
  std::string bytes;

  // Spelled out because timespec has no operator== of its own, so a defaulted comparison would be
  // deleted. A new field of Entry has to be added here by hand, or a difference in it goes
  // unnoticed.
  bool operator==(const Entry& o) const {
    return type == o.type && mode == o.mode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && bytes == o.bytes;
  }
};
using Snapshot = std::map<std::string, Entry>;

Entry EntryOf(const fs::path& path) {
  // lstat and symlink_status both describe a link itself and not its target, so type, mode and
  // time belong to the same object. Bytes are read for regular files alone; for a directory or a
  // link they stay empty.
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  Entry e{fs::symlink_status(path).type(), st.st_mode, st.st_mtim, {}};
  if (e.type == fs::file_type::regular) {
    std::ifstream in(path, std::ios::binary);
    e.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return e;
}

Snapshot SnapshotOf(const std::string& dir) {
  // The recursive iterator does not return the directory it starts in, so that one is entered as
  // ".". Without it, a file created and removed again at the top level would leave no trace in the
  // snapshot.
  Snapshot s = {{".", EntryOf(dir)}};
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    // Keys are relative to dir, and the map sorts them, so two snapshots compare equal whatever
    // order the iterator returned the entries in.
    s[fs::relative(e.path(), dir).string()] = EntryOf(e.path());
  }
  return s;
}

// The lines that name a problem (" * " in front), without that mark.
Lines Problems(const RunResult& result) {
  Lines problems;
  for (const std::string& line : result.ConsoleLines()) {
    if (line.starts_with(" * ")) problems.push_back(line.substr(3));
  }
  return problems;
}

std::string MuserFile() {
  state::UserRecord user;
  user.mark = state::kSysopUserMark;
  text::Assign(user.firstName, "Anna");
  text::Assign(user.surname, "Beispiel");
  user.payingMark = 1;
  // The file consists of this one encoded record, which is why the check reports "1 Benutzer". The
  // string is built with an explicit size, since a zero byte in the record would otherwise end it
  // early.
  std::array<char, state::kUserRecordSize> bytes{};
  state::EncodeUserRecord(user, bytes);
  return std::string(bytes.data(), bytes.size());
}

// "Zeile <n>" of the line of a sample box file that begins with key; for an empty key, of a
// line appended to the file.
std::string SampleLine(const std::string& file, const std::string& key) {
  std::ifstream in(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box/" + file, std::ios::binary);
  // Counts from 1. A match leaves the loop with n at that line; without one, n ends one above the
  // number of lines, so an appended line to a file of 40 lines is "Zeile 41". It reads the source
  // tree's copy, whose numbers hold for the box because Set replaces an existing line in place.
  int n = 1;
  for (std::string line; std::getline(in, line); ++n) {
    if (!key.empty() && line.starts_with(key)) break;
  }
  return "Zeile " + std::to_string(n);
}

// The sample box of the source tree as an operator installs it, with the box's own files,
// one running CFV with two votes, and vote leaders from both sources.
struct SampleBox {
  SampleBox() {
    // The copy comes first, since the rest of the constructor replaces or removes parts of it. The
    // result must give no problem at all: the tests below add one fault and expect exactly that
    // one to be reported.
    fs::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box", box.path(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::remove(box.path() + "/OUTFILE.TXT");
    box.environment["MAUSPATH"] = box.path();
    box.WriteBytes("MAUSVAR.DAT", MausVarFile("DEMO"));
    box.WriteBytes("MUSER.DAT", MuserFile());
    // The two marks in front appear in the check's table: "+" as "AL-Liste" and "1" as "AL-Liste,
    // einmalig". The third leader comes from AL.0.Name in the settings, set further down.
    box.WriteLines("TALLYRIX.ALS", {"+:Bert Muster @ DEMO", "1:Carla Frei @ NORD"});
    state::BallotRecord ballot = SampleBallot("Neues Brett", "QZABCDEF00");
    text::Assign(ballot.group, "MAUS.TREFFEN");
    // The record, its text file and its vote file belong together. Without the record the two
    // files would be reported as belonging to no ballot; without one of the files the check would
    // report that file as missing.
    box.WriteBytes("TALLYRIX.DAT", DatafileBytes({BallotBytes(ballot)}));
    box.WriteLines("QZ_CFV01.TXT", {"Soll es ein Brett MAUS.TREFFEN geben?", "[JA] Ja"});
    // Three lines of two voters: Anna changed her mind.
    box.WriteLines("QZ_CFV01.VOT", {"12.03.2024 10:00:00 | Anna Beispiel @ DEMO | JA",
                                    "13.03.2024 10:00:00 | Bert Muster @ DEMO | NEIN",
                                    "14.03.2024 10:00:00 | Anna Beispiel @ DEMO | NEIN"});
    // The operator has put his own box and leader in place of the skeleton's samples.
    Set("AL.0.Name", "'Dora Eigen @ DEMO'");
    // Replaces the sample description of the box DEMO. The file must exist with other entries than
    // the sample's: both a missing description of the own box and an unchanged sample are
    // problems.
    box.WriteLines("CONF/DEMO.EXP", {"%B Dora Eigen", "%S Bert Muster"});
    fs::remove(box.path() + "/CONF/NORD.EXP");
    fs::remove(box.path() + "/CONF/NORD2.EXP");
  }

  // The key's line of the settings file (one that begins with the key) becomes
  // "key := value;"; a key without a line gets one at the end.
  void Set(const std::string& key, const std::string& value) const {
    // Works on the raw bytes in code page 437, so the new line is converted before it goes in. The
    // value is written as given: a text has to bring its own quotes, as in Set("TmpPath",
    // "'TMP'").
    std::string bytes = box.ReadBytes("TALLYRIX.CFG");
    const std::string line = text::Utf8ToCp437(key + " := " + value + ";");
    for (std::size_t at = bytes.find("\n" + key); at != std::string::npos;
         at = bytes.find("\n" + key, at + 1)) {
      // The key must end here, before a blank or a colon. Otherwise a key would also match a
      // longer one that begins with it, and the wrong setting would be overwritten; such a hit is
      // passed over and the search goes on.
      const char behind = bytes[at + 1 + key.size()];
      if (behind != ' ' && behind != ':') continue;
      const std::size_t end = bytes.find("\r\n", at + 1);
      // Replaces from behind the LF up to, but not including, the CR. The line end stays, and so
      // does the number of lines that SampleLine relies on. The search returns after the first
      // hit.
      box.WriteBytes("TALLYRIX.CFG", bytes.replace(at + 1, end - at - 1, line));
      return;
    }
    box.WriteBytes("TALLYRIX.CFG", bytes + line + "\r\n");
  }

  Box box;
};

TEST(InstallCheckTest, CleanSampleBoxShowsItsStateAndChangesNothing) {
  SampleBox s;
  const Box& box = s.box;
  // A settings file found elsewhere, named as the box would name it, reads as well.
  fs::create_directory(box.path() + "/Settings");
  // The arguments below name this file with a backslash and in other letter cases,
  // "settings\box.cfg" and "SETTINGS\BOX.CFG", and both must lead to Settings/Box.cfg. At its
  // usual place there is no settings file any more.
  fs::rename(box.path() + "/TALLYRIX.CFG", box.path() + "/Settings/Box.cfg");
  // Names that only look like the program's: no ballot file, help text or leftover.
  box.WriteLines("QZ_CFV1.VOT", {});
  // Each of these names misses a pattern by a little: one digit instead of two, an extension that
  // no ballot file has, seven letters where a count's temporary file such as QWERTZUI has eight,
  // and a help file that is not .TXT.
  box.WriteLines("QZ_CFV02.BAK", {});
  box.WriteLines("ABCDEFG", {});
  box.WriteLines("HELP/LIESMICH.DOC", {});
  // Taken after the last change by the test itself and compared after each of the two runs. A file
  // written by the check, or one created and deleted again, makes the comparison fail.
  const Snapshot before = SnapshotOf(box.path());
  for (const Lines& arguments : {Lines{"/csettings\\box.cfg"},
                                 Lines{"/cSETTINGS\\BOX.CFG", "-DEBUG", "-LOGTOSTDOUT", "/q"}}) {
    const RunResult result = box.RunCheck(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.console;
    EXPECT_EQ(result.errors, "");
    // The whole output is compared, so a changed word, blank or column width fails here. Two
    // voters are counted from three lines, because Anna voted twice. With two days of grace after
    // 31.12.2099, the ballot ends on the next day, 03.01.2100.
    EXPECT_EQ(result.ConsoleLines(),
              (Lines{
                  " Tallyrix 0.97ß: Prüfung der Installation",
                  "",
                  " Box: DEMO",
                  " Userdatei 'MUSER.DAT': 1 Benutzer",
                  "",
                  " Abstimmungsleiter:",
                  "   Dora Eigen @ DEMO   Einstellungen",
                  "   Bert Muster @ DEMO  AL-Liste",
                  "   Carla Frei @ NORD   AL-Liste, einmalig",
                  "",
                  " Abstimmungen:",
                  "   Art  Name         Zustand  Ende        Brett         Berechtigung  Wähler",
                  "   CFV  Neues Brett  läuft    31.12.2099  MAUS.TREFFEN  MausNet       2",
                  "        Dateien: QZ_CFV01.TXT, QZ_CFV01.VOT; beendet am 03.01.2100, entfernt "
                  "am 31.01.2100",
                  "",
                  " Keine Probleme gefunden.",
              }));
    EXPECT_EQ(result.console.find("GEHEIMSCHLUESSEL"), std::string::npos) << "never the key";
    EXPECT_EQ(SnapshotOf(box.path()), before) << "the check wrote into the box";
  }
}

TEST(InstallCheckTest, BallotsOfBothKindsInEveryState) {
  SampleBox s;
  const Box& box = s.box;
  std::vector<std::string> records;
  const struct {
    const char* name;
    bool cfo;
    state::BallotState state;
    // Holds either the last voting day or a running time. {9999, 99, 21} is no date but the
    // running time of 21 days, shown as "Laufzeit 21 Tage".
    dates::Date end;
    state::Eligibility eligibility;
  } ballots[] = {
      {"Erste", false, state::BallotState::kCreated, {9999, 99, 21}, state::Eligibility::kAllUsers},
      {"Zweite",
       true,
       state::BallotState::kRunning,
       {2024, 3, 29},
       state::Eligibility::kLocalUsers},
      {"Dritte", false, state::BallotState::kStopped, {2024, 3, 1}, state::Eligibility::kSysops},
      {"Vierte", true, state::BallotState::kEnded, {2024, 2, 1}, state::Eligibility::kOperators},
  };
  int n = 0;
  for (const auto& b : ballots) {
    state::BallotRecord ballot = SampleBallot(b.name, "QZ" + std::to_string(n));
    if (b.cfo) ballot.flags |= state::kFlagCfo;
    ballot.state = b.state;
    ballot.endDate = b.end;
    ballot.eligibility = b.eligibility;
    // Raises n as a side effect: SampleBallot above still got the old value, while the file names
    // and the vote lines below use the new one. The second ballot gets QZ_CFO02. One digit behind
    // the fixed 0 is enough for up to nine ballots.
    const std::string base = std::string(b.cfo ? "QZ_CFO0" : "QZ_CFV0") + std::to_string(++n);
    text::Assign(ballot.textFile, base + ".TXT");
    text::Assign(ballot.voteFile, base + ".VOT");
    box.WriteLines(base + ".TXT", {"Text"});
    // The n-th ballot has n - 1 lines, of voters who each vote up to twice.
    std::string votes;
    for (int line = 1; line < n; ++line) {
      votes += "1" + std::to_string(line) + ".03.2024 10:00:00 | Wähler " +
               std::to_string(line / 2) + " @ DEMO | JA\r\n";
    }
    // The fourth vote file ends in a piece of text without a line end. It must not add a voter:
    // the table still expects 2 for this ballot.
    box.WriteBytes(base + ".VOT", text::Utf8ToCp437(votes) + (n == 4 ? "ohne Zeilenende" : ""));
    records.push_back(BallotBytes(ballot));
  }
  // A ballot's side file is one of its files.
  box.WriteLines("QZ_CFV03.REG", {});
  box.WriteBytes("TALLYRIX.DAT", DatafileBytes(records));
  const RunResult result = box.RunCheck();
  EXPECT_EQ(result.exitCode, 0) << result.console;
  const Lines lines = result.ConsoleLines();
  const auto table = std::find(lines.begin(), lines.end(), " Abstimmungen:");
  ASSERT_NE(table, lines.end());
  // Ended two days (VoteGraceDays) after the last voting day, removed 30 days after it,
  // whatever the state; never while it holds a running time.
  EXPECT_EQ(Lines(table + 1, table + 10),
            (Lines{
                "   Art  Name    Zustand   Ende              Brett      Berechtigung  Wähler",
                "   CFV  Erste   angelegt  Laufzeit 21 Tage  MAUS.INFO  Alle          0",
                "        Dateien: QZ_CFV01.TXT, QZ_CFV01.VOT",
                "   CFO  Zweite  läuft     29.03.2024        MAUS.INFO  lokal         1",
                "        Dateien: QZ_CFO02.TXT, QZ_CFO02.VOT; beendet am 01.04.2024, entfernt am "
                "29.04.2024",
                "   CFV  Dritte  gestoppt  01.03.2024        MAUS.INFO  Sysop         2",
                "        Dateien: QZ_CFV03.TXT, QZ_CFV03.VOT, QZ_CFV03.REG; entfernt am 01.04.2024",
                "   CFO  Vierte  beendet   01.02.2024        MAUS.INFO  Betreiber     2",
                "        Dateien: QZ_CFO04.TXT, QZ_CFO04.VOT; entfernt am 03.03.2024",
            }));
}

TEST(InstallCheckTest, BoxWithoutBallotsOrLeaders) {
  SampleBox s;
  const Box& box = s.box;
  fs::remove(box.path() + "/TALLYRIX.DAT");
  fs::remove(box.path() + "/TALLYRIX.ALS");
  // The ballot's files have to go together with the data file. Left behind, they would be reported
  // as belonging to no ballot, and the box would no longer pass without a problem.
  fs::remove(box.path() + "/QZ_CFV01.TXT");
  fs::remove(box.path() + "/QZ_CFV01.VOT");
  const std::string settings = box.ReadBytes("TALLYRIX.CFG");
  // Cuts the settings off at the first vote leader, so that line and whatever follows it are gone.
  // Together with the removed list file this leaves no source for leaders.
  box.WriteBytes("TALLYRIX.CFG", settings.substr(0, settings.find("AL.0.Name")));
  const RunResult result = box.RunCheck();
  EXPECT_EQ(result.exitCode, 0) << result.console;
  EXPECT_EQ(result.ConsoleLines(), (Lines{
                                       " Tallyrix 0.97ß: Prüfung der Installation",
                                       "",
                                       " Box: DEMO",
                                       " Userdatei 'MUSER.DAT': 1 Benutzer",
                                       "",
                                       " Abstimmungsleiter:",
                                       "   (keine)",
                                       "",
                                       " Abstimmungen:",
                                       "   (keine; der nächste Lauf legt das Datenfile an)",
                                       "",
                                       " Keine Probleme gefunden.",
                                   }));
  // The output announces that the next run creates the data file. The check itself must not do so.
  EXPECT_FALSE(box.Exists("TALLYRIX.DAT"));
}

// Each problem alone: the check names it in one line and ends with exit code 1.
TEST(InstallCheckTest, EachProblemIsReported) {
  // <BOX> stands for the directory of the case's box.
  const std::string mausVar = "<BOX>\\MAUSVAR.DAT";
  // The limits are tried one step outside the allowed range: 1026 below 1027, 6 below 7, 8 above 7
  // and 86401 above 86400. Messages that name a line of a sample file compute its number, so the
  // samples may grow without a change here.
  const struct {
    std::string what;
    // Spoils a box that was clean before. It must cause exactly one message, so a case that would
    // bring about a second problem has to prevent it, as the temporary file's case does by
    // creating its directory.
    std::function<void(SampleBox&)> spoil;
    std::string problem;
  } cases[] = {
      {"a line without assignment",
       [](SampleBox& t) {
         t.box.WriteBytes("TALLYRIX.CFG", t.box.ReadBytes("TALLYRIX.CFG") + "kaputt\r\n");
       },
       "Fehler in TALLYRIX.CFG, " + SampleLine("TALLYRIX.CFG", "") + ": Zuweisung fehlt: kaputt"},
      {"a malformed number", [](SampleBox& t) { t.Set("MailLimitNet", "zehn"); },
       "Fehler in TALLYRIX.CFG, " + SampleLine("TALLYRIX.CFG", "MailLimitNet") +
           ": Angeforderte Variable enthält keine LONGINT-Zahl: MAILLIMITNET"},
      {"a part smaller than a line", [](SampleBox& t) { t.Set("MaxMessageSize", "1026"); },
       "MaxMessageSize ist 1026, erlaubt sind 1027 bis 2147483647 (so lang kann eine Zeile einer "
       "Mail werden, längere Zeilen bekämen je einen eigenen Teil)"},
      {"a negative mail limit", [](SampleBox& t) { t.Set("MailLimitLocal", "-1"); },
       "MailLimitLocal ist -1, erlaubt sind 0 bis 2147483647 (ein negativer Wert wirkt wie 0: "
       "keine Grenze)"},
      {"a CFO running time below the minimum",
       [](SampleBox& t) { t.Set("DefaultTimeoutCFO", "6"); },
       "DefaultTimeoutCFO ist 6, erlaubt sind 7 bis 65535 (ein CFO-Text ohne Ende würde "
       "abgelehnt, jede Abstimmung läuft mindestens so lange)"},
      {"a grace of more than a week", [](SampleBox& t) { t.Set("VoteGraceDays", "8"); },
       "VoteGraceDays ist 8, erlaubt sind 0 bis 7 (ein größerer Wert wirkt wie 7)"},
      {"a lock wait beyond a day", [](SampleBox& t) { t.Set("LockWaitSeconds", "86401"); },
       "LockWaitSeconds ist 86401, erlaubt sind 0 bis 86400 (so lange wartet ein Lauf höchstens "
       "auf das Ende eines anderen; ein Wert außerhalb wirkt wie die nächste Grenze)"},
      {"a copy address longer than its field",
       [](SampleBox& t) { t.Set("CopyToCFOs", "'" + std::string(130, 'a') + "'"); },
       "CopyToCFOs ist länger als 127 Zeichen und wird gekürzt zu '" + std::string(127, 'a') + "'"},
      {"a missing signature file", [](SampleBox& t) { t.Set("Signature", "'@SIGNATUR.TXT'"); },
       "Signature: Datei 'SIGNATUR.TXT' fehlt oder ist nicht lesbar: die Mails bleiben ohne "
       "Signatur"},
      {"a missing legend file", [](SampleBox& t) { t.Set("HelpListLegend", "'@LEGENDE.TXT'"); },
       "HelpListLegend: Datei 'LEGENDE.TXT' fehlt oder ist nicht lesbar: die Liste der "
       "Hilfetexte bleibt ohne Legende"},
      {"a missing log directory", [](SampleBox& t) { t.Set("LogPath", "'LOG'"); },
       "LogPath: Verzeichnis 'LOG\\' fehlt: das Logfile kann nicht geöffnet werden, jeder Lauf "
       "bricht ab"},
      {"a missing temporary directory", [](SampleBox& t) { t.Set("TmpPath", "'C:\\TEMP'"); },
       "TmpPath: Verzeichnis 'C:\\TEMP\\' fehlt: die Auszählung kann ihre temporären Dateien "
       "nicht anlegen"},
      {"a missing template",
       [](SampleBox& t) { fs::remove(t.box.path() + "/TEMPLATE/O_BREAK.TXT"); },
       "Antwortvorlage 'TEMPLATE\\O_BREAK.TXT' fehlt oder ist nicht lesbar: diese Antwort "
       "entfällt"},
      {"a missing template directory",
       [](SampleBox& t) { fs::remove_all(t.box.path() + "/TEMPLATE"); },
       "TemplatePath: Verzeichnis 'TEMPLATE\\' fehlt: keine der Antwortvorlagen ist da"},
      {"a help entry whose text is missing",
       [](SampleBox& t) { fs::remove(t.box.path() + "/HELP/ALTEAM.TXT"); },
       "Hilfetext 'AL-Team': Datei 'HELP\\ALTEAM.TXT' fehlt oder ist nicht lesbar: er wird "
       "nicht verschickt"},
      {"the general help text missing",
       [](SampleBox& t) { fs::remove(t.box.path() + "/HELP/HELP.TXT"); },
       "Hilfetext 'Hilfe': Datei 'HELP\\HELP.TXT' fehlt oder ist nicht lesbar: er wird nicht "
       "verschickt"},
      {"an error in the help-text list",
       [](SampleBox& t) {
         t.box.WriteBytes("HELP/VOTEHELP.CFG",
                          t.box.ReadBytes("HELP/VOTEHELP.CFG") + "Help.3.Command := ;\r\n");
       },
       "Fehler in VOTEHELP.CFG, " + SampleLine("HELP/VOTEHELP.CFG", "") + ": Leere Zuweisung: "},
      {"a missing MAUSVAR.DAT", [](SampleBox& t) { fs::remove(t.box.path() + "/MAUSVAR.DAT"); },
       "Boxdatei '" + mausVar +
           "' fehlt oder ist nicht lesbar: der Name der Box ist unbekannt, kein Absender gilt "
           "als lokal"},
      {"a MAUSVAR.DAT without box name",
       [](SampleBox& t) { t.box.WriteBytes("MAUSVAR.DAT", MausVarFile("")); },
       "Boxdatei '" + mausVar + "' nennt keinen Boxnamen: kein Absender gilt als lokal"},
      {"a missing MUSER.DAT", [](SampleBox& t) { fs::remove(t.box.path() + "/MUSER.DAT"); },
       "Userdatei 'MUSER.DAT' fehlt oder ist nicht lesbar: zahlende User und Sysops der Box "
       "werden nicht erkannt"},
      {"a missing .EXP directory", [](SampleBox& t) { fs::remove_all(t.box.path() + "/CONF"); },
       "ConfPath: Verzeichnis 'CONF\\' fehlt: ohne die .EXP-Dateien werden Sysops und "
       "Betreiber nicht erkannt"},
      {"a data file of the wrong format",
       [](SampleBox& t) {
         // The ballot's text and vote file are still in the box, yet the expected result is the
         // wrong format alone: while the data file cannot be read, they are not reported as
         // belonging to no ballot.
         t.box.WriteBytes("TALLYRIX.DAT",
                          DatafileBytes({BallotBytes(SampleBallot("Neues Brett", "Q"))}, "0200"));
       },
       "Datenfile 'TALLYRIX.DAT' hat ein falsches Format: ein Lauf mit Abstimmungen endet mit "
       "Exit-Code 128"},
      {"a missing ballot text", [](SampleBox& t) { fs::remove(t.box.path() + "/QZ_CFV01.TXT"); },
       "CFV 'Neues Brett': Textdatei 'QZ_CFV01.TXT' fehlt"},
      {"a missing vote file", [](SampleBox& t) { fs::remove(t.box.path() + "/QZ_CFV01.VOT"); },
       "CFV 'Neues Brett': Stimmdatei 'QZ_CFV01.VOT' fehlt"},
      {"the box's own description missing",
       [](SampleBox& t) { fs::remove(t.box.path() + "/CONF/DEMO.EXP"); },
       "Boxbeschreibung 'CONF\\DEMO.EXP' der eigenen Box fehlt: ihre Sysops und Betreiber "
       "werden nicht erkannt"},
      {"the skeleton's sample leader",
       [](SampleBox& t) { t.Set("AL.0.Name", "'Anna Beispiel @ demo'"); },
       "Abstimmungsleiter 'Anna Beispiel @ demo' (Einstellungen) ist noch das Beispiel des "
       "Skeletts: wer unter diesem Namen schreibt, leitet Abstimmungen"},
      {"a sample description, its comments changed",
       [](SampleBox& t) {
         t.box.WriteLines("CONF/NORD.EXP",
                          {"; Beschreibung", "%S Carla Frei", "%g Anna Beispiel @ DEMO ; x"});
       },
       "Boxbeschreibung 'CONF\\NORD.EXP' ist noch das Beispiel des Skeletts: ihre Angaben "
       "gelten für die Box NORD"},
      {"the skeleton's second name",
       [](SampleBox& t) {
         fs::copy_file(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box/CONF/NORD2.EXP",
                       t.box.path() + "/CONF/NORD2.EXP");
       },
       "Boxbeschreibung 'CONF\\NORD2.EXP' ist noch das Beispiel des Skeletts: ihre Angaben "
       "gelten für die Box NORD2"},
      {"a vote file of no ballot", [](SampleBox& t) { t.box.WriteLines("qz_cfo03.vot", {}); },
       "Datei 'qz_cfo03.vot' gehört zu keiner Abstimmung: das Datenfile nennt sie nicht"},
      {"a side file of no ballot", [](SampleBox& t) { t.box.WriteLines("QZ_CFV102.REG", {}); },
       "Datei 'QZ_CFV102.REG' gehört zu keiner Abstimmung: das Datenfile nennt sie nicht"},
      {"a help text of no entry", [](SampleBox& t) { t.box.WriteLines("HELP/ALT.TXT", {}); },
       "Datei 'HELP\\ALT.TXT' gehört zu keinem Hilfetext: kein Eintrag der Hilfeliste nennt "
       "sie"},
      {"a replacement left in the box", [](SampleBox& t) { t.box.WriteLines("TALLYRIX.$DA", {}); },
       "Datei 'TALLYRIX.$DA' ist von einem abgebrochenen Lauf übrig: sie kann gelöscht werden"},
      {"a replacement left among the help texts",
       [](SampleBox& t) { t.box.WriteLines("HELP/ABSTIMM.$TX", {}); },
       "Datei 'HELP\\ABSTIMM.$TX' ist von einem abgebrochenen Lauf übrig: sie kann gelöscht "
       "werden"},
      {"a count's temporary file",
       [](SampleBox& t) {
         t.Set("TmpPath", "'TMP'");
         // TmpPath now names this directory. If it did not exist, the check would report the
         // missing directory, and the leftover file could not be placed in it.
         fs::create_directory(t.box.path() + "/TMP");
         t.box.WriteLines("TMP/QWERTZUI", {});
       },
       "Datei 'TMP\\QWERTZUI' ist eine temporäre Datei einer abgebrochenen Auszählung: sie "
       "kann gelöscht werden"},
      {"a leader without @",
       [](SampleBox& t) {
         // Three entries but one expected problem. "Sysop" has no "@" either and must not be
         // reported, unlike the plain name "Carla Frei".
         t.box.WriteLines("TALLYRIX.ALS", {"+:Bert Muster @ DEMO", "+:Carla Frei", "+:Sysop"});
       },
       "Abstimmungsleiter 'Carla Frei' (AL-Liste) hat kein \"@\" und passt auf keinen "
       "Absender"},
  };
  for (const auto& c : cases) {
    // A new box for each case, so the damage done by one case cannot show up in the next.
    SampleBox t;
    c.spoil(t);
    const RunResult result = t.box.RunCheck();
    EXPECT_EQ(result.exitCode, 1) << c.what << "\n" << result.console;
    // The box directory is known only now, after the table was built, so the five characters of
    // <BOX> are replaced here. Messages without the placeholder stay as they are.
    std::string problem = c.problem;
    if (const std::size_t at = problem.find("<BOX>"); at != std::string::npos) {
      problem.replace(at, 5, t.box.path());
    }
    // Compares the complete list and not just the presence of the message, so a surplus problem
    // caused by the same fault fails too. The closing line is checked in its singular form;
    // several problems are counted as "Probleme".
    EXPECT_EQ(Problems(result), Lines{problem}) << c.what;
    EXPECT_NE(result.console.find("\n 1 Problem gefunden.\n"), std::string::npos) << c.what;
  }
}

// The box as the skeleton brought it: its leader and its three descriptions still in place.
TEST(InstallCheckTest, TheSkeletonsSamplesStillInPlace) {
  SampleBox s;
  const Box& box = s.box;
  // Brings back the three sample descriptions: the constructor had replaced DEMO.EXP and removed
  // NORD.EXP and NORD2.EXP. Overwriting is needed for DEMO.EXP, which exists.
  fs::copy(std::string(TALLYRIX_SOURCE_DIR) + "/examples/box/CONF", box.path() + "/CONF",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The sample leader is added under AL.5, beside the constructor's own leader in AL.0. He must be
  // recognised by his name, whatever number he stands under.
  box.WriteBytes("TALLYRIX.CFG",
                 box.ReadBytes("TALLYRIX.CFG") + "AL.5.Name := 'Anna Beispiel @ DEMO';\r\n");
  const RunResult result = box.RunCheck();
  EXPECT_EQ(result.exitCode, 1) << result.console;
  EXPECT_EQ(Problems(result),
            (Lines{
                "Abstimmungsleiter 'Anna Beispiel @ DEMO' (Einstellungen) ist noch das Beispiel "
                "des Skeletts: wer unter diesem Namen schreibt, leitet Abstimmungen",
                "Boxbeschreibung 'CONF\\DEMO.EXP' ist noch das Beispiel des Skeletts: ihre "
                "Angaben gelten für die Box DEMO",
                "Boxbeschreibung 'CONF\\NORD.EXP' ist noch das Beispiel des Skeletts: ihre "
                "Angaben gelten für die Box NORD",
                "Boxbeschreibung 'CONF\\NORD2.EXP' ist noch das Beispiel des Skeletts: ihre "
                "Angaben gelten für die Box NORD2",
            }));
  EXPECT_NE(result.console.find("\n 4 Probleme gefunden.\n"), std::string::npos);
}

TEST(InstallCheckTest, MissingSettingsFileLeavesEverySettingAtZero) {
  SampleBox s;
  const Box& box = s.box;
  fs::remove(box.path() + "/TALLYRIX.CFG");
  const RunResult result = box.RunCheck();
  EXPECT_EQ(result.exitCode, 1);
  const Lines problems = Problems(result);
  ASSERT_FALSE(problems.empty());
  // Without settings many problems follow from one cause, so this test looks at single lines
  // instead of the full list. The cause itself has to come first, before the messages that result
  // from it.
  EXPECT_EQ(problems[0],
            "Einstellungen 'TALLYRIX.CFG' nicht gefunden: jede Einstellung hat ihren Nullwert, "
            "Abstimmungen und Mails anderer Boxen sind abgeschaltet");
  // No empty names: the user file has none without the settings.
  EXPECT_NE(std::find(problems.begin(), problems.end(),
                      "Userdatei: ohne Einstellungen hat sie keinen Namen: zahlende User und "
                      "Sysops der Box werden nicht erkannt"),
            problems.end());
  const Lines lines = result.ConsoleLines();
  // The name of the box does not come from the settings: MAUSVAR.DAT is found through MAUSPATH, so
  // the box is still known here. The line behind it must say that there is no user file, without
  // showing an empty name.
  const auto boxLine = std::find(lines.begin(), lines.end(), " Box: DEMO");
  ASSERT_NE(boxLine, lines.end()) << result.console;
  EXPECT_EQ(boxLine[1], " Userdatei: ohne Einstellungen keine");
  // Without TemplatePath the templates are looked for in the box directory itself.
  EXPECT_NE(std::find(problems.begin(), problems.end(),
                      "Antwortvorlage 'UNKNOWN.TXT' fehlt oder ist nicht lesbar: diese Antwort "
                      "entfällt"),
            problems.end());
}

// What the daemon cannot open is reported even where the check itself may read: a data
// file that the box's user may read but not write stops every run.
TEST(InstallCheckTest, DataFileThatCannotBeWrittenAndListThatCannotBeRead) {
  SampleBox s;
  const Box& box = s.box;
  // File modes do not stop root. If the tests run as root, the check has to be started without
  // those rights, or the two chmod calls below would have no effect on it.
  s.box.RunUnprivileged(true);
  ::chmod((box.path() + "/TALLYRIX.DAT").c_str(), 0444);
  ::chmod((box.path() + "/TALLYRIX.ALS").c_str(), 0);
  const RunResult result = box.RunCheck();
  EXPECT_EQ(result.exitCode, 1) << result.console;
  // Mode 0444 still lets the check read the data file, but the program needs to write it as well,
  // so it is a problem all the same. Mode 0 makes the list unreadable, and its leaders are
  // missing.
  EXPECT_EQ(Problems(result),
            (Lines{
                "Datenfile 'TALLYRIX.DAT' lässt sich nicht zum Lesen und Schreiben öffnen: jeder "
                "Lauf bricht ab",
                "AL-Liste 'TALLYRIX.ALS' ist nicht lesbar: ihre Abstimmungsleiter fehlen jedem "
                "Lauf, und sie wird nicht fortgeschrieben",
            }));
  // The ballots are still shown from the file read as it may be read.
  EXPECT_NE(result.console.find("   CFV  Neues Brett  läuft"), std::string::npos);
}

// A run in progress is told, and is no problem of the installation.
TEST(InstallCheckTest, ARunThatHoldsTheLockIsReported) {
  SampleBox s;
  const std::string lockFile = s.box.path() + "/TALLYRIX.LCK";
  const std::string line =
      " Ein Lauf ist gerade aktiv (Lockfile 'TALLYRIX.LCK' ist gesperrt): der nächste wartet bis "
      "zu 600 Sekunden auf sein Ende.";
  const RunResult free = s.box.RunCheck();
  EXPECT_EQ(free.console.find(line), std::string::npos);
  // The check may look at the lock but must not leave a lock file behind. The run before this line
  // also shows that the message is absent while no one holds the lock.
  EXPECT_FALSE(s.box.Exists("TALLYRIX.LCK"));

  const int handle = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(handle, 0);
  // The lock belongs to this open handle and lasts until it is closed, which is why the check runs
  // in between. LOCK_NB makes the test fail at once instead of waiting if the lock cannot be had.
  ASSERT_EQ(::flock(handle, LOCK_EX | LOCK_NB), 0);
  const RunResult held = s.box.RunCheck();
  ::close(handle);
  // Compared with the run without the lock and not with a fixed number: a run in progress must
  // leave the exit code as it was.
  EXPECT_EQ(held.exitCode, free.exitCode);
  const Lines lines = held.ConsoleLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << held.console;
}

// The new files of a run in progress are its own: only without it are they leftovers.
TEST(InstallCheckTest, TheFilesOfARunInProgressAreNoLeftovers) {
  SampleBox s;
  s.box.WriteLines("TALLYRIX.$DA", {});
  s.box.WriteLines("QWERTZUI", {});
  const Lines leftovers = {
      "Datei 'TALLYRIX.$DA' ist von einem abgebrochenen Lauf übrig: sie kann gelöscht werden",
      "Datei 'QWERTZUI' ist eine temporäre Datei einer abgebrochenen Auszählung: sie kann "
      "gelöscht werden",
  };
  // First without a lock, when both files are leftovers, then with it. The files stay the same
  // between the two runs, so the lock alone explains why the problems disappear and the exit code
  // falls from 1 to 0.
  const RunResult free = s.box.RunCheck();
  EXPECT_EQ(free.exitCode, 1);
  EXPECT_EQ(Problems(free), leftovers);

  const std::string lockFile = s.box.path() + "/TALLYRIX.LCK";
  const int handle = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(::flock(handle, LOCK_EX | LOCK_NB), 0);
  const RunResult held = s.box.RunCheck();
  ::close(handle);
  EXPECT_EQ(held.exitCode, 0) << held.console;
  EXPECT_EQ(Problems(held), Lines{});
}

TEST(InstallCheckTest, UsageTextAloneChecksNothing) {
  SampleBox s;
  const Box& box = s.box;
  // Removed so that a check would find something: without settings it reports problems and ends
  // with 1. Exit code 0 and no problem line therefore prove that the help switch stops before the
  // check begins.
  fs::remove(box.path() + "/TALLYRIX.CFG");
  const RunResult result = box.RunCheck({"/h"});
  EXPECT_EQ(result.exitCode, 0);
  const Lines lines = result.ConsoleLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], " syntax:  tallyrix [/i<Infile>] [/o<Outfile>] [/c<Cfgfile>]");
  EXPECT_TRUE(Problems(result).empty());
}

}  // namespace
}  // namespace program_test
