/*
 * Examines an installation and prints its problems, followed by tables of the box, the leaders and
 * the ballots. CheckMain first reads settings, help list and leader list into the global state
 * tables; the Check functions then compare these with the disk and append sentences to one shared
 * Problems list, whose emptiness decides the exit code. CheckDatafile has to run before the ballot
 * and stray file checks, because it fills the ballot table and sets ballotsUnknown. The Lines
 * functions only build text, which CheckMain prints after the problems.
 */
#include "run/install_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "ballots/ballot_commands.h"
#include "ballots/ballot_kind.h"
#include "ballots/ballot_text.h"
#include "ballots/expiry_check.h"
#include "ballots/vote_count.h"
#include "config/config_file.h"
#include "dates/date_time.h"
#include "fileio/box_lock.h"
#include "fileio/dos_path.h"
#include "fileio/file_io.h"
#include "mail/answer_form.h"
#include "run/command_line.h"
#include "run/tallyrix.h"
#include "runlog/program.h"
#include "runlog/run_state.h"
#include "state/ballot_table.h"
#include "state/help_lists.h"
#include "state/leader_table.h"
#include "state/settings.h"
#include "state/user_record.h"
#include "store/datafile.h"
#include "store/help_list.h"
#include "store/infile_writer.h"
#include "store/leader_list.h"
#include "text/console.h"
#include "text/cp437.h"
#include "text/ring_list.h"
#include "text/strings.h"

namespace run {

namespace {

std::string Quoted(std::string_view s) {
  return std::string("'").append(s).append("'");
}

// The parts may be views of temporaries such as a std::to_string result, since these live until
// the calling expression ends; the returned string owns its characters.
std::string Line(std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) line.append(part);
  return line;
}

// Opens the file instead of asking whether it exists, so that one present but without read
// permission is reported too.
bool CanRead(std::string_view name) {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) return false;
  fileio::CloseFile(f);
  return true;
}

// The values of a number setting with which the program works as the key says.
struct NumberRange {
  std::string_view key;
  // Both bounds are allowed values themselves.
  std::int64_t least;
  std::int64_t most;
  std::string_view why;
};

// The upper bound for settings that have no tighter one: the largest value of a signed 32-bit
// number.
constexpr std::int64_t kLongInts = std::numeric_limits<std::int32_t>::max();
// ":" + text + CR LF: a part smaller than that cannot hold every line.
constexpr std::int64_t kLongestMailLine = store::kMailLineText + 3;

constexpr std::string_view kOpenCfosWhy =
    "bei 0 legt kein Absender außer den Abstimmungsleitern einen CFO an, mehr Plätze hat die "
    "Tabelle nicht"_cp;

// Every key here must be one that FindSetting knows and must name a number, because CheckNumbers
// uses the result without a test. The reason for VoteGraceDays spells its limit out as a digit
// while the bound comes from the constant, so the two have to be changed together.
constexpr std::array<NumberRange, 10> kNumberRanges = {{
    {"MaxMessageSize", kLongestMailLine, kLongInts,
     "so lang kann eine Zeile einer Mail werden, längere Zeilen bekämen je einen eigenen Teil"_cp},
    {"MailLimitNet", 0, kLongInts, "ein negativer Wert wirkt wie 0: keine Grenze"},
    {"MailLimitMausNet", 0, kLongInts, "ein negativer Wert wirkt wie 0: keine Grenze"},
    {"MailLimitLocal", 0, kLongInts, "ein negativer Wert wirkt wie 0: keine Grenze"},
    {"DefaultTimeoutCFV", ballots::kMinimumDays, 65535,
     "ein CFV-Text ohne Ende würde abgelehnt, jede Abstimmung läuft mindestens so lange"_cp},
    {"DefaultTimeoutCFO", ballots::kMinimumDays, 65535,
     "ein CFO-Text ohne Ende würde abgelehnt, jede Abstimmung läuft mindestens so lange"_cp},
    {"VoteGraceDays", 0, ballots::kMaxVoteGraceDays, "ein größerer Wert wirkt wie 7"_cp},
    {"MaxOpenCfosPerUser", 1, state::kBallotSlots, kOpenCfosWhy},
    {"MaxOpenCfosOthers", 1, state::kBallotSlots, kOpenCfosWhy},
    {"LockWaitSeconds", 0, kMaxLockWaitSeconds,
     "so lange wartet ein Lauf höchstens auf das Ende eines anderen; ein Wert außerhalb wirkt "
     "wie die nächste Grenze"_cp},
}};

// Widens every number type to 64 bits, so that one comparison serves signed and unsigned settings
// alike. Whatever is neither a long nor a word is read through the boolean member, so a text
// setting must not be passed in.
std::int64_t NumberValue(const state::SettingKey& key) {
  switch (key.type) {
    case state::SettingType::kLongInt:
      return state::settings.*key.longInt;
    case state::SettingType::kWord:
      return state::settings.*key.word;
    default:
      return state::settings.*key.boolean ? 1 : 0;
  }
}

