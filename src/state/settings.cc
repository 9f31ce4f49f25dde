/*
 * Fills the global settings from the settings file and builds the file names that depend on them.
 * The table kSettings drives this: a row holds a key's name, type, default and the field it goes
 * to, and ReadKey picks the matching config call by type. ReadSettings empties the settings, takes
 * the temporary directory from the environment, loads the file, reads the rows and then joins
 * paths and file names. ReadLocalBoxName works apart from this and takes the box name from
 * MAUSVAR.DAT.
 */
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

// getenv gives null for a variable that is not set, and a string_view must not be built from null;
// such a variable reads as empty.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

// A setting's capacity counts its NUL: the value gets one character less.
// REQUIRES: the text's last byte is NUL (InitSettings).
text::Text Chars(text::Text t) {
  return t.first(t.size() - 1);
}

void BuildName(text::Text name, std::string_view dir, std::string_view file) {
  // Zeroing sets the last byte, which the writes through Chars leave alone, so the name ends in a
  // NUL even when dir and file are too long for it.
  std::fill(name.begin(), name.end(), '\0');
  text::Assign(Chars(name), dir);
  text::Append(Chars(name), file);
}

}  // namespace

// The reference leads into the global settings, so its text changes when ReadSettings runs again.
const text::FixedText<41>& DefaultGroup(Eligibility eligibility) {
  return settings.*kClassSettings[ClassIndex(eligibility)].defaultGroup;
}

const text::FixedText<128>& CopyTo(Eligibility eligibility) {
  return settings.*kClassSettings[ClassIndex(eligibility)].copyTo;
}

namespace {

using enum SettingType;

// The rows of the table: one maker per type, so that each row names its field once.
constexpr SettingKey LongIntKey(std::string_view name, std::int32_t Settings::*field,
                                std::int32_t dflt) {
  return {.name = name, .type = kLongInt, .longInt = field, .numberDefault = dflt};
}
constexpr SettingKey WordKey(std::string_view name, std::uint16_t Settings::*field,
                             std::uint16_t dflt) {
  return {.name = name, .type = kWord, .word = field, .numberDefault = dflt};
}
constexpr SettingKey BooleanKey(std::string_view name, bool Settings::*field, bool dflt) {
  // The default is kept as 1 or 0 in the number field; ReadKey turns it back with != 0.
  return {.name = name, .type = kBoolean, .boolean = field, .numberDefault = dflt ? 1 : 0};
}
constexpr SettingKey TextKey(std::string_view name, text::Text (*field)(Settings&),
                             std::string_view dflt, SettingType type = kText) {
  return {.name = name, .type = type, .text = field, .textDefault = dflt};
}
constexpr SettingKey PathKey(std::string_view name, text::Text (*field)(Settings&),
                             std::string_view dflt) {
  return TextKey(name, field, dflt, kPath);
}

// The text field of a row, whatever its capacity.
template <auto member>
text::Text Field(Settings& s) {
  // Fields of 41 and of 128 characters have different types, so one member pointer type cannot
  // serve them all; each instance of this function has the same signature, which a row can store.
  return s.*member;
}

}  // namespace

// The type of a row must match the field pointer that it sets, since ReadKey goes by type alone.
// Adding a row means raising kSettingKeys as well: too many rows do not compile, while too few
// leave default rows at the end.
constexpr std::array<SettingKey, kSettingKeys> kSettings = {{
    LongIntKey("MaxMessageSize", &Settings::maxMessageSize, 16000),
    LongIntKey("MailLimitNet", &Settings::mailLimitNet, 64000),
    LongIntKey("MailLimitMausNet", &Settings::mailLimitMausNet, 64000),
    LongIntKey("MailLimitLocal", &Settings::mailLimitLocal, 64000),
    BooleanKey("VerticalSplitting", &Settings::verticalSplitting, false),
    BooleanKey("EnableVoteFunctions", &Settings::enableVoteFunctions, true),
    BooleanKey("AllowRemoteAccess", &Settings::allowRemoteAccess, true),
    BooleanKey("AllowLocalCFVs", &Settings::allowLocalCfvs, false),
    BooleanKey("AllowListALs", &Settings::allowListAls, false),
    BooleanKey("AllowPreview", &Settings::allowPreview, false),
    BooleanKey("FollowupToPoster", &Settings::followupToPoster, true),
    BooleanKey("ResultStatistics", &Settings::resultStatistics, false),
    TextKey("Signature", Field<&Settings::signature>,
            "<Diese Nachricht wurde automatisch erzeugt>"),
    TextKey("HelpListCommand", Field<&Settings::helpListCommand>, "Hilfeliste"),
    TextKey("HelpListText", Field<&Settings::helpListText>,
            "Folgende Hilfetexte sind verfügbar:"_cp),
    TextKey("HelpListLegend", Field<&Settings::helpListLegend>, ""),
    WordKey("DefaultTimeoutCFV", &Settings::defaultTimeoutCfv, 14),
    WordKey("DefaultTimeoutCFO", &Settings::defaultTimeoutCfo, 14),
    WordKey("VoteGraceDays", &Settings::voteGraceDays, 0),
    TextKey("DefaultGrpAlle", Field<&Settings::defaultGrpAlle>, "MAUS.INFO"),
    TextKey("DefaultGrpMausNet", Field<&Settings::defaultGrpMausNet>, "MAUS.INFO"),
    TextKey("DefaultGrpLokal", Field<&Settings::defaultGrpLokal>, "ÖFFENTLICH"_cp),
    TextKey("DefaultGrpSysops", Field<&Settings::defaultGrpSysops>, "SYSOP.INFO"),
    TextKey("DefaultGrpBetreiber", Field<&Settings::defaultGrpBetreiber>, "SYSOP.INFO"),
    TextKey("DefaultGrpCFOs", Field<&Settings::defaultGrpCfos>, "MAUS.GRP"),
    TextKey("CopyToAlle", Field<&Settings::copyToAlle>, ""),
    TextKey("CopyToMausNet", Field<&Settings::copyToMausNet>, ""),
    TextKey("CopyToLokal", Field<&Settings::copyToLokal>, ""),
    TextKey("CopyToSysops", Field<&Settings::copyToSysops>, ""),
    TextKey("CopyToBetreiber", Field<&Settings::copyToBetreiber>, ""),
    TextKey("CopyToCFOs", Field<&Settings::copyToCfos>, ""),
    WordKey("MaxOpenCfosPerUser", &Settings::maxOpenCfosPerUser, 2),
    WordKey("MaxOpenCfosOthers", &Settings::maxOpenCfosOthers, 8),
    TextKey("DemonNames", Field<&Settings::demonNames>,
            "Programm Watchdog System Dämon Daemon Demon"_cp),
    PathKey("LogPath", Field<&Settings::logPath>, ""),
    PathKey("ConfPath", Field<&Settings::confPath>, ""),
    PathKey("UserPath", Field<&Settings::userPath>, ""),
    {.name = "TmpPath", .type = kPath, .text = Field<&Settings::tmpPath>, .defaultIsTmp = true},
    PathKey("HelpPath", Field<&Settings::helpPath>, "HELP\\"),
    PathKey("TemplatePath", Field<&Settings::templatePath>, "TEMPLATE\\"),
    LongIntKey("LockWaitSeconds", &Settings::lockWaitSeconds, 600),
}};

