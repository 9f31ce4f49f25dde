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

// For the targets that drive one component as a run would: the sample box's settings and
// box name, read once as a run reads them; later calls do nothing.
void ReadBoxSettings();

// A fresh run for one input: empty ballot and vote-leader tables and mail records, the
// message counter at zero, the clock at TALLYRIX_NOW, and an empty log and INFILE opened.
// debug: trace lines are written too.
void BeginRun(bool debug);
// Closes the exchange files (log, INFILE, OUTFILE).
void EndRun();

// An OUTFILE of one mail from sender with subject whose further lines are the bytes (its
// body lines with ":", and whatever else the bytes hold), opened and read into
// state::currentMail up to its first body line. FALSE when the bytes leave it no body.
bool ReadOneMail(std::string_view sender, std::string_view subject, std::string_view bytes);

}  // namespace fuzz

#endif  // TALLYRIX_FUZZ_FUZZ_BOX_H_
