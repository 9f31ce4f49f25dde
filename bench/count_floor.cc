// The floor of a ballot's count. Per line it finds the stamp, the columns between the bars
// and the vote; the sort key is the voter's text as it stands (no case folding) and the
// stamp, newest first. The list holds one line per voter, padded as a result's list is.
#include "bench/count_floor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace bench {

namespace {

// The views point into the bytes of the vote file that CountFloor holds, so a key is valid only
// while that string is alive and unchanged.
struct Key {
  std::string_view box;
  std::string_view address;
  std::uint64_t stamp = 0;
  std::uint32_t index = 0;
  std::string_view vote;
};

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Stops at the end of the line, so a short line yields a smaller number or 0 instead of a read
// past it.
std::uint64_t Digits(std::string_view s, std::size_t at, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = at; i < at + n && i < s.size(); ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// "DD.MM.YYYY HH:MM:SS" as one rising number.
std::uint64_t Stamp(std::string_view line) {
  // A month stays below 16 and a day below 32, so the parts cannot run into each other: 14.03.2024
  // becomes (2024 * 16 + 3) * 32 + 14 = 1036398. The numbers rise with the date but skip some
  // values, which is enough for sorting.
  const std::uint64_t day =
      (Digits(line, 6, 4) * 16 + Digits(line, 3, 2)) * 32 + Digits(line, 0, 2);
  return day * 86400 + Digits(line, 11, 2) * 3600 + Digits(line, 14, 2) * 60 + Digits(line, 17, 2);
}

bool ReadWhole(const char* path, std::string& bytes) {
  const int f = ::open(path, O_RDONLY | O_CLOEXEC);
  if (f < 0) return false;
  struct stat st {};
  if (::fstat(f, &st) != 0) {
    ::close(f);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(f, bytes.data() + done, bytes.size() - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // A file that shrank after fstat gives fewer bytes than were reserved; the unread zeros at the
  // end are cut off.
  bytes.resize(done);
  return ::close(f) == 0;
}

bool WriteWhole(const char* path, const std::string& bytes) {
  const int f = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (f < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(f, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return ::close(f) == 0 && done == bytes.size();
}

void Pad(std::string& s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
}

}  // namespace

bool CountFloor(const char* votePath, const char* listPath, bool byBox,
                const std::vector<std::string>& items, FloorCount& count) {
  std::string bytes;
  if (!ReadWhole(votePath, bytes)) return false;
  std::vector<Key> keys;
  const std::string_view all = bytes;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    // A last line without a line feed is left out.
    if (end == std::string_view::npos) break;
    const std::string_view line = all.substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find('|');
    // Without a first bar the npos is passed on, since npos + 1 would wrap to 0 and search from
    // the start.
    const std::size_t second = first == std::string_view::npos ? first : line.find('|', first + 1);
    if (second == std::string_view::npos) continue;
    Key key;
    std::string_view voter = line.substr(first + 1, second - first - 1);
    if (byBox) {
      if (const std::size_t colon = voter.find(':'); colon != std::string_view::npos) {
        key.box = Trimmed(voter.substr(0, colon));
        voter.remove_prefix(colon + 1);
      }
    }
    key.address = Trimmed(voter);
    key.vote = Trimmed(line.substr(second + 1));
    key.stamp = Stamp(line);
    key.index = static_cast<std::uint32_t>(keys.size());
    keys.push_back(key);
  }
  count.lines = keys.size();
  // Puts all lines of a voter side by side with the newest first; with equal stamps the higher
  // index, the line further down in the file, comes first.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.box != b.box) return a.box < b.box;
    if (a.address != b.address) return a.address < b.address;
    if (a.stamp != b.stamp) return a.stamp > b.stamp;
    return a.index > b.index;
  });

  count.voters = 0;
  count.totals.assign(items.size(), 0);
  std::string list;
  std::string line;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Key& key = keys[i];
    // The sort put a voter's newest line first, so a key equal to its predecessor is an older vote
    // and is skipped.
    if (i > 0 && key.box == keys[i - 1].box && key.address == keys[i - 1].address) continue;
    ++count.voters;
    // A vote that names no item still counts as a voter and goes into the list, but adds to no
    // total.
    for (std::size_t j = 0; j < items.size(); ++j) {
      if (key.vote == items[j]) ++count.totals[j];
    }
    line.clear();
    if (byBox) {
      line.append(key.box).append(": ");
      Pad(line, 10);
    }
    line.append(key.address);
    Pad(line, 50);
    line.append(key.vote).append("\r\n");
    list += line;
  }
  return WriteWhole(listPath, list);
}

}  // namespace bench
