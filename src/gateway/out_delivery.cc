/*
 * Hands a finished message on in one of three ways: as a file renamed into a Maildir, through a
 * pipe to a child program, or as a file linked into a folder under a free name. Both file ways use
 * MaildirName and WriteNewFile, so the bytes are complete and flushed under a temporary name
 * before the final name appears. Where a reason comes from errno, it is built before any cleanup
 * call can overwrite that value.
 */
#include "gateway/out_delivery.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "gateway/turn_files.h"

namespace gateway {

namespace {

std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool MakeDir(const std::string& dir, std::string& error) {
  // EEXIST counts as success without a look at what stands there, so a plain file of that name
  // shows up only when something is opened inside it.
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return true;
  error = Reason(dir + ": cannot be made");
  return false;
}

// Creates path exclusively and writes bytes to disk; nothing is left behind on failure.
bool WriteNewFile(const std::string& path, std::string_view bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = Reason(path + ": cannot be made");
    return false;
  }
  const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (!written) error = Reason(path + ": cannot be written");
  // A failed write already has its reason, so a close error is reported only when everything
  // before it went well.
  if (::close(fd) != 0 && written) {
    error = Reason(path + ": cannot be written");
    ::unlink(path.c_str());
    return false;
  }
  if (!written) ::unlink(path.c_str());
  return written;
}

// The host part of a Maildir name, with "/" and ":" written as the rules say.
std::string MaildirHost() {
  // One byte is held back from gethostname and stays zero, so a name cut to 255 bytes still ends
  // properly.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::strcpy(host, "localhost");
  std::string out;
  for (const char* c = host; *c != '\0'; ++c) {
    if (*c == '/') {
      out += "\\057";
    } else if (*c == ':') {
      out += "\\072";
    } else {
      out += *c;
    }
  }
  return out;
}

std::string MaildirName() {
  // The counter keeps apart the names one process makes within the same microsecond, the process
  // id those of different processes. At 5.000042 seconds, process 77 gets "5.M42P77Q1." plus the
  // host on its first call.
  static unsigned counter = 0;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - seconds);
  return std::to_string(seconds.count()) + ".M" + std::to_string(micros.count()) + "P" +
         std::to_string(::getpid()) + "Q" + std::to_string(++counter) + "." + MaildirHost();
}

// Works on the first 64 bytes only. The underscore put before a leading dot rules out "." and ".."
// as well as hidden files: "../a b" becomes "_.._a_b", and an empty name becomes "_".
std::string SafeName(std::string_view name) {
  std::string out;
  for (const char c : name.substr(0, 64)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-';
    out += plain ? c : '_';
  }
  if (out.empty() || out.front() == '.') out.insert(out.begin(), '_');
  return out;
}

// A write to a program that has stopped reading must give EPIPE, not end us.
struct IgnoredSigpipe {
  struct sigaction old {};
  IgnoredSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old);
  }
  ~IgnoredSigpipe() { ::sigaction(SIGPIPE, &old, nullptr); }
  IgnoredSigpipe(const IgnoredSigpipe&) = delete;
  IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;
};

}  // namespace

bool DeliverToMaildir(const std::string& maildir, std::string_view message, std::string& error) {
  // The Maildir itself must come first, since mkdir makes no missing parents.
  for (const std::string& dir : {maildir, maildir + "/tmp", maildir + "/new", maildir + "/cur"}) {
    if (!MakeDir(dir, error)) return false;
  }
  const std::string name = MaildirName();
  const std::string tmp = maildir + "/tmp/" + name;
  const std::string done = maildir + "/new/" + name;
  if (!WriteNewFile(tmp, message, error)) return false;
  if (::rename(tmp.c_str(), done.c_str()) != 0) {
    error = Reason(done + ": cannot be made");
    ::unlink(tmp.c_str());
    return false;
  }
  // The file's own fsync does not cover its new directory entry, so the directory is synced too;
  // on failure here the message already stands in new/.
  if (!SyncPath(maildir + "/new")) {
    error = Reason(maildir + "/new: cannot be written to disk");
    return false;
  }
  return true;
}

bool DeliverBySendmail(const std::string& program, const std::string& from,
                       const std::string& address, std::string_view message, std::string& error) {
  const IgnoredSigpipe ignored;
  std::vector<std::string> args = {program, "-i", "-f", from, "--", address};
  // These pointers lead into the strings of args, which must stay unchanged until exec. Building
  // them before the fork leaves the child nothing to allocate.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec matters for the write end: a copy left open in the program would keep it from
  // ever seeing the end of its input.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = Reason("no pipe to " + program);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = Reason(program + ": cannot be started");
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so the child goes back to the default before it
    // becomes the program.
    struct sigaction dflt {};
    dflt.sa_handler = SIG_DFL;
    sigemptyset(&dflt.sa_mask);
    ::sigaction(SIGPIPE, &dflt, nullptr);
    if (::dup2(pipeFds[0], STDIN_FILENO) < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
      ::_exit(127);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[0]);
  const bool handedOver = WriteAll(pipeFds[1], message);
  // Saved because close and waitpid may change errno before the reason is built. The write end
  // must be closed before the wait, or a program reading to the end of its input would never
  // finish.
  const int writeErrno = errno;
  ::close(pipeFds[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = Reason(program + ": lost");
      return false;
    }
  }
  if (WIFSIGNALED(status)) {
    error = program + ": ended by signal " + std::to_string(WTERMSIG(status));
    return false;
  }
  // Looked at before handedOver, because a program that gives up early often causes the short
  // write itself and its status says more. A failed exec arrives here as 127.
  if (WEXITSTATUS(status) != 0) {
    error = program + ": exit status " + std::to_string(WEXITSTATUS(status));
    return false;
  }
  if (!handedOver) {
    errno = writeErrno;
    error = Reason(program + ": did not take the whole message");
    return false;
  }
  return true;
}

bool KeepFile(const std::string& dir, std::string_view name, std::string_view bytes,
              std::string& keptAs, std::string& error) {
  if (!MakeDir(dir, error)) return false;
  const std::string base = SafeName(name);
  // The temporary file lies in dir because a hard link cannot cross file systems. Its leading dot
  // keeps it apart from the names SafeName gives.
  const std::string tmp = dir + "/.tmp-" + MaildirName();
  if (!WriteNewFile(tmp, bytes, error)) return false;
  // link() and not rename(): it refuses a name that is taken.
  for (int n = 1; n < 10000; ++n) {
    keptAs = n == 1 ? base : base + "-" + std::to_string(n);
    if (::link(tmp.c_str(), (dir + "/" + keptAs).c_str()) == 0) {
      ::unlink(tmp.c_str());
      SyncPath(dir);
      return true;
    }
    // Only a taken name is worth another number; any other error would meet the next name too.
    if (errno != EEXIST) break;
  }
  error = Reason(dir + "/" + keptAs + ": cannot be made");
  ::unlink(tmp.c_str());
  return false;
}

}  // namespace gateway
