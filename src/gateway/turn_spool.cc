/*
 * Keeps each committed daemon run as a directory until its mails are dealt with, and moves the
 * messages it covers out of the inbox. An entry is built under a dotted name and renamed into
 * place; recovery removes dotted leftovers and repeats the inbox moves from the stored lists;
 * delivery then works through the entries and retires them. The state lies on the disk, so a later
 * turn can resume. An entry must exist before its messages leave new/, since its list is what
 * recovery goes by.
 */
#include "gateway/turn_spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "gateway/mail_out.h"
#include "gateway/out_ledger.h"
#include "gateway/turn_files.h"
#include "gateway/turn_kill.h"

namespace gateway {

namespace {

constexpr const char* kEntryInfile = "INFILE.TXT";
constexpr const char* kEntryNames = "NAMES.TXT";

std::string SpoolOf(const std::string& box) {
  return box + "/" + kSpoolDir;
}

// A reason is one line of the list.
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) line += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  return line;
}

// The Maildir name of a message seen: the info ":2,S" added, or S added to its flags.
std::string SeenName(const std::string& name) {
  const std::size_t info = name.rfind(":2,");
  if (info == std::string::npos) return name + ":2,S";
  // The search starts at the comma, so an S in the earlier part of the name does not count:
  // "S1.host:2," still becomes "S1.host:2,S".
  if (name.find('S', info + 3) != std::string::npos) return name;
  return name + "S";
}

}  // namespace

// Names and the identifier are written as they are, so they must hold no newline, and a name no
// tab. A message "1.host" taken in by run 0001-7 gives "#0001-7\n1.host\t\n".
std::string FormatRunList(const RunList& list) {
  std::string text = "#" + list.id + "\n";
  for (const BatchMessage& m : list.messages) {
    text += m.name + "\t" + OneLine(m.reason) + "\n";
  }
  return text;
}

// Every line must end in a newline, which is how a torn list is told from a whole one. After
// false, list may hold the messages read so far.
bool ParseRunList(std::string_view text, RunList& list) {
  list = RunList{};
  if (!text.starts_with("#")) return false;
  std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  list.id = std::string(text.substr(1, end - 1));
  text.remove_prefix(end + 1);
  while (!text.empty()) {
    end = text.find('\n');
    if (end == std::string_view::npos) return false;  // a torn last line
    const std::string_view line = text.substr(0, end);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) return false;
    list.messages.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    text.remove_prefix(end + 1);
  }
  return !list.id.empty();
}

bool ReadRunList(const std::string& path, RunList& list) {
  std::string text;
  return ReadWholeFile(path, text) && ParseRunList(text, list);
}

std::string NewRunId() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char id[64];
  // Zero padding makes text order equal time order, which the sorted spool listing relies on:
  // 1700000000 s and 5 ns in process 42 give "01700000000000000005-42".
  std::snprintf(id, sizeof id, "%011lld%09ld-%d", static_cast<long long>(now.tv_sec),
                static_cast<long>(now.tv_nsec), static_cast<int>(::getpid()));
  return id;
}

bool SpoolEntryExists(const std::string& box, const std::string& id) {
  return PathExists(SpoolOf(box) + "/" + id);
}

bool CommitToSpool(const std::string& box, const std::string& id, const std::string& infile,
                   const std::string& runListPath, std::string& error) {
  const std::string spool = SpoolOf(box);
  const std::string temp = spool + "/.new-" + id;
  // The chain stops at the first failure, and its order matters: data and names are flushed before
  // the rename makes the entry visible. Hard links need the source files on the spool's file
  // system. Only infile is flushed here, so the run list must already be on the disk.
  const bool made =
      MakeDirectory(spool) && RemoveTree(temp) && MakeDirectory(temp) && SyncPath(infile) &&
      ::link(infile.c_str(), (temp + "/" + kEntryInfile).c_str()) == 0 &&
      ::link(runListPath.c_str(), (temp + "/" + kEntryNames).c_str()) == 0 && SyncPath(temp) &&
      ::rename(temp.c_str(), (spool + "/" + id).c_str()) == 0 && SyncPath(spool);
  if (!made) {
    // The message is built before RemoveTree, which may change errno.
    error = "cannot commit the run to " + spool + ": " + std::strerror(errno);
    RemoveTree(temp);
  }
  return made;
}

