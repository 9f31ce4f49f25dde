#include "mail/help_commands.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "dates/random.h"
#include "fileio/file_io.h"
#include "mail/answer_form.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "state/address.h"
#include "state/eligibility.h"
#include "state/settings.h"
#include "store/help_list.h"
#include "store/infile_writer.h"
#include "store/leader_list.h"
#include "text/cp437.h"
#include "text/ring_list.h"
#include "text/strings.h"

namespace mail {

namespace {

using state::HelpAccess;

constexpr std::string_view kNewHelpWord = "Neue Hilfe:";
constexpr std::string_view kChangeHelpWord = "Ändere Hilfe:"_cp;
constexpr std::string_view kDeleteHelpWord = "Lösche Hilfe:"_cp;
// Between the lines of a description or a legend: a backslash and the letter n.
constexpr std::string_view kLineSeparator = "\\n";
constexpr std::size_t kListedInfoWidth = 81;
constexpr std::size_t kLegendLineCapacity = 1025;
// Draws of a new text file's number before "Neue Hilfe:" gives up.
constexpr int kMaxNameDraws = 10000;

// The access note of the list, by HelpAccess.
constexpr std::array<std::string_view, 4> kAccessNotes = {
    "",
    "    <nur für Benutzer des MausNet>"_cp,
    "    <nur für Sysops>"_cp,
    "    <nur für Mitglieder des AL-Teams>"_cp,
};

using Path = text::FixedText<256>;

bool IsLeader(std::string_view sender) {
  std::size_t index = state::kNoLeader;
  return store::FindLeader(sender, index);
}

// The highest access class whose texts the sender may receive.
HelpAccess SenderLevel(std::string_view sender) {
  if (IsLeader(sender)) return HelpAccess::kChef;
  Path box;
  if (state::IsSysop(sender, false, box)) return HelpAccess::kSysop;
  if (state::IsMausNetAddress(sender)) return HelpAccess::kMausNet;
  return HelpAccess::kWorld;
}

// Bytes of help text the sender may receive in one run; 0 for no limit.
std::int32_t MailLimit(std::string_view sender) {
  if (state::IsLocalAddress(sender)) return state::settings.mailLimitLocal;
  if (state::IsMausNetAddress(sender)) return state::settings.mailLimitMausNet;
  return state::settings.mailLimitNet;
}

// The sender's entry of the help volume, made on first use; null when there is no list or
// no memory.
state::VolumeEntry* VolumeOf(std::string_view sender) {
  if (!state::helpVolumes) return nullptr;
  auto find = [&] {
    text::ResetCursor(*state::helpVolumes);
    return text::Search(
        *state::helpVolumes, false,
        [](const state::VolumeEntry& v, std::string_view address) {
          return text::CompareTextNoCase(v.address.view(), address) == 0;
        },
        sender);
  };
  if (state::VolumeEntry* volume = find()) return volume;
  state::VolumeEntry fresh;
  text::Assign(fresh.address, sender);
  return text::Append(*state::helpVolumes, fresh) ? find() : nullptr;
}

// TRUE when the text at path would take the sender beyond the mail limit; otherwise its
// size is counted to the sender. The size is that of the file, not of the mail sent.
bool ExceedLimit(std::string_view sender, std::string_view path) {
  std::int64_t size = 0;
  fileio::File f = nullptr;
  if (fileio::OpenFile(f, path, fileio::Access::kReadOnly)) {
    runlog::TraceTagged("DoHelp.ExceedLimit", {"Hilfetext '", path, "' geöffnt"_cp});
    size = fileio::FileLength(f);
    fileio::CloseFile(f);
    runlog::TraceTagged("DoHelp.ExceedLimit", {"Datei geschlossen"});
  } else {
    runlog::LogTagged(" * ", "DoHelp.ExceedLimit",
                      {"Hilfetext ", path, " konnte nicht geöffnet werden!"_cp});
  }
  state::VolumeEntry* volume = VolumeOf(sender);
  const std::int64_t sent = (volume ? volume->bytesSent : 0) + size;
  const std::int32_t limit = MailLimit(sender);
  if (limit > 0 && sent > limit) return true;
  if (volume) {
    volume->bytesSent = static_cast<std::int32_t>(
        std::min<std::int64_t>(sent, std::numeric_limits<std::int32_t>::max()));
  }
  return false;
}

// A name without "\" would be taken for a template; a help text lies where its path says,
// also when the help directory is the current one.
Path HelpTextForm(std::string_view path) {
  Path name;
  if (path.find('\\') == std::string_view::npos) text::Assign(name, ".\\");
  text::Append(name, path);
  return name;
}

void BeginReply() {
  text::FixedText<40> id;
  store::BeginMail(state::replyMail, id);
}

// A reply of one body line.
void Reply(std::string_view line) {
  BeginReply();
  store::WriteMailLine(line);
  store::EndMail();
}

void RefuseSender(const state::MailRecord& mail) {
  DoAnswerForm(&mail, kNotLeaderTemplate);
  runlog::LogLine("   Absender ist kein AL");
}

// Calls write(part) for each part of text between the separators "\n".
template <typename Write>
void ForEachPart(std::string_view text, Write&& write) {
  for (;;) {
    const std::size_t end = text::Find(text, kLineSeparator);
    if (end == text::kNotFound) {
      write(text);
      return;
    }
    write(text.substr(0, end));
    text = text.substr(end + kLineSeparator.size());
  }
}

void ListEntry(const state::HelpEntry& entry, HelpAccess level) {
  if (entry.hidden && entry.access > level) return;
  store::WriteMailText("   ");
  store::WriteMailLine(entry.command.view());
  if (!entry.info.empty()) {
    ForEachPart(entry.info.view(), [](std::string_view part) {
      store::WriteMailText("    ");
      store::WriteMailLine(part.substr(0, kListedInfoWidth));
    });
  }
  if (entry.access != HelpAccess::kWorld) {
    store::WriteMailLine(kAccessNotes[static_cast<std::size_t>(entry.access)]);
  }
}

void WriteLegendFile(std::string_view name) {
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name, fileio::Access::kReadOnly)) {
    runlog::LogTagged(" * ", "DoListHelp",
                      {"Legende-Datei ", name, " konnte nicht geöffnet werden!"_cp});
    return;
  }
  runlog::TraceTagged("DoListHelp", {"Legende-Datei '", name, "' geöffnet"_cp});
  text::FixedText<kLegendLineCapacity> line;
  while (!fileio::AtEnd(f)) {
    fileio::ReadLine(f, line);
    state::FillPlaceholders(line);
    store::WriteMailLine(line.view());
  }
  fileio::CloseFile(f);
  runlog::TraceTagged("DoListHelp", {"Legende-Datei geschlossen"});
}

