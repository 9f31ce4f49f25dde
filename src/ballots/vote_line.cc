/*
 * Turns a vote into one line of text and such a line back into a vote entry. Writing goes through
 * a cursor that appends piece after piece to the caller's buffer, cuts at its capacity and ends
 * the text last. Reading works from left to right and drops what it has used: date, time, then the
 * two bars that enclose the voter. Both directions must be given the same withBox, or the box is
 * read as part of the address.
 */
#include "ballots/vote_line.h"

#include <algorithm>
#include <cstring>

#include "text/strings.h"

namespace ballots {

namespace {

constexpr char kBar = '|';
// One character for one, so the replacement does not shift the columns.
constexpr char kBarStandIn = '!';
constexpr std::string_view kColumnBreak = " | ";
// Both ends are counted from the start of the line, of which date, time and first bar take 22
// characters.
constexpr std::size_t kBoxColumnEnd = 25;
constexpr std::size_t kAddressColumnEnd = 70;

// A vote line is put together in place, a piece after the other, cut at the line's
// capacity as the text layer cuts: it is written once for every vote.
struct LineCursor {
  VoteLine& line;
  std::size_t length = 0;

  void Put(std::string_view s) {
    const std::size_t n = std::min(s.size(), line.bytes.size() - length);
    std::memcpy(line.data() + length, s.data(), n);
    length += n;
  }
  // A text the sender chose, with every "|" written as "!".
  void PutSenderText(std::string_view s) {
    const std::size_t from = length;
    Put(s);
    std::replace(line.data() + from, line.data() + length, kBar, kBarStandIn);
  }
  void PadTo(std::size_t width) {
    const std::size_t end = std::min(width, line.bytes.size());
    // A piece already past the column stays whole.
    if (end <= length) return;
    std::memset(line.data() + length, ' ', end - length);
    length = end;
  }
  void End() {
    // A full line gets no terminator, as there is no room for it.
    if (length < line.bytes.size()) line[length] = '\0';
  }
};

}  // namespace

bool HasBoxColumn(state::Eligibility eligibility) {
  return eligibility == state::Eligibility::kSysops ||
         eligibility == state::Eligibility::kOperators;
}

void FormatVoteLine(dates::Date date, dates::Time time, bool withBox, std::string_view box,
                    std::string_view address, std::string_view vote, VoteLine& line) {
  LineCursor out{line};
  out.Put(dates::DateToString(date, '.'));
  out.Put(" ");
  out.Put(dates::TimeToString(time, ':'));
  out.Put(kColumnBreak);
  if (withBox) {
    out.PutSenderText(box);
    out.PadTo(kBoxColumnEnd);
    out.Put(": ");
  }
  out.PutSenderText(address);
  out.PadTo(kAddressColumnEnd);
  out.Put(kColumnBreak);
  // Needs no replacement of bars: the reader takes everything behind the second one as the vote.
  out.Put(vote);
  out.End();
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
      // Discards whatever the failed parse may have left.
      time = dates::Time{};
    }
  }
  const std::size_t first = line.find(kBar);
  if (first == std::string_view::npos) return VoteLineFault::kNoFirstBar;
  line.remove_prefix(first + 1);
  const std::size_t second = line.find(kBar);
  if (second == std::string_view::npos) return VoteLineFault::kNoSecondBar;

  std::string_view voter = line.substr(0, second);
  // The entry may still hold the box of an earlier line.
  entry.box = {};
  if (const std::size_t colon = voter.find(':'); withBox && colon != std::string_view::npos) {
    text::Assign(entry.box, text::TrimmedView(voter.substr(0, colon)));
    voter.remove_prefix(colon + 1);
  }
  entry.day = dates::DayNumber(date);
  // For example, 10:15:30 gives 36000 + 900 + 30 = 36930.
  entry.seconds = std::uint32_t{time.hour} * 3600 + std::uint32_t{time.minute} * 60 + time.second;
  entry.address = text::TrimmedView(voter);
  entry.choices = text::TrimmedView(line.substr(second + 1));
  entry.addressKey = text::NoCaseKeyOf(entry.address);
  return VoteLineFault::kNone;
}

}  // namespace ballots
