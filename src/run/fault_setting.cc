/*
 * Turns the text of one environment variable into a fault for the file layer and tells the console
 * about it. ArmFaultFromEnvironment has ParseFaultSetting cut and check the text, hands the result
 * to fileio and sets a flag; ReportInjectedFaults reads that flag at the end, so it prints nothing
 * unless arming succeeded before.
 */
#include "run/fault_setting.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

#include "text/console.h"
#include "text/cp437.h"

namespace run {

namespace {

constexpr std::string_view kVariable = "TALLYRIX_FAULT";

struct KindName {
  std::string_view name;
  fileio::Fault kind;
};
constexpr std::array<KindName, 7> kKindNames = {{{"open", fileio::Fault::kOpen},
                                                 {"read", fileio::Fault::kRead},
                                                 {"write", fileio::Fault::kWrite},
                                                 {"flush", fileio::Fault::kFlush},
                                                 {"fsync", fileio::Fault::kFsync},
                                                 {"rename", fileio::Fault::kRename},
                                                 {"delete", fileio::Fault::kDelete}}};

struct ErrorName {
  std::string_view name;
  int error;
};
constexpr std::array<ErrorName, 2> kErrorNames = {{{"ENOSPC", ENOSPC}, {"EIO", EIO}}};

// Set only after a fault has been handed to fileio and not reset afterwards; a refused value
// leaves it false.
bool armed = false;

// The text in front of the next ":" (or all of it); value keeps what follows the ":".
std::string_view NextField(std::string_view& value) {
  // For "write:3:EIO" the field is "write" and value becomes "3:EIO". Without a colon, find gives
  // npos, substr takes everything and value becomes empty, so later fields come out empty.
  const std::size_t colon = value.find(':');
  const std::string_view field = value.substr(0, colon);
  value = colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
  return field;
}

bool ParseCount(std::string_view field, std::uint32_t& count) {
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, count);
  // The whole field must be digits: "3x" stops before the end, "-1" and "" are no unsigned number,
  // and one beyond 32 bits gives a range error.
  return error == std::errc() && stop == end && count > 0;
}

std::string Line(std::string_view value, std::string_view what) {
  return std::string(" ! ").append(kVariable).append("=").append(value).append(what);
}

}  // namespace

bool ParseFaultSetting(std::string_view value, FaultSetting& setting) {
  // Filled in a local copy, so a refusal leaves the caller's setting as it was.
  FaultSetting parsed;
  const std::string_view kind = NextField(value);
  const std::string_view count = NextField(value);
  const std::string_view error = NextField(value);
  const std::string_view lasting = value;
  for (const KindName& k : kKindNames) {
    if (k.name == kind) parsed.kind = k.kind;
  }
  for (const ErrorName& e : kErrorNames) {
    if (e.name == error) parsed.error = e.error;
  }
  parsed.lasting = lasting == "lasting";
  // A kind or error that matched no name still has its default here, which is how unknown words
  // are noticed.
  if (parsed.kind == fileio::Fault::kNone || parsed.error == 0 || !ParseCount(count, parsed.nth) ||
      (!lasting.empty() && !parsed.lasting)) {
    return false;
  }
  setting = parsed;
  return true;
}

void ArmFaultFromEnvironment() {
  const char* value = std::getenv(std::string(kVariable).c_str());
  if (value == nullptr || *value == '\0') return;
  FaultSetting setting;
  if (!ParseFaultSetting(value, setting)) {
    text::ConsoleLine(Line(value, " ungültig, nicht beachtet"_cp));
    return;
  }
  fileio::SetFaultForTesting(setting.kind, setting.nth, setting.error, setting.lasting);
  armed = true;
  text::ConsoleLine(Line(value, ": Testbetrieb, Dateifehler werden vorgetäuscht"_cp));
}

void ReportInjectedFaults() {
  if (!armed) return;
  text::ConsoleLine(std::string(" ! ")
                        .append(kVariable)
                        .append(": ")
                        .append(std::to_string(fileio::InjectedFaultsForTesting()))
                        .append(" Dateifehler vorgetäuscht"_cp));
}

}  // namespace run
