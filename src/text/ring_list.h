// A list with a cursor, as the help-entry and help-volume lists use it: a ring of nodes
// around one sentinel. The cursor at the sentinel means "before the first element", so a
// Search after ResetCursor starts at the first element, and a Search after a hit goes on
// behind it. The list owns its elements from the moment they are appended; removing a
// node or disposing the list destroys the element (first to last on disposal).
//
//   std::unique_ptr<text::List<HelpEntry>> entries;
//   text::NewList(entries);
//   text::Append(*entries, entry);
//   text::ResetCursor(*entries);
//   while (HelpEntry* e = text::Search(*entries, false, SameCommand, subject)) { ... }
#ifndef TALLYRIX_TEXT_RING_LIST_H_
#define TALLYRIX_TEXT_RING_LIST_H_

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace text {

template <typename T>
struct List {
  struct Links {
    Links* prev;
    Links* next;
  };
  struct Node : Links {
    T element;
  };

  Links sentinel{&sentinel, &sentinel};
  // Invariant: a node of this list, or &sentinel.
  Links* cursor = &sentinel;
  std::int32_t count = 0;

  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  ~List() { Clear(); }

  static T& ElementOf(Links* n) { return static_cast<Node*>(n)->element; }

  // Destroys the elements from the first to the last; the list is empty afterwards.
  void Clear() {
    Links* n = sentinel.next;
    while (n != &sentinel) {
      Links* next = n->next;
      delete static_cast<Node*>(n);
      n = next;
    }
    sentinel.prev = sentinel.next = &sentinel;
    cursor = &sentinel;
    count = 0;
  }
};

// The filter of ForEach that lets every element through.
struct AcceptAllFilter {
  template <typename T, typename V>
  bool operator()(const T&, const V&) const {
    return true;
  }
};
inline constexpr AcceptAllFilter AcceptAll{};

// Creates an empty list (an old one is disposed); false when memory is short.
template <typename T>
bool NewList(std::unique_ptr<List<T>>& list) {
  list.reset(new (std::nothrow) List<T>());
  return list != nullptr;
}

// Destroys every element, first to last, and the list; list is null afterwards.
template <typename T>
void DisposeList(std::unique_ptr<List<T>>& list) {
  list.reset();
}

// Puts the element at the end; the cursor stays. False when memory is short (the element
// is then dropped).
template <typename T>
bool Append(List<T>& list, T element) {
  using Node = typename List<T>::Node;
  auto* node = new (std::nothrow) Node{{list.sentinel.prev, &list.sentinel}, std::move(element)};
  if (node == nullptr) return false;
  list.sentinel.prev->next = node;
  list.sentinel.prev = node;
  ++list.count;
  return true;
}

template <typename T>
void ResetCursor(List<T>& list) {
  list.cursor = &list.sentinel;
}

// Walks from the node behind the cursor (before it, when backwards) towards the sentinel;
// the first element for which matches(element, key) holds becomes current and is returned.
// Null when none matches; the cursor then stays.
template <typename T, typename Predicate, typename Key>
T* Search(List<T>& list, bool backwards, Predicate&& matches, const Key& key) {
  auto* n = backwards ? list.cursor->prev : list.cursor->next;
  for (; n != &list.sentinel; n = backwards ? n->prev : n->next) {
    T& element = List<T>::ElementOf(n);
    if (matches(static_cast<const T&>(element), key)) {
      list.cursor = n;
      return &element;
    }
  }
  return nullptr;
}

// Destroys the current element. The cursor moves to the previous node, so a forward
// Search goes on with the element that followed. False when the cursor is at the sentinel.
template <typename T>
bool DeleteCurrent(List<T>& list) {
  auto* n = list.cursor;
  if (n == &list.sentinel) return false;
  n->prev->next = n->next;
  n->next->prev = n->prev;
  list.cursor = n->prev;
  --list.count;
  delete static_cast<typename List<T>::Node*>(n);
  return true;
}

// Calls action(element, actionValue) for every element, first to last (last to first when
// backwards), for which filter(element, filterValue) holds. The cursor is not touched.
// REQUIRES: the action neither appends to nor deletes from the list.
template <typename T, typename Filter, typename FilterValue, typename Action, typename ActionValue>
void ForEach(List<T>& list, bool backwards, Filter&& filter, const FilterValue& filterValue,
             Action&& action, ActionValue&& actionValue) {
  auto* n = backwards ? list.sentinel.prev : list.sentinel.next;
  for (; n != &list.sentinel; n = backwards ? n->prev : n->next) {
    T& element = List<T>::ElementOf(n);
    if (filter(static_cast<const T&>(element), filterValue)) action(element, actionValue);
  }
}

}  // namespace text

#endif  // TALLYRIX_TEXT_RING_LIST_H_
