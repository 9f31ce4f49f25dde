#include "text/sort.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace text {

namespace {

// Short runs are sorted by insertion before the merging starts.
constexpr std::size_t kRunLength = 16;

bool Less(const IndexOrder& order, std::uint32_t a, std::uint32_t b) {
  return order.less(order.context, a, b);
}

// Stable: an element moves left only past elements that must come after it.
void InsertionSort(std::span<std::uint32_t> a, const IndexOrder& order) {
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::uint32_t v = a[i];
    std::size_t k = i;
    for (; k > 0 && Less(order, v, a[k - 1]); --k) a[k] = a[k - 1];
    a[k] = v;
  }
}

// Merges the ordered halves from[lo..mid) and from[mid..hi) into to[lo..hi). On a tie the
// left element goes first, which keeps the sort stable.
void Merge(std::span<const std::uint32_t> from, std::span<std::uint32_t> to, std::size_t lo,
           std::size_t mid, std::size_t hi, const IndexOrder& order) {
  std::size_t l = lo, r = mid, out = lo;
  while (l < mid && r < hi) to[out++] = Less(order, from[r], from[l]) ? from[r++] : from[l++];
  while (l < mid) to[out++] = from[l++];
  while (r < hi) to[out++] = from[r++];
}

}  // namespace

void SortIndices(std::span<std::uint32_t> array, int lo, int hi, IndexOrder order) {
  if (lo >= hi) return;
  const std::span<std::uint32_t> range =
      array.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo) + 1);
  const std::size_t n = range.size();
  for (std::size_t start = 0; start < n; start += kRunLength) {
    InsertionSort(range.subspan(start, std::min(kRunLength, n - start)), order);
  }
  if (n <= kRunLength) return;

  std::vector<std::uint32_t> buffer(n);
  std::span<std::uint32_t> from = range, to = buffer;
  for (std::size_t width = kRunLength; width < n; width *= 2) {
    for (std::size_t start = 0; start < n; start += 2 * width) {
      const std::size_t mid = std::min(start + width, n);
      Merge(from, to, start, mid, std::min(start + 2 * width, n), order);
    }
    std::swap(from, to);
  }
  if (from.data() != range.data()) std::copy(from.begin(), from.end(), range.begin());
}

}  // namespace text
