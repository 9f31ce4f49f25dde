#include "state/settings.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "fileio/file_io.h"
#include "runlog/run_state.h"
#include "state/mausvar_record.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace state {

Settings settings;
text::FixedText<9> localBoxName;

namespace {

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

// A setting's capacity counts its NUL: the value gets one character less.
// REQUIRES: the text's last byte is NUL (InitSettings).
text::Text Chars(text::Text t) {
  return t.first(t.size() - 1);
}

void ReadString(std::string_view key, std::string_view dflt, text::Text value) {
  config::GetString(key, dflt, Chars(value));
}

void ReadPath(std::string_view key, std::string_view dflt, text::Text path) {
  config::GetPath(key, dflt, Chars(path));
  text::AddBackslash(Chars(path));
}

void BuildName(text::Text name, std::string_view dir, std::string_view file) {
  std::fill(name.begin(), name.end(), '\0');
  text::Assign(Chars(name), dir);
  text::Append(Chars(name), file);
}

}  // namespace

const text::FixedText<41>& DefaultGroup(Eligibility eligibility) {
  return settings.*kClassSettings[ClassIndex(eligibility)].defaultGroup;
}

const text::FixedText<128>& CopyTo(Eligibility eligibility) {
  return settings.*kClassSettings[ClassIndex(eligibility)].copyTo;
}

namespace {

void ReadNumbersAndSwitches() {
  Settings& s = settings;
  config::GetLongInt("MaxMessageSize", 16000, s.maxMessageSize);
  config::GetLongInt("MailLimitNet", 64000, s.mailLimitNet);
  config::GetLongInt("MailLimitMausNet", 64000, s.mailLimitMausNet);
  config::GetLongInt("MailLimitLocal", 64000, s.mailLimitLocal);
  config::GetBoolean("VerticalSplitting", false, s.verticalSplitting);
  config::GetBoolean("EnableVoteFunctions", true, s.enableVoteFunctions);
  config::GetBoolean("AllowRemoteAccess", true, s.allowRemoteAccess);
  config::GetBoolean("AllowLocalCFVs", false, s.allowLocalCfvs);
  config::GetBoolean("AllowListALs", false, s.allowListAls);
  config::GetBoolean("AllowPreview", false, s.allowPreview);
  config::GetBoolean("FollowupToPoster", true, s.followupToPoster);
}

void ReadTextsAndBoards() {
  Settings& s = settings;
  ReadString("Signature", "<Diese Nachricht wurde automatisch erzeugt>", s.signature);
  ReadString("HelpListCommand", "Hilfeliste", s.helpListCommand);
  ReadString("HelpListText", "Folgende Hilfetexte sind verfügbar:"_cp, s.helpListText);
  ReadString("HelpListLegend", "", s.helpListLegend);
  config::GetWord("DefaultTimeoutCFV", 14, s.defaultTimeoutCfv);
  config::GetWord("DefaultTimeoutCFO", 14, s.defaultTimeoutCfo);
  ReadString("DefaultGrpAlle", "MAUS.INFO", s.defaultGrpAlle);
  ReadString("DefaultGrpMausNet", "MAUS.INFO", s.defaultGrpMausNet);
  ReadString("DefaultGrpLokal", "ÖFFENTLICH"_cp, s.defaultGrpLokal);
  ReadString("DefaultGrpSysops", "SYSOP.INFO", s.defaultGrpSysops);
  ReadString("DefaultGrpBetreiber", "SYSOP.INFO", s.defaultGrpBetreiber);
  ReadString("DefaultGrpCFOs", "MAUS.GRP", s.defaultGrpCfos);
  ReadString("CopyToAlle", "", s.copyToAlle);
  ReadString("CopyToMausNet", "", s.copyToMausNet);
  ReadString("CopyToLokal", "", s.copyToLokal);
  ReadString("CopyToSysops", "", s.copyToSysops);
  ReadString("CopyToBetreiber", "", s.copyToBetreiber);
  ReadString("CopyToCFOs", "", s.copyToCfos);
  ReadString("DemonNames", "Programm Watchdog System Dämon Daemon Demon"_cp, s.demonNames);
}

void ReadPaths(std::string_view tmpDefault) {
  Settings& s = settings;
  ReadPath("LogPath", "", s.logPath);
  ReadPath("ConfPath", "", s.confPath);
  ReadPath("UserPath", "", s.userPath);
  ReadPath("TmpPath", tmpDefault, s.tmpPath);
  ReadPath("HelpPath", "HELP\\", s.helpPath);
  ReadPath("TemplatePath", "TEMPLATE\\", s.templatePath);
}

}  // namespace

void InitSettings() {
  settings = Settings{};
}

void ReadLocalBoxName() {
  localBoxName = {};
  text::FixedText<256> name;
  text::Assign(name, Environment("MAUSPATH"));
  text::AddBackslash(name);
  text::Append(name, "MAUSVAR.DAT");

  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) {
    runlog::runFlags.boxNameRead = !fileio::FileExists(name);
    return;
  }
  // A short file reads as zeros behind its end.
  std::array<char, kMausVarSize> bytes{};
  std::uint32_t got = 0;
  fileio::ReadBytes(f, bytes.data(), kMausVarSize, got);
  runlog::runFlags.boxNameRead = fileio::FileStatus(f) == 0;
  fileio::CloseFile(f);
  if (runlog::runFlags.boxNameRead) text::Assign(localBoxName, DecodeMausVarBoxName(bytes));
}

bool ReadSettings() {
  InitSettings();

  // TMP is the temporary directory also when no settings file is found.
  text::Assign(Chars(settings.tmpPath), Environment("TMP"));
  text::AddBackslash(Chars(settings.tmpPath));
  const std::string tmpDefault(settings.tmpPath.view());

  if (!config::ReadConfigFile(runlog::fileNames.configFile)) return !config::LastFileUnreadable();

  ReadNumbersAndSwitches();
  ReadTextsAndBoards();
  ReadPaths(tmpDefault);

  BuildName(runlog::fileNames.logFile, settings.logPath, "TALLYRIX.LOG");
  BuildName(settings.userFile, settings.userPath, "MUSER.DAT");
  BuildName(runlog::fileNames.helpList, settings.helpPath, "VOTEHELP.CFG");
  return true;
}

}  // namespace state
