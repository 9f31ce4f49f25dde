// A character array of fixed capacity N, as every text field of the program is stored:
// ended by NUL when the text is shorter than N, cut when it is longer, so a text of exactly
// N characters has no NUL. All N bytes are kept, also those behind the NUL, because records
// go to disk byte for byte.
//
// Operations on texts (text/strings.h) take a `Text` (a writable span over the bytes) and
// `std::string_view` inputs, so one function serves every capacity.
#ifndef TALLYRIX_TEXT_FIXED_TEXT_H_
#define TALLYRIX_TEXT_FIXED_TEXT_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace text {

// A writable fixed-capacity text of any size: its capacity is size().
using Text = std::span<char>;

// The contents of a fixed-capacity text: up to its first NUL, or all of it when full.
// Texts are asked for their contents everywhere and most are short: the first 32 bytes are
// tested eight at a time right here, and only a longer text is searched by the library.
inline std::string_view View(std::span<const char> t) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const char* const data = t.data();
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= t.size() && i < 32; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      // The lowest high bit marks the first NUL; higher ones may be false, from the borrow.
      const std::uint64_t zero = (word - kOnes) & ~word & kHighs;
      if (zero != 0) return {data, i + static_cast<std::size_t>(__builtin_ctzll(zero)) / 8};
    }
  }
  const void* nul = std::memchr(data + i, 0, t.size() - i);
  const std::size_t n =
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : t.size();
  return {data, n};
}

template <std::size_t N>
struct FixedText {
  static_assert(N > 0);
  static constexpr std::size_t kCapacity = N;

  std::array<char, N> bytes{};

  std::string_view view() const { return View(bytes); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return bytes[0] == '\0'; }
  char* data() { return bytes.data(); }
  const char* data() const { return bytes.data(); }
  char& operator[](std::size_t i) { return bytes[i]; }
  char operator[](std::size_t i) const { return bytes[i]; }

  operator Text() { return bytes; }                         // NOLINT
  operator std::span<const char>() const { return bytes; }  // NOLINT
  operator std::string_view() const { return view(); }      // NOLINT
};

template <std::size_t N, std::size_t M>
bool operator==(const FixedText<N>& a, const FixedText<M>& b) {
  return a.view() == b.view();
}

}  // namespace text

#endif  // TALLYRIX_TEXT_FIXED_TEXT_H_
