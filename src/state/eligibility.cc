/*
 * Answers the eligibility questions from files that are opened, read front to back and closed
 * within each call, so nothing is remembered between calls. The user-file checks walk the records
 * with NextUser. IsSysop runs SysopStep, which reads one box's description file and calls itself
 * for %G lines; a right that is found then passes through IsDoppelmaus, which may replace the box
 * name. Box names go through AcceptBoxName before ExpFileName builds a path from them. A file that
 * cannot be opened is logged and counts as a no.
 */
#include "state/eligibility.h"
#include "state/address.h"

#include <array>
#include <cstdint>
#include <string>

#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/settings.h"
#include "state/user_record.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace state {

namespace {

constexpr std::size_t kExpLineCapacity = 1025;

// ---- The user file ----

struct UserFileCheck {
  std::string_view operation;
  std::string_view what;  // what cannot be checked without the file
};

constexpr UserFileCheck kZahlerCheck = {"IstZahler", "Zahlerstatus"};
constexpr UserFileCheck kLocalSysopCheck = {"IsLocalSysop", "Sysopstatus"};

// On FALSE the caller returns without CloseUserFile; on TRUE it must reach CloseUserFile on every
// way out.
bool OpenUserFile(fileio::File& f, const UserFileCheck& check) {
  const std::string_view name = settings.userFile.view();
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) {
    runlog::LogTagged(" * ", check.operation,
                      {"Fehler beim Öffnen des Userfiles '"_cp, name, "' - kann nicht auf ",
                       check.what, " prüfen!"_cp});
    return false;
  }
  runlog::TraceTagged(check.operation, {"Userfile '", name, "' geöffnet"_cp});
  return true;
}

void CloseUserFile(fileio::File& f, const UserFileCheck& check) {
  fileio::CloseFile(f);
  runlog::TraceTagged(check.operation, {"Datei geschlossen"});
}

// The next record that is not deleted; FALSE at the end (a short rest is no record).
bool NextUser(fileio::File f, UserRecord& user) {
  std::array<char, kUserRecordSize> bytes{};
  for (;;) {
    // The file position is the only cursor: each call goes on behind the record the last one
    // returned.
    std::uint32_t got = 0;
    fileio::ReadBytes(f, bytes.data(), kUserRecordSize, got);
    if (got < kUserRecordSize) return false;
    user = DecodeUserRecord(bytes);
    if (!IsDeleted(user)) return true;
  }
}

bool SameName(const UserRecord& user, std::string_view name) {
  return text::CompareTextNoCase(UserName(user).view(), name) == 0;
}

// ---- Description files ----

text::FixedText<256> ExpFileName(std::string_view box) {
  // With ConfPath "CONF\" and box "XY1" this gives "CONF\XY1.EXP". The box goes in unchecked, so
  // callers run AcceptBoxName first.
  text::FixedText<256> name;
  text::Assign(name, settings.confPath.view());
  text::AddBackslash(name);
  text::Append(name, box);
  text::Append(name, ".EXP");
  return name;
}

// 'S', 'B', 'G' or 'D' for the lines the checks use, '\0' for every other line.
char LineKind(std::string_view line) {
  if (line.size() < 2 || line[0] != '%') return '\0';
  const char letter = text::ToUpper(line[1]);
  return letter == 'S' || letter == 'B' || letter == 'G' || letter == 'D' ? letter : '\0';
}

// Of a %S, %B or %G line: behind the first blank, up to the comment.
std::string_view PersonValue(std::string_view line) {
  // "%S Anna Beispiel ; Vertretung" gives "Anna Beispiel". Without a ";" find returns npos and the
  // whole rest is taken.
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {};
  std::string_view value = line.substr(blank + 1);
  return text::TrimmedView(value.substr(0, value.find(';')));
}

// Of a %D line: everything behind the two key characters.
std::string_view BoxValue(std::string_view line) {
  // LineKind has made sure of two characters, so substr cannot throw; a bare "%D" gives an empty
  // value.
  return text::TrimmedView(line.substr(2));
}

bool AcceptBoxName(std::string_view box, std::string_view operation) {
  if (IsPlainBoxName(box)) return true;
  runlog::LogTagged(" * ", operation, {"ungültiger Boxname: "_cp, box});
  return false;
}

bool OpenExpFile(fileio::File& f, std::string_view box, std::string_view who) {
  const text::FixedText<256> name = ExpFileName(box);
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) {
    runlog::LogTagged(" * ", who, {"EXP-File '", name, "' konnte nicht geöffnet werden!"_cp});
    return false;
  }
  runlog::TraceTagged(who, {"EXP-File '", name, "' geöffnet"_cp});
  return true;
}

