#include "mail/answer_form.h"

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

// Most runs answer many mails from a few templates, so each template is read at its first
// use in a run and its lines are kept for the rest of the run: an edit takes effect with
// the next run. Help texts are read at every delivery, as a help command of the same run
// may have changed them.

// A line with a placeholder, or the lines between two such.
struct TemplateLine {
  bool placeholders = false;  // holds a "#": filled for every mail
  std::string text;           // with placeholders: the line's text; else their INFILE form
  state::PlaceholderWords words;
};

struct KeptTemplate {
  std::string name;  // as the caller names it
  text::FixedText<256> fileName;
  bool missing = false;  // was not there at its first use
  std::vector<TemplateLine> lines;
};

std::vector<KeptTemplate> keptTemplates;

void WriteWithPlaceholders(std::string_view text) {
  text::FixedText<kTemplateLineCapacity> line;
  text::Assign(line, text);
  state::FillPlaceholders(line);
  store::WriteMailLine(line);
}

void WriteKeptLines(const KeptTemplate& kept) {
  for (const TemplateLine& line : kept.lines) {
    if (line.placeholders) {
      if (state::PutFilledLine(line.text, line.words, kTemplateLineCapacity,
                               store::WriteMailText)) {
        store::EndMailLine();
      } else {
        WriteWithPlaceholders(line.text);
      }
    } else {
      store::WriteFormedMailLines(line.text);
    }
  }
}

// Reads and writes the template line by line; keeps its lines in kept when given. FALSE
// when a read failed, so that what was kept is not the whole template.
bool CopyTemplateLines(fileio::File file, std::vector<TemplateLine>* kept) {
  text::FixedText<kTemplateLineCapacity> line;
  bool whole = true;
  while (!fileio::AtEnd(file)) {
    // Most template lines hold no placeholder (they all begin with "#"): such a line is
    // written as read.
    const std::string_view read(line.data(), fileio::ReadLine(file, line));
    if (fileio::FileStatus(file) != 0) whole = false;
    const bool placeholders = read.find('#') != std::string_view::npos;
    if (kept != nullptr) {
      if (placeholders || kept->empty() || kept->back().placeholders) {
        kept->push_back({placeholders, {}, {}});
      }
      if (placeholders) {
        kept->back().text = read;
        kept->back().words = state::FindPlaceholderWords(read);
      } else {
        kept->back().text.append(":").append(read).append("\r\n");
      }
    }
    if (placeholders) {
      WriteWithPlaceholders(read);
    } else {
      store::WriteMailLine(read);
    }
  }
  return whole;
}

const KeptTemplate* KeptEntry(std::string_view templateName) {
  for (const KeptTemplate& kept : keptTemplates) {
    if (kept.name == templateName) return &kept;
  }
  return nullptr;
}

// A help text: its name holds a "\".
bool IsHelpText(std::string_view templateName) {
  return text::Find(templateName, "\\") != text::kNotFound;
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

void InitAnswerForms() {
  keptTemplates.clear();
}

void DoAnswerForm(const state::MailRecord* incoming, std::string_view templateName) {
  const bool helpText = IsHelpText(templateName);
  const KeptTemplate* kept = helpText ? nullptr : KeptEntry(templateName);
  text::FixedText<256> fileName;
  if (kept == nullptr) fileName = TemplateFileName(templateName);
  const std::string_view name = kept != nullptr ? kept->fileName.view() : fileName.view();
  fileio::File file = nullptr;
  if (kept != nullptr ? kept->missing : !fileio::OpenFile(file, name, fileio::Access::kReadOnly)) {
    // Only a template that is not there stays missing for the run; one that exists but
    // cannot be opened now is tried again at its next use.
    if (kept == nullptr && !helpText && !fileio::FileExists(name)) {
      keptTemplates.push_back({std::string(templateName), fileName, true, {}});
    }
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
  if (kept != nullptr) {
    WriteKeptLines(*kept);
  } else if (helpText || !fileio::CanReposition(file)) {
    CopyTemplateLines(file, nullptr);
  } else {
    KeptTemplate fresh{std::string(templateName), fileName, false, {}};
    // A template that could not be read whole is read again at its next use.
    if (CopyTemplateLines(file, &fresh.lines)) keptTemplates.push_back(std::move(fresh));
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
