#pragma once
// Whole-file reading and safe replacement of files, with the messages users see.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel {

// The absolute form of a file name, as messages show it.
std::string AbsolutePath(const std::string& fileName);

// A file name as a one-line message shows it: control characters are written
// as escapes (\n, \t, \x1B...), so that a hostile name can neither break the
// line nor drive a terminal.
std::string QuotedName(std::string_view name);

// The largest file ReadWholeFile takes. Lines and columns are counted in int;
// the margin leaves room for the lines a page adds around the text.
inline constexpr std::size_t kLargestText = (std::size_t{1} << 31) - 65536;

// Reads a regular file whole: as many bytes as its size said when it was
// opened, or, for a file that gives no size (as /proc's files do), up to its
// end. Fails with "Cannot open file "<path>". <reason>", the reason "File too
// large" beyond kLargestText.
std::string ReadWholeFile(const std::string& fileName);

// Writes every byte to the descriptor as a stream, at its current position.
// Fails with "Stream write error "<name>". <reason>".
void WriteToDescriptor(int fd, std::string_view bytes, const std::string& name);

// Makes the signals that end the program (SIGINT, SIGTERM, SIGHUP, SIGXFSZ)
// remove the temporary file of a TFileReplacer first; the program then ends as
// the signal would have ended it. Signals the program ignores stay ignored.
void RemoveTemporaryFilesOnSignals();

// Replaces a file through a temporary file beside it, renamed over the target
// by Commit only when every byte is written and flushed to disk. Until then,
// and after any failure, the old file stays exactly as it was; the temporary
// file is removed. The new file keeps the old one's owner, group, permissions,
// access control list and extended attributes; a new file gets what the
// folder's default ACL and the umask give. A symbolic link is followed where
// the kernel would follow it for open, and stays a link. A name of an open
// descriptor (/dev/stdout, /proc/self/fd/N) is written to as a stream.
class TFileReplacer {
 public:
  // Fails with "Cannot create file "<path>". <reason>".
  explicit TFileReplacer(const std::string& fileName);
  ~TFileReplacer();
  TFileReplacer(const TFileReplacer&) = delete;
  TFileReplacer& operator=(const TFileReplacer&) = delete;

  // Buffered; large pieces go straight to the file. Fails with
  // "Stream write error "<path>". <reason>".
  void Write(std::string_view bytes);
  // Flushes to disk, closes and renames over the target.
  void Commit();

 private:
  void CreateTemporary();
  void RemoveTemporary();
  void KeepWhatBelongsToTheTarget();
  void Flush();

  std::string target_;   // the path to replace, symbolic links resolved
  std::string display_;  // the absolute name for messages
  std::string temp_;
  int fd_ = -1;
  bool stream_ = false;  // fd_ is a descriptor the program was given
  bool exists_ = false;  // the target is there to be replaced
  std::string buffer_;
};

}  // namespace varnel
