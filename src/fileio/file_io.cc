#include "fileio/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "dates/random.h"
#include "fileio/dos_path.h"
#include "fileio/stop_request.h"

namespace fileio {

enum class BufferState : std::uint8_t { kIdle, kReading, kWriting };

// Invariant: while writing, buffer[0, bufferCount) is pending output for the file bytes
// [bufferStart, bufferStart + bufferCount) and position == bufferStart + bufferCount after
// every write; while reading, the same range of the buffer is a copy of the file.
struct OpenFileRecord {
  int handle = -1;
  bool standardHandle = false;  // fds 0 to 2 belong to the process, not to this layer
  bool regular = false;         // a disk file: its length is known and it can seek
  dev_t device = 0;             // with inode: which file it is, whatever name opened it
  ino_t inode = 0;
  std::int16_t status = 0;
  std::uint32_t physicalPos = 0;
  std::uint32_t position = 0;
  std::uint32_t length = 0;
  BufferState state = BufferState::kIdle;
  std::uint32_t bufferStart = 0;
  std::uint32_t bufferCount = 0;
  OpenFileRecord* previous = nullptr;  // the registry, in the order of opening
  OpenFileRecord* next = nullptr;
  std::array<char, kWriteBufferSize> buffer;
};

namespace {

constexpr int kTempTries = 33;
constexpr int kTempLetters = 8;
constexpr char kCtrlZ = 26;

OpenFileRecord* firstOpen = nullptr;
OpenFileRecord* lastOpen = nullptr;

struct ArmedFault {
  Fault kind = Fault::kNone;
  std::uint32_t countdown = 0;
  int error = 0;
  bool lasting = false;
  std::uint32_t injected = 0;
};
ArmedFault armedFault;

// TRUE (with errno set) when the armed fault hits this call of the kind.
bool Injected(Fault kind) {
  if (armedFault.kind != kind) [[likely]]
    return false;
  if (armedFault.countdown > 1) {
    --armedFault.countdown;
    return false;
  }
  if (!armedFault.lasting) armedFault.kind = Fault::kNone;
  ++armedFault.injected;
  errno = armedFault.error;
  return true;
}

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
  for (;;) {
    // Opening a named pipe waits for its other end.
    const int handle = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (handle >= 0 || errno != EINTR) return handle;
    StopPoint();
  }
}

// The system calls that can fail as a disk does, each with its fault.
int SysOpen(const std::string& path, int flags, mode_t mode) {
  if (Injected(Fault::kOpen)) return -1;
  return OpenRetrying(path, flags, mode);
}

// A file appended to all run long is read only for its end; the access time that reading
// would update costs more than the read. The host refuses O_NOATIME for a file of another
// owner, which then opens as ever: one call of the kind either way.
int SysOpenForAppending(const std::string& path) {
  if (Injected(Fault::kOpen)) return -1;
  constexpr int kFlags = O_RDWR | O_APPEND;
#ifdef O_NOATIME
  const int handle = OpenRetrying(path, kFlags | O_NOATIME, 0);
  if (handle >= 0 || errno != EPERM) return handle;
#endif
  return OpenRetrying(path, kFlags, 0);
}

ssize_t SysRead(int handle, char* data, std::size_t n) {
  if (Injected(Fault::kRead)) return -1;
  return ::read(handle, data, n);
}

ssize_t SysPread(int handle, char* data, std::size_t n, std::uint32_t offset) {
  if (Injected(Fault::kRead)) return -1;
  return ::pread(handle, data, n, static_cast<off_t>(offset));
}

// kind: kWrite or kFlush, whichever the caller's write counts as.
ssize_t SysWrite(Fault kind, int handle, const char* data, std::size_t n) {
  if (Injected(kind)) return -1;
  return ::write(handle, data, n);
}

int SysFsync(int handle) {
  if (Injected(Fault::kFsync)) return -1;
  return ::fsync(handle);
}

int SysRename(const std::string& from, const std::string& to) {
  if (Injected(Fault::kRename)) return -1;
  return ::rename(from.c_str(), to.c_str());
}

int SysUnlink(const std::string& path) {
  if (Injected(Fault::kDelete)) return -1;
  return ::unlink(path.c_str());
}

bool IsMissing(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// Before a call deletes, renames, replaces or truncates what path names: a kept file that is
// that file is closed, so no line goes into a file that has gone or is another one now.
// followLinks: the call acts on the file a link points to (truncation), not on the link.
void GiveUpKeptAt(const std::string& path, bool followLinks);

// Runs call (a system call on a host path: negative with errno set on failure) on an
// existing file: on the name as written, and only when that is missing on its
// case-insensitive match. path receives the host path of the last attempt.
template <typename Call>
int OnExistingFile(std::string_view name, std::string& path, Call call) {
  path = ExactHostPath(name);
  int result = call(path);
  if (result >= 0 || !IsMissing(errno)) return result;
  std::string resolved;
  const bool complete = ResolveHostPath(name, resolved);
  if (resolved != path) {
    path = resolved;
    result = call(path);
    if (result >= 0 || !IsMissing(errno)) return result;
  }
  if (!complete) {
    errno = ENOENT;
    return -1;
  }
  // Every component was listed, yet the file is missing: someone else has changed the
  // directories since they were listed.
  ForgetListings();
  const std::string tried = path;
  ResolveHostPath(name, resolved);
  if (resolved == tried || resolved == ExactHostPath(name)) {
    errno = ENOENT;
    return -1;
  }
  path = resolved;
  return call(path);
}

void Register(OpenFileRecord* r) {
  r->previous = lastOpen;
  r->next = nullptr;
  (lastOpen ? lastOpen->next : firstOpen) = r;
  lastOpen = r;
}

void Unregister(OpenFileRecord* r) {
  (r->previous ? r->previous->next : firstOpen) = r->next;
  (r->next ? r->next->previous : lastOpen) = r->previous;
}

std::int16_t ErrorCode() {
  return static_cast<std::int16_t>(errno);
}

// A handle that cannot seek (a pipe or a terminal) behaves as a stream: its position is
// the count of bytes passed, so the layer's idea of the position is kept either way.
void Seek(OpenFileRecord& r, std::uint32_t to) {
  if (::lseek(r.handle, static_cast<off_t>(to), SEEK_SET) < 0) r.status = ErrorCode();
  r.physicalPos = to;
}

std::uint32_t WriteAll(Fault kind, int handle, const char* data, std::uint32_t n) {
  std::uint32_t stored = 0;
  while (stored < n) {
    const ssize_t put = SysWrite(kind, handle, data + stored, n - stored);
    // A pipe or terminal that takes nothing must not hold a run that is asked to stop; what
    // is not stored counts as a short write.
    if (put < 0 && errno == EINTR && stopSignal == 0) continue;
    if (put <= 0) break;
    stored += static_cast<std::uint32_t>(put);
  }
  return stored;
}

// writeKind: the fault that the write of pending output counts as (kFlush on FlushFile and
// CloseFile).
void ChangeOver(OpenFileRecord& r, BufferState to, Fault writeKind = Fault::kWrite) {
  if (r.state == BufferState::kWriting && r.bufferCount > 0) {
    if (r.physicalPos != r.bufferStart) Seek(r, r.bufferStart);
    const std::uint32_t stored = WriteAll(writeKind, r.handle, r.buffer.data(), r.bufferCount);
    if (stored < r.bufferCount) r.status = kShortWrite;
    r.physicalPos = r.bufferStart + stored;
  }
  if (r.position != r.physicalPos) Seek(r, r.position);
  r.state = to;
  r.bufferStart = r.physicalPos;
  r.bufferCount = 0;
}

// Sequential reading never seeks: a position up to one buffer length past the physical
// position is reached by reading on and skipping bytes inside the buffer.
// Every fill is a stop point: long reads and waits for a pipe's writer end there.
bool Fill(OpenFileRecord& r) {
  StopPoint();
  if (r.position < r.physicalPos || r.position - r.physicalPos > kBufferSize) {
    ChangeOver(r, BufferState::kIdle);
  }
  r.state = BufferState::kReading;
  r.bufferStart = r.physicalPos;
  r.bufferCount = 0;
  ssize_t got;
  for (;;) {
    got = SysRead(r.handle, r.buffer.data(), kBufferSize);
    if (got >= 0 || errno != EINTR) break;
    StopPoint();
  }
  r.status = got < 0 ? ErrorCode() : 0;
  r.bufferCount = got < 0 ? 0 : static_cast<std::uint32_t>(got);
  r.physicalPos += r.bufferCount;
  return r.bufferCount > 0;
}

void PrepareToRead(OpenFileRecord& r) {
  if (r.state == BufferState::kWriting) ChangeOver(r, BufferState::kReading);
}

std::uint32_t BytesAhead(const OpenFileRecord& r) {
  if (r.state != BufferState::kReading || r.position < r.bufferStart) return 0;
  const std::uint32_t offset = r.position - r.bufferStart;
  return offset < r.bufferCount ? r.bufferCount - offset : 0;
}

// The byte at the position is in the buffer afterwards; FALSE at the end of the file.
bool EnsureByte(OpenFileRecord& r) {
  while (BytesAhead(r) == 0) {
    if (!Fill(r)) return false;
  }
  return true;
}

char CurrentByte(const OpenFileRecord& r) {
  return r.buffer[r.position - r.bufferStart];
}

// The length of the text in front of the first CR, LF or Ctrl-Z of data[0, n), or n; a NUL
// in front of it is noted in nul (the offset from data), as the line's text ends there. All
// of them are control characters, which text lines hardly hold otherwise: eight bytes at a
// time are tested for any byte below 32, and only such a byte is looked at by itself. This
// is the inner loop of every line read, and lines are too short for a search per stop byte.
std::size_t LineTextLength(const char* data, std::size_t n, std::size_t& nul) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::size_t i = 0;
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    // A high bit for every byte below 32; the lowest one marks the first such byte, which
    // is all that is used (higher marks may be false, from the borrow).
    const std::uint64_t below = (word - kOnes * 32) & ~word & kHighs;
    if (below == 0) {
      i += 8;
      continue;
    }
    const int first = std::endian::native == std::endian::little ? __builtin_ctzll(below)
                                                                 : __builtin_clzll(below);
    const std::size_t at = i + static_cast<std::size_t>(first) / 8;
    const char c = data[at];
    if (c == '\n' || c == '\r' || c == kCtrlZ) return at;
    if (c == '\0' && nul == std::string_view::npos) nul = at;
    i = at + 1;
  }
  for (; i < n; ++i) {
    const char c = data[i];
    if (static_cast<unsigned char>(c) >= 32) continue;
    if (c == '\n' || c == '\r' || c == kCtrlZ) return i;
    if (c == '\0' && nul == std::string_view::npos) nul = i;
  }
  return n;
}

