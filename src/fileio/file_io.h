// The one buffered layer through which the program reads and writes files. Every open file
// has one buffer: reading fills kBufferSize bytes of it at a time, which suits the records
// read here and there in the state files; writing collects up to kWriteBufferSize bytes,
// as the INFILE and the log stream out megabytes. Text is read line by line into caller
// buffers, DOS line ends are written, binary records are read and written as bytes. All open files
// are kept in a registry so that everything still open is flushed and closed when the program ends.
//
// Names are DOS names (backslashes, drive prefixes, any letter case); they are mapped to
// host paths here and nowhere else (fileio/dos_path.h).
#ifndef TALLYRIX_FILEIO_FILE_IO_H_
#define TALLYRIX_FILEIO_FILE_IO_H_

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "text/fixed_text.h"

namespace fileio {

enum class Access : std::uint8_t { kReadOnly = 0, kWriteOnly = 1, kReadWrite = 2 };
enum class CreateKind : std::uint8_t { kCreateNew = 0, kAppend = 1, kReplace = 2 };
enum class Origin : std::uint8_t { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

inline constexpr std::int16_t kNoFile = -32768;
inline constexpr std::int16_t kShortWrite = -99;
inline constexpr std::uint32_t kBufferSize = 4096;
inline constexpr std::uint32_t kWriteBufferSize = 65536;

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
// FALSE when output written since opening could not all be stored, or closing failed.
bool CloseFile(File& f);
void FlushFile(File f);
void CloseAllFiles();

std::uint32_t SetPos(File f, Origin origin, std::int32_t offset);
std::uint32_t GetPos(File f);
std::uint32_t FileLength(File f);
// FALSE for a pipe, a terminal or a device: their length is unknown (0), so AtEnd holds at
// once, and SetPos cannot go back; ReadLine and ReadBytes still read on until their end.
bool CanReposition(File f);
// TRUE when both handles are open on the same file, through whichever names or links.
bool SameFile(File a, File b);
bool AtEnd(File f);
std::int16_t FileStatus(File f);

// Reads one line into s (capacity C = s.size(); at most C-1 characters and a NUL) and
// answers the length of its text, which ends at the first NUL the line holds.
std::size_t ReadLine(File f, text::Text s);
// A piece of a line for a reader to which only CR and LF end a line (the OUTFILE, where a
// Ctrl-Z inside a line is one more byte of a sender's text): at most C-1 characters into s,
// a Ctrl-Z consumed but left out. continues: s is full and the line goes on, so the next
// call reads its next piece; a line end right behind a full s is consumed with it.
struct LinePiece {
  std::size_t length = 0;  // of its text, which ends at the first NUL the piece holds
  bool continues = false;
};
LinePiece ReadLinePiece(File f, text::Text s);
void ReadBytes(File f, void* buffer, std::uint32_t n, std::uint32_t& got);
void WriteChar(File f, char ch);
void WriteBytes(File f, const void* buffer, std::uint32_t n, std::uint32_t& put);
void WriteString(File f, std::string_view s);
void WriteLn(File f);
void WriteLine(File f, std::string_view s);

// Records that are only ever added to a file, as votes are, go through these: a line goes
// into the file opened for appending with one write, so it lands whole behind the last one.
// A crash can still cut a write short (a kill between two pages of one write, a full
// disk), and the rest behind the file's last line end is then a line that never became
// whole: readers pass over it (WholeLinesLength), and AppendLine cuts it off.
// Opens an existing file for reading and appending; every write lands at its end.
bool OpenForAppending(File& f, std::string_view name);
// The length of the file up to and including its last line end (CR or LF), 0 when it has
// none; the position is left as it was. For a file that cannot reposition: its length.
std::uint32_t WholeLinesLength(File f);
// Cuts off a rest behind the last line end, then appends s and CR LF with one write. TRUE
// when all of it is in the file. FALSE when the file's end cannot be read or the write
// stores less; the file is then cut back to its whole lines, as far as the disk lets it.
// After TrustAppendEnds, a file that this process left behind a whole line and that still
// has that length is not looked at again.
// REQUIRES: f from OpenForAppending; s shorter than kWriteBufferSize.
bool AppendLine(File f, std::string_view s);
// From now on nobody else appends to the files that AppendLine writes: the process holds
// the box's lock (box_lock.h). Forgets what it knew of their ends before.
void TrustAppendEnds();

// A file that a run appends to again and again (a ballot's vote file) is opened once and
// kept open for the run, as a bare descriptor without a buffer: AppendToKeptFile appends a
// line as AppendLine does, to the file kept under the name, which it opens for appending
// (without updating its access time where the host allows) at the first call. A file is kept
// once, by whatever names it is asked for. Before the layer deletes, renames, replaces or
// truncates a file, by any name, it closes the file's kept descriptor, so no line goes into
// a file that has gone. A file whose append failed is closed, to be opened anew for the next
// line. Nobody else may write to a kept file meanwhile: the process holds the box's lock.
struct KeptAppend {
  bool appended = false;  // the whole line is in the file
  bool opened = false;    // this call opened the file
  bool closed = false;    // ... and closed it after a failed append
};
KeptAppend AppendToKeptFile(std::string_view name, std::string_view s);
enum class KeptClose : std::uint8_t { kNotKept, kClosed, kFailed };
// Closes the kept file of the name, if there is one; kFailed when closing reported an error.
KeptClose CloseKeptFile(std::string_view name);
// Closes every kept file (CloseAllFiles does too); FALSE when closing any failed.
bool CloseKeptFiles();

// File services on DOS names.
bool FileExists(std::string_view name);
// TRUE for an existing directory, named with or without its final separator; the empty
// name is the current directory.
bool DirectoryExists(std::string_view name);
bool DeleteFile(std::string_view name);
bool RenameFile(std::string_view from, std::string_view to);

// State files are replaced atomically: written into a new file in the target's directory,
// then flushed to disk and renamed over the target, so a crash leaves the old or the new
// contents, never a torn file. The new file has a fixed name beside the target ("TALLYRIX.$DA"
// for "TALLYRIX.DAT"), so a killed run leaves at most that one file, which the next
// replacement overwrites. It takes the target's mode, and its owner and group where the
// process may set them; a file that is new gets mode 0600, as state files may hold ballot
// keys.
struct Replacement {
  File file = nullptr;
  std::string tempName;   // DOS name of the new file
  std::string tempPath;   // its host path
  std::string target;     // DOS name of the file it replaces
  bool complete = false;  // the new file is closed and durable, waiting for its rename
};
// The steps of ReplaceFile below, which is what callers use unless another file must be
// stored between writing the new file and putting it in place.
bool BeginReplacement(Replacement& r, std::string_view target);
// Flushes, syncs and closes the new file, which then waits beside the target for
// CommitReplacement or AbortReplacement; FALSE (and the new file removed) on any failure.
// Once complete, only the rename can still fail.
bool CompleteReplacement(Replacement& r);
// Completes the new file unless done, and renames it over the target; FALSE (and the old
// file untouched) on any failure.
bool CommitReplacement(Replacement& r);
// Closes and removes the new file, open or complete; the old one stays.
void AbortReplacement(Replacement& r);

// Replaces target with what write(File) puts into the new file; write answers FALSE to
// abort and leaves the file open. TRUE once the new contents are durably in place; FALSE,
// with the old file byte for byte as it was and the new one removed, on any failure.
template <typename Write>
bool ReplaceFile(std::string_view target, Write&& write) {
  static_assert(std::is_invocable_r_v<bool, Write&, File>, "write(File) must answer bool");
  Replacement r;
  if (!BeginReplacement(r, target)) return false;
  if (!write(r.file)) {
    AbortReplacement(r);
    return false;
  }
  return CommitReplacement(r);
}

// For the handler of a fault signal only, which must not allocate, take a lock or change the
// records, as the fault may have struck in the middle of any of that: writes the pending
// output of every open file to its place with plain system calls. The process ends after.
void FlushAllFilesFromSignal();
// The same handler's last line of a file: s written at the file's end, behind what
// FlushAllFilesFromSignal wrote.
void AppendFromSignal(File f, std::string_view s);

// For tests only: makes the layer fail as a failing disk would. Each kind stands for one
// call to the operating system, and each call counts for one kind only:
//   kOpen    opening or creating a file
//   kRead    reading
//   kWrite   writing pending output that the layer must store to go on: a full buffer, or
//            before the position moves or the file is read
//   kFlush   writing pending output on FlushFile or CloseFile (and so on CloseAllFiles and
//            in completing a replacement), where most small files get all their bytes
//   kFsync   syncing a file or directory
//   kRename  renaming
//   kDelete  removing a file (DeleteFile, and a replacement's new file that is given up)
enum class Fault : std::uint8_t {
  kNone = 0,
  kOpen,
  kRead,
  kWrite,
  kFlush,
  kFsync,
  kRename,
  kDelete
};
// Arms one fault: the nth call of the kind from now on (1: the next one) fails with error
// and, when lasting, so does every later one (a full disk, a read-only directory). kNone
// disarms it. Unarmed, the layer pays one test of a flag per system call.
void SetFaultForTesting(Fault kind, std::uint32_t nth = 1, int error = EIO, bool lasting = false);
// How many calls failed by the armed faults since the last SetFaultForTesting, so a test
// can tell that its fault was reached.
std::uint32_t InjectedFaultsForTesting();

}  // namespace fileio

#endif  // TALLYRIX_FILEIO_FILE_IO_H_
