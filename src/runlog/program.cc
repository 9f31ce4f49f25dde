#include "runlog/program.h"

#include "text/strings.h"

namespace runlog {

namespace {
constexpr std::size_t kBannerWidth = 44;
}  // namespace

text::FixedText<45> Banner() {
  text::FixedText<45> banner;
  text::Assign(banner, " ");
  text::Append(banner, kProgramName);
  text::Pad(banner, kBannerWidth, ' ');
  return banner;
}

}  // namespace runlog
