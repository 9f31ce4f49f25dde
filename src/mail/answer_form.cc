#include "mail/answer_form.h"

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

void CopyTemplate(fileio::File file) {
  text::FixedText<kTemplateLineCapacity> line;
  while (!fileio::AtEnd(file)) {
    fileio::ReadLine(file, line);
    // Most template lines hold no placeholder (they all begin with "#"): such a line is
    // measured once and written as read.
    const std::string_view read = line.view();
    if (read.find('#') == std::string_view::npos) {
      store::WriteMailLine(read);
      continue;
    }
    state::FillPlaceholders(line);
    store::WriteMailLine(line);
  }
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
  fileio::File file = nullptr;
  if (!fileio::OpenFile(file, name, fileio::Access::kReadOnly)) {
    runlog::LogLine(" * (DoAnswerForm): Formulartext "_cp, name,
                    " konnte nicht geöffnet werden!"_cp);
    return;
  }
  runlog::TraceLine(" ' (DoAnswerForm): Formulartext '"_cp, name, "' geöffnet"_cp);
  if (incoming != nullptr) {
    state::replyMail.refId = incoming->id;
    state::replyMail.refMsgId = incoming->msgId;
  }
  text::FixedText<32> id;
  store::BeginMail(state::replyMail, id);
  CopyTemplate(file);
  store::EndMail();
  fileio::CloseFile(file);
  runlog::TraceLine(" ' (DoAnswerForm): Datei geschlossen");
}

void SendUnknownCommandReply(const state::MailRecord& incoming) {
  state::PrepareReply(incoming);
  DoAnswerForm(&incoming, kUnknownTemplate);
  runlog::LogLine("   Fehlermeldung zugestellt");
}

}  // namespace mail