void CheckNumbers(Problems& problems) {
  for (const NumberRange& range : kNumberRanges) {
    const state::SettingKey* key = state::FindSetting(range.key);
    const std::int64_t value = NumberValue(*key);
    // With MaxOpenCfosPerUser at 0 and a least value of 1, the first comparison fails and the
    // setting is reported.
    if (value >= range.least && value <= range.most) continue;
    problems.push_back(Line({range.key, " ist ", std::to_string(value), ", erlaubt sind "_cp,
                             std::to_string(range.least), " bis ", std::to_string(range.most), " (",
                             range.why, ")"}));
  }
}

// A text is cut to its field; the reader gives at most 255 characters, so only the shorter
// fields can be too small.
void CheckTextLengths(Problems& problems) {
  for (const state::SettingKey& key : state::kSettings) {
    if (key.type != state::SettingType::kText) continue;
    const text::Text field = key.text(state::settings);
    // state::settings holds only the cut text, so the full one is fetched from the configuration
    // again. The field's size includes one place that is not for a character: a field of 16 holds
    // 15, so a text of 15 passes and one of 16 is reported.
    text::FixedText<256> given;
    if (!config::GetString(key.name, "", given) || given.size() < field.size()) continue;
    problems.push_back(Line({key.name, " ist länger als "_cp, std::to_string(field.size() - 1),
                             " Zeichen und wird gekürzt zu "_cp, Quoted(text::View(field))}));
  }
}

// Adds one line when the directory is missing and nothing otherwise; effect is the consequence for
// the operator and ends the sentence.
void CheckDirectory(std::string_view key, std::string_view dir, std::string_view effect,
                    Problems& problems) {
  if (fileio::DirectoryExists(dir)) return;
  problems.push_back(Line({key, ": Verzeichnis ", Quoted(dir), " fehlt: ", effect}));
}

// Texts that may name a file of lines instead: "@" and the file name.
struct FileSetting {
  std::string_view key;
  std::string_view effect;  // of a file that cannot be read
};
// CheckStrayFiles goes through this table as well, so that a file named here is not called stray
// when it lies in the help directory.
constexpr std::array<FileSetting, 2> kFileSettings = {{
    {"Signature", "die Mails bleiben ohne Signatur"},
    {"HelpListLegend", "die Liste der Hilfetexte bleibt ohne Legende"},
}};

void CheckFileSettings(Problems& problems) {
  for (const FileSetting& setting : kFileSettings) {
    const std::string_view value =
        text::View(state::FindSetting(setting.key)->text(state::settings));
    // A value without "@" is the text itself and needs no file.
    if (!value.starts_with('@') || CanRead(value.substr(1))) continue;
    problems.push_back(Line({setting.key, ": Datei ", Quoted(value.substr(1)),
                             " fehlt oder ist nicht lesbar: ", setting.effect}));
  }
}

std::string_view StateWord(state::BallotState s) {
  // Indexed by the number of the state, so the words must keep the order of BallotState.
  static constexpr std::array<std::string_view, 4> kWords = {"angelegt", "läuft"_cp, "gestoppt",
                                                             "beendet"};
  const auto index = static_cast<std::size_t>(s);
  // A number beyond the table gives "?" instead of a read past its end.
  return index < kWords.size() ? kWords[index] : std::string_view("?");
}

std::string EndText(const dates::Date& end) {
  // The end field of a ballot can hold a duration instead of a date; its day member is then the
  // number of days, so a day of 14 gives "Laufzeit 14 Tage".
  if (ballots::IsDuration(end)) return "Laufzeit " + std::to_string(end.day) + " Tage";
  return std::string(dates::DateToString(end, '.').view());
}

std::string_view SourceWord(state::LeaderSource source) {
  // There is no default case, so a compiler can warn when a new source has no word here; a value
  // outside the enumeration falls through to "?".
  switch (source) {
    case state::LeaderSource::kFromSettings:
      return "Einstellungen";
    case state::LeaderSource::kFromList:
      return "AL-Liste";
    case state::LeaderSource::kOneTime:
      return "AL-Liste, einmalig";
  }
  return "?";
}

std::string BallotHead(const state::BallotRecord& ballot) {
  return Line({ballots::PropertiesOf(ballots::KindOf(ballot)).word, " ", Quoted(ballot.name)});
}

// The kind's own templates, field by field.
using TemplateField = std::string_view ballots::KindTemplates::*;
// Pointers to members let TemplateNames walk through the fields of each kind in a loop.
constexpr std::array<TemplateField, 9> kKindTemplateFields = {
    &ballots::KindTemplates::error,    &ballots::KindTemplates::notFound,
    &ballots::KindTemplates::voteOk,   &ballots::KindTemplates::voteError,
    &ballots::KindTemplates::noAccess, &ballots::KindTemplates::timeout,
    &ballots::KindTemplates::newTime,  &ballots::KindTemplates::stopped,
    &ballots::KindTemplates::ended,
};
// Works because the struct holds nothing but string views: a tenth field makes it larger than nine
// views and stops the build until the field is listed above. A field listed twice in place of
// another would not be noticed.
static_assert(sizeof(ballots::KindTemplates) ==
                  kKindTemplateFields.size() * sizeof(std::string_view),
              "every template of a kind is checked");