void WriteLegend() {
  const std::string_view legend = state::settings.helpListLegend.view();
  if (legend.starts_with('@')) {
    WriteLegendFile(legend.substr(1));
  } else if (!legend.empty()) {
    ForEachPart(legend, [](std::string_view part) { store::WriteMailLine(part); });
  }
}

// The help text's command: the subject behind the command word, without outer blanks.
std::string_view HelpCommandOf(const state::MailRecord& mail, std::string_view word) {
  const std::string_view subject = mail.subject.view();
  std::size_t position = 0;
  if (!text::MatchCommand(word, subject, position)) return {};
  return text::TrimmedView(subject.substr(position + word.size()));
}

// What the sections of a management mail gave.
struct Sections {
  text::FixedText<1024> info;
  bool infoGiven = false;
  HelpAccess access = HelpAccess::kWorld;
  bool hidden = false;
  bool flagsGiven = false;
};

enum class Section : std::uint8_t { kNone, kInfo, kFlags, kText };

// The section a line beginning with "#" opens; kNone for any other such line.
Section SectionOpenedBy(std::string_view line) {
  if (text::CompareTextNoCase(line, "#INFO") == 0) return Section::kInfo;
  if (text::CompareTextNoCase(line, "#FLAGS") == 0) return Section::kFlags;
  if (text::CompareTextNoCase(line, "#TEXT") == 0) return Section::kText;
  return Section::kNone;
}

