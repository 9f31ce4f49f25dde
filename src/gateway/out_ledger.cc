/*
 * Keeps the numbers of the mails done in memory and in a side file bound to the INFILE by a
 * fingerprint. SideFileLedger loads the file once; its two functions then share that state, one
 * asking and the other appending. Nothing is written until the first mail is done.
 */
#include "gateway/out_ledger.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace gateway {

namespace {

struct SideFile {
  std::string path;
  std::string fingerprint;
  bool current = false;  // the file on disk is this INFILE's
  std::set<std::size_t> done;
};

// A missing file reads as empty and leaves current false, so the first Append creates it. Numbers
// read before a cut tail stay in done and are carried into the new file.
void Load(SideFile& side) {
  std::ifstream in(side.path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::size_t pos = 0;
  bool first = true;
  while (true) {
    const std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) {
      // A cut tail would run into the next number appended: the file is written anew.
      if (pos < bytes.size()) side.current = false;
      return;
    }
    const std::string_view line = std::string_view(bytes).substr(pos, end - pos);
    pos = end + 1;
    if (first) {
      side.current = line == side.fingerprint;
      if (!side.current) return;
      first = false;
      continue;
    }
    std::size_t n = 0;
    const auto [stop, fault] = std::from_chars(line.data(), line.data() + line.size(), n);
    // The whole line must be a number: "12" counts, "12x" is passed over.
    if (fault == std::errc{} && stop == line.data() + line.size()) side.done.insert(n);
  }
}

// A short write counts as failure and is not continued.
bool WriteSynced(int fd, const std::string& bytes) {
  return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
         ::fsync(fd) == 0;
}

// A fresh side file holding the fingerprint and the mails known as done, put in place whole.
bool Start(SideFile& side) {
  const std::string tmp = side.path + ".new";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string bytes = side.fingerprint + "\n";
  for (const std::size_t mail : side.done) bytes += std::to_string(mail) + "\n";
  const bool written = WriteSynced(fd, bytes);
  if (::close(fd) != 0 || !written || ::rename(tmp.c_str(), side.path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Set only after the rename, so a failed start is tried again at the next Append.
  side.current = true;
  return true;
}

// The number enters done only after it is on disk, so memory never claims more than the file
// holds.
bool Append(SideFile& side, std::size_t mail) {
  if (!side.current && !Start(side)) return false;
  const int fd = ::open(side.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteSynced(fd, std::to_string(mail) + "\n");
  if (::close(fd) != 0 || !written) return false;
  side.done.insert(mail);
  return true;
}

}  // namespace

std::string Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast, a byte above 0x7F could be sign-extended and change the upper bits of the
    // hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char digits[17] = {};
  // Filled from the right with leading zeros kept, so the length is fixed: 0xAB ends in "ab"
  // behind fourteen zeros.
  for (int i = 15; i >= 0; --i) {
    digits[i] = "0123456789abcdef"[hash & 0xF];
    hash >>= 4;
  }
  return std::string(digits, 16);
}

DeliveryLedger SideFileLedger(const std::string& infilePath, std::string_view infile) {
  // Shared by both functions, so a mail marked by one is at once known to the other, and the state
  // lives as long as either.
  auto side = std::make_shared<SideFile>();
  side->path = infilePath + ".sent";
  side->fingerprint = Fingerprint(infile);
  Load(*side);
  return DeliveryLedger{
      [side](std::size_t mail) { return side->done.count(mail) != 0; },
      [side](std::size_t mail) { return Append(*side, mail); },
  };
}

DeliveryLedger ForgetfulLedger() {
  return DeliveryLedger{[](std::size_t) { return false; }, [](std::size_t) { return true; }};
}

}  // namespace gateway
