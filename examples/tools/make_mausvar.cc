// Builds the part of a MAUSVAR.DAT, the box's own settings file, that Tallyrix reads: the
// name of the local box (state/mausvar_record.h).
//
//   make_mausvar <box name> <MAUSVAR.DAT>
//
// Installed as tallyrix-make-mausvar, for a trial box without a MAUS.
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "state/mausvar_record.h"

int main(int argc, char** argv) {
  // Installed under another name than built: messages name it as it was called.
  const std::string self = std::filesystem::path(argv[0]).filename().string();
  if (argc != 3) {
    std::cerr << "usage: " << self << " <box name> <MAUSVAR.DAT>\n";
    return 2;
  }
  const std::string_view box = argv[1];
  if (box.empty() || box.size() > state::kMausVarBoxNameChars) {
    std::cerr << self << ": the box name must have 1 to " << state::kMausVarBoxNameChars
              << " characters\n";
    return 2;
  }
  std::array<char, state::kMausVarSize> bytes{};
  state::EncodeMausVar(box, bytes);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), bytes.size());
  if (!out) {
    std::cerr << self << ": cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
