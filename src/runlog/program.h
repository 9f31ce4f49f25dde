// Who the program is: its name and version as every mail and the log show them.
#ifndef TALLYRIX_RUNLOG_PROGRAM_H_
#define TALLYRIX_RUNLOG_PROGRAM_H_

#include <string_view>

#include "text/cp437.h"
#include "text/fixed_text.h"

namespace runlog {

// The program field of every outgoing mail.
inline constexpr std::string_view kProgramName = "Tallyrix 0.97ß"_cp;

// " " + kProgramName padded with blanks to 44 characters: the console's first line, the
// log's first line of a run and the closing line of every mail.
const text::FixedText<45>& Banner();

}  // namespace runlog

#endif  // TALLYRIX_RUNLOG_PROGRAM_H_
