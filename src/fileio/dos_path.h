// DOS names to host paths. "\" and "/" both separate directories; a drive prefix "X:" is
// replaced by the directory in TALLYRIX_DRIVE_X when that is set, and dropped otherwise.
// Names are case-insensitive as on DOS: each component of an existing file is found whatever
// its letter case on disk (exact name first, then a case-insensitive match).
//
// A case-insensitive match costs a directory listing. Each directory is listed once and the
// listing kept for the run: the program's own creates, renames and deletes are entered into
// it, and one stat of the directory tells whether anyone else has changed it since, before a
// name missing from the listing is taken as missing. A name taken from a listing is only ever
// a case variant of the name asked for, so a stale listing can make a file harder to find but
// never puts a different file in its place.
#ifndef TALLYRIX_FILEIO_DOS_PATH_H_
#define TALLYRIX_FILEIO_DOS_PATH_H_

#include <string>
#include <string_view>

namespace fileio {

// The host path of the name exactly as written: separators and drive mapped, no lookups.
// Opening it is the cheap first try for every existing file.
std::string ExactHostPath(std::string_view dosName);

// The host path of a file that is to exist: every component resolved case-insensitively
// where the exact name is missing. A component that matches nothing is kept as given.
std::string HostPath(std::string_view dosName);

// As HostPath; TRUE when every component was found on disk, so that a failure to open the
// path means the listings it came from are out of date.
bool ResolveHostPath(std::string_view dosName, std::string& path);

// The program's own changes, entered into the listing of the file's directory if it has one.
void NoteCreated(std::string_view hostPath);
void NoteRemoved(std::string_view hostPath);

// Drops every listing, so that the next lookups read the directories afresh: after a listed
// name turned out to be gone, and where a test stands for a new run.
void ForgetListings();

}  // namespace fileio

#endif  // TALLYRIX_FILEIO_DOS_PATH_H_