// Copies the line text ahead in the buffer, up to its next line end or Ctrl-Z and at most n
// bytes, to s from stored on, and moves past it; nul := where the first NUL of the line
// stands, if it is the first. The bytes copied: fewer than n when such a byte stopped it.
std::size_t CopyLineText(OpenFileRecord& f, text::Text s, std::size_t n, std::size_t& stored,
                         std::size_t& nul) {
  const char* ahead = f.buffer.data() + (f.position - f.bufferStart);
  std::size_t nulAhead = std::string_view::npos;
  const std::size_t text = LineTextLength(ahead, n, nulAhead);
  if (nul == std::string_view::npos && nulAhead != std::string_view::npos) {
    nul = stored + nulAhead;
  }
  std::memcpy(s.data() + stored, ahead, text);
  stored += text;
  f.position += static_cast<std::uint32_t>(text);
  return text;
}

void Put(OpenFileRecord& r, const char* data, std::uint32_t n) {
  // Streaming out, nearly every piece lands behind the pending output in the buffer.
  if (r.state == BufferState::kWriting && r.position == r.bufferStart + r.bufferCount &&
      n <= kWriteBufferSize - r.bufferCount) [[likely]] {
    std::memcpy(r.buffer.data() + r.bufferCount, data, n);
    r.bufferCount += n;
    r.position += n;
    r.length = std::max(r.length, r.position);
    return;
  }
  if (r.state != BufferState::kWriting || r.position != r.bufferStart + r.bufferCount) {
    ChangeOver(r, BufferState::kWriting);
  }
  while (n > 0) {
    if (r.bufferCount == kWriteBufferSize) ChangeOver(r, BufferState::kWriting);
    const std::uint32_t chunk = std::min<std::uint32_t>(n, kWriteBufferSize - r.bufferCount);
    std::memcpy(r.buffer.data() + r.bufferCount, data, chunk);
    r.bufferCount = r.bufferCount + chunk;
    r.position += chunk;
    data += chunk;
    n -= chunk;
  }
  r.length = std::max(r.length, r.position);
}

