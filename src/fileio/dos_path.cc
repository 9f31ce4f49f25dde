#include "fileio/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fileio {

namespace {

// What tells that a directory has changed: a new inode stands for a replaced directory,
// a new change time for a created, renamed or removed entry.
struct Stamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified = {};
  timespec changed = {};
  bool trusted = false;
};

// Invariant: variants holds every entry of the directory (without "." and "..") under its
// name with the ASCII letters folded, the names of one folded form in byte order.
struct Listing {
  Stamp stamp;
  std::unordered_map<std::string, std::vector<std::string>> variants;
};

// The listings of the run, by absolute directory path ending with "/".
std::unordered_map<std::string, Listing> listings;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// DOS folds only the ASCII letters of a file name.
char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

Stamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, true};
}

bool SameStamp(const Stamp& a, const Stamp& b) {
  return a.device == b.device && a.inode == b.inode && SameTime(a.modified, b.modified) &&
         SameTime(a.changed, b.changed);
}

// The key of a directory (a host path ending with "/", or empty for the current directory).
// Keys are absolute, so that a listing never answers for another directory once the current
// directory has changed.
std::string ListingKey(const std::string& dir) {
  if (!dir.empty() && dir.front() == '/') return dir;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return dir;
  std::string key = cwd;
  if (key.back() != '/') key += '/';
  return key.append(dir);
}

void AddEntry(Listing& l, std::string_view name) {
  std::vector<std::string>& names = l.variants[Folded(name)];
  const auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.emplace(at, name);
}

void RemoveEntry(Listing& l, std::string_view name) {
  const auto it = l.variants.find(Folded(name));
  if (it == l.variants.end()) return;
  std::vector<std::string>& names = it->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  if (names.empty()) l.variants.erase(it);
}

bool ReadListing(const std::string& key, Listing& l) {
  const int handle = ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  struct stat st;
  DIR* d = ::fstat(handle, &st) == 0 ? ::fdopendir(handle) : nullptr;
  if (d == nullptr) {
    ::close(handle);
    return false;
  }
  l.stamp = StampOf(st);
  l.variants.clear();
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") AddEntry(l, name);
  }
  ::closedir(d);
  // A change in the same clock tick as the last one before the listing leaves the stamp as
  // it was, so such a listing cannot vouch that a name is missing.
  timespec now;
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  l.stamp.trusted = Before(l.stamp.changed, now) && Before(l.stamp.modified, now);
  return true;
}

bool StillCurrent(const std::string& key, const Listing& l) {
  struct stat st;
  return l.stamp.trusted && ::stat(key.c_str(), &st) == 0 && SameStamp(StampOf(st), l.stamp);
}

// The exact name when the listing has it, else the smallest variant in byte order, so that
// the choice does not depend on readdir's order.
bool Lookup(const Listing& l, std::string_view component, std::string& entry) {
  const auto it = l.variants.find(Folded(component));
  if (it == l.variants.end()) return false;
  const std::vector<std::string>& names = it->second;
  const bool exact = std::binary_search(names.begin(), names.end(), component);
  entry.assign(exact ? component : std::string_view(names.front()));
  return true;
}

// The entry of directory dir (a host path ending with "/", or empty for the current
// directory) that names component.
bool FindEntry(const std::string& dir, std::string_view component, std::string& entry) {
  if (component == "." || component == "..") {
    entry.assign(component);
    return true;
  }
  const std::string key = ListingKey(dir);
  const auto [it, fresh] = listings.try_emplace(key);
  if (fresh && !ReadListing(key, it->second)) {
    listings.erase(it);
    return false;
  }
  if (Lookup(it->second, component, entry)) return true;
  // Only a listing read just now or still current may say that a name is missing.
  if (fresh || StillCurrent(key, it->second)) return false;
  if (!ReadListing(key, it->second)) {
    listings.erase(it);
    return false;
  }
  return Lookup(it->second, component, entry);
}

// Splits off a drive prefix. base receives the host directory that stands for the drive
// (ending with "/") or stays empty when the drive is unknown; rest is the name behind it.
void MapDrive(std::string_view dosName, std::string& base, std::string_view& rest) {
  base.clear();
  rest = dosName;
  if (dosName.size() < 2 || dosName[1] != ':' || !IsAsciiLetter(dosName[0])) return;
  rest.remove_prefix(2);
  const std::string variable = std::string("TALLYRIX_DRIVE_") + FoldCase(dosName[0]);
  const char* dir = std::getenv(variable.c_str());
  if (dir == nullptr || *dir == '\0') return;
  base = dir;
  if (base.back() != '/') base += '/';
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
}

// Splits a host path into the key of its directory and the file name.
Listing* ListingOf(std::string_view hostPath, std::string_view& name) {
  const std::size_t slash = hostPath.rfind('/');
  const std::size_t dirLength = slash == std::string_view::npos ? 0 : slash + 1;
  name = hostPath.substr(dirLength);
  const auto it = listings.find(ListingKey(std::string(hostPath.substr(0, dirLength))));
  return it == listings.end() ? nullptr : &it->second;
}

}  // namespace

std::string ExactHostPath(std::string_view dosName) {
  std::string path;
  std::string_view rest;
  MapDrive(dosName, path, rest);
  path.reserve(path.size() + rest.size());
  for (const char c : rest) path += c == '\\' ? '/' : c;
  return path;
}

bool ResolveHostPath(std::string_view dosName, std::string& path) {
  std::string_view rest;
  MapDrive(dosName, path, rest);
  // Once a component is missing nothing below it can exist, so lookups stop there.
  bool resolving = true;
  std::string entry;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (IsSeparator(rest[i])) {
      path += '/';
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(i, end - i);
    resolving = resolving && FindEntry(path, component, entry);
    path.append(resolving ? std::string_view(entry) : component);
    i = end;
  }
  return resolving;
}

std::string HostPath(std::string_view dosName) {
  std::string path;
  ResolveHostPath(dosName, path);
  return path;
}

void NoteCreated(std::string_view hostPath) {
  std::string_view name;
  if (Listing* l = ListingOf(hostPath, name)) AddEntry(*l, name);
}

void NoteRemoved(std::string_view hostPath) {
  std::string_view name;
  if (Listing* l = ListingOf(hostPath, name)) RemoveEntry(*l, name);
}

void ForgetListings() {
  listings.clear();
}

}  // namespace fileio
