/*
 * Wraps POSIX file calls so that callers see plain success or failure. The durable write joins the
 * pieces: data is flushed under a temporary name, renamed, and then the directory is flushed,
 * because flushing a file does not by itself store its name. Temporary names begin with a dot,
 * which keeps them out of the ordinary listing.
 */
#include "gateway/turn_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace gateway {

bool WriteAll(int fd, std::string_view data) {
  // write may take only part of the data, so the loop goes on with what is left.
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
  contents.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 is the end of the file, so an empty file succeeds with empty contents; after an
    // error, contents may hold a part.
    if (got <= 0) {
      ::close(fd);
      return got == 0;
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
}

namespace {

// "a" gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

// "box/a" is written as "box/.a.new": the same directory keeps the rename within one file system.
// The flush must precede the rename, or a crash could leave the final name on incomplete data.
bool WriteFileDurably(const std::string& path, std::string_view contents) {
  const std::size_t slash = path.rfind('/');
  const std::string temp = slash == std::string::npos
                               ? "." + path + ".new"
                               : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = WriteAll(fd, contents) && ::fsync(fd) == 0;
  // close stands first so that it runs after a failed write too.
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return SyncPath(DirectoryOf(path));
}

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link exists too.
  return ::lstat(path.c_str(), &st) == 0;
}

namespace {

bool ListNames(const std::string& dir, bool hidden, std::vector<std::string>& names) {
  names.clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if ((name.front() == '.') == hidden) names.emplace_back(name);
  }
  ::closedir(d);
  // readdir promises no order; callers that go through entries by name rely on this sort.
  std::sort(names.begin(), names.end());
  return true;
}

}  // namespace

bool ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  return ListNames(dir, false, names);
}

std::vector<std::string> HiddenNames(const std::string& dir) {
  std::vector<std::string> names;
  ListNames(dir, true, names);
  return names;
}

bool MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

void TurnMessage(std::string_view text) {
  // A string_view need not end in NUL, so the length is passed as the precision.
  std::fprintf(stderr, "tallyrix-mail run: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace gateway
