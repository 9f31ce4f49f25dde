// The ballot text of a "Neuer CFV:" or "Neuer CFO:" mail: the parser, its check and the
// confirmation that shows the initiator how the text was understood.
//
// The first byte chooses the kind (bit 0), the sender (a vote leader, a local user or one
// of another box: the rest of bits 1 to 2 divided by 3) and debug mode (bit 3); the
// others are the OUTFILE behind the mail's header, so its body lines begin with ":".
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ballots/ballot_access.h"
#include "ballots/ballot_commands.h"
#include "ballots/ballot_confirmation.h"
#include "ballots/ballot_text.h"
#include "fileio/file_io.h"
#include "fuzz/fuzz_box.h"
#include "state/ballot_table.h"
#include "state/leader_table.h"
#include "state/mail_records.h"
#include "store/infile_writer.h"
#include "text/strings.h"

namespace {

constexpr std::string_view kSenders[] = {"Anna Beispiel @ DEMO", "Bert Muster @ DEMO",
                                         "Carla Frei @ NORD"};
constexpr std::string_view kTextFile = "QZ_CFV00.TXT";

// The presets of a new ballot in slot 0, as the creation gives them.
void PresetBallot(const ballots::KindProperties& kind, const state::MailRecord& mail) {
  state::BallotRecord& ballot = state::ballotTable[0];
  ballot = state::BallotRecord{};
  text::Assign(ballot.name, "Fuzz");
  text::Assign(ballot.initiator, mail.sender);
  text::Assign(ballot.queriesTo, mail.sender);
  text::Assign(ballot.textFile, kTextFile);
  text::Assign(ballot.voteFile, "QZ_CFV00.VOT");
  ballot.eligibility = kind.newPreset;
  ballot.flags = kind.kindFlags;
  ballot.votesPerVoter = state::kVotesNotGiven;
  ballot.state = state::BallotState::kCreated;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const auto kindId = (choice & 1) != 0 ? ballots::BallotKind::kCfo : ballots::BallotKind::kCfv;
  const ballots::KindProperties& kind = ballots::PropertiesOf(kindId);
  const std::size_t sender = ((choice >> 1) & 3) % 3;
  fuzz::BeginRun((choice & 8) != 0);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (fuzz::ReadOneMail(kSenders[sender], "Neuer CFV: Fuzz", rest)) {
    PresetBallot(kind, state::currentMail);
    fileio::File textFile = nullptr;
    fileio::CreateFile(textFile, kTextFile, fileio::Access::kWriteOnly,
                       fileio::CreateKind::kReplace);
    const ballots::ParseFlags flags =
        ballots::ReadCfv(kindId, state::currentMail, state::ballotTable[0], textFile,
                         sender == 0 ? 0 : state::kNoLeader);
    fileio::CloseFile(textFile);
    state::BallotRecord& ballot = state::ballotTable[0];
    if (ballots::CheckCfv(kindId, ballot, flags)) {
      // A text without a key gets a generated one.
      if (ballot.key.empty()) text::Assign(ballot.key, "FUZZSCHLUESSEL");
      state::PrepareReply(state::currentMail);
      ballots::BeginShortReply();
      ballots::WriteCfvToInfile(0, flags);
      store::EndMail();
    }
  }
  fuzz::EndRun();
  return 0;
}
