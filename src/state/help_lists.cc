/*
 * Owns the two help lists; when CreateHelpLists fails on the second, the first stays until
 * DisposeHelpLists.
 */
#include "state/help_lists.h"

namespace state {

std::unique_ptr<text::List<HelpEntry>> helpEntries;
std::unique_ptr<text::List<VolumeEntry>> helpVolumes;

bool CreateHelpLists() {
  return text::NewList(helpEntries) && text::NewList(helpVolumes);
}

void DisposeHelpLists() {
  text::DisposeList(helpVolumes);
  text::DisposeList(helpEntries);
}

}  // namespace state