int OpenFlags(Access access) {
  switch (access) {
    case Access::kWriteOnly:
      return O_WRONLY;
    case Access::kReadWrite:
      return O_RDWR;
    default:
      return O_RDONLY;
  }
}

// The record is allocated before the operating system file is opened, so an open never
// succeeds without its buffer.
bool OpenHandle(File& f, int handle, bool standardHandle, bool atEnd) {
  std::unique_ptr<OpenFileRecord> r(new (std::nothrow) OpenFileRecord);
  struct stat st;
  if (r == nullptr || ::fstat(handle, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (!standardHandle) ::close(handle);
    return false;
  }
  r->handle = handle;
  r->standardHandle = standardHandle;
  r->regular = S_ISREG(st.st_mode);
  r->device = st.st_dev;
  r->inode = st.st_ino;
  if (r->regular) {
    r->length = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(st.st_size), std::numeric_limits<std::uint32_t>::max()));
  }
  if (atEnd) r->position = r->length;
  f = r.release();
  Register(f);
  return true;
}

bool OpenExisting(File& f, std::string_view name, int flags, bool atEnd) {
  std::string path;
  const int handle =
      OnExistingFile(name, path, [flags](const std::string& p) { return SysOpen(p, flags, 0); });
  return handle >= 0 && OpenHandle(f, handle, false, atEnd);
}

// flags include O_CREAT. The name as given is created unless some letter case of it exists.
bool OpenCreated(File& f, std::string_view name, int flags, mode_t mode, bool atEnd,
                 std::string& path) {
  path = HostPath(name);
  if ((flags & O_TRUNC) != 0) GiveUpKeptAt(path, true);
  const int handle = SysOpen(path, flags, mode);
  if (handle < 0) return false;
  NoteCreated(path);
  return OpenHandle(f, handle, false, atEnd);
}

