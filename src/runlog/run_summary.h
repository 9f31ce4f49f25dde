// The tally of one run for its summary line: what became of the mails of the OUTFILE, the
// votes and the ballots, and how many problems (" * " lines) the log got.
#ifndef TALLYRIX_RUNLOG_RUN_SUMMARY_H_
#define TALLYRIX_RUNLOG_RUN_SUMMARY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace runlog {

enum class Tally : std::uint8_t {
  kMailRead,
  kMailAnswered,
  kMailPassedOver,
  kVoteCounted,
  kVoteInvalid,
  kVoteNotEntitled,
  kVoteLate,
  kBallotCreated,
  kBallotStarted,
  kBallotEnded,
  kBallotRemoved,
  kProblem,  // counted by the log itself
};
inline constexpr std::size_t kTallies = 12;

// Counts one event of the run.
void Count(Tally tally);
std::uint32_t Counted(Tally tally);
// Every count to 0, at the start of a run.
void ResetTallies();

// " - Zusammenfassung: ..." with every count.
std::string SummaryLine();

}  // namespace runlog

#endif  // TALLYRIX_RUNLOG_RUN_SUMMARY_H_
