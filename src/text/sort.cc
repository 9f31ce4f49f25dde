/*
 * Sorts an inclusive index range through StableSort.
 */
#include "text/sort.h"

namespace text {

void SortIndices(std::span<std::uint32_t> array, int lo, int hi, IndexOrder order) {
  // Also keeps a hi of -1, from an empty array, out of the unsigned casts.
  if (lo >= hi) return;
  StableSort(
      array.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo) + 1),
      [&order](std::uint32_t a, std::uint32_t b) { return order.less(order.context, a, b); });
}

}  // namespace text
