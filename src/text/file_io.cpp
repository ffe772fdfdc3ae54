#include "text/file_io.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/errors.h"
#include "platform/large_block.h"
#include "platform/text_encoding.h"

namespace varnel {
namespace {

constexpr size_t kWriteBuffer = 65536;

[[noreturn]] void FailOpen(const std::string& path, const std::string& reason) {
  throw Exception("Cannot open file \"" + path + "\". " + reason);
}

[[noreturn]] void FailCreate(const std::string& path, const std::string& reason) {
  throw Exception("Cannot create file \"" + path + "\". " + reason);
}

[[noreturn]] void FailWrite(const std::string& name, int error) {
  throw Exception("Stream write error \"" + name + "\". " + std::strerror(error));
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// ---- temporary files and the signals that end the program ----------------

// The temporary files being written, for the signal handler. A slot holds the
// name while the file exists; the handler only reads the slots and unlinks.
std::array<std::atomic<const char*>, 4> gTemporaries{};
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

void RemoveTemporariesAndEnd(int signal) {
  for (const std::atomic<const char*>& slot : gTemporaries) {
    if (const char* name = slot.load()) unlink(name);
  }
  // The handler was reset to the default on entry; the signal, blocked while
  // the handler runs, ends the program as soon as the handler returns.
  raise(signal);
}

// Keeps the ending signals from arriving while a temporary file is created or
// removed, so that it never exists without its slot.
class TSignalsHeld {
 public:
  TSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

void RegisterTemporary(const char* name) {
  for (std::atomic<const char*>& slot : gTemporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, name)) return;
  }
  // More files at once than slots: this one is still removed on every other way out.
}

void UnregisterTemporary(const char* name) {
  for (std::atomic<const char*>& slot : gTemporaries) {
    const char* expected = name;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

// A name for the temporary file beside `target`: hidden, after the target, but
// never longer than a file name may be, so that any name the target may have works.
std::string TemporaryName(const std::filesystem::path& target) {
  constexpr size_t kNameMax = 255;
  constexpr std::string_view kSuffix = ".varnel-";
  constexpr size_t kRandom = 6;
  std::string name = target.filename().string();
  name.resize(std::min(name.size(), kNameMax - 1 - kSuffix.size() - kRandom));
  std::array<unsigned char, kRandom> random{};
  if (getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    // The name need only be unlikely to be taken; O_EXCL catches the rest.
    for (size_t i = 0; i < kRandom; ++i) random[i] = static_cast<unsigned char>(rand());
  }
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(kSuffix);
  for (const unsigned char value : random) suffix += kLetters[value % kLetters.size()];
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  return folder + "/." + name + suffix;
}

// ---- which file a name means ---------------------------------------------

// The descriptor a name stands for: /dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N and /proc/self/fd/N (also by the program's own process id).
std::optional<int> DescriptorOfName(const std::string& absolute) {
  if (absolute == "/dev/stdin") return 0;
  if (absolute == "/dev/stdout") return 1;
  if (absolute == "/dev/stderr") return 2;
  std::string number;
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                   std::string("/proc/thread-self/fd/"),
                                   "/proc/" + std::to_string(getpid()) + "/fd/"}) {
    if (absolute.rfind(prefix, 0) == 0) number = absolute.substr(prefix.size());
  }
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(number);
}

// What a name finally refers to.
struct TResolved {
  std::string path;          // the file, symbolic links followed
  std::optional<int> stream;  // or the descriptor the name stands for
};

// True when the kernel, with fs.protected_symlinks on as Debian has it, would
// refuse to follow the link: it lies in a sticky folder that everybody may
// write, and neither the follower nor the folder's owner owns it. Checked
// whatever the setting, since a link planted there is the attack it guards
// against.
bool ProtectedLink(const std::filesystem::path& link, uid_t linkOwner) {
  const std::string folder = link.has_parent_path() ? link.parent_path().string() : ".";
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return false;
  const bool open = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return open && linkOwner != geteuid() && linkOwner != info.st_uid;
}

// Follows the symbolic links of a name, so that the file they lead to is
// replaced and the links stay; a link to a file not there yet leads to the
// file to create.
TResolved ResolveLinks(const std::string& fileName, const std::string& display) {
  std::filesystem::path current(AbsolutePath(fileName));
  for (int hops = 0;; ++hops) {
    if (const std::optional<int> fd = DescriptorOfName(current.lexically_normal().string())) {
      if (fcntl(*fd, F_GETFD) < 0) FailCreate(display, std::strerror(ENOENT));
      return TResolved{{}, fd};
    }
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (hops == 40) FailCreate(display, std::strerror(ELOOP));
    if (ProtectedLink(current, info.st_uid)) FailCreate(display, std::strerror(EACCES));
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) FailCreate(display, error.message());
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(current, error);
  return TResolved{error ? current.string() : resolved.string(), std::nullopt};
}

}  // namespace

std::string AbsolutePath(const std::string& fileName) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
  return error ? fileName : absolute.lexically_normal().string();
}