// The first character of the value behind the word, when the line gives the word.
char FlagValue(std::string_view line, std::string_view word) {
  std::size_t position = 0;
  if (!text::MatchCommand(word, line, position)) return '\0';
  const std::string_view value = text::TrimmedView(line.substr(position + word.size()));
  return value.empty() ? '\0' : value[0];
}

// Capital letters only: "Access: sysop" leaves the class as it was.
void ReadFlag(std::string_view line, Sections& s) {
  if (store::AccessFromLetter(FlagValue(line, "Access:"), s.access)) return;
  if (FlagValue(line, "Hidden:") == 'T') s.hidden = true;
}

// The next line of the section being read; FALSE at the end of the body and at a line
// that begins with "#", which is left for the walk to read again.
bool NextSectionLine(BodyReader& body, std::string_view& line) {
  if (body.Next(line) && !line.starts_with('#')) return true;
  body.Again();
  return false;
}

void ReadInfo(BodyReader& body, Sections& s) {
  std::string_view line;
  while (NextSectionLine(body, line)) {
    if (!s.info.empty()) text::Append(s.info, kLineSeparator);
    text::Append(s.info, line);
    s.infoGiven = true;
  }
}

void ReadFlags(BodyReader& body, Sections& s) {
  s.access = HelpAccess::kWorld;
  s.hidden = false;
  std::string_view line;
  while (NextSectionLine(body, line)) {
    ReadFlag(line, s);
    s.flagsGiven = true;
  }
}

// Walks the body: description and flags go into the result, a text section to
// target.ReadText, which reads its lines by NextSectionLine.
template <typename TextTarget>
Sections ReadSections(TextTarget& target) {
  Sections s;
  BodyReader body = BeginBody();
  for (std::string_view line; body.Next(line);) {
    if (!line.starts_with('#')) continue;  // outside the sections
    switch (SectionOpenedBy(line)) {
      case Section::kInfo:
        ReadInfo(body, s);
        break;
      case Section::kFlags:
        ReadFlags(body, s);
        break;
      case Section::kText:
        target.ReadText(body);
        break;
      case Section::kNone:
        break;
    }
  }
  return s;
}

// The text of "Neue Hilfe:" goes straight into the new file.
struct NewHelpText {
  fileio::File file = nullptr;

  void ReadText(BodyReader& body) {
    std::string_view line;
    while (NextSectionLine(body, line)) fileio::WriteLine(file, line);
  }
};

// The text of "Ändere Hilfe:" replaces the old one atomically, and only when the section
// has lines; until then, and when the new text cannot be stored, the old one stays.
struct ChangedHelpText {
  std::string_view path;
  bool changed = false;

  void ReadText(BodyReader& body);
};

void ReplyFailure(std::string_view reply, std::string_view error) {
  Reply(reply);
  runlog::LogTagged(" * ", "DoChangeHelp", {error});
  runlog::LogLine("   Hilfetext nicht geändert"_cp);
}

void ChangedHelpText::ReadText(BodyReader& body) {
  bool begun = false;
  int lines = 0;
  const bool replaced = fileio::ReplaceFile(path, [&](fileio::File f) {
    begun = true;
    runlog::TraceTagged("DoChangeHelp", {"Tempfile für '"_cp, path, "' neu angelegt"});
    std::string_view line;
    while (NextSectionLine(body, line)) {
      fileio::WriteLine(f, line);
      ++lines;
    }
    runlog::TraceTagged("DoChangeHelp", {"Tempfile für '"_cp, path, "' geschlossen"});
    return lines > 0;
  });
  // Without a temporary file the section's lines stay unread, and the walk passes over
  // them like any line outside a section.
  if (!begun) {
    ReplyFailure("Fehler beim Anlegen des Tempfiles für den Hilfetext!"_cp,
                 "Fehler beim Anlegen des Tempfiles für den Hilfetext!"_cp);
    return;
  }
  if (lines == 0) {
    runlog::TraceTagged("DoChangeHelp", {"Tempfile für '"_cp, path, "' gelöscht"_cp});
    return;
  }
  if (!replaced) {
    ReplyFailure("Fehler beim Ersetzen des Hilfetextes - Hilfetext nicht geändert!"_cp,
                 "Fehler beim Ersetzen des Hilfetextes!");
    return;
  }
  runlog::TraceTagged("DoChangeHelp", {"Hilfetext '", path, "' ersetzt"});
  changed = true;
}

