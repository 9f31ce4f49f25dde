#include "run/install_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "ballots/ballot_commands.h"
#include "ballots/ballot_kind.h"
#include "ballots/ballot_text.h"
#include "ballots/expiry_check.h"
#include "config/config_file.h"
#include "dates/date_time.h"
#include "fileio/box_lock.h"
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

std::string Line(std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) line.append(part);
  return line;
}

bool CanRead(std::string_view name) {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) return false;
  fileio::CloseFile(f);
  return true;
}

// The values of a number setting with which the program works as the key says.
struct NumberRange {
  std::string_view key;
  std::int64_t least;
  std::int64_t most;
  std::string_view why;
};

constexpr std::int64_t kLongInts = std::numeric_limits<std::int32_t>::max();
// ":" + text + CR LF: a part smaller than that cannot hold every line.
constexpr std::int64_t kLongestMailLine = store::kMailLineText + 3;

constexpr std::string_view kOpenCfosWhy =
    "bei 0 legt kein Absender außer den Abstimmungsleitern einen CFO an, mehr Plätze hat die "
    "Tabelle nicht"_cp;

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
    text::FixedText<256> given;
    if (!config::GetString(key.name, "", given) || given.size() < field.size()) continue;
    problems.push_back(Line({key.name, " ist länger als "_cp, std::to_string(field.size() - 1),
                             " Zeichen und wird gekürzt zu "_cp, Quoted(text::View(field))}));
  }
}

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
constexpr std::array<FileSetting, 2> kFileSettings = {{
    {"Signature", "die Mails bleiben ohne Signatur"},
    {"HelpListLegend", "die Liste der Hilfetexte bleibt ohne Legende"},
}};

void CheckFileSettings(Problems& problems) {
  for (const FileSetting& setting : kFileSettings) {
    const std::string_view value =
        text::View(state::FindSetting(setting.key)->text(state::settings));
    if (!value.starts_with('@') || CanRead(value.substr(1))) continue;
    problems.push_back(Line({setting.key, ": Datei ", Quoted(value.substr(1)),
                             " fehlt oder ist nicht lesbar: ", setting.effect}));
  }
}

std::string_view StateWord(state::BallotState s) {
  static constexpr std::array<std::string_view, 4> kWords = {"angelegt", "läuft"_cp, "gestoppt",
                                                             "beendet"};
  const auto index = static_cast<std::size_t>(s);
  return index < kWords.size() ? kWords[index] : std::string_view("?");
}

std::string EndText(const dates::Date& end) {
  if (ballots::IsDuration(end)) return "Laufzeit " + std::to_string(end.day) + " Tage";
  return std::string(dates::DateToString(end, '.').view());
}

std::string_view SourceWord(state::LeaderSource source) {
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
constexpr std::array<TemplateField, 9> kKindTemplateFields = {
    &ballots::KindTemplates::error,    &ballots::KindTemplates::notFound,
    &ballots::KindTemplates::voteOk,   &ballots::KindTemplates::voteError,
    &ballots::KindTemplates::noAccess, &ballots::KindTemplates::timeout,
    &ballots::KindTemplates::newTime,  &ballots::KindTemplates::stopped,
    &ballots::KindTemplates::ended,
};
static_assert(sizeof(ballots::KindTemplates) ==
                  kKindTemplateFields.size() * sizeof(std::string_view),
              "every template of a kind is checked");

std::vector<std::string_view> TemplateNames() {
  std::vector<std::string_view> names = {mail::kUnknownTemplate, mail::kNotLeaderTemplate,
                                         mail::kExceedTemplate};
  for (const ballots::KindProperties& kind : ballots::kKindProperties) {
    for (const TemplateField field : kKindTemplateFields) names.push_back(kind.templates.*field);
  }
  return names;
}

// The reader's own error lines, collected while the settings and lists are read.
Problems* collectedReports = nullptr;

void CollectReport(std::string_view line) {
  if (collectedReports != nullptr) collectedReports->emplace_back(line);
}

void Print(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) text::ConsoleLine(line);
}

// A run in progress is no problem of the installation, but the next run waits for it.
void ReportHeldLock() {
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

}  // namespace

void CheckSettings(bool settingsFound, Problems& problems) {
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
  if (!CanRead(mausVar)) {
    problems.push_back(Line({"Boxdatei ", Quoted(mausVar),
                             " fehlt oder ist nicht lesbar: der Name der Box ist unbekannt, "
                             "kein Absender gilt als lokal"}));
  } else if (state::localBoxName.empty()) {
    problems.push_back(Line(
        {"Boxdatei ", Quoted(mausVar), " nennt keinen Boxnamen: kein Absender gilt als lokal"}));
  }
  const std::string_view userFile = state::settings.userFile;
  if (!CanRead(userFile)) {
    problems.push_back(Line({"Userdatei ", Quoted(userFile),
                             " fehlt oder ist nicht lesbar: zahlende User und Sysops der Box "
                             "werden nicht erkannt"}));
  }
  CheckDirectory("ConfPath", state::settings.confPath,
                 "ohne die .EXP-Dateien werden Sysops und Betreiber nicht erkannt", problems);
}

