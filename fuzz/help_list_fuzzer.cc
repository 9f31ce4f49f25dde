// A help-text list VOTEHELP.CFG of the fuzzer's bytes. The list read from it, once written
// back, must read back the same, entry for entry: what the program stores is what the next
// run finds. The built-in entry is never written, nor an entry of its command, which no
// request can reach; they are left out of the comparison.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "fuzz/fuzz_box.h"
#include "runlog/run_state.h"
#include "state/help_lists.h"
#include "store/help_list.h"

namespace {

std::vector<state::HelpEntry> ReadList() {
  config::DisposeConfig();
  state::DisposeHelpLists();
  if (!state::CreateHelpLists()) std::abort();
  store::ReadHelpfiles();
  std::vector<state::HelpEntry> written;
  for (const state::HelpEntry& entry : store::CopyHelpList().entries) {
    if (!store::IsHelpCommand(store::kBuiltInHelpCommand, entry.command.view())) {
      written.push_back(entry);
    }
  }
  return written;
}

bool SameEntry(const state::HelpEntry& a, const state::HelpEntry& b) {
  return a.command.view() == b.command.view() && a.info.view() == b.info.view() &&
         a.file.view() == b.file.view() && a.access == b.access && a.hidden == b.hidden;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::BeginRun(false);
  // The settings name the list as a DOS name in the help directory.
  std::string name(runlog::fileNames.helpList.view());
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  fuzz::WriteBoxFile(name, data, size);
  const std::vector<state::HelpEntry> read = ReadList();
  // An unchanged list is not written: a change of the built-in entry's marks makes it so.
  store::SetHelpInfo(store::kBuiltInHelpCommand, "", state::HelpAccess::kWorld, false);
  if (!store::WriteHelpfiles()) std::abort();
  const std::vector<state::HelpEntry> again = ReadList();
  if (read.size() != again.size()) std::abort();
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (!SameEntry(read[i], again[i])) std::abort();
  }
  state::DisposeHelpLists();
  fuzz::EndRun();
  return 0;
}