// FALSE when pending output could not be stored or the operating system reports an error
// on closing, which is what a replacement must know before it renames.
bool CloseRecord(File& f) {
  ChangeOver(*f, BufferState::kIdle, Fault::kFlush);
  bool ok = f->status != kShortWrite;
  if (!f->standardHandle) ok = ::close(f->handle) == 0 && ok;
  Unregister(f);
  delete f;
  f = nullptr;
  return ok;
}

// name: in the text the new name begins with; out the full name of the created file.
bool CreateWithRandomName(File& f, std::string& name, Access access) {
  const std::string prefix = name;
  for (int attempt = 0; attempt < kTempTries; ++attempt) {
    name = prefix;
    for (int i = 0; i < kTempLetters; ++i) name += static_cast<char>(dates::RandomRange(65, 90));
    if (CreateFile(f, name, access, CreateKind::kCreateNew)) return true;
  }
  return false;
}

// The leading directory of a DOS name, kept as written ("C:\BOX\" of "C:\BOX\A.DAT", "C:"
// of "C:A.DAT"), so that a name appended to it lands beside the file.
std::string_view DirectoryOf(std::string_view dosName) {
  const std::size_t end = dosName.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string_view() : dosName.substr(0, end + 1);
}

// The new file of a replacement stands beside the target under a fixed name: the target's
// base name with "$" and the first two letters of its extension ("TALLYRIX.$DA" for
// "TALLYRIX.DAT"). A run killed while writing leaves at most this one file, which the next
// replacement simply overwrites.
std::string ReplacementName(std::string_view target) {
  const std::string_view dir = DirectoryOf(target);
  const std::string_view file = target.substr(dir.size());
  const std::size_t dot = file.find('.');
  const std::string_view base = file.substr(0, std::min<std::size_t>(dot, 8));
  std::string extension =
      dot == std::string_view::npos ? std::string() : std::string(file.substr(dot + 1, 2));
  extension.resize(2, '$');
  return std::string(dir).append(base).append(".$").append(extension);
}

void SyncDirectoryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash + 1);
  const int handle = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  SysFsync(handle);
  ::close(handle);
}

// The protection a replacement takes over from the file it replaces.
struct Protection {
  mode_t mode = 0600;
  bool owned = false;  // uid and gid are the target's
  uid_t uid = 0;
  gid_t gid = 0;
};

Protection ProtectionOf(std::string_view target) {
  Protection p;
  struct stat st;
  std::string path;
  if (OnExistingFile(target, path,
                     [&st](const std::string& q) { return ::stat(q.c_str(), &st); }) == 0 &&
      S_ISREG(st.st_mode)) {
    p = {static_cast<mode_t>(st.st_mode & 07777), true, st.st_uid, st.st_gid};
  }
  return p;
}

// The owner comes first, as changing it may clear the set-id bits of the mode. A process
// that may not give a file away leaves it its own.
bool Protect(int handle, const Protection& p) {
  if (p.owned && ::fchown(handle, p.uid, p.gid) != 0 && errno != EPERM) return false;
  return ::fchmod(handle, p.mode) == 0;
}

void RemoveReplacementFile(Replacement& r) {
  r.complete = false;
  SysUnlink(r.tempPath);
  NoteRemoved(r.tempPath);
}

}  // namespace

bool OpenFile(File& f, std::string_view name, Access access) {
  f = nullptr;
  static constexpr std::array<std::string_view, 5> kDeviceNames = {"StdIn", "StdOut", "StdErr",
                                                                   "StdCom", "StdPrn"};
  for (std::size_t handle = 0; handle < kDeviceNames.size(); ++handle) {
    if (name != kDeviceNames[handle]) continue;
    // The serial port and the printer have no counterpart on the host.
    return handle <= STDERR_FILENO && OpenHandle(f, static_cast<int>(handle), true, false);
  }
  return OpenExisting(f, name, OpenFlags(access), false);
}

bool CreateFile(File& f, std::string_view name, Access access, CreateKind kind) {
  f = nullptr;
  const bool append = kind == CreateKind::kAppend;
  const int flags = OpenFlags(access) | (kind == CreateKind::kReplace ? O_TRUNC : 0);
  // A file that exists under exactly this name costs one open.
  std::string path = ExactHostPath(name);
  if (kind != CreateKind::kCreateNew) {
    if (kind == CreateKind::kReplace) GiveUpKeptAt(path, true);
    const int handle = SysOpen(path, flags, 0);
    if (handle >= 0) return OpenHandle(f, handle, false, append);
    if (!IsMissing(errno)) return false;
  }
  const int createFlags = flags | O_CREAT | (kind == CreateKind::kCreateNew ? O_EXCL : 0);
  return OpenCreated(f, name, createFlags, 0666, append, path);
}

