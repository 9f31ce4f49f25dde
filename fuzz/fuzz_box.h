// A small box installation in a temporary directory for the fuzz targets: the sample box's
// settings, templates and description files, a user file and MAUSVAR.DAT. The process works
// inside it, so every name the program opens is relative to it, and the fuzzer must be given
// absolute paths (corpus, dictionary, artifacts; fuzz/run_all.sh does so).
#ifndef TALLYRIX_FUZZ_FUZZ_BOX_H_
#define TALLYRIX_FUZZ_FUZZ_BOX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Creates the box once and changes into it; later calls return the same directory.
const std::string& BoxDirectory();

// Writes the bytes into the box, replacing the file.
void WriteBoxFile(std::string_view name, const std::uint8_t* data, std::size_t size);
void WriteBoxFile(std::string_view name, std::string_view bytes);

// Removes every file that a run creates or changes (state files, ballot files, exchange
// files, the log), so that each input starts from the same box.
void ResetBox();

}  // namespace fuzz

#endif  // TALLYRIX_FUZZ_FUZZ_BOX_H_
