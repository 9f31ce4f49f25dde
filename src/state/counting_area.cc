#include "state/counting_area.h"

#include <new>

namespace state {

std::unique_ptr<CountingArea> countingArea;

bool AllocateCountingArea() {
  if (countingArea) return true;
  countingArea.reset(new (std::nothrow) CountingArea);
  return countingArea != nullptr;
}

void ReleaseCountingArea() {
  countingArea.reset();
}

}  // namespace state
