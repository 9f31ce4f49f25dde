// A whole run over an OUTFILE of the fuzzer's bytes, on the small sample box: the reader,
// the dispatch and every handler that a subject reaches, the state files written at the end.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_box.h"
#include "run/tallyrix.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetBox();
  fuzz::WriteBoxFile("OUTFILE.TXT", data, size);
  char program[] = "tallyrix";
  char* argv[] = {program, nullptr};
  run::StartComponents();
  run::RunProgram(1, argv);
  return 0;
}