void FailNewHelp() {
  Reply("Fehler beim Hinzufügen des Hilfetextes!"_cp);
  runlog::LogTagged(" * ", "DoNewHelp", {"Fehler beim Hinzufügen des Hilfetextes!"_cp});
  runlog::LogLine("   Hilfetext nicht angelegt");
}

// Creates a new text file "HELP" + four digits + ".TXT" in the help directory under a
// number not yet taken. Gives up after kMaxNameDraws draws, and at once when the file
// cannot be created for any other reason than its name being taken.
bool CreateHelpTextFile(fileio::File& f, text::Text name, text::Text path) {
  for (int draw = 0; draw < kMaxNameDraws; ++draw) {
    std::string digits = std::to_string(dates::RandomRange(0, 9999));
    digits.insert(0, 4 - digits.size(), '0');
    text::Assign(name, "HELP" + digits + ".TXT");
    text::Assign(path, state::settings.helpPath);
    text::Append(path, text::View(name));
    if (fileio::CreateFile(f, text::View(path), fileio::Access::kWriteOnly,
                           fileio::CreateKind::kCreateNew)) {
      runlog::TraceTagged("DoNewHelp", {"Hilfetext '", text::View(path), "' angelegt"});
      return true;
    }
    if (!fileio::FileExists(text::View(path))) return false;
  }
  return false;
}

// The first steps of every management command: the reply prepared, the sender checked,
// the help text's command taken from the subject behind the word. FALSE when the sender
// is no vote leader and was refused.
bool BeginManagement(state::MailRecord& mail, std::string_view word, std::string_view& command) {
  state::PrepareReply(mail);
  if (!IsLeader(mail.sender.view())) {
    RefuseSender(mail);
    return false;
  }
  command = HelpCommandOf(mail, word);
  return true;
}

// TRUE and path := the text file of the command's entry; without one the sender is told.
bool FindManagedEntry(std::string_view command, Path& path) {
  state::HelpEntry* entry = nullptr;
  if (store::FindHelpEntry(command, entry, path)) return true;
  Reply("Es existiert kein Hilfetext dieses Namens.");
  runlog::LogLine("   Hilfetext nicht gefunden");
  return false;
}

}  // namespace

void DoHelp(state::MailRecord& mail, const state::HelpEntry& entry, std::string_view path) {
  const HelpAccess level = SenderLevel(mail.sender.view());
  state::PrepareReply(mail);
  if (entry.access > level) {
    DoAnswerForm(&mail, kNotLeaderTemplate);
    runlog::LogLine(" ! nicht berechtigt - Hilfetext nicht zugestellt");
    return;
  }
  if (ExceedLimit(mail.sender.view(), path)) {
    DoAnswerForm(&mail, kExceedTemplate);
    runlog::LogLine(" ! Mail-Limit erreicht - Hilfetext nicht zugestellt");
    return;
  }
  DoAnswerForm(&mail, HelpTextForm(path).view());
  runlog::LogLine("   Hilfetext zugestellt");
}

void DoListHelp(state::MailRecord& mail) {
  const HelpAccess level = SenderLevel(mail.sender.view());
  state::PrepareReply(mail);
  BeginReply();
  store::WriteMailLine("");
  store::WriteMailLine(state::settings.helpListText.view());
  store::WriteMailLine("");
  if (state::helpEntries) {
    text::ForEach(
        *state::helpEntries, false, text::AcceptAll, 0,
        [](const state::HelpEntry& entry, HelpAccess l) { ListEntry(entry, l); }, level);
  }
  store::WriteMailLine("");
  WriteLegend();
  store::EndMail();
}

