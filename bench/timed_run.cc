#include "bench/timed_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>

extern char** environ;

namespace bench {

double TimedRun(const std::string& dir, std::vector<std::string> args, long* peakKilobytes) {
  using Clock = std::chrono::steady_clock;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int status = -1;
  const Clock::time_point start = Clock::now();
  // The child starts as a view of this process's memory, and its peak counts this
  // process's peak so far: that is brought down to what it holds now.
  if (peakKilobytes != nullptr) std::ofstream("/proc/self/clear_refs") << "5";
  rusage usage{};
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    wait4(pid, &status, 0, &usage);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (peakKilobytes != nullptr) *peakKilobytes = usage.ru_maxrss;
  return status == 0 ? seconds : -1.0;
}

std::size_t MailsInInfile(const std::string& path) {
  std::ifstream infile(path, std::ios::binary);
  std::size_t mails = 0;
  for (std::string line; std::getline(infile, line);) {
    if (line.starts_with('#')) ++mails;
  }
  return mails;
}

}  // namespace bench
