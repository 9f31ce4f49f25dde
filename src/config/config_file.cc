#include "config/config_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "config/config_value.h"
#include "fileio/file_io.h"
#include "text/console.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace config {
namespace {

// Includes nest at most this deep. A file that includes one already open in the chain is
// refused at once: read again down to this depth, k such lines would cost k^8 readings,
// and every variable of the second reading is one already declared.
constexpr int kMaxOpenConfigFiles = 8;
constexpr std::size_t kLineCapacity = 256;  // 255 characters and the NUL

enum class QueryType : std::uint8_t { kNone, kWord, kLongInt, kBoolean, kString, kPath };

// The place of a line, for the messages: the file name alone and its line, counted as the
// operator's editor counts them (the rest of a cut line keeps the number).
struct Place {
  text::FixedText<32> file;
  std::uint32_t line = 0;
};

struct Variable {
  text::FixedText<kMaxNameLength> name;
  text::FixedText<kMaxValueLength> value;
  QueryType queryType = QueryType::kNone;
  Place place;  // a query's message names where the variable was defined
  Variable* next = nullptr;
};

// Invariant: variables in the order they were read; last is null exactly when first is.
struct Store {
  Variable* first = nullptr;
  Variable* last = nullptr;
};

Store store;
bool debugOn = false;
bool lastUnreadable = false;
// The files being read, the outermost first.
std::array<fileio::File, kMaxOpenConfigFiles> openChain{};
int openConfigFiles = 0;
ReportSink reportSink = nullptr;

void Trace(std::string_view line) {
  if (debugOn) text::ConsoleLine(line);
}

void Report(const Place& place, std::string_view message, std::string_view detail) {
  std::string line;
  line.append("Fehler in "_cp).append(place.file.view()).append(", Zeile ");
  line.append(std::to_string(place.line)).append(": ").append(message).append(detail);
  if (reportSink != nullptr) {
    reportSink(line);
  } else {
    text::ConsoleLine(line);
  }
}

void ReportQuery(std::string_view message, const Variable& v) {
  Report(v.place, message, v.name.view());
}

std::string_view FileNameAlone(std::string_view name) {
  const std::size_t end = name.find_last_of("\\/:");
  return end == std::string_view::npos ? name : name.substr(end + 1);
}

void AddBackslash(std::string& dir) {
  if (!dir.empty() && dir.back() != '\\') dir.push_back('\\');
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The host's current directory as a DOS directory name, for the trace only.
std::string CurrentDirectory() {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  for (char& c : dir) {
    if (c == '/') c = '\\';
  }
  AddBackslash(dir);
  return dir;
}

// A name without directory was found in the current directory.
std::string ShownName(std::string_view found) {
  if (found.size() != FileNameAlone(found).size()) return std::string(found);
  return CurrentDirectory().append(found);
}

Variable* Lookup(std::string_view upperName) {
  for (Variable* v = store.first; v; v = v->next) {
    if (v->name.view() == upperName) return v;
  }
  return nullptr;
}

// TRUE when the search ends here: the file is open, or it is here but cannot be opened
// (f absent), which a later place must not stand in for.
bool TryOpen(fileio::File& f, std::string_view candidate, std::string& found) {
  found.assign(candidate);
  return fileio::OpenFile(f, candidate, fileio::Access::kReadOnly) || fileio::FileExists(candidate);
}

// The directories of PATH in their order. The DOS list separates them with ";"; a host
// list (no ";" and no backslash in it) with ":".
bool SearchInPath(std::string_view alone, fileio::File& f, std::string& found) {
  const std::string path = Env("PATH");
  const bool dosList = path.find(';') != std::string::npos || path.find('\\') != std::string::npos;
  const char separator = dosList ? ';' : ':';
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(separator, start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start);
    start = end + 1;
    if (candidate.empty()) continue;
    AddBackslash(candidate);
    candidate.append(alone);
    if (!fileio::FileExists(candidate)) continue;
    Trace(std::string(" (4) suche in PATH:              "_cp).append(candidate));
    if (TryOpen(f, candidate, found)) return true;
  }
  return false;
}

bool SearchConfigFile(std::string_view name, fileio::File& f, std::string& found) {
  Trace(std::string(" (1) suche im vorgegebenen Pfad: "_cp).append(name));
  if (TryOpen(f, name, found)) return true;
  const std::string_view alone = FileNameAlone(name);
  Trace(std::string(" (2) suche im aktuellen Pfad:    "_cp).append(alone));
  if (TryOpen(f, alone, found)) return true;
  // No separator goes between: MAUSPATH has to end with one itself.
  const std::string inMausPath = Env("MAUSPATH").append(alone);
  Trace(std::string(" (3) suche in MAUSPATH:          "_cp).append(inMausPath));
  if (TryOpen(f, inMausPath, found)) return true;
  return SearchInPath(alone, f, found);
}

void AppendVariable(const Place& place, std::string_view name, std::string_view value) {
  Variable* v = new (std::nothrow) Variable;
  if (!v) {
    Trace("*** Ops! Speicher alle! ***"_cp);
    Report(place, "Speicher voll!"_cp, "");
    return;
  }
  text::Assign(v->name, name);
  text::Assign(v->value, value);
  v->place = place;
  (store.last ? store.last->next : store.first) = v;
  store.last = v;
  Trace(std::string(" --> ").append(v->name.view()).append(" = ").append(v->value.view()));
}

enum class ReadResult : std::uint8_t { kRead, kNotFound, kUnreadable, kAlreadyOpen };

ReadResult ReadFile(std::string_view name);

void Include(const Place& place, std::string_view value) {
  const std::string included = RemoveQuotes(value);
  // A missing include is passed over in silence.
  if (openConfigFiles >= kMaxOpenConfigFiles || ReadFile(included) == ReadResult::kAlreadyOpen) {
    Report(place, "Config-Files zu tief verschachtelt: "_cp, included);
  }
}

void ReplaceEnvironment(const Place& place, std::string& value) {
  switch (ReplaceEnvReferences(value)) {
    case EnvResult::kReplaced:
      break;
    case EnvResult::kNameTooLong:
      Report(place, "Name einer Environmentvariable zu lang: "_cp, value);
      break;
    case EnvResult::kTooManyReplacements:
      Report(place, "Environmentvariablen zu tief verschachtelt: "_cp, value);
      break;
  }
}

void ReadAssignment(const Place& place, std::string_view line) {
  const std::size_t assign = line.find(":=");
  if (assign == std::string_view::npos) {
    Trace("*** Zuweisung fehlt! ***"_cp);
    Report(place, "Zuweisung fehlt: "_cp, line);
    return;
  }
  if (assign > kMaxNameLength) {
    Trace("*** Variablenname zu lang! ***"_cp);
    Report(place, "Variablenname zu lang: "_cp, line);
    return;
  }
  const std::string name = text::UpperCased(text::TrimmedView(line.substr(0, assign)));
  if (Lookup(name)) {
    Trace(std::string(name).append(" schon bekannt"_cp));
    Trace("*** Variable bereits deklariert! ***"_cp);
    Report(place, "Variable bereits deklariert: "_cp, name);
    return;
  }
  std::string value(CutValue(line.substr(assign + 2)));
  if (value.empty()) {
    Trace("*** leere Zuweisung! ***"_cp);
    Report(place, "Leere Zuweisung: "_cp, "");
    return;
  }
  ReplaceEnvironment(place, value);
  if (name == "CONFIGFILE" || name == "CONFIGINCLUDE") {
    Include(place, value);
    return;
  }
  AppendVariable(place, name, value);
}

void ReadLines(fileio::File f, std::string_view file) {
  text::FixedText<kLineCapacity> line;
  Place place;
  text::Assign(place.file, file);
  bool continued = false;
  while (!fileio::AtEnd(f)) {
    const std::uint32_t before = fileio::GetPos(f);
    fileio::ReadLine(f, line);
    if (!continued) ++place.line;
    Trace(line.view());
    std::string_view rest = line.view();
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (!rest.empty() && rest.front() != ';') ReadAssignment(place, rest);
    const std::uint32_t consumed = fileio::GetPos(f) - before;
    // A read error leaves the position where it was; the file would never end.
    if (consumed == 0) break;
    // A full buffer with no line end consumed behind it: the next piece is the same line.
    continued = line.view().size() == kLineCapacity - 1 && consumed == kLineCapacity - 1;
  }
}

// Common start of every query: the variable of that name, with its query type recorded;
// nullptr when there is none.
Variable* BeginQuery(std::string_view name, QueryType type) {
  Variable* v = Lookup(text::UpperCased(name));
  if (!v) return nullptr;
  if (v->queryType != QueryType::kNone && v->queryType != type) {
    ReportQuery("Falscher Variablentyp angefordert: "_cp, *v);
  }
  v->queryType = type;
  return v;
}

// The decoded text, up to a character of code 0 and at most 255 characters. FALSE when a
// code 0 cut it.
bool AssignDecoded(text::Text result, std::string_view raw) {
  const std::string decoded = DecodeValue(raw);
  const std::size_t nul = decoded.find('\0');
  std::string_view shown(decoded);
  shown = shown.substr(0, std::min({nul, shown.size(), kMaxValueLength}));
  text::Assign(result, shown);
  return nul == std::string::npos;
}

ReadResult ReadFile(std::string_view name) {
  Trace(std::string("--- suche Config-File '").append(name).append("' ---"));
  fileio::File f = nullptr;
  std::string found;
  lastUnreadable = false;
  if (!SearchConfigFile(name, f, found)) {
    Trace("--> NICHT gefunden!");
    return ReadResult::kNotFound;
  }
  if (f == nullptr) {
    Trace(std::string("--> gefunden, aber nicht lesbar: ").append(ShownName(found)));
    lastUnreadable = true;
    return ReadResult::kUnreadable;
  }
  const std::string shown = ShownName(found);
  for (int i = 0; i < openConfigFiles; ++i) {
    if (fileio::SameFile(openChain[i], f)) {
      Trace(std::string("--> wird schon gelesen: ").append(shown));
      fileio::CloseFile(f);
      return ReadResult::kAlreadyOpen;
    }
  }
  const std::string_view alone = FileNameAlone(name);
  Trace(std::string("--> gefunden und geöffnet: "_cp).append(shown));
  openChain[openConfigFiles++] = f;
  ReadLines(f, alone);
  --openConfigFiles;
  fileio::CloseFile(f);
  Trace(std::string("<-- geschlossen: ").append(shown));
  return ReadResult::kRead;
}

}  // namespace

