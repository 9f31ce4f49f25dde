// The reader of assignment files (name := value;) and the one variable store of the run,
// with typed queries. Errors go to the console and never stop the reading; each names the
// file and line where it stands ("Fehler in EXTRA.CFG, Zeile 2: ..."), an error of a query
// those of the variable's definition.
#ifndef TALLYRIX_CONFIG_CONFIG_FILE_H_
#define TALLYRIX_CONFIG_CONFIG_FILE_H_

#include <cstdint>
#include <string_view>

#include "text/fixed_text.h"

namespace config {

// Searches the file (the name as given, the file name alone in the current directory, then
// behind MAUSPATH, then in each directory of PATH), reads all its lines into the store.
// TRUE when the file was found. A file that is at a place but cannot be opened ends the
// search with FALSE, as a missing one does, and LastFileUnreadable tells them apart.
bool ReadConfigFile(std::string_view name);
// TRUE when the last ReadConfigFile found its file but could not open it: its caller must
// not go on as if it had no such file.
bool LastFileUnreadable();

// Every query answers FALSE with result := default when no variable of that name exists.
bool GetWord(std::string_view name, std::uint16_t dflt, std::uint16_t& result);
bool GetLongInt(std::string_view name, std::int32_t dflt, std::int32_t& result);
bool GetBoolean(std::string_view name, bool dflt, bool& result);
// result: a text of at most 255 characters (any capacity; cut to it).
bool GetString(std::string_view name, std::string_view dflt, text::Text result);
bool GetPath(std::string_view name, std::string_view dflt, text::Text result);

void SetConfigDebug(bool on);

// Where the error lines of the reader and the queries go ("Fehler in ..."): the console,
// or instead the given function, for a caller that collects them. nullptr restores the
// console.
using ReportSink = void (*)(std::string_view line);
void SetReportSink(ReportSink sink);
// Empties the store (end of the run; tests).
void DisposeConfig();

}  // namespace config

#endif  // TALLYRIX_CONFIG_CONFIG_FILE_H_
