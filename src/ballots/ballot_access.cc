/*
 * Finds the ballot that a command mail means, checks the key the mail gives, picks file names for
 * new ballots and writes short replies. A command enters through FindForCommand, which prepares
 * the reply before it looks for the slot, and ReadKeyLines then goes through the body of the same
 * mail. The short replies rely on that prepared state::replyMail.
 */
#include "ballots/ballot_access.h"

#include <string>

#include "fileio/file_io.h"
#include "mail/answer_form.h"
#include "mail/outfile_reader.h"
#include "runlog/log.h"
#include "store/infile_writer.h"
#include "text/strings.h"

namespace ballots {

namespace {

constexpr std::string_view kKeyWord = "Key:";
constexpr std::size_t kKeyLength = 30;
constexpr unsigned kFileNumbers = 100;

using FileName = text::FixedText<14>;

// The free test comes first, so that old contents of a freed slot never match.
bool IsKind(const state::BallotRecord& ballot, BallotKind kind) {
  return !ballot.IsFree() && KindOf(ballot) == kind;
}

// TRUE when a used slot's text or vote file has this base name.
bool BaseNameInUse(std::string_view base) {
  const std::string upper = text::UpperCased(base);
  for (const state::BallotRecord& ballot : state::ballotTable) {
    if (ballot.IsFree()) continue;
    for (const std::string_view file : {ballot.textFile.view(), ballot.voteFile.view()}) {
      // Only the part before the first dot counts: "qz_cfv02.vot" blocks QZ_CFV02. Without a dot
      // the whole name is compared.
      const std::size_t dot = file.find('.');
      if (text::UpperCased(file.substr(0, dot)) == upper) return true;
    }
  }
  return false;
}

bool TextFileOpens(std::string_view base) {
  FileName name;
  text::Assign(name, base);
  text::Append(name, ".TXT");
  fileio::File f = nullptr;
  if (!fileio::OpenFile(f, name.view(), fileio::Access::kReadOnly)) return false;
  fileio::CloseFile(f);
  return true;
}

}  // namespace

// Only the first colon splits, so "Neuer CFV: A: B" names the ballot "A: B".
std::string_view BallotNameOf(std::string_view subject) {
  const std::size_t colon = subject.find(':');
  return text::TrimmedView(colon == std::string_view::npos ? subject : subject.substr(colon + 1));
}

std::size_t FindCfv(BallotKind kind, std::string_view subject) {
  const std::string name = text::Transliterated(BallotNameOf(subject));
  if (name.empty()) return state::kNoBallot;
  for (std::size_t slot = 0; slot < state::kBallotSlots; ++slot) {
    const state::BallotRecord& ballot = state::ballotTable[slot];
    // Should two ballots of the kind have equal names after transliteration, the lower slot wins.
    if (IsKind(ballot, kind) && text::Transliterated(ballot.name.view()) == name) return slot;
  }
  return state::kNoBallot;
}

bool MakeBallotFileName(BallotKind kind, text::Text base) {
  for (unsigned n = 0; n < kFileNumbers; ++n) {
    text::Assign(base, PropertiesOf(kind).baseName);
    // Both digits are always written, so 7 gives "07"; this holds only while kFileNumbers is at
    // most 100.
    text::Append(base,
                 std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)});
    const std::string_view candidate = text::View(base);
    if (!BaseNameInUse(candidate) && !TextFileOpens(candidate)) return true;
  }
  // Clears the last candidate, which is taken, so that base does not pass for a usable name.
  text::Assign(base, "");
  return false;
}

void AssignKey(text::FixedText<32>& key, std::string_view value) {
  const std::size_t first = value.find_first_not_of(' ');
  // A value of blanks alone becomes empty here; substr with npos as its start would throw.
  value = first == std::string_view::npos ? std::string_view() : value.substr(first);
  // Cut first, then trimmed: 28 characters, two blanks and an "X" lose the "X" to the cut and the
  // blanks to the trim, leaving 28.
  text::Assign(key, text::TrimmedView(value.substr(0, kKeyLength)));
}

bool KeyOfLine(std::string_view line, text::FixedText<32>& key) {
  const std::size_t at = text::PosNoCase(kKeyWord, line);
  if (at == text::kNotFound) return false;
  AssignKey(key, line.substr(at + kKeyWord.size()));
  return true;
}

bool ReadKeyLines(std::size_t slot) {
  if (slot >= state::kBallotSlots) return false;
  bool given = false;
  text::FixedText<32> key;
  mail::BodyReader body = mail::BeginBody();
  for (std::string_view line; body.Next(line);) {
    // No early exit on a match: a later key line may overrule it, and the body must be read to its
    // end.
    if (KeyOfLine(line, key)) given = key == state::ballotTable[slot].key;
  }
  return given;
}

void AnswerNotFound(BallotKind kind, const state::MailRecord& mail) {
  mail::DoAnswerForm(&mail, PropertiesOf(kind).templates.notFound);
  runlog::LogLine(PropertiesOf(kind).lifecycle.notFoundLog);
}

std::size_t FindForCommand(BallotKind kind, const state::MailRecord& mail) {
  // Needed before the search, because the not-found answer already goes out as a reply.
  state::PrepareReply(mail);
  const std::size_t slot = FindCfv(kind, mail.subject);
  if (slot == state::kNoBallot) AnswerNotFound(kind, mail);
  return slot;
}

void BeginShortReply() {
  text::FixedText<32> id;
  store::NextMessageId(id);
  BeginShortReply(id.view());
}

void BeginShortReply(std::string_view id) {
  store::BeginMailWithId(state::replyMail, id);
  store::EndMailLine();
}

// The outcome is logged only after the mail has been ended.
void ShortReply(std::initializer_list<std::string_view> lines, std::string_view outcome) {
  BeginShortReply();
  for (const std::string_view line : lines) store::WriteMailLine(line);
  store::EndMail();
  runlog::LogLine(outcome);
}

}  // namespace ballots
