#include "store/help_list.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "config/config_file.h"
#include "config/config_value.h"
#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/settings.h"
#include "text/cp437.h"
#include "text/ring_list.h"
#include "text/strings.h"

namespace store {

bool helpListRead = false;

namespace {

constexpr std::string_view kDefaultHelpInfo = "Kurzanleitung mit Beschreibung aller Kommandos";
// What the configuration reader takes of a line.
constexpr std::size_t kLineLength = 255;

// The names of the access classes as the file spells them, by HelpAccess.
constexpr std::array<std::string_view, 4> kAccessNames = {"World", "MausNet", "Sysop", "Chef"};

// Set by every change after ReadHelpfiles; WriteHelpfiles writes only then.
bool listChanged = false;

bool IsBuiltIn(const state::HelpEntry& entry) {
  return IsHelpCommand(kBuiltInHelpCommand, entry.command.view());
}

// "Help.1.Info    := ": the field padded so that every ":=" of an entry stands under
// the one of its Command line.
std::string LineHead(std::size_t number, std::string_view field) {
  std::string head = "Help." + std::to_string(number) + "." + std::string(field);
  head.resize(head.size() + 7 - field.size(), ' ');
  return head + " := ";
}

// The raw value of text in the line of this field, and how much of text it holds.
std::size_t EncodeField(std::size_t number, std::string_view field, std::string_view text,
                        std::string& raw) {
  const std::size_t room = kLineLength - LineHead(number, field).size() - 1;
  return config::EncodeValue(text, room, raw);
}

// The text as it is held once it has been through the file: the longest prefix that fits
// into the field's line.
std::string_view AsWritten(std::size_t number, std::string_view field, std::string_view text) {
  std::string raw;
  return text.substr(0, EncodeField(number, field, text, raw));
}

// The number an entry gets in the file: the written entries are numbered from 1 in list
// order. For an entry not yet in the list, the number it gets when appended.
std::size_t FileNumber(const state::HelpEntry* entry) {
  std::size_t number = 1;
  bool passed = false;
  text::ForEach(
      *state::helpEntries, false, text::AcceptAll, 0,
      [&](const state::HelpEntry& e, int) {
        if (&e == entry) passed = true;
        if (!passed && !IsBuiltIn(e)) ++number;
      },
      0);
  return number;
}

// Only the first character counts, in either letter case; anything else is World.
state::HelpAccess AccessFromFile(std::string_view text) {
  state::HelpAccess access = state::HelpAccess::kWorld;
  if (!text.empty()) AccessFromLetter(text::ToUpper(text[0]), access);
  return access;
}

std::string Variable(std::size_t number, std::string_view field) {
  return "Help." + std::to_string(number) + "." + std::string(field);
}

// The description (unless info is empty, which keeps the old one), access class and
// hidden mark of the entry.
void SetInfo(state::HelpEntry& entry, std::string_view info, state::HelpAccess access,
             bool hidden) {
  if (!info.empty()) {
    text::Assign(entry.info, info);
    if (!IsBuiltIn(entry)) {
      text::Assign(entry.info, AsWritten(FileNumber(&entry), "Info", entry.info.view()));
    }
  }
  entry.access = access;
  entry.hidden = hidden;
  listChanged = true;
}

state::HelpEntry* LastEntry() {
  text::ResetCursor(*state::helpEntries);
  return text::Search(*state::helpEntries, true, text::AcceptAll, 0);
}

// The entries of VOTEHELP.CFG, read into the store by ReadConfigFile. Each entry takes
// its own lines' marks, also when an earlier entry has the same command: given to that
// one, they would change its access class, and the next run would read the rewritten
// list differently again.
void ReadFileEntries() {
  for (std::size_t n = 1;; ++n) {
    text::FixedText<41> command;
    if (!config::GetString(Variable(n, "Command"), "", command)) return;
    text::FixedText<256> file;
    if (!config::GetString(Variable(n, "File"), "", file)) continue;
    text::FixedText<1024> info;
    config::GetString(Variable(n, "Info"), "", info);
    text::FixedText<256> access;
    config::GetString(Variable(n, "Access"), "", access);
    bool hidden = false;
    config::GetBoolean(Variable(n, "Hidden"), false, hidden);
    if (!AddHelpfile(command.view(), file.view())) continue;
    SetInfo(*LastEntry(), info.view(), AccessFromFile(access.view()), hidden);
  }
}

void WriteField(fileio::File f, std::size_t number, std::string_view field, std::string_view text) {
  std::string raw;
  EncodeField(number, field, text, raw);
  fileio::WriteLine(f, LineHead(number, field) + raw + ";");
}

void WriteEntry(fileio::File f, std::size_t number, const state::HelpEntry& entry) {
  WriteField(f, number, "Command", entry.command.view());
  if (!entry.info.empty()) WriteField(f, number, "Info", entry.info.view());
  if (entry.access != state::HelpAccess::kWorld) {
    WriteField(f, number, "Access", kAccessNames[static_cast<std::size_t>(entry.access)]);
  }
  if (entry.hidden) fileio::WriteLine(f, LineHead(number, "Hidden") + "TRUE;");
  WriteField(f, number, "File", entry.file.view());
}

void WriteEntries(fileio::File f) {
  std::size_t number = 0;
  text::ForEach(
      *state::helpEntries, false, text::AcceptAll, 0,
      [&](const state::HelpEntry& entry, int) {
        if (!IsBuiltIn(entry)) WriteEntry(f, ++number, entry);
      },
      0);
}

bool ReportWriteFailure() {
  runlog::LogTagged(" * ", "WriteHelpfiles",
                    {"Konnte Datei '", runlog::fileNames.helpList.view(), "' nicht neu anlegen!"});
  return false;
}

// DOS names: the same file whatever the letter case.
bool SameFile(std::string_view a, std::string_view b) {
  return text::UpperCased(a) == text::UpperCased(b);
}

// TRUE when an entry other than this one sends the file at path.
bool FileSharedByAnother(const state::HelpEntry& entry, std::string_view path) {
  bool shared = false;
  text::ForEach(
      *state::helpEntries, false, text::AcceptAll, 0,
      [&](const state::HelpEntry& other, int) {
        text::FixedText<256> otherPath;
        HelpTextPath(other, otherPath);
        if (&other != &entry && SameFile(otherPath.view(), path)) shared = true;
      },
      0);
  return shared;
}

// A help command as subjects are compared with it: cut to 41 characters, umlauts
// transliterated, upper-cased.
text::FixedText<41> HelpCommandKey(std::string_view command) {
  text::FixedText<41> key;
  text::FoldNoCase(key, command);
  return key;
}

}  // namespace

void ReadHelpfiles() {
  if (!state::helpEntries) return;
  AddHelpfile(kBuiltInHelpCommand, kBuiltInHelpFile);
  const std::string_view name = runlog::fileNames.helpList.view();
  const bool found = config::ReadConfigFile(name);
  helpListRead = found || !config::LastFileUnreadable();
  if (found) ReadFileEntries();
  if (!helpListRead) {
    runlog::LogTagged(" * ", "ReadHelpfiles", {"Konnte Datei '", name, "' nicht lesen!"});
  }
  text::FixedText<256> builtInInfo;
  config::GetString("HelpInfo", kDefaultHelpInfo, builtInInfo);
  SetHelpInfo(kBuiltInHelpCommand, builtInInfo.view(), state::HelpAccess::kWorld, false);
  listChanged = false;
}

bool WriteHelpfiles() {
  if (!listChanged || !state::helpEntries) return true;
  if (!helpListRead) {
    runlog::LogTagged(" * ", "WriteHelpfiles",
                      {"Datei '", runlog::fileNames.helpList.view(),
                       "' wurde nicht gelesen und bleibt deshalb unverändert!"_cp});
    return false;
  }
  const bool written = fileio::ReplaceFile(runlog::fileNames.helpList.view(), [](fileio::File f) {
    WriteEntries(f);
    return true;
  });
  if (!written) return ReportWriteFailure();
  listChanged = false;
  return true;
}

bool AddHelpfile(std::string_view command, std::string_view file) {
  if (!state::helpEntries) return false;
  state::HelpEntry entry;
  text::Assign(entry.command, command);
  if (IsBuiltIn(entry)) {
    text::Assign(entry.file, file);
  } else {
    const std::size_t number = FileNumber(nullptr);
    text::Assign(entry.command, AsWritten(number, "Command", entry.command.view()));
    text::Assign(entry.file, AsWritten(number, "File", file));
  }
  entry.key = HelpCommandKey(entry.command);
  if (!text::Append(*state::helpEntries, std::move(entry))) return false;
  listChanged = true;
  return true;
}

bool SetHelpInfo(std::string_view command, std::string_view info, state::HelpAccess access,
                 bool hidden) {
  state::HelpEntry* entry = nullptr;
  text::FixedText<256> path;
  if (!FindHelpEntry(command, entry, path)) return false;
  SetInfo(*entry, info, access, hidden);
  return true;
}

bool FindHelpEntry(std::string_view command, state::HelpEntry*& entry, text::Text path) {
  entry = nullptr;
  if (!state::helpEntries) return false;
  text::ResetCursor(*state::helpEntries);
  // Every mail's subject is looked up here: it is folded once, not once per entry.
  const text::FixedText<41> wanted = HelpCommandKey(command);
  entry = text::Search(
      *state::helpEntries, false,
      [&wanted](const state::HelpEntry& e, std::string_view) {
        // Folded keys hold NUL behind their text, so they compare as whole arrays.
        return e.key.bytes == wanted.bytes;
      },
      command);
  if (entry == nullptr) return false;
  HelpTextPath(*entry, path);
  return true;
}

bool DeleteHelpfile(std::string_view command) {
  state::HelpEntry* entry = nullptr;
  text::FixedText<256> path;
  if (!FindHelpEntry(command, entry, path)) return false;
  runlog::TraceTagged("DeleteHelpfile", {"Hilfetext ", command, " gefunden"});
  if (IsBuiltIn(*entry)) return false;
  // Two commands may send one text; it goes only with the last of them.
  const bool shared = FileSharedByAnother(*entry, path.view());
  const text::FixedText<256> file = entry->file;
  const HelpListCopy before = CopyHelpList();
  // FindHelpEntry left the cursor at the entry.
  text::DeleteCurrent(*state::helpEntries);
  runlog::TraceTagged("DeleteHelpfile", {"Hilfe entfernt"});
  listChanged = true;
  if (!WriteHelpfiles()) {
    RestoreHelpList(before);
    return false;
  }
  if (shared) {
    runlog::TraceTagged("DeleteHelpfile", {"Textfile ", file.view(),
                                           " bleibt, ein anderer Hilfetext verweist darauf"});
  } else {
    fileio::DeleteFile(path.view());
    runlog::TraceTagged("DeleteHelpfile", {"Textfile ", file.view(), " gelöscht"_cp});
  }
  return true;
}

HelpListCopy CopyHelpList() {
  HelpListCopy copy;
  copy.changed = listChanged;
  if (!state::helpEntries) return copy;
  text::ForEach(
      *state::helpEntries, false, text::AcceptAll, 0,
      [&](const state::HelpEntry& entry, int) { copy.entries.push_back(entry); }, 0);
  return copy;
}

void RestoreHelpList(const HelpListCopy& copy) {
  if (!state::helpEntries) return;
  state::helpEntries->Clear();
  for (const state::HelpEntry& entry : copy.entries) text::Append(*state::helpEntries, entry);
  listChanged = copy.changed;
}

bool AccessFromLetter(char letter, state::HelpAccess& access) {
  for (std::size_t i = 0; i < kAccessNames.size(); ++i) {
    if (kAccessNames[i][0] != letter) continue;
    access = static_cast<state::HelpAccess>(i);
    return true;
  }
  return false;
}

bool IsHelpCommand(std::string_view command, std::string_view subject) {
  return HelpCommandKey(command) == HelpCommandKey(subject);
}

void HelpTextPath(const state::HelpEntry& entry, text::Text path) {
  text::FixedText<256> full;
  if (entry.file.view().find('\\') == std::string_view::npos) {
    text::Assign(full, state::settings.helpPath);
  }
  text::Append(full, entry.file);
  text::Assign(path, full.view());
}

}  // namespace store