bool CreateTempFile(File& f, std::string& name, Access access) {
  if (!name.empty() && name.back() != '\\' && name.back() != '/') name += '\\';
  return CreateWithRandomName(f, name, access);
}

bool CloseFile(File& f) {
  return f == nullptr || CloseRecord(f);
}

void FlushFile(File f) {
  if (f != nullptr) ChangeOver(*f, BufferState::kIdle, Fault::kFlush);
}

void CloseAllFiles() {
  while (firstOpen != nullptr) {
    File f = firstOpen;
    CloseRecord(f);
  }
  CloseKeptFiles();
}

std::uint32_t SetPos(File f, Origin origin, std::int32_t offset) {
  const std::uint32_t distance = static_cast<std::uint32_t>(offset);
  switch (origin) {
    case Origin::kFromStart:
      f->position = std::min(distance, f->length);
      break;
    case Origin::kFromCurrent: {
      const std::uint32_t to = f->position + distance;
      f->position = std::min(to, f->length);
      break;
    }
    case Origin::kFromEnd:
      f->position = distance < f->length ? f->length - distance : 0;
      break;
  }
  return f->position;
}

std::uint32_t GetPos(File f) {
  return f->position;
}

std::uint32_t FileLength(File f) {
  return f->length;
}

bool CanReposition(File f) {
  return f->regular;
}

bool SameFile(File a, File b) {
  return a->device == b->device && a->inode == b->inode;
}

bool AtEnd(File f) {
  return f->position >= f->length;
}

std::int16_t FileStatus(File f) {
  return f == nullptr ? kNoFile : f->status;
}

std::size_t ReadLine(File f, text::Text s) {
  if (s.empty()) return 0;
  PrepareToRead(*f);
  const std::size_t limit = s.size() - 1;
  std::size_t stored = 0;
  std::size_t nul = std::string_view::npos;
  while (stored < limit && (BytesAhead(*f) > 0 || EnsureByte(*f))) {
    const char* ahead = f->buffer.data() + (f->position - f->bufferStart);
    const std::size_t available = BytesAhead(*f);
    const std::size_t n = std::min<std::size_t>(available, limit - stored);
    const std::size_t text = CopyLineText(*f, s, n, stored, nul);
    if (text == n) continue;
    // The line end or Ctrl-Z is consumed; a CR LF or LF CR pair is one line end, even
    // when the buffer boundary falls between its bytes.
    const char stop = ahead[text];
    ++f->position;
    if (stop != kCtrlZ) {
      const char partner = stop == '\r' ? '\n' : '\r';
      if (text + 1 < available) {
        if (ahead[text + 1] == partner) ++f->position;
      } else if (EnsureByte(*f) && CurrentByte(*f) == partner) {
        ++f->position;
      }
    }
    break;
  }
  s[stored] = '\0';
  return std::min(stored, nul);
}

LinePiece ReadLinePiece(File f, text::Text s) {
  LinePiece piece;
  if (s.empty()) return piece;
  PrepareToRead(*f);
  const std::size_t limit = s.size() - 1;
  std::size_t stored = 0;
  std::size_t nul = std::string_view::npos;
  // The byte ahead is nearly always in the buffer: the call only when it is not.
  while (BytesAhead(*f) > 0 || EnsureByte(*f)) {
    const char c = CurrentByte(*f);
    if (c == kCtrlZ) {
      ++f->position;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++f->position;
      const char partner = c == '\r' ? '\n' : '\r';
      if ((BytesAhead(*f) > 0 || EnsureByte(*f)) && CurrentByte(*f) == partner) ++f->position;
      break;
    }
    if (stored == limit) {
      piece.continues = true;
      break;
    }
    CopyLineText(*f, s, std::min<std::size_t>(BytesAhead(*f), limit - stored), stored, nul);
  }
  s[stored] = '\0';
  piece.length = std::min(stored, nul);
  return piece;
}

void ReadBytes(File f, void* buffer, std::uint32_t n, std::uint32_t& got) {
  PrepareToRead(*f);
  char* out = static_cast<char*>(buffer);
  got = 0;
  while (got < n && EnsureByte(*f)) {
    const std::uint32_t chunk = std::min(n - got, BytesAhead(*f));
    std::memcpy(out + got, f->buffer.data() + (f->position - f->bufferStart), chunk);
    f->position += chunk;
    got += chunk;
  }
}

void WriteChar(File f, char ch) {
  Put(*f, &ch, 1);
}

void WriteBytes(File f, const void* buffer, std::uint32_t n, std::uint32_t& put) {
  Put(*f, static_cast<const char*>(buffer), n);
  put = n;
}

void WriteString(File f, std::string_view s) {
  Put(*f, s.data(), static_cast<std::uint32_t>(std::min(s.find('\0'), s.size())));
}

void WriteLn(File f) {
  Put(*f, "\r\n", 2);
}

