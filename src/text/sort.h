// Sorting by a caller's order, as reports order their results: a range of an index array
// (SortIndices), or an array of small records that carry what the order compares
// (StableSort), which a large count sorts so that its comparisons walk memory in order.
// Indices are 32 bits wide: a count has no fixed upper bound of votes.
//
// The sort is a stable merge sort: O(n log n) comparisons and a constant stack depth on any
// input, also on the long already-ordered ranges that a count of many votes from one voter
// produces. Values that `less` does not order keep their input order, so a report lists
// ties as they were stored.
#ifndef TALLYRIX_TEXT_SORT_H_
#define TALLYRIX_TEXT_SORT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace text {

namespace sort_detail {

struct FreeBuffer {
  void operator()(void* p) const { ::operator delete(p); }
};

// Short runs are sorted by insertion before the merging starts.
inline constexpr std::size_t kRunLength = 16;

// Stable: an element moves left only past elements that must come after it.
template <typename T, typename Less>
void InsertionSort(std::span<T> a, const Less& less) {
  for (std::size_t i = 1; i < a.size(); ++i) {
    T v = std::move(a[i]);
    std::size_t k = i;
    for (; k > 0 && less(v, a[k - 1]); --k) a[k] = std::move(a[k - 1]);
    a[k] = std::move(v);
  }
}

// Merges the ordered halves from[lo..mid) and from[mid..hi) into to[lo..hi). On a tie the
// left element goes first, which keeps the sort stable.
template <typename T, typename Less>
void Merge(std::span<const T> from, std::span<T> to, std::size_t lo, std::size_t mid,
           std::size_t hi, const Less& less) {
  std::size_t l = lo, r = mid, out = lo;
  while (l < mid && r < hi) to[out++] = less(from[r], from[l]) ? from[r++] : from[l++];
  while (l < mid) to[out++] = from[l++];
  while (r < hi) to[out++] = from[r++];
}

// One pass over from[first..end): each two neighbouring runs of width merged into to.
template <typename T, typename Less>
void MergePass(std::span<const T> from, std::span<T> to, std::size_t first, std::size_t end,
               std::size_t width, const Less& less) {
  for (std::size_t start = first; start < end; start += 2 * width) {
    const std::size_t mid = std::min(start + width, end);
    Merge<T>(from, to, start, mid, std::min(start + 2 * width, end), less);
  }
}

// The elements of a block that a merge sorts in the caches, with its room in the buffer: a
// run length times a power of two, about 256 KiB of both together.
template <typename T>
constexpr std::size_t CacheBlock() {
  std::size_t block = kRunLength;
  while (2 * block * 2 * sizeof(T) <= 256 * 1024) block *= 2;
  return block;
}

}  // namespace sort_detail

// Sorts the values in place; less(a, b) is true when a must come first.
template <typename T, typename Less>
void StableSort(std::span<T> values, const Less& less) {
  const std::size_t n = values.size();
  for (std::size_t start = 0; start < n; start += sort_detail::kRunLength) {
    sort_detail::InsertionSort(values.subspan(start, std::min(sort_detail::kRunLength, n - start)),
                               less);
  }
  if (n <= sort_detail::kRunLength) return;

  // The merges write every element of the buffer before they read it, so a buffer of
  // plain records is left uninitialized: clearing it first would cost a pass over memory
  // as large as the values.
  std::vector<T> initialized;
  std::unique_ptr<T[], sort_detail::FreeBuffer> raw;
  std::span<T> to;
  if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>) {
    raw.reset(static_cast<T*>(::operator new(n * sizeof(T))));
    to = {raw.get(), n};
  } else {
    initialized.resize(n);
    to = initialized;
  }
  // The runs are merged block by block first, so that the passes within a block stay in
  // the caches, then the blocks over the whole array: a large count then walks its memory
  // only for the last few passes. Every full block takes as many passes and so ends in the
  // same array; a shorter last block that ends in the other is copied over.
  const std::span<T> arrays[2] = {values, to};
  const std::size_t block = sort_detail::CacheBlock<T>();
  int side = 0;  // where the merged blocks lie
  for (std::size_t first = 0; first < n; first += block) {
    const std::size_t end = std::min(first + block, n);
    int at = 0;
    for (std::size_t width = sort_detail::kRunLength; width < end - first; width *= 2) {
      sort_detail::MergePass<T>(arrays[at], arrays[1 - at], first, end, width, less);
      at = 1 - at;
    }
    if (first == 0) {
      side = at;
    } else if (at != side) {
      std::copy(arrays[at].begin() + first, arrays[at].begin() + end, arrays[side].begin() + first);
    }
  }
  for (std::size_t width = block; width < n; width *= 2) {
    sort_detail::MergePass<T>(arrays[side], arrays[1 - side], 0, n, width, less);
    side = 1 - side;
  }
  if (side != 0) std::copy(to.begin(), to.end(), values.begin());
}

// A caller's order without its type: less(context, a, b) is true when a must come first.
struct IndexOrder {
  const void* context;
  bool (*less)(const void* context, std::uint32_t a, std::uint32_t b);
};

// Sorts array[lo..hi] in place; a range with lo >= hi is left as it is.
// REQUIRES: lo > hi, or 0 <= lo <= hi < array.size().
void SortIndices(std::span<std::uint32_t> array, int lo, int hi, IndexOrder order);

// The same with less(callerValue, a, b) as the order; callerValue is passed through.
template <typename Less, typename Value>
void SortIndices(std::span<std::uint32_t> array, int lo, int hi, const Less& less,
                 const Value& callerValue) {
  struct Bound {
    const Less* less;
    const Value* value;
  };
  const Bound bound{&less, &callerValue};
  const IndexOrder order{&bound, [](const void* context, std::uint32_t a, std::uint32_t b) {
                           const auto* self = static_cast<const Bound*>(context);
                           return static_cast<bool>((*self->less)(*self->value, a, b));
                         }};
  SortIndices(array, lo, hi, order);
}

}  // namespace text

#endif  // TALLYRIX_TEXT_SORT_H_