// Names are compared exactly, upper and lower case included. The pointer leads into the constant
// table and stays valid; an unknown name gives nullptr.
const SettingKey* FindSetting(std::string_view name) {
  for (const SettingKey& key : kSettings) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

namespace {

void ReadKey(const SettingKey& key, std::string_view tmpDefault) {
  Settings& s = settings;
  switch (key.type) {
    case kLongInt:
      config::GetLongInt(key.name, key.numberDefault, s.*key.longInt);
      break;
    case kWord:
      config::GetWord(key.name, static_cast<std::uint16_t>(key.numberDefault), s.*key.word);
      break;
    case kBoolean:
      config::GetBoolean(key.name, key.numberDefault != 0, s.*key.boolean);
      break;
    case kText:
      config::GetString(key.name, key.textDefault, Chars(key.text(s)));
      break;
    case kPath:
      config::GetPath(key.name, key.defaultIsTmp ? tmpDefault : key.textDefault,
                      Chars(key.text(s)));
      text::AddBackslash(Chars(key.text(s)));
      break;
  }
}

}  // namespace

// Leaves the text fields zeroed, which Chars relies on. The defaults of the table are not set here
// but by ReadKey.
void InitSettings() {
  settings = Settings{};
}

text::FixedText<256> MausVarFileName() {
  text::FixedText<256> name;
  text::Assign(name, Environment("MAUSPATH"));
  text::AddBackslash(name);
  text::Append(name, "MAUSVAR.DAT");
  return name;
}

// A missing file counts as success with an empty name; FALSE means that the file is there but
// could not be opened or read.
bool ReadLocalBoxName() {
  localBoxName = {};
  fileio::File f = nullptr;
  const text::FixedText<256> name = MausVarFileName();
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) return !fileio::FileExists(name);
  // A short file reads as zeros behind its end.
  std::array<char, kMausVarSize> bytes{};
  std::uint32_t got = 0;
  fileio::ReadBytes(f, bytes.data(), kMausVarSize, got);
  const bool read = fileio::FileStatus(f) == 0;
  fileio::CloseFile(f);
  // At most 7 characters come back, so the name fits the 9 of localBoxName. After a failed read it
  // stays empty.
  if (read) text::Assign(localBoxName, DecodeMausVarBoxName(bytes));
  return read;
}

// FALSE leaves the settings as InitSettings made them, except for tmpPath, and the file names at
// the end are not built.
bool ReadSettings() {
  InitSettings();

  // TMP is the temporary directory also when no settings file is found.
  text::Assign(Chars(settings.tmpPath), Environment("TMP"));
  text::AddBackslash(Chars(settings.tmpPath));
  // A copy, since the TmpPath row writes into settings.tmpPath while its default is still needed;
  // a view would point into the text being overwritten.
  const std::string tmpDefault(settings.tmpPath.view());

  if (!config::ReadConfigFile(runlog::fileNames.configFile)) return false;

  for (const SettingKey& key : kSettings) ReadKey(key, tmpDefault);

  // These names need the paths just read. With the default HelpPath, "HELP\" and "VOTEHELP.CFG"
  // give "HELP\VOTEHELP.CFG".
  BuildName(runlog::fileNames.logFile, settings.logPath, "TALLYRIX.LOG");
  BuildName(settings.userFile, settings.userPath, "MUSER.DAT");
  BuildName(runlog::fileNames.helpList, settings.helpPath, "VOTEHELP.CFG");
  return true;
}

}  // namespace state