void WriteLine(File f, std::string_view s) {
  WriteString(f, s);
  WriteLn(f);
}

bool OpenForAppending(File& f, std::string_view name) {
  f = nullptr;
  return OpenExisting(f, name, O_RDWR | O_APPEND, true);
}

namespace {

// The end of the whole lines of a regular file of this length, read backwards a buffer at
// a time with pread, so neither the position nor a buffer of the file's record changes.
// What cannot be read is taken as whole, so that nothing is cut on a guess: status := the
// error of a failed read, else 0.
std::uint32_t WholeLinesEnd(int handle, std::uint32_t length, std::int16_t& status) {
  status = 0;
  std::uint32_t end = length;
  std::array<char, kBufferSize> chunk;
  while (end > 0) {
    // Every read is a stop point, as every fill of a buffer is.
    StopPoint();
    const std::uint32_t start = end > kBufferSize ? end - kBufferSize : 0;
    std::uint32_t got = 0;
    while (got < end - start) {
      const ssize_t n = SysPread(handle, chunk.data() + got, end - start - got, start + got);
      if (n < 0 && errno == EINTR) {
        StopPoint();
        continue;
      }
      if (n < 0) status = ErrorCode();
      // A file that has become shorter meanwhile ends the read.
      if (n <= 0) return length;
      got += static_cast<std::uint32_t>(n);
    }
    const std::string_view bytes(chunk.data(), end - start);
    const std::size_t last = bytes.find_last_of("\r\n");
    if (last != std::string_view::npos) return start + static_cast<std::uint32_t>(last) + 1;
    end = start;
  }
  return 0;
}

}  // namespace

std::uint32_t WholeLinesLength(File f) {
  if (!f->regular) return f->length;
  // Pending output is part of the file's end.
  if (f->state == BufferState::kWriting) ChangeOver(*f, BufferState::kIdle);
  std::int16_t status = 0;
  const std::uint32_t whole = WholeLinesEnd(f->handle, f->length, status);
  if (status != 0) f->status = status;
  return whole;
}

