#include "runlog/program.h"

#include "text/strings.h"

namespace runlog {

namespace {
constexpr std::size_t kBannerWidth = 44;
}  // namespace

const text::FixedText<45>& Banner() {
  // Every mail's closing line carries it: made once.
  static const text::FixedText<45> banner = [] {
    text::FixedText<45> b;
    text::Assign(b, " ");
    text::Append(b, kProgramName);
    text::Pad(b, kBannerWidth, ' ');
    return b;
  }();
  return banner;
}

}  // namespace runlog
