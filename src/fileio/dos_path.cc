#include "fileio/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace fileio {

namespace {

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

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of directory dir (a host path ending with "/", or empty for the current
// directory) that names component. Several entries may differ only in letter case; the
// smallest in byte order is taken so that the choice does not depend on readdir's order.
bool FindEntry(const std::string& dir, std::string_view component, std::string& entry) {
  if (component == "." || component == ".." || Exists(dir + std::string(component))) {
    entry.assign(component);
    return true;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view candidate = e->d_name;
    if (!SameIgnoringCase(candidate, component)) continue;
    if (!found || candidate < entry) entry.assign(candidate);
    found = true;
  }
  ::closedir(d);
  return found;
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

}  // namespace

std::string HostPath(std::string_view dosName) {
  std::string path;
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
  return path;
}

}  // namespace fileio
