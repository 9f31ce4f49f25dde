#include "gateway/turn_spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "gateway/mail_out.h"
#include "gateway/turn_files.h"
#include "gateway/turn_kill.h"

namespace gateway {

namespace {

constexpr const char* kEntryInfile = "INFILE.TXT";
constexpr const char* kEntryNames = "NAMES.TXT";
constexpr const char* kEntryLedger = "LEDGER.TXT";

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
  if (name.find('S', info + 3) != std::string::npos) return name;
  return name + "S";
}

}  // namespace

std::string FormatRunList(const RunList& list) {
  std::string text = "#" + list.id + "\n";
  for (const BatchMessage& m : list.messages) {
    text += m.name + "\t" + OneLine(m.reason) + "\n";
  }
  return text;
}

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
  const bool made =
      MakeDirectory(spool) && RemoveTree(temp) && MakeDirectory(temp) && SyncPath(infile) &&
      ::link(infile.c_str(), (temp + "/" + kEntryInfile).c_str()) == 0 &&
      ::link(runListPath.c_str(), (temp + "/" + kEntryNames).c_str()) == 0 && SyncPath(temp) &&
      ::rename(temp.c_str(), (spool + "/" + id).c_str()) == 0 && SyncPath(spool);
  if (!made) {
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
    if (!PathExists(from)) continue;
    if (::rename(from.c_str(), (inbox + "/cur/" + SeenName(m.name)).c_str()) != 0) {
      TurnMessage("cannot move " + from + " to cur/: " + std::strerror(errno));
      moved = false;
      continue;
    }
    any = true;
    if (!m.reason.empty()) TurnMessage(m.name + " passed over: " + m.reason);
  }
  if (any) moved = SyncPath(inbox + "/cur") && SyncPath(inbox + "/new") && moved;
  return moved;
}

bool RecoverSpool(const std::string& box, const std::string& inbox) {
  const std::string spool = SpoolOf(box);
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
    recovered = MoveToCur(inbox, list) && recovered;
  }
  return recovered;
}

namespace {

std::set<std::size_t> ReadLedger(const std::string& path) {
  std::set<std::size_t> done;
  std::string text;
  if (!ReadWholeFile(path, text)) return done;
  std::size_t n = 0;
  bool digits = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      n = n * 10 + static_cast<std::size_t>(c - '0');
      digits = true;
    } else if (c == '\n') {
      if (digits) done.insert(n);
      n = 0;
      digits = false;
    }
  }
  return done;  // a torn last line counts as not delivered: that mail goes again
}

bool AppendToLedger(const std::string& path, std::size_t n) {
  std::FILE* f = std::fopen(path.c_str(), "ae");
  if (f == nullptr) return false;
  bool stored = std::fprintf(f, "%zu\n", n) > 0 && std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  stored = std::fclose(f) == 0 && stored;
  return stored;
}

// The entry is done: what was kept unsent goes to the box's UNSENT/<id>, then the entry is
// hidden by a rename and removed.
bool FinishEntry(const std::string& box, const std::string& id) {
  const std::string spool = SpoolOf(box);
  const std::string entry = spool + "/" + id;
  const std::string unsent = entry + "/" + kUnsentDir;
  if (PathExists(unsent)) {
    const std::string kept = box + "/" + kUnsentDir;
    if (!MakeDirectory(kept) || ::rename(unsent.c_str(), (kept + "/" + id).c_str()) != 0) {
      TurnMessage("cannot move " + unsent + " to " + kept + "/" + id);
      return false;
    }
  }
  const std::string gone = spool + "/.done-" + id;
  if (::rename(entry.c_str(), gone.c_str()) != 0) return false;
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
    const std::string entry = spool + "/" + id;
    const std::string ledgerPath = entry + "/" + kEntryLedger;
    std::set<std::size_t> done = ReadLedger(ledgerPath);
    DeliveryLedger ledger;
    ledger.delivered = [&done](std::size_t i) { return done.count(i) > 0; };
    ledger.markDelivered = [&done, &ledgerPath](std::size_t i) {
      if (!AppendToLedger(ledgerPath, i)) return false;
      done.insert(i);
      KillPoint("mid-delivery");
      return true;
    };
    const int status = DeliverInfile(options, lists, boxName, entry + "/" + kEntryInfile, ledger);
    if (status == 0 && FinishEntry(options.box, id)) continue;
    if (status == 2) TurnMessage("cannot read the INFILE of spool entry " + id);
    all = false;
  }
  return all;
}

}  // namespace gateway