// Three names that belong to no kind, then nine for each kind of ballot.
std::vector<std::string_view> TemplateNames() {
  std::vector<std::string_view> names = {mail::kUnknownTemplate, mail::kNotLeaderTemplate,
                                         mail::kExceedTemplate};
  for (const ballots::KindProperties& kind : ballots::kKindProperties) {
    for (const TemplateField field : kKindTemplateFields) names.push_back(kind.templates.*field);
  }
  return names;
}

// A data file that cannot be read as the daemon reads it tells nothing of its ballots' files.
bool ballotsUnknown = false;

// The reader's own error lines, collected while the settings and lists are read.
Problems* collectedReports = nullptr;

// The sink is a plain function without a context argument, so it finds its list through the global
// pointer. The line is copied into the list; while the pointer is null it is dropped.
void CollectReport(std::string_view line) {
  if (collectedReports != nullptr) collectedReports->emplace_back(line);
}

void Print(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) text::ConsoleLine(line);
}

// A run in progress is no problem of the installation, but the next run waits for it.
void ReportHeldLock() {
  // Only printed and not added to the problems, so a waiting run changes neither the count nor the
  // exit code.
  if (!fileio::LockHeldElsewhere(runlog::fileNames.lockFile)) return;
  text::ConsoleLine("");
  text::ConsoleLine(
      Line({" Ein Lauf ist gerade aktiv (Lockfile ", Quoted(runlog::fileNames.lockFile),
            " ist gesperrt): der nächste wartet bis zu "_cp,
            std::to_string(state::settings.lockWaitSeconds), " Sekunden auf sein Ende."}));
}

void PrintSummary(const Problems& problems) {
  text::ConsoleLine("");
  if (problems.empty()) {
    text::ConsoleLine(" Keine Probleme gefunden.");
  } else {
    text::ConsoleLine(Line({" ", std::to_string(problems.size()),
                            problems.size() == 1 ? " Problem gefunden." : " Probleme gefunden."}));
  }
}

// ---- What a new operator leaves of the skeleton, and what a run leaves behind ----

constexpr std::string_view kSampleLeader = "Anna Beispiel @ DEMO";

// The skeleton's box descriptions, by the lines that count (without their comments).
struct SampleExp {
  std::string_view box;
  // Compared with trimmed lines from which the comment is cut, so these carry neither comments nor
  // outer blanks.
  std::vector<std::string_view> lines;
};
const std::array<SampleExp, 3>& SampleExps() {
  // Vectors cannot be constexpr objects here, so the table is built on the first call and then
  // kept.
  static const std::array<SampleExp, 3> kSamples = {{
      {"DEMO", {"%B Anna Beispiel", "%S Bert Muster"}},
      {"NORD", {"%S Carla Frei", "%G Anna Beispiel @ DEMO"}},
      {"NORD2", {"%D NORD"}},
  }};
  return kSamples;
}

// The whole file; FALSE when it cannot be opened.
bool ReadWhole(std::string_view name, std::string& bytes) {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) return false;
  std::array<char, fileio::kBufferSize> buffer{};
  std::uint32_t got = 0;
  // A read that does not fill the buffer is the last. A file whose size is an exact multiple of
  // the buffer takes one more read, which brings 0 bytes.
  do {
    fileio::ReadBytes(f, buffer.data(), buffer.size(), got);
    bytes.append(buffer.data(), got);
  } while (got == buffer.size());
  fileio::CloseFile(f);
  return true;
}

// For the box NORD the name is the ConfPath directory followed by NORD.EXP.
text::FixedText<256> ExpName(std::string_view box) {
  text::FixedText<256> name;
  text::Assign(name, state::settings.confPath.view());
  text::AddBackslash(name);
  text::Append(name, box);
  text::Append(name, ".EXP");
  return name;
}

// The part behind the last backslash, slash or drive colon: "HELP\A.TXT" and "C:A.TXT" both give
// "A.TXT". The result points into name and must not outlive it.
std::string_view FilePart(std::string_view name) {
  const std::size_t end = name.find_last_of("\\/:");
  return end == std::string_view::npos ? name : name.substr(end + 1);
}

// DOS names do not differ by case, while the disk may spell them in either.
bool SameName(std::string_view a, std::string_view b) {
  return text::CompareTextNoCase(a, b) == 0;
}

