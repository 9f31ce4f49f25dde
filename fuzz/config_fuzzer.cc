// The settings file of the fuzzer's bytes: the configuration language with its includes,
// codes and environment references, and every key of the settings read from it.
#include <cstddef>
#include <cstdint>

#include "config/config_file.h"
#include "fuzz/fuzz_box.h"
#include "runlog/run_state.h"
#include "state/settings.h"
#include "text/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::BoxDirectory();
  fuzz::WriteBoxFile("FUZZ.CFG", data, size);
  runlog::InitRunState();
  text::Assign(runlog::fileNames.configFile, "FUZZ.CFG");
  state::ReadSettings();
  config::DisposeConfig();
  return 0;
}
