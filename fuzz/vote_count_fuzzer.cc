// A ballot's vote file read back, counted and written as the result report into a mail.
//
// The first byte chooses the ballot: OMOV (bit 0), the class of voters (bits 1 to 3
// modulo 5: those of Sysops and Betreiber have the box column), the kind (bit 4) and debug
// mode (bit 5). The bytes up to the first line end give the items, identifiers separated
// by blanks; the rest is the vote file. The count's temporary files must be gone after the
// report.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ballots/ballot_kind.h"
#include "ballots/result_report.h"
#include "fileio/dos_path.h"
#include "fuzz/fuzz_box.h"
#include "mail/vote_count.h"
#include "state/ballot_table.h"
#include "state/mail_records.h"
#include "store/infile_writer.h"
#include "text/strings.h"

namespace {

constexpr std::string_view kVoteFile = "QZ_CFV00.VOT";

void PutBallot(std::uint8_t choice, std::string_view items) {
  state::BallotRecord& ballot = state::ballotTable[0];
  ballot = state::BallotRecord{};
  text::Assign(ballot.name, "Fuzz");
  text::Assign(ballot.textFile, "QZ_CFV00.TXT");
  text::Assign(ballot.voteFile, kVoteFile);
  text::Assign(ballot.initiator, "Anna Beispiel @ DEMO");
  ballot.flags = (choice & 1) != 0 ? state::kFlagOmov : 0;
  if ((choice & 16) != 0) ballot.flags |= state::kFlagCfo;
  ballot.eligibility = static_cast<state::Eligibility>(((choice >> 1) & 7) % 5);
  ballot.state = state::BallotState::kRunning;
  std::size_t j = 0;
  while (j < state::kBallotItems && !items.empty()) {
    const std::size_t blank = items.find(' ');
    text::Assign(ballot.items[j++].ident, items.substr(0, blank));
    items.remove_prefix(blank == std::string_view::npos ? items.size() : blank + 1);
  }
}

bool Gone(const text::FixedText<256>& name) {
  return name.empty() || ::access(fileio::ExactHostPath(name).c_str(), F_OK) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
  const std::string_view items = rest.substr(0, lineEnd);
  rest.remove_prefix(std::min(lineEnd + 1, rest.size()));

  fuzz::BeginRun((choice & 32) != 0);
  fuzz::WriteBoxFile(kVoteFile, rest);
  PutBallot(choice, items);
  state::ClearMail(state::replyMail);
  text::Assign(state::replyMail.recipient, "Anna Beispiel @ DEMO");
  text::Assign(state::replyMail.subject, "Ergebnis CFV: Fuzz");
  ballots::BeginShortReply();
  ballots::WriteCfvResult(0);
  store::EndMail();
  if (!Gone(mail::voteListFile) || !Gone(mail::boxResultFile)) std::abort();
  fuzz::EndRun();
  return 0;
}