// The files of a DOS directory as the disk spells them, sorted; none when it cannot be
// listed.
std::vector<std::string> FilesIn(std::string_view dir) {
  namespace fs = std::filesystem;
  // An empty DOS path means the current directory, which the host's calls need as ".".
  const std::string host = dir.empty() ? std::string(".") : fileio::HostPath(dir);
  std::vector<std::string> names;
  std::error_code ec;
  // The forms with an error code do not throw: a directory that cannot be opened gives no names,
  // and an error on the way ends the list with the names found so far.
  for (fs::directory_iterator it(host, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    // Kept apart from ec, because an entry whose type cannot be read should be skipped without
    // ending the loop.
    std::error_code typeError;
    if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
  }
  // The order of a directory listing is unspecified; sorting keeps the report the same from one
  // check to the next.
  std::sort(names.begin(), names.end());
  return names;
}

std::string InDir(std::string_view dir, std::string_view file) {
  std::string name(dir);
  // "HELP" and "A.TXT" give "HELP\A.TXT". Nothing is inserted after an empty directory or a drive
  // colon, where a backslash would turn a relative name into one from the root.
  if (!name.empty() && name.back() != '\\' && name.back() != ':') name += '\\';
  return name.append(file);
}

// The name of a ballot file: a kind's base name, at least two digits, and one of the
// extensions of its text, its votes and its side file.
bool IsBallotFileName(std::string_view name) {
  static constexpr std::array<std::string_view, 3> kExtensions = {"TXT", "VOT", "REG"};
  for (const ballots::KindProperties& kind : ballots::kKindProperties) {
    const std::string_view base = kind.baseName;
    // A mismatch goes on to the next kind instead of giving up, because the name may still fit
    // another base name.
    if (name.size() <= base.size() || !SameName(name.substr(0, base.size()), base)) continue;
    std::size_t at = base.size();
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
    // With a base name of three characters and "07.VOT" behind it, the digits end at index 5: two
    // digits, then the dot. One digit only, or no dot right after the digits, is refused.
    if (at - base.size() < 2 || at >= name.size() || name[at] != '.') continue;
    // Everything after that first dot must be the extension, so "VOT.BAK" does not count.
    const std::string_view extension = name.substr(at + 1);
    if (std::any_of(kExtensions.begin(), kExtensions.end(),
                    [&](std::string_view e) { return SameName(extension, e); })) {
      return true;
    }
  }
  return false;
}

// The side file beside a ballot's text: its base name with ".REG".
std::string SideFileOf(std::string_view textFile) {
  // Only the last extension is replaced and a directory in front is kept; a name without a dot
  // just gets ".REG" added.
  return std::string(textFile.substr(0, textFile.rfind('.'))).append(".REG");
}

// A temporary file of a count: as many capital letters as fileio gives it, no extension.
bool IsCountFileName(std::string_view name) {
  return name.size() == 8 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

void AddDirectory(std::vector<std::string>& dirs, std::string_view dir) {
  const std::string host = dir.empty() ? std::string(".") : fileio::HostPath(dir);
  std::error_code ec;
  for (const std::string& seen : dirs) {
    const std::string other = seen.empty() ? std::string(".") : fileio::HostPath(seen);
    // Compares the directories on the disk and not their spelling, so two names for one directory
    // are listed once and its files are not reported twice. When either is missing the call
    // reports an error and gives false; the directory is then added, and FilesIn finds nothing in
    // it.
    if (std::filesystem::equivalent(host, other, ec)) return;
  }
  dirs.emplace_back(dir);
}

}  // namespace

void CheckSettings(bool settingsFound, Problems& problems) {
  // Without settings the values are all zero, and checking them would add a list of follow-up
  // problems to the one real cause.
  if (!settingsFound) {
    problems.push_back(Line({"Einstellungen ", Quoted(runlog::fileNames.configFile),
                             " nicht gefunden: jede Einstellung hat ihren Nullwert, "
                             "Abstimmungen und Mails anderer Boxen sind abgeschaltet"}));
    return;
  }
  CheckNumbers(problems);
  CheckTextLengths(problems);
  CheckFileSettings(problems);
  CheckDirectory("LogPath", state::settings.logPath,
                 "das Logfile kann nicht geöffnet werden, jeder Lauf bricht ab"_cp, problems);
  CheckDirectory("TmpPath", state::settings.tmpPath,
                 "die Auszählung kann ihre temporären Dateien nicht anlegen"_cp, problems);
}

void CheckTemplates(Problems& problems) {
  const std::string_view dir = state::settings.templatePath;
  // A missing directory gives one line instead of one for every template in it; CheckDirectory
  // tests it again and words the report.
  if (!fileio::DirectoryExists(dir)) {
    CheckDirectory("TemplatePath", dir, "keine der Antwortvorlagen ist da", problems);
    return;
  }
  for (const std::string_view name : TemplateNames()) {
    const text::FixedText<256> file = mail::TemplateFileName(name);
    if (CanRead(file)) continue;
    problems.push_back(Line({"Antwortvorlage ", Quoted(file),
                             " fehlt oder ist nicht lesbar: diese Antwort entfällt"_cp}));
  }
}

void CheckHelpTexts(Problems& problems) {
  // The list is null when it could not be created, and then there is nothing to check.
  if (!state::helpEntries) return;
  text::ForEach(
      *state::helpEntries, false, text::AcceptAll, 0,
      [&](const state::HelpEntry& entry, int) {
        text::FixedText<256> path;
        store::HelpTextPath(entry, path);
        if (CanRead(path)) return;
        problems.push_back(Line({"Hilfetext ", Quoted(entry.command), ": Datei ", Quoted(path),
                                 " fehlt oder ist nicht lesbar: er wird nicht verschickt"}));
      },
      0);
}

void CheckBoxFiles(Problems& problems) {
  const text::FixedText<256> mausVar = state::MausVarFileName();
  // An unreadable file and a readable one that yields no name are told apart, and only one of the
  // two is reported.
  if (!CanRead(mausVar)) {
    problems.push_back(Line({"Boxdatei ", Quoted(mausVar),
                             " fehlt oder ist nicht lesbar: der Name der Box ist unbekannt, "
                             "kein Absender gilt als lokal"}));
  } else if (state::localBoxName.empty()) {
    problems.push_back(Line(
        {"Boxdatei ", Quoted(mausVar), " nennt keinen Boxnamen: kein Absender gilt als lokal"}));
  }
  const std::string_view userFile = state::settings.userFile;
  // Tested before CanRead so that the report gives the missing settings as the cause instead of a
  // file with an empty name.
  if (userFile.empty()) {
    problems.push_back(
        "Userdatei: ohne Einstellungen hat sie keinen Namen: zahlende User und Sysops der Box "
        "werden nicht erkannt");
  } else if (!CanRead(userFile)) {
    problems.push_back(Line({"Userdatei ", Quoted(userFile),
                             " fehlt oder ist nicht lesbar: zahlende User und Sysops der Box "
                             "werden nicht erkannt"}));
  }
  if (!fileio::DirectoryExists(state::settings.confPath)) {
    CheckDirectory("ConfPath", state::settings.confPath,
                   "ohne die .EXP-Dateien werden Sysops und Betreiber nicht erkannt", problems);
  } else if (!state::localBoxName.empty() && !CanRead(ExpName(state::localBoxName))) {
    // Reached only when the box has a name, since ExpName would otherwise build a file name that
    // is just the extension.
    problems.push_back(Line({"Boxbeschreibung ", Quoted(ExpName(state::localBoxName)),
                             " der eigenen Box fehlt: ihre Sysops und Betreiber werden nicht "
                             "erkannt"}));
  }
}

// The result tells only whether the file exists, so TRUE also stands for one that is unreadable or
// of the wrong format. A missing file is no problem, as the next run creates it.
bool CheckDatafile(Problems& problems) {
  const std::string_view name = runlog::fileNames.dataFile;
  if (!fileio::FileExists(name)) return false;
  // Opened for writing as well, because a run needs both; a write-protected file is found this
  // way.
  store::DatafileOutcome outcome = store::LoadDatafile(fileio::Access::kReadWrite);
  if (outcome == store::DatafileOutcome::kNotReadable) {
    problems.push_back(
        Line({"Datenfile ", Quoted(name), " lässt sich nicht zum Lesen und Schreiben öffnen: "_cp,
              "jeder Lauf bricht ab"}));
    // The table is set up afresh and filled by a second, read-only attempt, so that the ballots
    // can still be checked and listed. A wrong format found by this attempt is reported in
    // addition to the first problem.
    state::InitBallotTable();
    outcome = store::LoadDatafile(fileio::Access::kReadOnly);
  }
  ballotsUnknown = outcome == store::DatafileOutcome::kWrongFormat;
  if (ballotsUnknown) {
    problems.push_back(Line({"Datenfile ", Quoted(name),
                             " hat ein falsches Format: ein Lauf mit Abstimmungen endet mit "
                             "Exit-Code ",
                             std::to_string(store::kWrongFormatExit)}));
  }
  return true;
}

void CheckBallotFiles(Problems& problems) {
  for (const state::BallotRecord& ballot : state::ballotTable) {
    // Free slots of the table have no files.
    if (ballot.IsFree()) continue;
    if (!CanRead(ballot.textFile)) {
      problems.push_back(
          Line({BallotHead(ballot), ": Textdatei ", Quoted(ballot.textFile), " fehlt"}));
    }
    // Negative only when the file cannot be opened; an empty vote file counts 0 lines and is in
    // order.
    if (CountLines(ballot.voteFile) < 0) {
      problems.push_back(
          Line({BallotHead(ballot), ": Stimmdatei ", Quoted(ballot.voteFile), " fehlt"}));
    }
  }
}

void CheckLeaders(bool listRead, Problems& problems) {
  if (!listRead) {
    problems.push_back(Line({"AL-Liste ", Quoted(runlog::fileNames.leaderList),
                             " ist nicht lesbar: ihre Abstimmungsleiter fehlen jedem Lauf, "
                             "und sie wird nicht fortgeschrieben"}));
  }
  // The table also holds the leaders from the settings, so it is worth checking even when the list
  // could not be read.
  for (const state::LeaderEntry& leader : state::leaderTable) {
    const std::string_view name = leader.name;
    // The entry SYSOP stands for every sysop; any other name is an address.
    if (name.empty() || name.find('@') != std::string_view::npos ||
        text::CompareAddresses(name, "SYSOP") == 0) {
      continue;
    }
    problems.push_back(Line({"Abstimmungsleiter ", Quoted(name), " (", SourceWord(leader.source),
                             ") hat kein \"@\" und passt auf keinen Absender"}));
  }
}

// TRUE when the lines that count are the same, in the same order, as those of the sample for this
// very box. The lines are views into bytes, so nothing is copied.
bool IsSkeletonExp(std::string_view box, std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    // The last line may lack its LF; find then gives npos and the end of the text is taken. For a
    // rest of 4 characters without LF, end is 4 and the removal is limited to 4 instead of 5,
    // which ends the loop.
    const std::size_t end = std::min(bytes.find('\n'), bytes.size());
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with('%')) continue;
    // Cuts the comment from the ";" on, or nothing when there is none, and then the blanks left in
    // front of it.
    lines.push_back(text::TrimmedView(line.substr(0, line.find(';'))));
  }
  // The form of std::equal with both ends compares the lengths too, so a single added or removed
  // line makes the file the operator's own.
  return std::any_of(SampleExps().begin(), SampleExps().end(), [&](const SampleExp& sample) {
    return SameName(sample.box, box) && std::equal(lines.begin(), lines.end(), sample.lines.begin(),
                                                   sample.lines.end(), SameName);
  });
}

