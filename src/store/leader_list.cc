/*
 * Keeps the leader table in step with the settings and the list file, and answers which leader an
 * address belongs to. The settings are read first, then the list fills the slots left over. The
 * table has no counter: an entry is used when its name is not empty, and used entries stay packed
 * from slot 0, which TableFull counts on. leaderListRead ties reading to writing, so that a failed
 * read blocks the later rewrite.
 */
#include "store/leader_list.h"

#include <string>

#include "config/config_file.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/eligibility.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace store {

// Starts FALSE, so a WriteChefs without a ReadChefs before it leaves the file untouched.
bool leaderListRead = false;

namespace {

constexpr std::size_t kListLineCapacity = 1025;
// A leader from the settings keeps at most this many characters.
constexpr std::size_t kSettingsNameCapacity = 80;
// The box part of an address as FindLeader compares it.
constexpr std::size_t kBoxCapacity = 8;

// WriteListEntries spells these marks out again in its literals; both places must agree.
constexpr char kPermanentMark = '+';
constexpr char kOneTimeMark = '1';

bool HasName(const state::LeaderEntry& entry) {
  return !entry.name.empty();
}

bool TableFull() {
  return HasName(state::leaderTable[state::kLeaderSlots - 1]);
}

void ReadSettingsLeaders() {
  for (int n = 0; n < static_cast<int>(state::kLeaderSlots); ++n) {
    const std::string key = "AL." + std::to_string(n) + ".Name";
    text::FixedText<kSettingsNameCapacity> name;
    if (config::GetString(key, "", name))
      AddLeader(name.view(), state::LeaderSource::kFromSettings);
  }
}

bool ReadListFile() {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, runlog::fileNames.leaderList, fileio::Access::kReadOnly)) {
    // A missing file counts as an empty list that was read; one that exists but does not open
    // blocks WriteChefs.
    return !fileio::FileExists(runlog::fileNames.leaderList);
  }
  text::FixedText<kListLineCapacity> line;
  while (!TableFull() && !fileio::AtEnd(f)) {
    fileio::ReadLine(f, line);
    const std::string_view read = line.view();
    if (read.empty() || (read[0] != kPermanentMark && read[0] != kOneTimeMark)) continue;
    const std::string_view name = read.size() > 2 ? read.substr(2) : std::string_view();
    // A bare "1" gives an empty name. AddLeader then leaves the slot unused, and the next line
    // takes it.
    AddLeader(text::TrimmedView(name), read[0] == kPermanentMark ? state::LeaderSource::kFromList
                                                                 : state::LeaderSource::kOneTime);
  }
  fileio::CloseFile(f);
  return true;
}

bool HasListEntries() {
  for (const state::LeaderEntry& entry : state::leaderTable) {
    if (HasName(entry) && entry.source != state::LeaderSource::kFromSettings) return true;
  }
  return false;
}

void WriteListEntries(fileio::File f) {
  for (const state::LeaderEntry& entry : state::leaderTable) {
    if (!HasName(entry) || entry.source == state::LeaderSource::kFromSettings) continue;
    fileio::WriteString(f, entry.source == state::LeaderSource::kOneTime ? "1:" : "+:");
    fileio::WriteLine(f, entry.name.view());
  }
}

// One line for every entry that the failure kept out of the file.
bool ReportWriteFailure() {
  for (const state::LeaderEntry& entry : state::leaderTable) {
    if (!HasName(entry) || entry.source == state::LeaderSource::kFromSettings) continue;
    runlog::LogTagged(
        " * ", "WriteChefs",
        {"Konnte Cheffile '", runlog::fileNames.leaderList.view(), "' nicht neu anlegen!"});
  }
  return false;
}

bool FindByName(std::string_view name, std::size_t& index) {
  for (std::size_t i = 0; i < state::kLeaderSlots; ++i) {
    const state::LeaderEntry& entry = state::leaderTable[i];
    if (HasName(entry) && text::CompareAddresses(name, entry.name.view()) == 0) {
      index = i;
      return true;
    }
  }
  return false;
}

// The name the address has at the box where its sysop right was found, when that is
// another box than its own; empty otherwise.
text::FixedText<256> SysopAlias(std::string_view address) {
  text::FixedText<256> alias;
  text::FixedText<kBoxCapacity> rightsBox;
  // Example: "Bert Muster @ XY2" with the right found at XY1 gives "Bert Muster @ XY1".
  if (!state::IsSysop(address, false, rightsBox)) return alias;
  const std::size_t at = address.find('@');
  text::FixedText<kBoxCapacity> ownBox;
  // Without an '@' the own box stays empty, and the whole address serves as the name below.
  if (at != std::string_view::npos) text::Assign(ownBox, address.substr(at + 1));
  text::Trim(ownBox);
  if (ownBox.view() == rightsBox.view()) return alias;
  text::Assign(alias, text::TrimmedView(address.substr(0, at)));
  text::Append(alias, " @ ");
  text::Append(alias, rightsBox.view());
  return alias;
}

}  // namespace

bool ReadChefs() {
  ReadSettingsLeaders();
  leaderListRead = ReadListFile();
  return leaderListRead;
}

bool WriteChefs() {
  const std::string_view name = runlog::fileNames.leaderList.view();
  if (!leaderListRead) {
    runlog::LogTagged(
        " * ", "WriteChefs",
        {"Cheffile '", name, "' wurde nicht gelesen und bleibt deshalb unverändert!"_cp});
    return false;
  }
  if (!HasListEntries()) {
    // A failed delete still counts as success when there is no file left.
    return fileio::DeleteFile(name) || !fileio::FileExists(name);
  }
  const bool written = fileio::ReplaceFile(name, [](fileio::File f) {
    WriteListEntries(f);
    // WriteListEntries returns nothing, so the file status decides here whether the writing went
    // well.
    return fileio::FileStatus(f) == 0;
  });
  return written || ReportWriteFailure();
}

bool FindLeader(std::string_view address, std::size_t& index) {
  const text::FixedText<256> alias = SysopAlias(address);
  for (std::size_t i = 0; i < state::kLeaderSlots; ++i) {
    const state::LeaderEntry& entry = state::leaderTable[i];
    if (!HasName(entry)) continue;
    // One pass tests both names, so the lowest slot that fits either of them wins.
    if (text::CompareAddresses(address, entry.name.view()) == 0 ||
        (!alias.empty() && text::CompareAddresses(alias.view(), entry.name.view()) == 0)) {
      index = i;
      return true;
    }
  }
  text::FixedText<kBoxCapacity> box;
  return state::IsSysop(address, false, box) && FindByName("SYSOP", index);
}

bool AddLeader(std::string_view name, state::LeaderSource source) {
  // There is no check for duplicates: a name added twice takes two slots, and FindLeader answers
  // with the first.
  for (state::LeaderEntry& entry : state::leaderTable) {
    if (HasName(entry)) continue;
    text::Assign(entry.name, name);
    entry.source = source;
    return true;
  }
  return false;
}

void RemoveLeader(std::size_t index) {
  if (index >= state::kLeaderSlots || !HasName(state::leaderTable[index])) return;
  // Each later entry changes its index here, so an index kept from an earlier FindLeader must be
  // looked up again.
  for (std::size_t i = index; i + 1 < state::kLeaderSlots; ++i) {
    state::leaderTable[i] = state::leaderTable[i + 1];
  }
  // The loop does not overwrite the last slot; in a full table its entry would otherwise stay
  // behind as a double.
  state::leaderTable[state::kLeaderSlots - 1] = state::LeaderEntry{};
}

void ReleaseLeaders() {
  state::InitLeaderTable();
}

}  // namespace store
