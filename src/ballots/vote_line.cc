#include "ballots/vote_line.h"

#include <algorithm>

#include "text/strings.h"

namespace ballots {

namespace {

constexpr char kBar = '|';
constexpr char kBarStandIn = '!';
constexpr std::string_view kColumnBreak = " | ";
constexpr std::size_t kBoxColumnEnd = 25;
constexpr std::size_t kAddressColumnEnd = 70;

// Appends a text the sender chose, with every "|" written as "!".
void AppendSenderText(VoteLine& line, std::string_view s) {
  const std::size_t from = line.size();
  text::Append(line, s);
  char* begin = line.data() + from;
  std::replace(begin, line.data() + line.size(), kBar, kBarStandIn);
}

}  // namespace

bool HasBoxColumn(state::Eligibility eligibility) {
  return eligibility == state::Eligibility::kSysops ||
         eligibility == state::Eligibility::kOperators;
}

void FormatVoteLine(dates::Date date, dates::Time time, bool withBox, std::string_view box,
                    std::string_view address, std::string_view vote, VoteLine& line) {
  text::Assign(line, dates::DateToString(date, '.'));
  text::Append(line, " ");
  text::Append(line, dates::TimeToString(time, ':'));
  text::Append(line, kColumnBreak);
  if (withBox) {
    AppendSenderText(line, box);
    text::Pad(line, kBoxColumnEnd, ' ');
    text::Append(line, ": ");
  }
  AppendSenderText(line, address);
  text::Pad(line, kAddressColumnEnd, ' ');
  text::Append(line, kColumnBreak);
  text::Append(line, vote);
}

VoteLineFault ParseVoteLine(std::string_view line, bool withBox, ballots::VoteEntry& entry,
                            bool& badTime) {
  badTime = false;
  dates::Date date;
  if (!dates::ParseDate(line, '.', date)) return VoteLineFault::kBadDate;
  dates::Time time;
  if (const std::size_t blank = line.find(' '); blank != std::string_view::npos) {
    line.remove_prefix(blank + 1);
    if (!dates::ParseTime(line, ':', time)) {
      badTime = true;
      time = dates::Time{};
    }
  }
  const std::size_t first = line.find(kBar);
  if (first == std::string_view::npos) return VoteLineFault::kNoFirstBar;
  line.remove_prefix(first + 1);
  const std::size_t second = line.find(kBar);
  if (second == std::string_view::npos) return VoteLineFault::kNoSecondBar;

  std::string_view voter = line.substr(0, second);
  entry.box = {};
  if (const std::size_t colon = voter.find(':'); withBox && colon != std::string_view::npos) {
    text::Assign(entry.box, text::TrimmedView(voter.substr(0, colon)));
    voter.remove_prefix(colon + 1);
  }
  entry.day = dates::DayNumber(date);
  entry.seconds = std::uint32_t{time.hour} * 3600 + std::uint32_t{time.minute} * 60 + time.second;
  entry.address = text::TrimmedView(voter);
  entry.choices = text::TrimmedView(line.substr(second + 1));
  entry.addressKey = text::NoCaseKeyOf(entry.address);
  return VoteLineFault::kNone;
}

}  // namespace ballots