// Counts the records that are not marked deleted; -1 stands for a file that cannot be opened and
// differs from 0 for one without users.
std::int64_t CountUsers(std::string_view name) {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) return -1;
  std::array<char, state::kUserRecordSize> bytes{};
  std::int64_t users = 0;
  std::uint32_t got = 0;
  for (;;) {
    fileio::ReadBytes(f, bytes.data(), bytes.size(), got);
    // A short read is the end of the file; an incomplete record there is not decoded or counted.
    if (got < bytes.size()) break;
    if (!state::IsDeleted(state::DecodeUserRecord(bytes))) ++users;
  }
  fileio::CloseFile(f);
  return users;
}

void CheckSkeletonSamples(Problems& problems) {
  for (const state::LeaderEntry& leader : state::leaderTable) {
    // Only the settings are meant: the same name taken from the AL list is not reported.
    if (leader.source != state::LeaderSource::kFromSettings ||
        text::CompareAddresses(leader.name, kSampleLeader) != 0) {
      continue;
    }
    problems.push_back(Line({"Abstimmungsleiter ", Quoted(leader.name),
                             " (Einstellungen) ist noch das Beispiel des Skeletts: wer unter "
                             "diesem Namen schreibt, leitet Abstimmungen"}));
  }
  for (const SampleExp& sample : SampleExps()) {
    const text::FixedText<256> name = ExpName(sample.box);
    std::string bytes;
    // A missing or edited description passes without a line here.
    if (!ReadWhole(name, bytes) || !IsSkeletonExp(sample.box, bytes)) continue;
    problems.push_back(Line(
        {"Boxbeschreibung ", Quoted(name),
         " ist noch das Beispiel des Skeletts: ihre Angaben gelten für die Box "_cp, sample.box}));
  }
}

