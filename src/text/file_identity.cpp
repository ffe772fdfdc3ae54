// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/file_identity.h"

#include <sys/stat.h>

namespace varnel {
namespace {

// Only the file-type bits of st_mode are kept, so a change of permissions leaves the identity as
// it was.
TFileIdentity IdentityOf(const struct stat& info) {
  return TFileIdentity{info.st_dev, info.st_ino, static_cast<mode_t>(info.st_mode & S_IFMT)};
}

}  // namespace

std::optional<TFileIdentity> IdentityOfName(const std::string& fileName) {
  struct stat info {};
  // stat follows symbolic links, so a link and its target give one identity; any failure gives
  // none.
  if (stat(fileName.c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

std::optional<TFileIdentity> IdentityOfDescriptor(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

bool WritingOverwrites(const TFileIdentity& output, const TFileIdentity& input) {
  return output.SameFile(input) && output.type != S_IFCHR && output.type != S_IFSOCK;
}

}  // namespace varnel