bool MoveToCur(const std::string& inbox, const RunList& list) {
  bool moved = true;
  bool any = false;
  for (const BatchMessage& m : list.messages) {
    const std::string from = inbox + "/new/" + m.name;
    // A name no longer in new/ was moved earlier; skipping it lets the whole list be repeated
    // after a crash.
    if (!PathExists(from)) continue;
    if (::rename(from.c_str(), (inbox + "/cur/" + SeenName(m.name)).c_str()) != 0) {
      TurnMessage("cannot move " + from + " to cur/: " + std::strerror(errno));
      moved = false;
      continue;
    }
    any = true;
    if (!m.reason.empty()) TurnMessage(m.name + " passed over: " + m.reason);
  }
  // cur/ is flushed first, so the new name is stored before the old one's removal. moved stands
  // last so that an earlier failure does not skip the flushes.
  if (any) moved = SyncPath(inbox + "/cur") && SyncPath(inbox + "/new") && moved;
  return moved;
}

bool RecoverSpool(const std::string& box, const std::string& inbox) {
  const std::string spool = SpoolOf(box);
  // A dotted entry was either not yet committed or already finished, so removing it loses no mail.
  for (const std::string& left : HiddenNames(spool)) RemoveTree(spool + "/" + left);
  std::vector<std::string> entries;
  if (!ListDirectory(spool, entries)) return true;  // no spool yet
  bool recovered = true;
  for (const std::string& id : entries) {
    RunList list;
    if (!ReadRunList(spool + "/" + id + "/" + kEntryNames, list)) {
      TurnMessage("spool entry " + id + " has no readable list of its messages");
      recovered = false;
      continue;
    }
    // The call stands before recovered, so one failed entry does not keep the others from being
    // moved.
    recovered = MoveToCur(inbox, list) && recovered;
  }
  return recovered;
}

namespace {

// out's side-file ledger, with the kill point of the tests behind every mail recorded.
DeliveryLedger EntryLedger(const std::string& infilePath) {
  std::string infile;
  ReadWholeFile(infilePath, infile);
  DeliveryLedger ledger = SideFileLedger(infilePath, infile);
  // The capture copies the original function before the member is replaced; calling the member
  // from inside would recurse without end.
  ledger.markDelivered = [mark = ledger.markDelivered](std::size_t i) {
    if (!mark(i)) return false;
    KillPoint("mid-delivery");
    return true;
  };
  return ledger;
}

// The entry is done: hidden by a rename, then removed.
bool FinishEntry(const std::string& spool, const std::string& id) {
  // Without the rename, a crash during the removal could leave an entry with its INFILE but no
  // ledger, and its mails would go out again.
  const std::string gone = spool + "/.done-" + id;
  if (::rename((spool + "/" + id).c_str(), gone.c_str()) != 0) return false;
  SyncPath(spool);
  return RemoveTree(gone);
}

}  // namespace

bool DeliverSpool(const GatewayOptions& options, const AddressLists& lists,
                  const std::string& boxName) {
  const std::string spool = SpoolOf(options.box);
  std::vector<std::string> entries;
  if (!ListDirectory(spool, entries)) return true;
  bool all = true;
  for (const std::string& id : entries) {
    const std::string infile = spool + "/" + id + "/" + kEntryInfile;
    const int status = DeliverInfileKeepingUnsentIn(
        options, lists, boxName, infile, options.box + "/" + kUnsentDir, EntryLedger(infile));
    // Only status 0 retires an entry. Any other status, or a failed removal, makes the result
    // false, while the loop still tries the later entries.
    if (status == 0 && FinishEntry(spool, id)) continue;
    if (status == 2) TurnMessage("cannot read the INFILE of spool entry " + id);
    all = false;
  }
  return all;
}

}  // namespace gateway
