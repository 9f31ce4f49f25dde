// Who a sender is, as far as the box's own files tell: paying users and sysops of the local
// box from its user file MUSER.DAT (settings.userFile), sysops and operators of any MausNet
// box from that box's description file, box name + ".EXP" in ConfPath.
//
// Description-file lines the checks use (letter in either case; the rest is ignored):
//   %S name [; comment]         a sysop of the box
//   %B name [; comment]         an operator of the box
//   %G name @ box [; comment]   the rights this name has at that box count here as well
//   %D box                      this box is a second name of that box
//
// A box name becomes part of a file name, and a sender chooses the box part of his own
// address. So a box is looked up only when it is a plain DOS name: at most 8 characters,
// no "\", "/" or ":". Any other box is nobody's box and its file is never opened.
#ifndef TALLYRIX_STATE_ELIGIBILITY_H_
#define TALLYRIX_STATE_ELIGIBILITY_H_

#include <string_view>

#include "text/fixed_text.h"

namespace state {

// A sysop check reads at most this many description files, the first included.
inline constexpr int kMaxSysopFiles = 3;

// TRUE when the first record of that name (deleted records skipped) is a paying user.
bool IstZahler(std::string_view name);

// TRUE when the address is local and its name belongs to a record marked as sysop.
bool IsLocalSysop(std::string_view address);

// TRUE when the address's name is a sysop (or, with operatorsOnly, an operator) of its box,
// directly or through %G lines. box := the box where the right was found, after
// IsDoppelmaus; empty on FALSE.
bool IsSysop(std::string_view address, bool operatorsOnly, text::Text box);

// TRUE and box := the main name when the box's description file names one in a %D line;
// box unchanged otherwise.
bool IsDoppelmaus(text::Text box);

// At most 8 characters and neither a path separator nor a drive colon.
bool IsPlainBoxName(std::string_view box);

}  // namespace state

#endif  // TALLYRIX_STATE_ELIGIBILITY_H_