void CloseExpFile(fileio::File& f, std::string_view who) {
  fileio::CloseFile(f);
  runlog::TraceTagged(who, {"Datei geschlossen"});
}

// One step of a sysop check; calls counts the steps of the whole check, so that %G lines
// are followed through at most kMaxSysopFiles files however they branch.
bool SysopStep(std::string_view address, bool operatorsOnly, text::FixedText<256>& found,
               int& calls) {
  // Counted before any check, so a step whose address or box is refused uses up one of the
  // kMaxSysopFiles as well.
  ++calls;
  if (!IsMausNetAddress(address)) return false;
  const std::string_view name = NamePart(address);
  const std::string_view box = BoxPart(address);
  if (!AcceptBoxName(box, "IsSysop")) return false;

  fileio::File f = nullptr;
  if (!OpenExpFile(f, box, "IsSysop")) return false;
  bool result = false;
  text::FixedText<kExpLineCapacity> line;
  while (!result && !fileio::AtEnd(f)) {
    fileio::ReadLine(f, line);
    const char kind = LineKind(line.view());
    // Operators count in both modes, sysops only without operatorsOnly.
    if (kind == 'B' || (kind == 'S' && !operatorsOnly)) {
      result = text::CompareTextNoCase(PersonValue(line.view()), name) == 0;
      if (result) text::Assign(found, box);
    } else if (kind == 'G' && calls < kMaxSysopFiles) {
      // A %G line is followed only for the name being checked, and only when it names a box. The
      // limit is tested before the call: the third step has calls == 3 and follows none.
      const std::string_view value = PersonValue(line.view());
      if (value.find('@') != std::string_view::npos &&
          text::CompareTextNoCase(NamePart(value), name) == 0) {
        // value is a view of this step's own line buffer, which stays untouched until the inner
        // step returns. The innermost step that finds the right sets found.
        result = SysopStep(value, operatorsOnly, found, calls);
      }
    }
  }
  CloseExpFile(f, "IsSysop");
  // The return value does not matter here: without a usable %D line found keeps the box name it
  // has.
  if (result) IsDoppelmaus(found);
  return result;
}

}  // namespace

bool IstZahler(std::string_view name) {
  fileio::File f = nullptr;
  if (!OpenUserFile(f, kZahlerCheck)) return false;
  bool paying = false;
  UserRecord user;
  while (NextUser(f, user)) {
    // The first record of the name decides, so the loop ends there even when that user does not
    // pay.
    if (!SameName(user, name)) continue;
    paying = IsPaying(user);
    break;
  }
  CloseUserFile(f, kZahlerCheck);
  return paying;
}

bool IsLocalSysop(std::string_view address) {
  if (!IsLocalAddress(address)) return false;
  const std::string_view name = NamePart(address);
  fileio::File f = nullptr;
  if (!OpenUserFile(f, kLocalSysopCheck)) return false;
  bool sysop = false;
  UserRecord user;
  while (!sysop && NextUser(f, user)) {
    // Unlike in IstZahler, an unmarked record of the same name does not end the search; a later
    // marked one still counts.
    sysop = user.mark == kSysopUserMark && SameName(user, name);
  }
  CloseUserFile(f, kLocalSysopCheck);
  return sysop;
}

bool IsSysop(std::string_view address, bool operatorsOnly, text::Text box) {
  // The address may be a view of the caller's box text, which is written only at the end.
  const std::string sender(address);
  text::FixedText<256> found;
  int calls = 0;
  const bool result = SysopStep(sender, operatorsOnly, found, calls);
  text::Assign(box, result ? found.view() : std::string_view());
  return result;
}

bool IsDoppelmaus(text::Text box) {
  constexpr std::string_view kOperation = "IsDoppelmaus";
  const std::string current(text::View(box));
  if (!AcceptBoxName(current, kOperation)) return false;
  fileio::File f = nullptr;
  if (!OpenExpFile(f, current, "IsDoppelmaus")) return false;
  bool result = false;
  text::FixedText<kExpLineCapacity> line;
  while (!result && !fileio::AtEnd(f)) {
    fileio::ReadLine(f, line);
    if (LineKind(line.view()) != 'D') continue;
    const std::string_view main = BoxValue(line.view());
    // An empty name is skipped before AcceptBoxName, which would pass it. A refused name is
    // logged, and the next %D line gets its chance.
    if (main.empty() || !AcceptBoxName(main, kOperation)) continue;
    // One step only: a %D line in the main box's own file is not followed.
    text::Assign(box, main);
    result = true;
  }
  CloseExpFile(f, "IsDoppelmaus");
  return result;
}

bool IsPlainBoxName(std::string_view box) {
  return box.size() <= 8 && box.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace state
