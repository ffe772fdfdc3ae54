// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/install_layout.h"

#include <unistd.h>

#include <filesystem>

namespace varnel {
namespace {

// A folder given relative to the running program's folder, which comes from the
// kernel rather than argv[0] (that may name a link, or nothing useful). Empty
// when the program's path cannot be read.
std::string BesideProgram(const char* relative) {
  char program[4096];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return {};
  const std::filesystem::path path(std::string(program, static_cast<size_t>(length)));
  return (path.parent_path() / relative).lexically_normal().string();
}

}  // namespace

std::string PrivateLibraryFolder() { return BesideProgram(VARNEL_LIBDIR_FROM_BINDIR); }

std::string GuideFolder() { return BesideProgram(VARNEL_GUIDEDIR_FROM_BINDIR); }

}  // namespace varnel
