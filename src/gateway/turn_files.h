// The file operations of a turn, on host paths: what a crash must not lose is flushed to the
// disk together with the directory entry that names it.
#ifndef TALLYRIX_GATEWAY_TURN_FILES_H_
#define TALLYRIX_GATEWAY_TURN_FILES_H_

#include <string>
#include <string_view>
#include <vector>

namespace gateway {

bool ReadWholeFile(const std::string& path, std::string& contents);
// All of data to fd, again after an interrupted call; false at the first failed write.
bool WriteAll(int fd, std::string_view data);
// The file holds exactly contents, flushed to the disk, or is left as it was: written under
// a temporary name beside it and renamed over it.
bool WriteFileDurably(const std::string& path, std::string_view contents);
// Flushes a file, or a directory with the entries it names.
bool SyncPath(const std::string& path);
bool PathExists(const std::string& path);
// The names in a directory, sorted, without those that begin with "." (hidden or temporary).
bool ListDirectory(const std::string& dir, std::vector<std::string>& names);
// Like ListDirectory, but only the hidden names (the leftovers of an interrupted step).
std::vector<std::string> HiddenNames(const std::string& dir);
bool MakeDirectory(const std::string& path);
// Removes a file or a directory with everything in it; true also when there was nothing.
bool RemoveTree(const std::string& path);
// unlink that takes a missing file for success.
bool RemoveFile(const std::string& path);

// A line on standard error, beginning "tallyrix-mail run: ".
void TurnMessage(std::string_view text);

}  // namespace gateway

#endif  // TALLYRIX_GATEWAY_TURN_FILES_H_