// Three searches: ballot files in the current directory, texts in the help directory, and
// temporary files of a stopped run. The first needs the ballot table and ballotsUnknown, so
// CheckDatafile must have run.
void CheckStrayFiles(Problems& problems) {
  // Ballot files beside the daemon's, which no ballot of the table names.
  std::vector<std::string> named;
  for (const state::BallotRecord& ballot : state::ballotTable) {
    if (ballot.IsFree()) continue;
    // The listings give names without a directory, so the directory is cut off here too. The side
    // file is entered whether it exists or not, since only files that are found get looked up.
    named.emplace_back(FilePart(ballot.textFile));
    named.emplace_back(FilePart(ballot.voteFile));
    named.push_back(SideFileOf(FilePart(ballot.textFile)));
  }
  // Refers to the vector itself, so the same lambda also serves the help texts after the list has
  // been refilled.
  const auto isNamed = [&named](std::string_view file) {
    return std::any_of(named.begin(), named.end(),
                       [&](const std::string& n) { return SameName(n, file); });
  };
  for (const std::string& file : FilesIn("")) {
    // When the data file has the wrong format the table cannot name its ballots, and every ballot
    // file would look stray.
    if (ballotsUnknown || !IsBallotFileName(file) || isNamed(file)) continue;
    problems.push_back(Line({"Datei ", Quoted(file),
                             " gehört zu keiner Abstimmung: das Datenfile nennt sie nicht"_cp}));
  }

  // Texts in a help directory of its own that no help entry names.
  const std::string_view helpDir = state::settings.helpPath;
  // An empty path means the current directory, where text files of other kinds lie, the ballots'
  // own among them.
  if (state::helpEntries && !helpDir.empty() && fileio::DirectoryExists(helpDir)) {
    named.clear();
    text::ForEach(
        *state::helpEntries, false, text::AcceptAll, 0,
        [&](const state::HelpEntry& entry, int) {
          text::FixedText<256> path;
          store::HelpTextPath(entry, path);
          named.emplace_back(FilePart(path));
        },
        0);
    // A signature or legend may lie among the help texts. Only the file name is compared, so one
    // of the same name in another directory is accepted as well.
    for (const FileSetting& setting : kFileSettings) {
      const std::string_view value =
          text::View(state::FindSetting(setting.key)->text(state::settings));
      if (value.starts_with('@')) named.emplace_back(FilePart(value.substr(1)));
    }
    for (const std::string& file : FilesIn(helpDir)) {
      const std::size_t dot = file.rfind('.');
      // The test for npos has to come first, because substr throws on a start beyond the end.
      if (dot == std::string::npos || !SameName(file.substr(dot), ".TXT") || isNamed(file)) {
        continue;
      }
      problems.push_back(Line({"Datei ", Quoted(InDir(helpDir, file)),
                               " gehört zu keinem Hilfetext: kein Eintrag der Hilfeliste nennt "
                               "sie"_cp}));
    }
  }

  // What a killed run left: a run in progress still holds its files.
  if (fileio::LockHeldElsewhere(runlog::fileNames.lockFile)) return;
  std::vector<std::string> dirs;
  AddDirectory(dirs, "");
  for (const std::string_view file :
       {runlog::fileNames.dataFile.view(), runlog::fileNames.leaderList.view()}) {
    // Keeps the directory with its separator: "DATA\X.DAT" has 10 characters and its file part 5,
    // which leaves "DATA\". A bare name leaves an empty path, the current directory, which
    // AddDirectory already knows.
    AddDirectory(dirs, file.substr(0, file.size() - FilePart(file).size()));
  }
  if (!helpDir.empty()) AddDirectory(dirs, helpDir);
  for (const std::string& dir : dirs) {
    for (const std::string& file : FilesIn(dir)) {
      // The two characters may stand anywhere in the name and mark it as temporary.
      if (file.find(".$") == std::string::npos) continue;
      problems.push_back(Line({"Datei ", Quoted(InDir(dir, file)),
                               " ist von einem abgebrochenen Lauf übrig: sie kann gelöscht "
                               "werden"_cp}));
    }
  }
  const std::string_view tmpDir = state::settings.tmpPath;
  // The names of count files are so general that they are looked for in TmpPath alone and not in
  // the directories above.
  for (const std::string& file : FilesIn(tmpDir)) {
    if (!IsCountFileName(file)) continue;
    problems.push_back(Line({"Datei ", Quoted(InDir(tmpDir, file)),
                             " ist eine temporäre Datei einer abgebrochenen Auszählung: sie "
                             "kann gelöscht werden"_cp}));
  }
}

