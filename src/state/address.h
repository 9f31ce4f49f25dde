// What an address "name @ box" says about its sender: which box it comes from, whether that
// box is the local one or a MausNet box at all, and whether a program sent it.
#ifndef TALLYRIX_STATE_ADDRESS_H_
#define TALLYRIX_STATE_ADDRESS_H_

#include <string_view>

namespace state {

// The text before the first "@" (all of it without one), without its outer blanks.
std::string_view NamePart(std::string_view address);
// The text behind the first "@" without its outer blanks; empty without "@".
std::string_view BoxPart(std::string_view address);

// TRUE when there is an "@" and the box part behind it holds neither a blank nor a dot.
bool IsMausNetAddress(std::string_view address);

// TRUE when the box part is exactly the local box name. Without "@", or while the local box
// is unknown, no address is local.
bool IsLocalAddress(std::string_view address);

// TRUE when one of the blank-separated words of DemonNames occurs anywhere in the address,
// compared in upper case.
bool IsProgramSender(std::string_view address);

}  // namespace state

#endif  // TALLYRIX_STATE_ADDRESS_H_