std::string QuotedName(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size());
  const char* const end = name.data() + name.size();
  for (const char* p = name.data(); p < end;) {
    const auto byte = static_cast<unsigned char>(*p);
    char escape[8];
    if (byte >= 0x80) {
      // A C1 control in UTF-8 (U+0080 to U+009F), or a byte of no UTF-8
      // character (a lone 0x9B is an escape of its own on some terminals),
      // is shown as its value; any other character as it is.
      const TUtf8Sequence sequence = DecodeUtf8(p, end);
      if (sequence.length == 0) {
        std::snprintf(escape, sizeof escape, "\\x%02X", byte);
        quoted += escape;
        ++p;
      } else if (sequence.character <= 0x9F) {
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(sequence.character));
        quoted += escape;
        p += sequence.length;
      } else {
        quoted.append(p, sequence.length);
        p += sequence.length;
      }
      continue;
    }
    ++p;
    if (byte >= 0x20 && byte != 0x7F) {
      quoted += static_cast<char>(byte);
    } else if (byte == '\n') {
      quoted += "\\n";
    } else if (byte == '\r') {
      quoted += "\\r";
    } else if (byte == '\t') {
      quoted += "\\t";
    } else {
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    }
  }
  return quoted;
}

namespace {

// The descriptor's bytes up to its end, `limit` at most; the block is first
// sized for `expected` bytes (none: a few pages). Pieces are whole pages, as
// some of the system's files accept no others. A descriptor with nothing to
// read yet (a non-blocking one, or a FIFO whose writer has not come) is waited
// on. A failure goes to `fail` with the system's error number; it does not
// return.
constexpr size_t kPage = 4096;
template <class Fail>
std::string ReadDescriptor(int fd, size_t expected, size_t limit, bool stream, Fail fail) {
  std::string data;
  try {
    data.reserve(LargeBlockRequest(std::max(expected, 16 * kPage) + 1) - 1);
  } catch (const std::bad_alloc&) {
    fail(ENOMEM);
  }
  AdviseLargeBlock(data.data(), data.capacity());
  data.resize(std::min(limit, expected > 0 ? expected : 16 * kPage));
  size_t filled = 0;
  // A FIFO opened before its writer reads as ended until the writer comes:
  // a stream is waited on before it is first read.
  bool wait = stream;
  while (filled < limit) {
    if (wait) {
      struct pollfd ready = {fd, POLLIN, 0};
      if (poll(&ready, 1, -1) < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      wait = false;
    }
    if (filled == data.size()) data.resize(std::min(limit, 2 * data.size()));
    const ssize_t got = read(fd, data.data() + filled, data.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        wait = true;
        continue;
      }
      fail(errno);
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  data.resize(filled);
  return data;
}

// The text of an open descriptor: a regular file as large as it is from
// `offset` on, refused at once beyond kLargestText (one without a size up to
// kLargestUnsizedText); anything else (a pipe, FIFO, socket or device) as a
// stream to its end, up to kLargestText.
template <class Fail>
std::string ReadOpenDescriptor(int fd, off_t offset, Fail fail) {
  struct stat info {};
  if (fstat(fd, &info) != 0) fail(errno);
  if (S_ISDIR(info.st_mode)) fail(EISDIR);
  if (!S_ISREG(info.st_mode)) {
    std::string data = ReadDescriptor(fd, 0, kLargestText + kPage, true, fail);
    if (data.size() > kLargestText) fail(EFBIG);
    return data;
  }
  const auto remaining = static_cast<std::uintmax_t>(std::max<off_t>(info.st_size - offset, 0));
  if (remaining > kLargestText) fail(EFBIG);
  // A file that grows while it is read is read as large as it was; a file
  // without a size is read until it ends or passes its limit.
  const auto size = static_cast<size_t>(remaining);
  std::string data = ReadDescriptor(fd, size, size > 0 ? size : kLargestUnsizedText + kPage, false, fail);
  if (size == 0 && data.size() > kLargestUnsizedText) fail(EFBIG);
  return data;
}

// Where a descriptor's own reading stands: the text of a descriptor the
// program was given starts there.
off_t CurrentOffset(int fd) {
  const off_t offset = lseek(fd, 0, SEEK_CUR);
  return offset < 0 ? 0 : offset;
}

}  // namespace

std::string ReadWholeFile(const std::string& fileName) {
  const std::string absolute = AbsolutePath(fileName);
  const std::string path = QuotedName(absolute);
  const auto fail = [&](int error) { FailOpen(path, std::strerror(error)); };
  // A name of a descriptor the program was given (/dev/stdin, or /dev/fd/63 of
  // a process substitution) reads that descriptor, from where it stands.
  if (const std::optional<int> fd = DescriptorOfName(absolute); fd && fcntl(*fd, F_GETFD) >= 0) {
    return ReadOpenDescriptor(*fd, CurrentOffset(*fd), fail);
  }
  // Non-blocking, so that opening a FIFO does not wait for its writer; reading
  // it does.
  const FdCloser file{open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) fail(errno);
  return ReadOpenDescriptor(file.fd, 0, fail);
}

std::string ReadStandardInput() {
  const auto fail = [](int error) {
    throw Exception(std::string("Cannot read standard input. ") + std::strerror(error));
  };
  return ReadOpenDescriptor(STDIN_FILENO, CurrentOffset(STDIN_FILENO), fail);
}

void WriteToDescriptor(int fd, std::string_view bytes, const std::string& name) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) FailWrite(name, errno);
    if (written == 0) FailWrite(name, EIO);
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void RemoveTemporaryFilesOnSignals() {
  for (const int signal : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(signal, &action, nullptr);
  }
}

TFileReplacer::TFileReplacer(const std::string& fileName) : display_(QuotedName(AbsolutePath(fileName))) {
  const TResolved resolved = ResolveLinks(fileName, display_);
  buffer_.reserve(kWriteBuffer);
  if (resolved.stream) {
    fd_ = *resolved.stream;
    stream_ = true;
    return;
  }
  target_ = resolved.path;
  struct stat old {};
  exists_ = stat(target_.c_str(), &old) == 0;
  // Only a name that is not there yet may be created: a loop of links, say,
  // would otherwise be replaced by the page.
  if (!exists_ && errno != ENOENT) FailCreate(display_, std::strerror(errno));
  if (exists_ && S_ISDIR(old.st_mode)) FailCreate(display_, std::strerror(EISDIR));
  if (exists_ && !S_ISREG(old.st_mode)) FailCreate(display_, "Not a regular file");
  // A file the caller may not write is not replaced, as the shell and cp refuse it.
  if (exists_ && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    FailCreate(display_, std::strerror(errno));
  }
  CreateTemporary();
  if (exists_) KeepWhatBelongsToTheTarget();
}

TFileReplacer::~TFileReplacer() {
  if (stream_) return;
  if (fd_ >= 0) close(fd_);
  RemoveTemporary();
}

void TFileReplacer::CreateTemporary() {
  const TSignalsHeld held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = TemporaryName(target_);
    // Mode 0666: the kernel applies the umask, or the folder's default ACL.
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    FailCreate(display_, std::strerror(error));
  }
  RegisterTemporary(temp_.c_str());
}