std::vector<std::string> BoxLines(bool settingsFound) {
  const std::string_view box = state::localBoxName;
  std::vector<std::string> lines = {
      Line({" Box: ", box.empty() ? std::string_view("(kein Name gelesen)") : box})};
  const std::string_view userFile = state::settings.userFile;
  // Returns with the box line and a note, so that no file with an empty name is opened.
  if (!settingsFound || userFile.empty()) {
    lines.emplace_back(" Userdatei: ohne Einstellungen keine");
    return lines;
  }
  const std::int64_t users = CountUsers(userFile);
  lines.push_back(
      Line({" Userdatei ", Quoted(userFile), ": ",
            users < 0 ? std::string("nicht lesbar") : std::to_string(users) + " Benutzer"}));
  return lines;
}

std::vector<std::string> LeaderLines() {
  std::vector<std::string> lines = {" Abstimmungsleiter:"};
  std::vector<std::vector<std::string>> rows;
  for (const state::LeaderEntry& leader : state::leaderTable) {
    // An entry without a name is an unused place of the table.
    if (leader.name.empty()) continue;
    rows.push_back({std::string(leader.name.view()), std::string(SourceWord(leader.source))});
  }
  if (rows.empty()) lines.emplace_back("   (keine)");
  for (std::string& line : Columns(rows)) lines.push_back(std::move(line));
  return lines;
}

// The ballot's files and the days on which runs end and remove it, below its row.
std::string BallotDetails(const state::BallotRecord& ballot) {
  std::string line = Line({"        Dateien: ", ballot.textFile, ", ", ballot.voteFile});
  const std::string sideFile = SideFileOf(ballot.textFile);
  // Unlike the text and the votes, the side file is optional; it is shown when present and its
  // absence is no problem.
  if (fileio::FileExists(sideFile)) line.append(", ").append(sideFile);
  // Without a fixed end date no day can be worked out from it, so the line stops after the files.
  if (!ballots::HoldsEndDate(ballot)) return line;
  const auto day = [](std::uint32_t number) {
    dates::Date date;
    dates::DateFromDayNumber(number, date);
    return std::string(dates::DateToString(date, '.').view());
  };
  // Only a running ballot still has its end ahead. Both branches leave the line ready for the
  // removal day that follows: "; beendet am ..., entfernt am ..." or "; entfernt am ...".
  if (ballot.state == state::BallotState::kRunning) {
    line.append("; beendet am ").append(day(ballots::EndingDay(ballot))).append(",");
  } else {
    line.append(";");
  }
  return line.append(" entfernt am ").append(day(ballots::RemovalDay(ballot)));
}

