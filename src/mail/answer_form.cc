#include "mail/answer_form.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/file_io.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "text/cp437.h"
#include "text/strings.h"

namespace mail {

namespace {

constexpr std::size_t kTemplateLineCapacity = 1025;

// A reply reads its template anew, as the operator may edit it at any time; but most runs
// answer many mails from a few templates, so the lines of each template read are kept with
// the bytes they came from. When a template's bytes are those of the last time, its lines
// are not split and measured again: the lines without a placeholder are kept as they go
// into the INFILE.
constexpr std::size_t kCachedTemplates = 32;
constexpr std::uint32_t kLargestCachedTemplate = 64 * 1024;

// A line with a placeholder, or the lines between two such.
struct TemplateLine {
  bool placeholders = false;  // holds a "#": filled for every mail
  std::string text;           // with placeholders: the line's text; else their INFILE form
};

struct CachedTemplate {
  std::string name;
  std::string bytes;
  std::vector<TemplateLine> lines;
};

std::vector<CachedTemplate> cachedTemplates;
// The template being read, whole; room for one byte more than a cached one may have.
std::vector<char> templateBytes(kLargestCachedTemplate + 1);
std::size_t templateLength = 0;

std::string_view TemplateBytes() {
  return {templateBytes.data(), templateLength};
}

void WriteWithPlaceholders(std::string_view text) {
  text::FixedText<kTemplateLineCapacity> line;
  text::Assign(line, text);
  state::FillPlaceholders(line);
  store::WriteMailLine(line);
}

void WriteCachedLines(const CachedTemplate& cached) {
  for (const TemplateLine& line : cached.lines) {
    if (line.placeholders) {
      WriteWithPlaceholders(line.text);
    } else {
      store::WriteFormedMailLines(line.text);
    }
  }
}

// Reads and writes the template line by line; keeps its lines in cached when given.
void CopyTemplateLines(fileio::File file, CachedTemplate* cached) {
  text::FixedText<kTemplateLineCapacity> line;
  while (!fileio::AtEnd(file)) {
    // Most template lines hold no placeholder (they all begin with "#"): such a line is
    // written as read.
    const std::string_view read(line.data(), fileio::ReadLine(file, line));
    const bool placeholders = read.find('#') != std::string_view::npos;
    if (cached != nullptr) {
      std::vector<TemplateLine>& kept = cached->lines;
      if (placeholders || kept.empty() || kept.back().placeholders) {
        kept.push_back({placeholders, {}});
      }
      if (placeholders) {
        kept.back().text = read;
      } else {
        kept.back().text.append(":").append(read).append("\r\n");
      }
    }
    if (placeholders) {
      WriteWithPlaceholders(read);
    } else {
      store::WriteMailLine(read);
    }
  }
}

std::vector<CachedTemplate>::iterator CachedEntry(std::string_view name) {
  return std::find_if(cachedTemplates.begin(), cachedTemplates.end(),
                      [name](const CachedTemplate& c) { return c.name == name; });
}

// The kept lines of the template when its bytes on disk are those they came from; read is
// whether TemplateBytes() holds the file as it is now.
const CachedTemplate* UnchangedTemplate(std::string_view name, bool& read) {
  read = fileio::ReadSmallFile(name, templateBytes, templateLength);
  if (!read) return nullptr;
  const auto cached = CachedEntry(name);
  return cached != cachedTemplates.end() && cached->bytes == TemplateBytes() ? &*cached : nullptr;
}

// A template met for the first time or changed: read line by line. Its lines are kept only
// when the file still holds the bytes read whole before, so that a template edited while
// it is read is not kept with lines that are not its own.
void CopyTemplate(fileio::File file, std::string_view name, bool read) {
  const std::uint32_t length = fileio::FileLength(file);
  if (!read || !fileio::CanReposition(file) || length != templateLength) {
    CopyTemplateLines(file, nullptr);
    return;
  }
  CachedTemplate fresh;
  CopyTemplateLines(file, &fresh);
  const auto old = CachedEntry(name);
  if (old != cachedTemplates.end()) cachedTemplates.erase(old);
  fileio::SetPos(file, fileio::Origin::kFromStart, 0);
  std::string again(length, '\0');
  std::uint32_t got = 0;
  fileio::ReadBytes(file, again.data(), length, got);
  if (got != length || again != TemplateBytes()) return;
  if (cachedTemplates.size() == kCachedTemplates) cachedTemplates.erase(cachedTemplates.begin());
  fresh.name = name;
  fresh.bytes = std::move(again);
  cachedTemplates.push_back(std::move(fresh));
}

}  // namespace

text::FixedText<256> TemplateFileName(std::string_view templateName) {
  text::FixedText<256> name;
  if (text::Find(templateName, "\\") == text::kNotFound) {
    text::Assign(name, state::settings.templatePath);
    text::AddBackslash(name);
  }
  text::Append(name, templateName);
  return name;
}

void DoAnswerForm(const state::MailRecord* incoming, std::string_view templateName) {
  const text::FixedText<256> name = TemplateFileName(templateName);
  bool read = false;
  const CachedTemplate* unchanged = UnchangedTemplate(name, read);
  fileio::File file = nullptr;
  if (unchanged == nullptr && !fileio::OpenFile(file, name, fileio::Access::kReadOnly)) {
    runlog::LogTagged(" * ", "DoAnswerForm",
                      {"Formulartext "_cp, name, " konnte nicht geöffnet werden!"_cp});
    return;
  }
  runlog::TraceTagged("DoAnswerForm", {"Formulartext '"_cp, name, "' geöffnet"_cp});
  if (incoming != nullptr) {
    state::replyMail.refId = incoming->id;
    state::replyMail.refMsgId = incoming->msgId;
  }
  text::FixedText<32> id;
  store::BeginMail(state::replyMail, id);
  if (unchanged != nullptr) {
    WriteCachedLines(*unchanged);
  } else {
    CopyTemplate(file, name, read);
  }
  store::EndMail();
  fileio::CloseFile(file);
  runlog::TraceTagged("DoAnswerForm", {"Datei geschlossen"});
}

void SendUnknownCommandReply(const state::MailRecord& incoming) {
  state::PrepareReply(incoming);
  DoAnswerForm(&incoming, kUnknownTemplate);
  runlog::LogLine("   Fehlermeldung zugestellt");
}

}  // namespace mail
