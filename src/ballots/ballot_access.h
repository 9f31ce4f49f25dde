// What the ballot commands share beyond the kind table: the ballot a subject names, the
// names of a new ballot's files, the key a command mail gives, and the short replies
// written directly rather than from a template.
#ifndef TALLYRIX_BALLOTS_BALLOT_ACCESS_H_
#define TALLYRIX_BALLOTS_BALLOT_ACCESS_H_

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ballots/ballot_kind.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "text/cp437.h"
#include "text/fixed_text.h"

namespace ballots {

// The refusal of a command whose mail does not give the ballot's key, the same for both
// kinds: the reply's line (or "#FEHLER") and the outcome in the log.
inline constexpr std::string_view kWrongKey =
    "Sie haben nicht den korrekten Schlüssel angegeben."_cp;
inline constexpr std::string_view kWrongKeyLog = "   falscher Schlüssel"_cp;

// The used slot of a ballot of the kind that the subject names, or state::kNoBallot.
// The name is the subject behind its first ":" (all of it without one), without outer
// blanks; it and every stored name are compared with umlauts transliterated ("ü" equals
// "ue"), capital and small letters distinct. An empty name finds nothing.
std::size_t FindCfv(BallotKind kind, std::string_view subject);

// The name a creating mail gives its ballot: the subject behind its first ":", without
// outer blanks.
std::string_view BallotNameOf(std::string_view subject);

// The base name of a new ballot's files: baseName + n with at least two digits, for the
// lowest n (0..99) whose ".TXT" cannot be opened and which no used slot's textFile or
// voteFile names, so that no two ballots ever share a file. FALSE (base empty) when all
// hundred are taken.
bool MakeBallotFileName(BallotKind kind, text::Text base);

// The key a body line gives: when the line holds "Key:" (any letter case), the text behind
// its first occurrence, leading blanks removed, cut to 30 characters, trailing blanks
// removed. FALSE (key untouched) for a line without "Key:".
bool KeyOfLine(std::string_view line, text::FixedText<32>& key);
// The rule of a key value: leading blanks removed, cut to 30, trailing blanks removed.
void AssignKey(text::FixedText<32>& key, std::string_view value);

// TRUE when the body of the mail being handled (mail::BeginBody) gives the
// slot's key: every line with "Key:" is compared exactly with it, and the last one
// decides. A body without such a line gives FALSE. Leaves the OUTFILE at the line after
// the body.
bool ReadKeyLines(std::size_t slot);

// The answers shared by every command on an existing ballot.
// The kind's not-found template and its outcome line.
void AnswerNotFound(BallotKind kind, const state::MailRecord& mail);
// The opening of every such command: PrepareReply for the mail, then the slot of the
// ballot its subject names; without one the not-found answer, and state::kNoBallot.
std::size_t FindForCommand(BallotKind kind, const state::MailRecord& mail);
// BeginMail of state::replyMail (prepared by PrepareReply) and one empty body line: the
// head of every short reply written directly.
void BeginShortReply();
// The same under an identifier drawn before by store::NextMessageId.
void BeginShortReply(std::string_view id);
// A whole short reply with these body lines, and its outcome line in the log.
void ShortReply(std::initializer_list<std::string_view> lines, std::string_view outcome);

}  // namespace ballots

#endif  // TALLYRIX_BALLOTS_BALLOT_ACCESS_H_
