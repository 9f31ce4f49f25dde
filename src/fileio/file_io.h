// The one buffered layer through which the program reads and writes files. Every open file
// has one 4096-byte buffer; text is read line by line into caller buffers, DOS line ends
// are written, binary records are read and written as bytes. All open files are kept in a
// registry so that everything still open is flushed and closed when the program ends.
//
// Names are DOS names (backslashes, drive prefixes, any letter case); they are mapped to
// host paths here and nowhere else (fileio/dos_path.h).
#ifndef TALLYRIX_FILEIO_FILE_IO_H_
#define TALLYRIX_FILEIO_FILE_IO_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "text/fixed_text.h"

namespace fileio {

enum class Access : std::uint8_t { kReadOnly = 0, kWriteOnly = 1, kReadWrite = 2 };
enum class CreateKind : std::uint8_t { kCreateNew = 0, kAppend = 1, kReplace = 2 };
enum class Origin : std::uint8_t { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

inline constexpr std::int16_t kNoFile = -32768;
inline constexpr std::int16_t kShortWrite = -99;
inline constexpr std::uint32_t kBufferSize = 4096;

struct OpenFileRecord;
// A handle: absent (nullptr) when never opened or when its open failed.
using File = OpenFileRecord*;

// Opens an existing file. "StdIn", "StdOut", "StdErr", "StdCom", "StdPrn" (exactly so
// written) are the standard handles 0 to 4; the serial port and the printer have no host
// counterpart and fail to open.
bool OpenFile(File& f, std::string_view name, Access access);
bool CreateFile(File& f, std::string_view name, Access access, CreateKind kind);
// name: in a directory (may be empty), out the full name of the new file.
bool CreateTempFile(File& f, std::string& name, Access access);
// Flushes, closes and unregisters; f is absent afterwards. Does nothing on an absent handle.
void CloseFile(File& f);
void FlushFile(File f);
void CloseAllFiles();

std::uint32_t SetPos(File f, Origin origin, std::int32_t offset);
std::uint32_t GetPos(File f);
std::uint32_t FileLength(File f);
// FALSE for a pipe, a terminal or a device: their length is unknown (0), so AtEnd holds at
// once, and SetPos cannot go back; ReadLine and ReadBytes still read on until their end.
bool CanReposition(File f);
bool AtEnd(File f);
std::int16_t FileStatus(File f);

// Reads one line into s (capacity C = s.size(); at most C-1 characters and a NUL).
void ReadLine(File f, text::Text s);
void ReadBytes(File f, void* buffer, std::uint32_t n, std::uint32_t& got);
void WriteChar(File f, char ch);
void WriteBytes(File f, const void* buffer, std::uint32_t n, std::uint32_t& put);
void WriteString(File f, std::string_view s);
void WriteLn(File f);
void WriteLine(File f, std::string_view s);

// File services on DOS names.
bool FileExists(std::string_view name);
bool DeleteFile(std::string_view name);
bool RenameFile(std::string_view from, std::string_view to);

// State files are replaced atomically: written into a new file in the target's directory,
// then flushed to disk and renamed over the target, so a crash leaves the old or the new
// contents, never a torn file.
struct Replacement {
  File file = nullptr;
  std::string tempName;  // DOS name of the new file
  std::string target;    // DOS name of the file it replaces
};
bool BeginReplacement(Replacement& r, std::string_view target);
// Flushes, syncs, closes and renames; FALSE (and the old file untouched) on any failure.
bool CommitReplacement(Replacement& r);
// Closes and removes the new file; the old one stays.
void AbortReplacement(Replacement& r);

}  // namespace fileio

#endif  // TALLYRIX_FILEIO_FILE_IO_H_
