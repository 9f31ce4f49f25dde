/*
 * Finds the daemon's program, runs it as a child with its console output in a file, and judges
 * from the text of such a file whether the run ended whole. The parent appends the status line
 * once the child has ended, and the judging code searches for the same prefix, so writer and
 * reader must change together. Nothing is kept in memory between the two, which lets another
 * process judge the run.
 */
#include "gateway/turn_daemon.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "gateway/turn_files.h"

namespace gateway {

namespace {

constexpr std::string_view kStatusPrefix = "tallyrix-mail: ";

std::string OwnDirectory() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  const std::string self(buffer, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/'));
}

void WriteRaw(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Runs in the forked child and leaves through _exit, so that the stdio buffers copied from the
// parent are not flushed a second time. A failure here reaches the parent as exit status 127,
// which RunEndedWhole counts as not whole.
[[noreturn]] void ExecDaemon(const std::string& program, const std::string& box,
                             const std::vector<std::string>& arguments, int consoleFd, int keepFd) {
  if (::dup2(consoleFd, STDOUT_FILENO) < 0 || ::dup2(consoleFd, STDERR_FILENO) < 0) _exit(127);
  // Clears close-on-exec. The flock belongs to the open file that parent and child share, so it
  // lasts while the daemon keeps this descriptor.
  if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
  if (::chdir(box.c_str()) != 0) {
    WriteRaw(STDERR_FILENO, "tallyrix-mail: cannot enter the box\n");
    _exit(127);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (program.find('/') != std::string::npos) {
    ::execv(program.c_str(), argv.data());
  } else {
    ::execvp(program.c_str(), argv.data());
  }
  WriteRaw(STDERR_FILENO, "tallyrix-mail: cannot start the daemon\n");
  _exit(127);
}

// The views point into text, which must outlive them; "a\r\nb" gives "a" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string DaemonProgram(const GatewayOptions& options) {
  if (!options.tallyrix.empty()) return options.tallyrix;
  const std::string dir = OwnDirectory();
  if (!dir.empty()) {
    const std::string beside = dir + "/tallyrix";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "tallyrix";
}

bool RunDaemon(const std::string& program, const std::string& box,
               const std::vector<std::string>& arguments, const std::string& consolePath,
               int keepFd, std::string& error) {
  const int consoleFd =
      ::open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (consoleFd < 0) {
    error = "cannot create " + consolePath + ": " + std::strerror(errno);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot start the daemon: ") + std::strerror(errno);
    ::close(consoleFd);
    return false;
  }
  if (pid == 0) ExecDaemon(program, box, arguments, consoleFd, keepFd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      // No wait status is negative here, so -1 marks a child whose end could not be learned.
      status = -1;
      break;
    }
  }
  std::string line(kStatusPrefix);
  if (status >= 0 && WIFEXITED(status)) {
    line += "exit status " + std::to_string(WEXITSTATUS(status));
  } else if (status >= 0 && WIFSIGNALED(status)) {
    line += "signal " + std::to_string(WTERMSIG(status));
  } else {
    line += "lost";
  }
  // The leading newline puts the status at the start of a line even when the daemon's last output
  // did not end one; the prefix is matched only there.
  WriteRaw(consoleFd, "\n" + line + "\n");
  const bool synced = ::fsync(consoleFd) == 0;
  if (::close(consoleFd) != 0 || !synced) {
    error = "cannot store the daemon's console output in " + consolePath;
    return false;
  }
  return true;
}

bool RunEndedWhole(std::string_view console) {
  bool outfileRead = false;
  bool logClosed = false;
  bool aborted = false;
  std::string_view status;
  for (const std::string_view line : Lines(console)) {
    if (line == " - Outfile gelesen") outfileRead = true;
    if (line.starts_with(" schließe Logfile ")) logClosed = true;
    if (line.starts_with(" * Programmabbruch")) aborted = true;
    if (line.starts_with(kStatusPrefix)) status = line.substr(kStatusPrefix.size());
  }
  // A status line, when present, outweighs the abort line. An aborted run that exited with 0
  // before reading the OUTFILE is still refused, since outfileRead stays false.
  const bool exitedWell = status.empty() ? !aborted : status == "exit status 0";
  return exitedWell && outfileRead && logClosed;
}

}  // namespace gateway
