// Sorting a range of an index array by a caller's order, as reports order their results.
// Indices are 32 bits wide: a count has no fixed upper bound of votes.
//
// The sort is a stable merge sort: O(n log n) comparisons and a constant stack depth on any
// input, also on the long already-ordered ranges that a count of many votes from one voter
// produces. Values that `less` does not order keep their input order, so a report lists
// ties as they were stored.
#ifndef TALLYRIX_TEXT_SORT_H_
#define TALLYRIX_TEXT_SORT_H_

#include <cstdint>
#include <span>

namespace text {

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
