#include "dates/random.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include "dates/date_time.h"

namespace dates {

namespace {

// a = 1 mod 4 and c odd give the full period of 2^32 (Numerical Recipes' pair).
constexpr std::uint32_t kMultiplier = 1664525;
constexpr std::uint32_t kIncrement = 1013904223;

constexpr std::size_t kKeyLength = 16;
constexpr unsigned kLetters = 26;
// The largest multiple of 26 that a byte can hold: bytes from here on would favour the
// first letters, so they are drawn again.
constexpr unsigned kUnbiasedLimit = 256 / kLetters * kLetters;

std::uint32_t randomState = 0;

// Fills all of buffer from the system's source; a short read is continued.
bool FillFromSystem(std::span<unsigned char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

void Randomize(std::uint32_t seed) {
  randomState = seed;
}

std::uint32_t Random() {
  randomState = randomState * kMultiplier + kIncrement;
  return randomState;
}

std::uint16_t RandomRange(std::uint16_t low, std::uint16_t high) {
  const std::uint32_t r = Random();
  // Outside the contract the width would be 0; answer low rather than divide by it.
  if (low > high) return low;
  const std::uint32_t width = std::uint32_t{high} - low + 1;
  return static_cast<std::uint16_t>(low + r % width);
}

std::uint32_t SeedFromClock() {
  const Date d = Today();
  const Time t = Now();
  // The month factor is 2529000, not 30 days' worth, as the DOS program computed it.
  return std::uint32_t{t.hour} * 3600u + std::uint32_t{t.minute} * 60u + t.second +
         (std::uint32_t{d.year} - 1900u) * 31536000u + std::uint32_t{d.month} * 2529000u +
         std::uint32_t{d.day} * 86400u;
}

bool NewBallotKey(text::Text key) {
  if (key.size() <= kKeyLength) return false;
  std::size_t length = 0;
  std::array<unsigned char, 32> pool;
  while (length < kKeyLength) {
    if (!FillFromSystem(pool)) {
      key[0] = '\0';
      return false;
    }
    for (const unsigned char b : pool) {
      if (b >= kUnbiasedLimit || length == kKeyLength) continue;
      key[length++] = static_cast<char>('A' + b % kLetters);
    }
  }
  key[kKeyLength] = '\0';
  return true;
}

}  // namespace dates
