// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the varnel program as a user would, and looks at what it left behind.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_files.h"

extern char** environ;

namespace varnel::testing {

struct RunResult {
  int status = -1;  // exit status, or 128 + the signal that ended it
  bool hung = false;
  std::string out;
  std::string err;
};

// A user and group to run the program as, so that a test run by root can see
// what a file's permissions do to everybody else.
struct RunAs {
  uid_t uid;
  gid_t gid;
};

// How to start the program, beyond its arguments.
struct RunOptions {
  std::optional<RunAs> as;
  std::string program = VARNEL_PROGRAM;
  // Standard output: captured unless it goes to this file, opened for appending
  // (a device such as /dev/full included), or is closed.
  std::string stdoutFile;
  bool stdoutClosed = false;
  rlim_t fileSizeLimit = RLIM_INFINITY;
  // SIGXFSZ ignored: a write past the limit then fails with EFBIG.
  bool fileSizeSignalIgnored = false;
  // NAME=value entries added to the environment, DISPLAY among them.
  std::vector<std::string> environment;
  // Standard input, when not the test's own: a descriptor the child takes.
  int stdinFd = -1;
};

// Starts the program in `dir` with no display, so the clipboard is the
// in-process one (unless the options name a display).
inline pid_t StartVarnel(const TempDir& dir, const std::vector<std::string>& arguments, const RunOptions& options = {}) {
  const std::string outFile = options.stdoutFile.empty() ? dir.File(".stdout") : options.stdoutFile;
  const int outFlags = options.stdoutFile.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_APPEND;
  const std::string errFile = dir.File(".stderr");
  const std::string folder = dir.Path().string();

  // Everything the child needs is built before the fork: after it, only calls
  // that are safe between fork and exec.
  std::vector<std::string> args = {options.program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  std::vector<std::string> dropped = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
  for (const std::string& added : options.environment) dropped.push_back(added.substr(0, added.find('=') + 1));
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (std::none_of(dropped.begin(), dropped.end(), [&](const std::string& name) { return entry.rfind(name, 0) == 0; })) {
      env.push_back(entry);
    }
  }
  env.insert(env.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const struct rlimit fileSize = {options.fileSizeLimit, options.fileSizeLimit};

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outFile.c_str(), outFlags, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) _exit(125);
    if (options.stdoutClosed) close(1);
    if (options.stdinFd >= 0 && dup2(options.stdinFd, 0) < 0) _exit(125);
    const struct rlimit noCore = {0, 0};  // a signal that dumps core leaves no file in the folder
    setrlimit(RLIMIT_CORE, &noCore);
    if (options.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &fileSize) != 0) _exit(125);
    if (options.fileSizeSignalIgnored) signal(SIGXFSZ, SIG_IGN);
    const std::optional<RunAs>& as = options.as;
    if (as && (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0)) _exit(125);
    execve(options.program.c_str(), argv.data(), envp.data());
    _exit(126);
  }
  return pid;
}

// Waits for a program started by StartVarnel. A run that has not ended after a
// generous while (`patience`) is killed and reported as hung rather than
// holding up the whole test run.
inline RunResult FinishVarnel(const TempDir& dir, pid_t pid,
                              std::chrono::seconds patience = std::chrono::minutes(5)) {
  RunResult result;
  if (pid > 0) {
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > giveUp) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.hung = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = ReadFile(dir.File(".stdout"));
  result.err = ReadFile(dir.File(".stderr"));
  std::filesystem::remove(dir.File(".stdout"));
  std::filesystem::remove(dir.File(".stderr"));
  return result;
}

inline RunResult RunVarnel(const TempDir& dir, const std::vector<std::string>& arguments, const RunOptions& options) {
  return FinishVarnel(dir, StartVarnel(dir, arguments, options));
}

inline RunResult RunVarnel(const TempDir& dir, const std::vector<std::string>& arguments,
                           std::optional<RunAs> as = std::nullopt) {
  RunOptions options;
  options.as = as;
  return RunVarnel(dir, arguments, options);
}

// A folder's entries with what each is: a file's bytes, a link's target, or
// the kind of anything else. Two snapshots differ when a file was written,
// changed, replaced by another kind or left behind.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path& path = entry.path();
    std::string what;
    if (entry.is_symlink()) {
      what = "link to " + fs::read_symlink(path).string();
    } else if (entry.is_regular_file()) {
      what = "file: " + ReadFile(path.string());
    } else if (entry.is_directory()) {
      what = "folder";
    } else {
      what = "special file";
    }
    entries[path.filename().string()] = what;
  }
  return entries;
}

}  // namespace varnel::testing