std::vector<std::string> BallotLines(bool datafileExists) {
  std::vector<std::string> lines = {" Abstimmungen:"};
  // The first row holds the headings and takes part in the column widths like any other.
  std::vector<std::vector<std::string>> rows = {
      {"Art", "Name", "Zustand", "Ende", "Brett", "Berechtigung", std::string("Wähler"_cp)}};
  std::vector<std::string> details;
  for (std::size_t slot = 0; slot < state::kBallotSlots; ++slot) {
    const state::BallotRecord& ballot = state::ballotTable[slot];
    if (ballot.IsFree()) continue;
    // Takes the slot number and not the record, which is why the loop runs over indexes. A
    // negative count is shown as "fehlt".
    const std::int64_t voters = ballots::CountVoters(slot);
    const std::string_view word = ballots::ClassWord(ballot.eligibility);
    rows.push_back({std::string(ballots::PropertiesOf(ballots::KindOf(ballot)).word),
                    std::string(ballot.name.view()), std::string(StateWord(ballot.state)),
                    EndText(ballot.endDate), std::string(ballot.group.view()),
                    word.empty() ? "?" : std::string(word),
                    voters < 0 ? "fehlt" : std::to_string(voters)});
    // Kept outside the rows so that the long line does not widen a column. Entry n belongs to row
    // n + 1, because the headings have no details.
    details.push_back(BallotDetails(ballot));
  }
  if (rows.size() == 1) {
    // An existing data file without ballots is told apart from one that is yet to be created.
    lines.emplace_back(datafileExists ? "   (keine)"
                                      : "   (keine; der nächste Lauf legt das Datenfile an)"_cp);
    return lines;
  }
  std::vector<std::string> table = Columns(rows);
  lines.push_back(std::move(table[0]));
  for (std::size_t i = 1; i < table.size(); ++i) {
    lines.push_back(std::move(table[i]));
    // Row 1 of the table is the first ballot and its details are at index 0.
    lines.push_back(std::move(details[i - 1]));
  }
  return lines;
}

// Gives -1 when the file cannot be opened, which callers take as missing. A last line without LF
// counts too: "a", LF, "b" has one LF and ends in "b", which makes 2.
std::int64_t CountLines(std::string_view name) {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) return -1;
  std::int64_t lines = 0;
  // Starts as LF so that an empty file gives 0 and not 1.
  char last = '\n';
  std::array<char, fileio::kBufferSize> buffer{};
  std::uint32_t got = 0;
  do {
    fileio::ReadBytes(f, buffer.data(), buffer.size(), got);
    lines += std::count(buffer.begin(), buffer.begin() + got, '\n');
    // A final read of 0 bytes must keep the character of the read before; without the test the
    // index would wrap around.
    if (got > 0) last = buffer[got - 1];
  } while (got == buffer.size());
  fileio::CloseFile(f);
  return last == '\n' ? lines : lines + 1;
}

std::vector<std::string> Columns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  // Rows may differ in length; the widths grow to the longest row. They count bytes, which suits
  // CP437 with its one byte per character.
  for (const std::vector<std::string>& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::vector<std::string> lines;
  for (const std::vector<std::string>& row : rows) {
    std::string line = "   ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // In a column 4 wide, a cell of 1 character gets 4 - 1 + 2 = 5 blanks, so two always
      // separate the columns. The last cell gets none and leaves no blanks at the line's end.
      if (i + 1 < row.size()) line.append(widths[i] - row[i].size() + 2, ' ');
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Returns 0 when nothing was found and 1 otherwise, for scripts that call the check.
int CheckMain(int argc, char** argv) {
  StartComponents();
  text::ConsoleLine(Line({" ", runlog::kProgramName, ": Prüfung der Installation"_cp}));
  // An option that ends the program does so before settings or lists are read, so there is nothing
  // to release yet.
  if (ProcessCommandLine(JoinArguments(argc, argv)).stopAfterOptions) return 0;

  Problems problems;
  collectedReports = &problems;
  // Set before the first read, so that the error lines of the settings, the help list and the
  // leader list become problems ahead of the checks' own.
  config::SetReportSink(CollectReport);
  const bool settingsFound = state::ReadSettings();
  if (state::CreateHelpLists()) store::ReadHelpfiles();
  const bool listRead = store::ReadChefs();
  // The sink and the pointer are both taken back, because the pointer refers to a local list that
  // ends with this function.
  config::SetReportSink(nullptr);
  collectedReports = nullptr;

  // From here on the order of the calls is also the order in which the problems are printed.
  CheckSettings(settingsFound, problems);
  CheckTemplates(problems);
  CheckHelpTexts(problems);
  CheckBoxFiles(problems);
  const bool datafileExists = CheckDatafile(problems);
  CheckBallotFiles(problems);
  CheckStrayFiles(problems);
  CheckLeaders(listRead, problems);
  CheckSkeletonSamples(problems);

  for (const std::string& problem : problems) text::ConsoleLine(" * " + problem);
  text::ConsoleLine("");
  Print(BoxLines(settingsFound));
  text::ConsoleLine("");
  Print(LeaderLines());
  text::ConsoleLine("");
  Print(BallotLines(datafileExists));
  ReportHeldLock();
  PrintSummary(problems);

  // Released only now: CheckTextLengths reads the configuration again, and the help entries are
  // used by two of the checks.
  state::DisposeHelpLists();
  config::DisposeConfig();
  return problems.empty() ? 0 : 1;
}

}  // namespace run