void TFileReplacer::RemoveTemporary() {
  if (temp_.empty()) return;
  const TSignalsHeld held;
  unlink(temp_.c_str());
  UnregisterTemporary(temp_.c_str());
  temp_.clear();
}

void TFileReplacer::KeepWhatBelongsToTheTarget() {
  struct stat old {};
  if (stat(target_.c_str(), &old) != 0) return;
  // Each step is best effort, as for cp -p: where the system refuses one (an
  // ordinary user cannot give a file away), the page is still written.
  // The owner first: changing it clears the set-user-ID bits set afterwards.
  (void)fchown(fd_, old.st_uid, old.st_gid);
  if (perm_copy_file(target_.c_str(), temp_.c_str(), nullptr) != 0) (void)fchmod(fd_, old.st_mode & 07777);
  (void)attr_copy_file(target_.c_str(), temp_.c_str(), nullptr, nullptr);
}

void TFileReplacer::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() <= kWriteBuffer) {
    buffer_.append(bytes);
    return;
  }
  Flush();
  if (bytes.size() >= kWriteBuffer) {
    WriteToDescriptor(fd_, bytes, display_);
  } else {
    buffer_.append(bytes);
  }
}

void TFileReplacer::Commit() {
  Flush();
  if (stream_) return;
  // On disk before the rename and the rename on disk after it, so that even a
  // power loss leaves the new page or the old file, never an empty one.
  if (fsync(fd_) != 0) FailWrite(display_, errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) FailWrite(display_, errno);
  if (rename(temp_.c_str(), target_.c_str()) != 0) FailCreate(display_, std::strerror(errno));
  {
    const TSignalsHeld held;
    UnregisterTemporary(temp_.c_str());
    temp_.clear();
  }
  const std::filesystem::path target(target_);
  const FdCloser folder{open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // The page is in place; a folder that cannot be flushed changes nothing for it.
  if (folder.fd >= 0) (void)fsync(folder.fd);
}

void TFileReplacer::WriteAt(std::string_view bytes, size_t offset) {
  const char* const start = bytes.data();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = pwrite(fd_, start + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) FailWrite(display_, errno);
    if (written == 0) FailWrite(display_, EIO);
    done += static_cast<size_t>(written);
  }
  // Only a hint, and only for the pages the bytes fill whole: a page on its
  // way to the disk cannot be written again until it is there, and the bytes
  // beside them (the page's front, written last) may come later. Where the
  // hint is refused, Commit's flush does all the work.
  const size_t first = (offset + kPage - 1) / kPage * kPage;
  const size_t end = (offset + bytes.size()) / kPage * kPage;
  if (first < end) {
    (void)sync_file_range(fd_, static_cast<off_t>(first), static_cast<off_t>(end - first), SYNC_FILE_RANGE_WRITE);
  }
}

void TFileReplacer::Truncate(size_t size) {
  while (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) FailWrite(display_, errno);
  }
}

void TFileReplacer::Flush() {
  if (buffer_.empty()) return;
  WriteToDescriptor(fd_, buffer_, display_);
  buffer_.clear();
}

}  // namespace varnel
