// The help texts that the box offers by mail, and how much of them each address received
// in this run.
#ifndef TALLYRIX_STATE_HELP_LISTS_H_
#define TALLYRIX_STATE_HELP_LISTS_H_

#include <cstdint>
#include <memory>

#include "text/fixed_text.h"
#include "text/ring_list.h"

namespace state {

// Who may receive a help text: a sender of this level or a higher one.
enum class HelpAccess : std::uint8_t { kWorld = 0, kMausNet = 1, kSysop = 2, kChef = 3 };

struct HelpEntry {
  text::FixedText<41> command;  // the subject that requests the text
  // The command folded as subjects are compared with it, so that the lookup on every
  // mail's subject folds only the subject.
  text::FixedText<41> key;
  text::FixedText<1024> info;  // its line in the list of help texts
  text::FixedText<256> file;
  HelpAccess access = HelpAccess::kWorld;
  bool hidden = false;  // not shown in the list of help texts
};

// Bytes of help text mailed to one address in this run.
struct VolumeEntry {
  text::FixedText<128> address;
  std::int32_t bytesSent = 0;
};

// In the order of the help-text list file; absent outside Main.
extern std::unique_ptr<text::List<HelpEntry>> helpEntries;
// Empty at the start of every run; absent outside Main.
extern std::unique_ptr<text::List<VolumeEntry>> helpVolumes;

// Both lists created empty; FALSE when memory is short.
bool CreateHelpLists();
// Releases both lists with every entry.
void DisposeHelpLists();

}  // namespace state

#endif  // TALLYRIX_STATE_HELP_LISTS_H_