bool CheckDatafile(Problems& problems) {
  const std::string_view name = runlog::fileNames.dataFile;
  if (!fileio::FileExists(name)) return false;
  store::DatafileOutcome outcome = store::LoadDatafile(fileio::Access::kReadWrite);
  if (outcome == store::DatafileOutcome::kNotReadable) {
    problems.push_back(
        Line({"Datenfile ", Quoted(name), " lässt sich nicht zum Lesen und Schreiben öffnen: "_cp,
              "jeder Lauf bricht ab"}));
    state::InitBallotTable();
    outcome = store::LoadDatafile(fileio::Access::kReadOnly);
  }
  if (outcome == store::DatafileOutcome::kWrongFormat) {
    problems.push_back(Line({"Datenfile ", Quoted(name),
                             " hat ein falsches Format: ein Lauf mit Abstimmungen endet mit "
                             "Exit-Code ",
                             std::to_string(store::kWrongFormatExit)}));
  }
  return true;
}

void CheckBallotFiles(Problems& problems) {
  for (const state::BallotRecord& ballot : state::ballotTable) {
    if (ballot.IsFree()) continue;
    if (!CanRead(ballot.textFile)) {
      problems.push_back(
          Line({BallotHead(ballot), ": Textdatei ", Quoted(ballot.textFile), " fehlt"}));
    }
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

std::vector<std::string> LeaderLines() {
  std::vector<std::string> lines = {" Abstimmungsleiter:"};
  std::vector<std::vector<std::string>> rows;
  for (const state::LeaderEntry& leader : state::leaderTable) {
    if (leader.name.empty()) continue;
    rows.push_back({std::string(leader.name.view()), std::string(SourceWord(leader.source))});
  }
  if (rows.empty()) lines.emplace_back("   (keine)");
  for (std::string& line : Columns(rows)) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> BallotLines(bool datafileExists) {
  std::vector<std::string> lines = {" Abstimmungen:"};
  std::vector<std::vector<std::string>> rows = {
      {"Art", "Name", "Zustand", "Ende", "Brett", "Berechtigung", "Stimmen"}};
  for (const state::BallotRecord& ballot : state::ballotTable) {
    if (ballot.IsFree()) continue;
    const std::int64_t votes = CountLines(ballot.voteFile);
    const std::string_view word = ballots::ClassWord(ballot.eligibility);
    rows.push_back({std::string(ballots::PropertiesOf(ballots::KindOf(ballot)).word),
                    std::string(ballot.name.view()), std::string(StateWord(ballot.state)),
                    EndText(ballot.endDate), std::string(ballot.group.view()),
                    word.empty() ? "?" : std::string(word),
                    votes < 0 ? "fehlt" : std::to_string(votes)});
  }
  if (rows.size() == 1) {
    lines.emplace_back(datafileExists ? "   (keine)"
                                      : "   (keine; der nächste Lauf legt das Datenfile an)"_cp);
    return lines;
  }
  for (std::string& line : Columns(rows)) lines.push_back(std::move(line));
  return lines;
}

std::int64_t CountLines(std::string_view name) {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) return -1;
  std::int64_t lines = 0;
  char last = '\n';
  std::array<char, fileio::kBufferSize> buffer{};
  std::uint32_t got = 0;
  do {
    fileio::ReadBytes(f, buffer.data(), buffer.size(), got);
    lines += std::count(buffer.begin(), buffer.begin() + got, '\n');
    if (got > 0) last = buffer[got - 1];
  } while (got == buffer.size());
  fileio::CloseFile(f);
  return last == '\n' ? lines : lines + 1;
}

std::vector<std::string> Columns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const std::vector<std::string>& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::vector<std::string> lines;
  for (const std::vector<std::string>& row : rows) {
    std::string line = "   ";
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line.append(widths[i] - row[i].size() + 2, ' ');
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

int CheckMain(int argc, char** argv) {
  StartComponents();
  text::ConsoleLine(Line({" ", runlog::kProgramName, ": Prüfung der Installation"_cp}));
  if (ProcessCommandLine(JoinArguments(argc, argv)).stopAfterOptions) return 0;

  Problems problems;
  collectedReports = &problems;
  config::SetReportSink(CollectReport);
  const bool settingsFound = state::ReadSettings();
  if (state::CreateHelpLists()) store::ReadHelpfiles();
  const bool listRead = store::ReadChefs();
  config::SetReportSink(nullptr);
  collectedReports = nullptr;

  CheckSettings(settingsFound, problems);
  CheckTemplates(problems);
  CheckHelpTexts(problems);
  CheckBoxFiles(problems);
  const bool datafileExists = CheckDatafile(problems);
  CheckBallotFiles(problems);
  CheckLeaders(listRead, problems);

  for (const std::string& problem : problems) text::ConsoleLine(" * " + problem);
  text::ConsoleLine("");
  Print(LeaderLines());
  text::ConsoleLine("");
  Print(BallotLines(datafileExists));
  ReportHeldLock();
  PrintSummary(problems);

  state::DisposeHelpLists();
  config::DisposeConfig();
  return problems.empty() ? 0 : 1;
}

}  // namespace run