void DoNewHelp(state::MailRecord& mail) {
  std::string_view command;
  if (!BeginManagement(mail, kNewHelpWord, command)) return;
  state::HelpEntry* existing = nullptr;
  Path path;
  if (store::FindHelpEntry(command, existing, path)) {
    Reply("Es existiert bereits ein Hilfetext dieses Namens.");
    runlog::LogLine("   Hilfetext existiert bereits");
    return;
  }
  const store::HelpListCopy before = store::CopyHelpList();
  NewHelpText target;
  text::FixedText<13> name;
  if (!CreateHelpTextFile(target.file, name, path)) {
    FailNewHelp();
    return;
  }
  if (!store::AddHelpfile(command, name.view())) {
    runlog::TraceTagged("DoNewHelp", {"AddHelpfile() fehlgeschlagen!"});
    fileio::CloseFile(target.file);
    fileio::DeleteFile(path.view());
    runlog::TraceTagged("DoNewHelp", {"Hilfetext '", path.view(), "' geschlossen und gelöscht"_cp});
    FailNewHelp();
    return;
  }
  const Sections s = ReadSections(target);
  fileio::FlushFile(target.file);
  const bool written = fileio::FileStatus(target.file) == 0;
  fileio::CloseFile(target.file);
  runlog::TraceTagged("DoNewHelp", {"Hilfetext '", path.view(), "' geschlossen"});
  store::SetHelpInfo(command, s.info.view(), s.access, s.hidden);
  // Confirmed only once text and list are on disk; otherwise neither stays.
  if (!written || !store::WriteHelpfiles()) {
    store::RestoreHelpList(before);
    fileio::DeleteFile(path.view());
    FailNewHelp();
    return;
  }
  Reply("OK, der Hilfetext wurde hinzugefügt."_cp);
  runlog::LogLine("   Hilfetext angelegt");
}

void DoChangeHelp(state::MailRecord& mail) {
  std::string_view command;
  Path path;
  if (!BeginManagement(mail, kChangeHelpWord, command) || !FindManagedEntry(command, path)) return;
  ChangedHelpText newText;
  newText.path = path.view();
  const Sections s = ReadSections(newText);
  bool infoChanged = s.infoGiven;
  bool flagsChanged = s.flagsGiven;
  if (infoChanged || flagsChanged) {
    runlog::TraceTagged("DoChangeHelp", {"Ändere Info/Flags"_cp});
    const store::HelpListCopy before = store::CopyHelpList();
    if (store::SetHelpInfo(command, s.info.view(), s.access, s.hidden) && store::WriteHelpfiles()) {
      runlog::TraceTagged("DoChangeHelp", {"Info/Flags geändert"_cp});
    } else {
      store::RestoreHelpList(before);
      runlog::LogTagged(" ! ", "DoChangeHelp", {"Fehler beim Ändern der Hilfe!"_cp});
      infoChanged = flagsChanged = false;
    }
  }
  if (!infoChanged && !flagsChanged && !newText.changed) {
    Reply("Nichts geändert - irgendwas ist schiefgegangen!"_cp);
    runlog::LogLine("   Fehler beim Ändern der Hilfe"_cp);
    return;
  }
  std::string summary;
  if (infoChanged) summary += "Kurzinfo geändert. "_cp;
  if (flagsChanged) summary += "Flags geändert."_cp;
  if (newText.changed) summary += "Hilfetext geändert."_cp;
  Reply(summary);
  runlog::LogLine("   Hilfe geändert"_cp);
}

void DoDeleteHelp(state::MailRecord& mail) {
  std::string_view command;
  Path path;
  if (!BeginManagement(mail, kDeleteHelpWord, command) || !FindManagedEntry(command, path)) return;
  if (!store::DeleteHelpfile(command)) {
    Reply("Fehler beim Entfernen des Hilfetextes!");
    // The operation name is the one this line has always carried.
    runlog::LogTagged(" * ", "DoNewHelp", {"Fehler beim Entfernen des Hilfetextes!"});
    runlog::LogLine("   Hilfetext nicht gelöscht"_cp);
    return;
  }
  Reply("OK, der Hilfetext wurde gelöscht."_cp);
  runlog::LogLine("   Hilfetext gelöscht"_cp);
}

}  // namespace mail
