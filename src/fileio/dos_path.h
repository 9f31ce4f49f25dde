// DOS names to host paths. "\" and "/" both separate directories; a drive prefix "X:" is
// replaced by the directory in TALLYRIX_DRIVE_X when that is set, and dropped otherwise.
// Names are case-insensitive as on DOS: each component of an existing file is found whatever
// its letter case on disk (exact name first, then a case-insensitive match).
#ifndef TALLYRIX_FILEIO_DOS_PATH_H_
#define TALLYRIX_FILEIO_DOS_PATH_H_

#include <string>
#include <string_view>

namespace fileio {

// The host path of a file that is to exist: every component resolved case-insensitively
// where the exact name is missing. A component that matches nothing is kept as given.
std::string HostPath(std::string_view dosName);

}  // namespace fileio

#endif  // TALLYRIX_FILEIO_DOS_PATH_H_
