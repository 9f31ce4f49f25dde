// The settings of TALLYRIX.CFG, read once per run before Main and unchanged afterwards.
#ifndef TALLYRIX_STATE_SETTINGS_H_
#define TALLYRIX_STATE_SETTINGS_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "state/ballot_table.h"
#include "text/fixed_text.h"

namespace state {

struct Settings {
  std::int32_t maxMessageSize = 0;
  std::int32_t mailLimitNet = 0;
  std::int32_t mailLimitMausNet = 0;
  std::int32_t mailLimitLocal = 0;
  bool verticalSplitting = false;
  bool enableVoteFunctions = false;
  bool allowRemoteAccess = false;
  bool allowLocalCfvs = false;
  bool allowListAls = false;
  bool allowPreview = false;
  bool followupToPoster = false;
  bool resultStatistics = false;
  text::FixedText<256> signature;
  text::FixedText<256> helpListCommand;
  text::FixedText<256> helpListText;
  text::FixedText<256> helpListLegend;
  std::uint16_t defaultTimeoutCfv = 0;
  std::uint16_t defaultTimeoutCfo = 0;
  std::uint16_t voteGraceDays = 0;
  text::FixedText<41> defaultGrpAlle;
  text::FixedText<41> defaultGrpMausNet;
  text::FixedText<41> defaultGrpLokal;
  text::FixedText<41> defaultGrpSysops;
  text::FixedText<41> defaultGrpBetreiber;
  text::FixedText<41> defaultGrpCfos;
  text::FixedText<128> copyToAlle;
  text::FixedText<128> copyToMausNet;
  text::FixedText<128> copyToLokal;
  text::FixedText<128> copyToSysops;
  text::FixedText<128> copyToBetreiber;
  text::FixedText<128> copyToCfos;
  std::uint16_t maxOpenCfosPerUser = 0;  // CFOs not ended that one non-leader may hold
  std::uint16_t maxOpenCfosOthers = 0;   // ... that all non-leaders together may hold
  text::FixedText<256> demonNames;
  text::FixedText<256> logPath;
  text::FixedText<256> confPath;
  text::FixedText<256> userPath;
  text::FixedText<256> tmpPath;
  text::FixedText<256> helpPath;
  text::FixedText<256> templatePath;
  std::int32_t lockWaitSeconds = 0;
  // Derived names.
  text::FixedText<256> userFile;
};

// Zero values (FALSE, 0, empty) until ReadSettings fills them.
extern Settings settings;

// The settings that depend on who may vote on a ballot (DefaultGrp..., CopyTo...), in the
// order of Eligibility; the CFO's own pair stands apart.
struct ClassSettings {
  text::FixedText<41> Settings::*defaultGroup;
  text::FixedText<128> Settings::*copyTo;
};
inline constexpr std::array<ClassSettings, kEligibilityClasses> kClassSettings = {{
    {&Settings::defaultGrpAlle, &Settings::copyToAlle},
    {&Settings::defaultGrpMausNet, &Settings::copyToMausNet},
    {&Settings::defaultGrpLokal, &Settings::copyToLokal},
    {&Settings::defaultGrpSysops, &Settings::copyToSysops},
    {&Settings::defaultGrpBetreiber, &Settings::copyToBetreiber},
}};

// How a key's value is read (the typed queries of config/config_file.h).
enum class SettingType : std::uint8_t { kLongInt, kWord, kBoolean, kText, kPath };

// One key of the settings file: its name, type, default and the field that holds it. Only
// the field of the key's type is set.
struct SettingKey {
  std::string_view name;
  SettingType type;
  std::int32_t Settings::*longInt = nullptr;
  std::uint16_t Settings::*word = nullptr;
  bool Settings::*boolean = nullptr;
  text::Text (*text)(Settings&) = nullptr;  // the whole field, its NUL included
  std::int32_t numberDefault = 0;           // a BOOLEAN's is 0 or 1
  std::string_view textDefault = {};
  bool defaultIsTmp = false;  // the default is the value of the environment variable TMP
};

inline constexpr std::size_t kSettingKeys = 41;
// Every key, in the order in which ReadSettings reads them.
extern const std::array<SettingKey, kSettingKeys> kSettings;

// The key of that name (exact spelling), or nullptr.
const SettingKey* FindSetting(std::string_view name);

// The board in which a ballot of the class is published unless it names one.
const text::FixedText<41>& DefaultGroup(Eligibility eligibility);
// Who receives a copy of the result of a ballot of the class.
const text::FixedText<128>& CopyTo(Eligibility eligibility);
// Name of the local MAUS box (from MAUSVAR.DAT); empty when unknown.
extern text::FixedText<9> localBoxName;

// Zero values everywhere (localBoxName stays); the start-up state and, but for TmpPath, the
// state of a run without settings file.
void InitSettings();
// The box's MAUSVAR.DAT: in the directory MAUSPATH names, else in the current directory.
text::FixedText<256> MausVarFileName();
// Finds localBoxName from MAUSVAR.DAT; a missing file leaves it empty. FALSE when the file
// is there but cannot be read.
bool ReadLocalBoxName();
// Reads every key with its default and builds the derived names (also the log file and
// help-text list names of runlog::fileNames). FALSE when no settings file was found: every
// setting then keeps its zero value but TmpPath. A file that is there but cannot be read
// gives FALSE too, and config::LastFileUnreadable tells it apart; a run must then not go
// on, as the defaults are not the box's settings and name other files than the box keeps.
bool ReadSettings();

}  // namespace state

#endif  // TALLYRIX_STATE_SETTINGS_H_