namespace {

// The files whose end this process left behind a whole line, by device and inode, with the
// length it left them at: while it holds the box's lock, nobody else appends to them.
struct KnownEnd {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint32_t length = 0;
};
constexpr std::size_t kKnownEnds = 64;
std::array<KnownEnd, kKnownEnds> knownEnds;
std::size_t knownEndCount = 0;
bool knownEndsTrusted = false;

// What an append needs of a file opened for appending, whether a record or a kept file
// holds it.
struct AppendTarget {
  int handle = -1;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::uint32_t length = 0;  // as this process knows it; after the append, the file's
  std::int16_t status = 0;   // an error the file has shown; after the append, its outcome
  bool wrote = false;        // a write moved the handle's offset, to written
  std::uint32_t written = 0;
};

KnownEnd* KnownEndOf(const AppendTarget& t) {
  for (std::size_t i = 0; i < knownEndCount; ++i) {
    if (knownEnds[i].device == t.device && knownEnds[i].inode == t.inode) return &knownEnds[i];
  }
  return nullptr;
}

// Any other length (a file deleted and made again, a change by another hand) is looked at.
bool EndsWithWholeLine(const AppendTarget& t) {
  const KnownEnd* known = KnownEndOf(t);
  return known != nullptr && known->length == t.length;
}

void NoteEnd(const AppendTarget& t, bool whole) {
  if (!knownEndsTrusted || !t.regular) return;
  KnownEnd* known = KnownEndOf(t);
  if (!whole) {
    if (known != nullptr) *known = knownEnds[--knownEndCount];
    return;
  }
  // A full table forgets its oldest entry, which is then merely looked at once more.
  if (known == nullptr && knownEndCount == kKnownEnds) {
    std::copy(knownEnds.begin() + 1, knownEnds.end(), knownEnds.begin());
    --knownEndCount;
  }
  if (known == nullptr) known = &knownEnds[knownEndCount++];
  *known = {t.device, t.inode, t.length};
}

// The line with its CR LF, gathered for its one write; outside the records, whose buffers
// an append then never touches.
std::array<char, kWriteBufferSize + 2> appendLine;

// AppendLine on a file opened with O_APPEND, whose every write lands at its end.
bool AppendWholeLine(AppendTarget& t, std::string_view s) {
  const bool known = knownEndsTrusted && EndsWithWholeLine(t);
  std::uint32_t whole = t.length;
  if (!known && t.regular) whole = WholeLinesEnd(t.handle, t.length, t.status);
  if (t.status != 0) {
    NoteEnd(t, false);
    return false;
  }
  const auto cutTo = [&t](std::uint32_t length) {
    if (t.length != length && ::ftruncate(t.handle, static_cast<off_t>(length)) == 0) {
      t.length = length;
    }
  };
  cutTo(whole);
  if (t.length != whole) return false;
  const std::size_t n = std::min(s.find('\0'), s.size());
  std::memcpy(appendLine.data(), s.data(), n);
  std::memcpy(appendLine.data() + n, "\r\n", 2);
  const auto size = static_cast<std::uint32_t>(n + 2);
  const std::uint32_t stored = WriteAll(Fault::kWrite, t.handle, appendLine.data(), size);
  t.wrote = true;
  t.written = whole + stored;
  t.length = whole + stored;
  if (stored == size) {
    NoteEnd(t, true);
    return true;
  }
  t.status = kShortWrite;
  cutTo(whole);
  NoteEnd(t, false);
  return false;
}

// The files kept open for appending, by the name they were asked for, oldest first; one
// entry per file. Its length is the file's as long as nobody else writes to it, which the
// box's lock promises.
struct KeptFile {
  std::string name;
  AppendTarget file;
};
constexpr std::size_t kKeptFiles = 64;
std::array<KeptFile, kKeptFiles> keptFiles;
std::size_t keptCount = 0;

KeptFile* KeptOf(std::string_view name) {
  for (std::size_t i = 0; i < keptCount; ++i) {
    if (keptFiles[i].name == name) return &keptFiles[i];
  }
  return nullptr;
}

KeptFile* KeptOf(dev_t device, ino_t inode) {
  for (std::size_t i = 0; i < keptCount; ++i) {
    if (keptFiles[i].file.device == device && keptFiles[i].file.inode == inode) {
      return &keptFiles[i];
    }
  }
  return nullptr;
}

// TRUE when the operating system closed it without an error.
bool CloseKept(KeptFile* kept) {
  const bool ok = ::close(kept->file.handle) == 0;
  std::move(kept + 1, keptFiles.begin() + keptCount, kept);
  --keptCount;
  return ok;
}

// A kept file whose file is about to change by other means is closed, and its end looked
// at again once it is opened anew.
void GiveUp(KeptFile* kept) {
  if (kept == nullptr) return;
  NoteEnd(kept->file, false);
  CloseKept(kept);
}

void GiveUpKeptAt(const std::string& path, bool followLinks) {
  if (keptCount == 0) return;
  struct stat st;
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return;
  GiveUp(KeptOf(st.st_dev, st.st_ino));
}

// Opens the file for appending as a kept file would be: FALSE, and nothing open, when it
// cannot be opened or is a directory.
bool OpenAppendTarget(std::string_view name, AppendTarget& t) {
  std::string path;
  t.handle =
      OnExistingFile(name, path, [](const std::string& p) { return SysOpenForAppending(p); });
  if (t.handle < 0) return false;
  struct stat st;
  if (::fstat(t.handle, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(t.handle);
    return false;
  }
  t.regular = S_ISREG(st.st_mode);
  t.device = st.st_dev;
  t.inode = st.st_ino;
  if (t.regular) {
    t.length = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(st.st_size), std::numeric_limits<std::uint32_t>::max()));
  }
  return true;
}

}  // namespace

void TrustAppendEnds() {
  knownEndsTrusted = true;
  knownEndCount = 0;
}

bool AppendLine(File f, std::string_view s) {
  OpenFileRecord& r = *f;
  // Another handle of the file could no longer trust what it knows of the file's length.
  GiveUp(KeptOf(r.device, r.inode));
  if (r.state == BufferState::kWriting) ChangeOver(r, BufferState::kIdle);
  AppendTarget t{r.handle, r.regular, r.device, r.inode, r.length, r.status};
  const bool appended = AppendWholeLine(t, s);
  r.length = t.length;
  r.status = t.status;
  if (t.wrote) r.physicalPos = t.written;
  r.position = r.length;
  // What the buffer held may have been cut off.
  r.state = BufferState::kIdle;
  r.bufferStart = r.physicalPos;
  r.bufferCount = 0;
  return appended;
}

KeptAppend AppendToKeptFile(std::string_view name, std::string_view s) {
  KeptAppend outcome;
  KeptFile* kept = KeptOf(name);
  if (kept == nullptr) {
    AppendTarget opened;
    if (!OpenAppendTarget(name, opened)) return outcome;
    kept = KeptOf(opened.device, opened.inode);
    if (kept != nullptr) {
      // The file is kept under another name; that one handle goes on appending.
      ::close(opened.handle);
    } else {
      // A full table gives up its oldest file, which is then merely opened once more.
      if (keptCount == kKeptFiles) CloseKept(&keptFiles[0]);
      kept = &keptFiles[keptCount++];
      kept->name.assign(name);
      kept->file = opened;
      outcome.opened = true;
    }
  }
  outcome.appended = AppendWholeLine(kept->file, s);
  // A file that failed once is opened anew for the next line, as a disk may recover.
  if (!outcome.appended) {
    CloseKept(kept);
    outcome.closed = true;
  }
  return outcome;
}