bool ReadConfigFile(std::string_view name) {
  return ReadFile(name) == ReadResult::kRead;
}

bool GetWord(std::string_view name, std::uint16_t dflt, std::uint16_t& result) {
  const Variable* v = BeginQuery(name, QueryType::kWord);
  if (!v) {
    result = dflt;
    return false;
  }
  if (ParseWord(v->value.view(), result)) return true;
  ReportQuery("Angeforderte Variable enthält kein WORD: "_cp, *v);
  return false;
}

bool GetLongInt(std::string_view name, std::int32_t dflt, std::int32_t& result) {
  const Variable* v = BeginQuery(name, QueryType::kLongInt);
  if (!v) {
    result = dflt;
    return false;
  }
  if (ParseLongInt(v->value.view(), result)) return true;
  ReportQuery("Angeforderte Variable enthält keine LONGINT-Zahl: "_cp, *v);
  return false;
}

bool GetBoolean(std::string_view name, bool dflt, bool& result) {
  const Variable* v = BeginQuery(name, QueryType::kBoolean);
  if (!v) {
    result = dflt;
    return false;
  }
  if (ParseBoolean(v->value.view(), result)) return true;
  ReportQuery("Angeforderte Variable enthält keinen BOOLEAN-Wert: "_cp, *v);
  return false;
}

bool GetString(std::string_view name, std::string_view dflt, text::Text result) {
  const Variable* v = BeginQuery(name, QueryType::kString);
  AssignDecoded(result, v ? v->value.view() : dflt);
  return v != nullptr;
}

bool GetPath(std::string_view name, std::string_view dflt, text::Text result) {
  const Variable* v = BeginQuery(name, QueryType::kPath);
  const bool clean = AssignDecoded(result, v ? v->value.view() : dflt);
  return v != nullptr && clean;
}

bool LastFileUnreadable() {
  return lastUnreadable;
}

void SetConfigDebug(bool on) {
  debugOn = on;
}

void SetReportSink(ReportSink sink) {
  reportSink = sink;
}

void DisposeConfig() {
  while (store.first) {
    Variable* next = store.first->next;
    delete store.first;
    store.first = next;
  }
  store.last = nullptr;
}

}  // namespace config
