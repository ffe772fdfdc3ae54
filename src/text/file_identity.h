// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which file a name or a descriptor is, so that a page is never written over
// the text it is made of.

#include <sys/types.h>

#include <optional>
#include <string>

namespace varnel {

struct TFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t type = 0;  // the S_IFMT bits: S_IFREG, S_IFIFO...

  bool SameFile(const TFileIdentity& other) const { return device == other.device && inode == other.inode; }
};

// The file a name leads to, symbolic links and names of descriptors
// (/dev/stdout, /proc/self/fd/N) followed; none where there is no such file
// yet, or it cannot be looked at (opening it then says why).
std::optional<TFileIdentity> IdentityOfName(const std::string& fileName);

// The file open on a descriptor; none for one that is closed.
std::optional<TFileIdentity> IdentityOfDescriptor(int fd);

// True when writing a page to `output` would change the text read from
// `input`: they are one file, and one that keeps what it is given (a regular
// file, a FIFO or pipe, which would give the page back as the text, a block
// device). A terminal, /dev/null or a socket gives what another writes, not
// what it was given, so the same one on both sides loses nothing.
bool WritingOverwrites(const TFileIdentity& output, const TFileIdentity& input);

}  // namespace varnel
