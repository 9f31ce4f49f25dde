// Builds the part of a MAUSVAR.DAT, the box's own settings file, that Tallyrix reads: the
// name of the local box, as a length-prefixed text at offset 63 of the file's first 99 bytes.
//
//   make_mausvar <box name> <MAUSVAR.DAT>
#include <array>
#include <fstream>
#include <iostream>
#include <string_view>

namespace {

constexpr std::size_t kRecordSize = 99;
constexpr std::size_t kBoxNameOffset = 63;
constexpr std::size_t kBoxNameLength = 7;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_mausvar <box name> <MAUSVAR.DAT>\n";
    return 2;
  }
  const std::string_view box = argv[1];
  if (box.empty() || box.size() > kBoxNameLength) {
    std::cerr << "make_mausvar: the box name must have 1 to " << kBoxNameLength << " characters\n";
    return 2;
  }
  std::array<char, kRecordSize> bytes{};
  bytes[kBoxNameOffset] = static_cast<char>(box.size());
  box.copy(bytes.data() + kBoxNameOffset + 1, box.size());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), bytes.size());
  if (!out) {
    std::cerr << "make_mausvar: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
