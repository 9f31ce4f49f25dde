/*
 * Moves bytes between files and buffered streams for one floor run and keeps to the byte counts
 * asked for in lean mode. A floor calls ParseOptions, then BeginRun, then TemplateText and Answer
 * for each mail, and EndRun last, with one Run holding the streams, quotas and file texts. Put
 * collects bytes in a stream's buffer and Flush hands them to WriteAll, so what is still buffered
 * reaches the file when EndRun closes the streams. A failed write comes back as false.
 */
#include "bench/floor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace floors {

namespace {

bool ReadFile(const char* path, std::string& out) {
  out.clear();
  const int handle = ::open(path, O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  const bool ok = ReadAll(handle, out);
  return ::close(handle) == 0 && ok;
}

bool WriteAll(int handle, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(handle, data, n);
    if (put <= 0) return false;
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

bool Size(const char* text, std::size_t& n) {
  char* end = nullptr;
  n = std::strtoul(text, &end, 10);
  return end != text && *end == '\0';
}

// The next part's share of the bytes.
std::size_t Share(Quota& q) {
  // Calls beyond the last part get nothing, and a quota of 0 parts never reaches the division.
  if (q.part >= q.parts) return 0;
  // The difference of two rounded running sums keeps the total exact: 10 bytes in 3 parts give 3,
  // 3 and 4.
  const std::size_t before = q.total * q.part / q.parts;
  ++q.part;
  return q.total * q.part / q.parts - before;
}

// The pieces, repeated as often as needed or cut, come to exactly n bytes.
bool PutSized(Stream& out, std::initializer_list<std::string_view> pieces, std::size_t n) {
  std::size_t natural = 0;
  for (const std::string_view piece : pieces) natural += piece.size();
  // Empty pieces would never lower n, so the loop below would not end.
  if (natural == 0) return n == 0;
  while (n > 0) {
    for (const std::string_view piece : pieces) {
      const std::string_view part = piece.substr(0, n);
      if (!Put(out, part)) return false;
      n -= part.size();
      if (n == 0) break;
    }
  }
  return true;
}

// The program's atomic replacement, call for call: the target's protection, a leftover new
// file removed, the new file created exclusively and given that protection, written,
// synced, closed and renamed over the target, and the directory synced.
bool ReplaceFile(const char* target, std::string_view bytes) {
  // The new file lies in the target's directory, as rename cannot cross file systems.
  const std::string temp = std::string(target) + ".$";
  struct stat st;
  const bool exists = ::stat(target, &st) == 0;
  ::unlink(temp.c_str());
  const int handle = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (handle < 0) return false;
  bool ok = true;
  if (exists) {
    // Without privileges fchown can fail with EPERM, which is accepted. The owner is set before
    // the mode because a change of owner can clear the set-ID bits.
    ok = (::fchown(handle, st.st_uid, st.st_gid) == 0 || errno == EPERM) &&
         ::fchmod(handle, st.st_mode & 07777) == 0;
  }
  ok = ok && WriteAll(handle, bytes.data(), bytes.size()) && ::fsync(handle) == 0;
  // The close stands first so that the handle is released after a failure too; the rename needs
  // every earlier step to succeed, so a failed write leaves the target as it was.
  ok = ::close(handle) == 0 && ok && ::rename(temp.c_str(), target) == 0;
  if (!ok) return false;
  const char* const slash = std::strrchr(target, '/');
  const std::string dir = slash ? std::string(target, slash + 1) : std::string(".");
  const int directory = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename has already happened, so the replacement counts as done even when the directory
  // cannot be opened for syncing.
  if (directory < 0) return true;
  ::fsync(directory);
  ::close(directory);
  return true;
}

bool OpenStream(Stream& out, const char* path, int flags) {
  out.handle = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  return out.handle >= 0;
}

bool CloseStream(Stream& out) {
  const bool ok = Flush(out);
  return ::close(out.handle) == 0 && ok;
}

}  // namespace

const char* const kOptionsUsage =
    "[--lean --mails N --infile-bytes N --log-bytes N --datafile DATAFILE]";

bool ReadAll(int handle, std::string& out) {
  char chunk[kChunk];
  ssize_t got;
  while ((got = ::read(handle, chunk, sizeof chunk)) > 0)
    out.append(chunk, static_cast<std::size_t>(got));
  return got == 0;
}

int ParseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  bool sized[3] = {false, false, false};
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string_view name = argv[i];
    if (name == "--lean") {
      options.lean = true;
      continue;
    }
    if (i + 1 == argc) return -1;
    const char* const value = argv[++i];
    if (name == "--datafile") {
      options.datafile = value;
    } else if (name == "--mails") {
      sized[0] = Size(value, options.mails);
    } else if (name == "--infile-bytes") {
      sized[1] = Size(value, options.infileBytes);
    } else if (name == "--log-bytes") {
      sized[2] = Size(value, options.logBytes);
    } else {
      return -1;
    }
  }
  const bool complete = sized[0] && sized[1] && sized[2] && options.datafile != nullptr;
  // Missing or malformed sizes matter in lean mode only.
  return options.lean && !complete ? -1 : i;
}

bool Flush(Stream& out) {
  const bool ok = WriteAll(out.handle, out.data.data(), out.used);
  out.used = 0;
  return ok;
}

bool Put(Stream& out, std::string_view bytes) {
  while (!bytes.empty()) {
    // A full buffer is written when more bytes arrive, so the last one waits for CloseStream.
    if (out.used == kChunk && !Flush(out)) return false;
    const std::size_t part = std::min(bytes.size(), kChunk - out.used);
    std::memcpy(out.data.data() + out.used, bytes.data(), part);
    out.used += part;
    bytes.remove_prefix(part);
  }
  return true;
}

bool BeginRun(Run& run, const Options& options, const char* templatePath, const char* infilePath,
              const char* logPath) {
  run.options = options;
  run.templatePath = templatePath;
  run.infileQuota = {options.infileBytes, options.mails, 0};
  run.logQuota = {options.logBytes, options.mails, 0};
  if (!OpenStream(run.infile, infilePath, O_TRUNC) || !OpenStream(run.log, logPath, O_APPEND)) {
    return false;
  }
  return !options.lean ||
         (ReadFile(templatePath, run.templateText) && ReadFile(options.datafile, run.datafile));
}

bool TemplateText(Run& run, std::string_view& text) {
  if (!run.options.lean && !ReadFile(run.templatePath, run.templateText)) return false;
  // The view points into run.templateText, which the next call in plain mode refills, so it must
  // be used before then.
  text = run.templateText;
  return true;
}

bool Answer(Run& run, std::initializer_list<std::string_view> reply,
            std::initializer_list<std::string_view> logLines) {
  if (run.options.lean) {
    return PutSized(run.infile, reply, Share(run.infileQuota)) &&
           PutSized(run.log, logLines, Share(run.logQuota));
  }
  for (const std::string_view piece : reply) {
    if (!Put(run.infile, piece)) return false;
  }
  for (const std::string_view piece : logLines) {
    if (!Put(run.log, piece)) return false;
  }
  return true;
}

bool EndRun(Run& run) {
  bool ok = CloseStream(run.infile);
  // The log is closed even if the INFILE failed. The data file is replaced after both closed well,
  // with the bytes BeginRun read.
  ok = CloseStream(run.log) && ok;
  return ok && (!run.options.lean || ReplaceFile(run.options.datafile, run.datafile));
}

}  // namespace floors
