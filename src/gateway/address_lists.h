// The operator's lists of the gateway: members (Internet address = name of a box user),
// boards (board = Internet address of its mailing list or group gateway) and the allow
// list (one Internet address a line). Files are UTF-8 text; blank lines and lines that
// begin with "#" are comments.
#ifndef TALLYRIX_GATEWAY_ADDRESS_LISTS_H_
#define TALLYRIX_GATEWAY_ADDRESS_LISTS_H_

#include <string>
#include <string_view>
#include <vector>

namespace gateway {

struct Member {
  std::string address;  // addr-spec, domain in lower case
  std::string name;     // "Vorname Nachname", CP437
};

struct Board {
  std::string board;    // the board's name as the daemon writes it in "G" lines, CP437
  std::string address;  // addr-spec, domain in lower case
};

struct AddressLists {
  std::vector<Member> members;
  std::vector<Board> boards;
  std::vector<std::string> allowed;  // addr-specs, domain in lower case
};

// One addr-spec in its plain form, the only one that travels through the box and back:
// local part and domain each a dot-atom of ASCII, the domain of letters, digits and "-";
// no quoted local part, no domain literal, no blank, comma, bracket or control character,
// at most 254 characters.
bool IsPlainAddrSpec(std::string_view address);

// An addr-spec with its domain in lower case; the local part stays as written.
std::string WithLowerDomain(std::string_view address);

// Each loader refuses the whole file (false, a one-line reason in error) when a line is
// not of its form. A members file that names an address or a name twice (names compared
// without regard to letter case) is refused; so is a boards file that names a board twice.
bool LoadMembers(const std::string& path, std::vector<Member>& members, std::string& error);
bool LoadBoards(const std::string& path, std::vector<Board>& boards, std::string& error);
bool LoadAllowList(const std::string& path, std::vector<std::string>& allowed, std::string& error);

// The lists named by the options; an empty file name leaves its list empty.
bool LoadAddressLists(const std::string& membersFile, const std::string& boardsFile,
                      const std::string& allowFile, AddressLists& lists, std::string& error);

// Lookups; addresses compared with their domains in lower case, names and boards without
// regard to letter case. nullptr when there is none.
const Member* MemberByAddress(const AddressLists& lists, std::string_view address);
const Member* MemberByName(const AddressLists& lists, std::string_view name);
const Board* BoardByName(const AddressLists& lists, std::string_view board);
bool IsAllowed(const AddressLists& lists, std::string_view address);

// The box's name: --box-name, else the name in MAUSVAR.DAT of the directory that MAUSPATH
// names, else of boxDir. False with a reason when neither gives one.
bool BoxNameFor(const std::string& boxNameOption, const std::string& boxDir, std::string& name,
                std::string& error);

// How the daemon sees a member: "Vorname Nachname @ BOX".
std::string BoxAddressOf(const Member& member, std::string_view boxName);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_ADDRESS_LISTS_H_