KeptClose CloseKeptFile(std::string_view name) {
  KeptFile* kept = KeptOf(name);
  if (kept == nullptr) return KeptClose::kNotKept;
  return CloseKept(kept) ? KeptClose::kClosed : KeptClose::kFailed;
}

bool CloseKeptFiles() {
  bool ok = true;
  while (keptCount > 0) ok = CloseKept(&keptFiles[keptCount - 1]) && ok;
  return ok;
}

bool FileExists(std::string_view name) {
  struct stat st;
  std::string path;
  return OnExistingFile(name, path,
                        [&st](const std::string& p) { return ::stat(p.c_str(), &st); }) == 0 &&
         !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view name) {
  if (name.empty()) return true;
  struct stat st;
  std::string path;
  return OnExistingFile(name, path,
                        [&st](const std::string& p) { return ::stat(p.c_str(), &st); }) == 0 &&
         S_ISDIR(st.st_mode);
}

bool DeleteFile(std::string_view name) {
  std::string path;
  if (OnExistingFile(name, path, [](const std::string& p) {
        GiveUpKeptAt(p, false);
        return SysUnlink(p);
      }) != 0) {
    return false;
  }
  NoteRemoved(path);
  return true;
}

// As on DOS, a rename never replaces an existing file, whatever its letter case.
bool RenameFile(std::string_view from, std::string_view to) {
  struct stat st;
  std::string target;
  if (OnExistingFile(to, target, [&st](const std::string& p) { return ::lstat(p.c_str(), &st); }) ==
      0) {
    return false;
  }
  target = HostPath(to);
  std::string source;
  if (OnExistingFile(from, source, [&target](const std::string& p) {
        GiveUpKeptAt(p, false);
        return SysRename(p, target);
      }) != 0) {
    return false;
  }
  NoteRemoved(source);
  NoteCreated(target);
  return true;
}

bool BeginReplacement(Replacement& r, std::string_view target) {
  r.file = nullptr;
  r.complete = false;
  r.target.assign(target);
  r.tempName = ReplacementName(target);
  const Protection protection = ProtectionOf(target);
  // A leftover is removed rather than truncated: it may be a link to some other file, and
  // a new file is never readable by anyone the protection does not allow.
  DeleteFile(r.tempName);
  if (!OpenCreated(r.file, r.tempName, O_WRONLY | O_CREAT | O_EXCL, 0600, false, r.tempPath)) {
    return false;
  }
  if (!Protect(r.file->handle, protection)) {
    CloseRecord(r.file);
    RemoveReplacementFile(r);
    return false;
  }
  return true;
}

bool CompleteReplacement(Replacement& r) {
  if (r.file == nullptr) return r.complete;
  FlushFile(r.file);
  bool ok = r.file->status == 0 && SysFsync(r.file->handle) == 0;
  ok = CloseRecord(r.file) && ok;
  if (!ok) {
    RemoveReplacementFile(r);
    return false;
  }
  r.complete = true;
  return true;
}

bool CommitReplacement(Replacement& r) {
  if (!CompleteReplacement(r)) return false;
  const std::string target = HostPath(r.target);
  GiveUpKeptAt(target, false);
  if (SysRename(r.tempPath, target) != 0) {
    RemoveReplacementFile(r);
    return false;
  }
  r.complete = false;
  NoteRemoved(r.tempPath);
  NoteCreated(target);
  // The rename is in place; a failed directory sync only weakens its durability.
  SyncDirectoryOf(r.tempPath);
  return true;
}

void AbortReplacement(Replacement& r) {
  // Without a new file of its own the name may belong to someone else's file: nothing to
  // remove.
  if (r.file == nullptr && !r.complete) return;
  CloseFile(r.file);
  RemoveReplacementFile(r);
}

namespace {

// Plain system calls only; a failure is let go, as nothing could be told of it.
void WriteAtFromSignal(const OpenFileRecord& r, const char* data, std::size_t n,
                       std::uint32_t offset) {
  while (n > 0) {
    const ssize_t put = r.regular ? ::pwrite(r.handle, data, n, static_cast<off_t>(offset))
                                  : ::write(r.handle, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    data += put;
    n -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint32_t>(put);
  }
}

}  // namespace

void FlushAllFilesFromSignal() {
  for (const OpenFileRecord* r = firstOpen; r != nullptr; r = r->next) {
    if (r->state != BufferState::kWriting || r->bufferCount == 0) continue;
    WriteAtFromSignal(*r, r->buffer.data(), r->bufferCount, r->bufferStart);
  }
}

void AppendFromSignal(File f, std::string_view s) {
  WriteAtFromSignal(*f, s.data(), s.size(), f->length);
}

void SetFaultForTesting(Fault kind, std::uint32_t nth, int error, bool lasting) {
  armedFault = {kind, nth, error, lasting, 0};
}

std::uint32_t InjectedFaultsForTesting() {
  return armedFault.injected;
}

}  // namespace fileio
