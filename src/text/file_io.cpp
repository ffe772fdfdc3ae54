// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <functional>
#include <optional>

#include "platform/ending_signals.h"
#include "platform/errors.h"
#include "platform/large_block.h"
#include "platform/text_encoding.h"

namespace varnel {

// A temporary file's name as the signal handler sees it. A slot owns a copy of
// the name, so that the handler never reads memory a writer frees; it is
// claimed by one writer at a time and never freed, so that the handler may
// walk the slots whatever the writers do. There are as many as writers have
// ever been at once.
struct TTemporarySlot {
  enum : int { kFree, kClaimed, kCreating, kNamed, kRemoving };
  // kClaimed: a writer owns the slot and may change the name; kCreating: the
  // writer is creating the file of that name; kNamed: the name is a file to
  // remove on a signal; kRemoving: a handler is removing it, and the program
  // is about to end.
  std::atomic<int> state{kClaimed};
  TTemporarySlot* next = nullptr;
  char name[PATH_MAX] = {};
};

namespace {

constexpr size_t kWriteBuffer = 65536;

constexpr const char* kNotRegularFile = "Not a regular file";

[[noreturn]] void FailOpen(const std::string& path, const std::string& reason) {
  throw Exception("Cannot open file \"" + path + "\". " + reason);
}

[[noreturn]] void FailCreate(const std::string& path, const std::string& reason) {
  throw Exception("Cannot create file \"" + path + "\". " + reason);
}

// A write past the file-size limit raises SIGXFSZ in the thread that made it.
// In a thread that holds the ending signals back it would stay pending there
// for good; it is sent to the process instead, whose main thread ends it as
// the signal does: temporary files removed. Where it is ignored, the write's
// failure is all there is.
void PassOnFileSizeSignal() {
  sigset_t blocked;
  if (pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0 && sigismember(&blocked, SIGXFSZ) == 1) kill(getpid(), SIGXFSZ);
}

[[noreturn]] void FailWrite(const std::string& name, int error) {
  if (error == EFBIG) PassOnFileSizeSignal();
  if (error == EPIPE) throw EReaderGone("Stream write error \"" + name + "\". " + std::strerror(error));
  throw Exception("Stream write error \"" + name + "\". " + std::strerror(error));
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

// ---- temporary files and the signals that end the program ----------------

std::atomic<TTemporarySlot*> gSlots{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<TTemporarySlot*>::is_always_lock_free,
              "the signal handler reads the slots");

// Set by the first handler to run: from then on no writer creates a file.
std::atomic<bool> gEnding{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void RemoveTemporariesAndEnd(int signal) {
  // The interrupted code may be about to read errno; unlink must not change it.
  const int savedErrno = errno;
  gEnding = true;
  for (TTemporarySlot* slot = gSlots.load(); slot; slot = slot->next) {
    // A file being created is waited for: it is named within a system call.
    // Its writer checked gEnding after it began, or will see it set.
    int state = slot->state.load();
    while (state == TTemporarySlot::kCreating) state = slot->state.load();
    if (state == TTemporarySlot::kRemoving ||
        (state == TTemporarySlot::kNamed && slot->state.compare_exchange_strong(state, TTemporarySlot::kRemoving))) {
      unlink(slot->name);
    }
  }
  // The handler was reset to the default on entry; the signal, blocked while
  // the handler runs, ends the program as soon as the handler returns.
  raise(signal);
  errno = savedErrno;
}

// A thread that would create a file once a handler has begun waits for the
// end instead, which comes once the handler returns.
[[noreturn]] void AwaitTheEnd() {
  for (;;) pause();
}

TTemporarySlot& ClaimTemporarySlot() {
  for (TTemporarySlot* slot = gSlots.load(); slot; slot = slot->next) {
    int free = TTemporarySlot::kFree;
    if (slot->state.compare_exchange_strong(free, TTemporarySlot::kClaimed)) return *slot;
  }
  auto* slot = new TTemporarySlot;  // kept for the program's life, as the handler may read it
  slot->next = gSlots.load();
  while (!gSlots.compare_exchange_weak(slot->next, slot)) {
  }
  return *slot;
}

// Withdraws the name from the handler, once its file is gone or renamed.
void Unname(TTemporarySlot& slot) {
  int named = TTemporarySlot::kNamed;
  if (slot.state.compare_exchange_strong(named, TTemporarySlot::kClaimed) || named == TTemporarySlot::kClaimed) {
    return;
  }
  AwaitTheEnd();
}

// Creates a file through `create` (which returns -1 and sets errno where it
// fails) under the name, which is in the slot for the handler first, so that
// the file never exists without its slot. The calling thread holds the ending
// signals back, as the handler waits for a file being created. Fails with
// ENAMETOOLONG for a name longer than the system takes.
template <class Create>
int CreateNamed(TTemporarySlot& slot, const std::string& name, Create create) {
  Unname(slot);
  if (name.size() >= sizeof slot.name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(slot.name, name.c_str(), name.size() + 1);
  slot.state.store(TTemporarySlot::kCreating);
  if (gEnding) {
    // Out of the handler's way first: it waits for a file being created.
    slot.state.store(TTemporarySlot::kClaimed);
    AwaitTheEnd();
  }
  const int result = create();
  const int error = errno;
  slot.state.store(result >= 0 ? TTemporarySlot::kNamed : TTemporarySlot::kClaimed);
  errno = error;
  return result;
}

void ReleaseSlot(TTemporarySlot*& slot) {
  if (!slot) return;
  Unname(*slot);
  slot->state.store(TTemporarySlot::kFree);
  slot = nullptr;
}

std::atomic<bool> gUnnamedTemporaries{true};

// Gives the unnamed file open on `fd` the name `name`. Returns 0 or the
// system's error number.
int LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  int error = errno;
  if (error == ENOENT && access("/proc/self/fd", F_OK) != 0) {
    // Without /proc, only a caller with CAP_DAC_READ_SEARCH may name it.
    if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    error = errno;
  }
  return error;
}

// The standard descriptors that were closed when the program started, and
// that now hold /dev/null in their place.
std::array<std::atomic<bool>, 3> gClosedAtStart{};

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

bool ClosedAtStart(int fd) { return fd >= 0 && fd <= 2 && gClosedAtStart[static_cast<size_t>(fd)]; }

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
      if (ClosedAtStart(*fd)) FailCreate(display, std::strerror(EBADF));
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
std::string ReadOpenDescriptor(int fd, off_t offset, Fail fail, const std::function<void()>& opened) {
  struct stat info {};
  if (fstat(fd, &info) != 0) fail(errno);
  if (S_ISDIR(info.st_mode)) fail(EISDIR);
  if (!S_ISREG(info.st_mode)) {
    if (opened) opened();
    std::string data = ReadDescriptor(fd, 0, kLargestText + kPage, true, fail);
    if (data.size() > kLargestText) fail(EFBIG);
    return data;
  }
  const auto remaining = static_cast<std::uintmax_t>(std::max<off_t>(info.st_size - offset, 0));
  if (remaining > kLargestText) fail(EFBIG);
  if (opened) opened();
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

std::string ReadWholeFile(const std::string& fileName, const std::function<void()>& opened) {
  const std::string absolute = AbsolutePath(fileName);
  const std::string path = QuotedName(absolute);
  const auto fail = [&](int error) { FailOpen(path, std::strerror(error)); };
  // A name of a descriptor the program was given (/dev/stdin, or /dev/fd/63 of
  // a process substitution) reads that descriptor, from where it stands.
  if (const std::optional<int> fd = DescriptorOfName(absolute); fd && fcntl(*fd, F_GETFD) >= 0) {
    return ReadOpenDescriptor(*fd, CurrentOffset(*fd), fail, opened);
  }
  // Non-blocking, so that opening a FIFO does not wait for its writer; reading
  // it does.
  const FdCloser file{open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) fail(errno);
  return ReadOpenDescriptor(file.fd, 0, fail, opened);
}

void RequireRegularFile(const std::string& fileName) {
  struct stat info {};
  if (stat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    FailOpen(QuotedName(AbsolutePath(fileName)), kNotRegularFile);
  }
}

std::string ReadStandardInput(const std::function<void()>& opened) {
  const auto fail = [](int error) {
    throw Exception(std::string("Cannot read standard input. ") + std::strerror(error));
  };
  if (ClosedAtStart(STDIN_FILENO)) fail(EBADF);
  return ReadOpenDescriptor(STDIN_FILENO, CurrentOffset(STDIN_FILENO), fail, opened);
}

void WriteToDescriptor(int fd, std::string_view bytes, const std::string& name) {
  if (ClosedAtStart(fd)) FailWrite(name, EBADF);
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

void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is this one, as those below it are open.
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null == fd) {
      gClosedAtStart[static_cast<size_t>(fd)] = true;
    } else if (null >= 0) {
      close(null);
    }
  }
}

void UseUnnamedTemporaryFiles(bool use) { gUnnamedTemporaries = use; }

TFileReplacer::TFileReplacer(const std::string& fileName, TReplaceTarget target)
    : display_(QuotedName(AbsolutePath(fileName))) {
  const TResolved resolved = ResolveLinks(fileName, display_);
  const bool regularOnly = target == TReplaceTarget::RegularFile;
  buffer_.reserve(kWriteBuffer);
  if (resolved.stream) {
    if (regularOnly) FailCreate(display_, kNotRegularFile);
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
  if (exists_ && !S_ISREG(old.st_mode)) {
    if (regularOnly) FailCreate(display_, kNotRegularFile);
    // A FIFO, a terminal, /dev/null: written in place, never replaced. A FIFO
    // is waited on until its reader comes, as the shell's redirection waits.
    fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) FailCreate(display_, std::strerror(errno));
    stream_ = true;
    ownsStream_ = true;
    return;
  }
  // A file the caller may not write is not replaced, as the shell and cp refuse it.
  if (exists_ && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    FailCreate(display_, std::strerror(errno));
  }
  CreateTemporary();
  if (exists_) KeepWhatBelongsToTheTarget();
}

TFileReplacer::TFileReplacer(int fd, const std::string& name) : display_(name), fd_(fd), stream_(true) {
  buffer_.reserve(kWriteBuffer);
}

TFileReplacer::~TFileReplacer() {
  if (stream_) {
    if (ownsStream_ && fd_ >= 0) close(fd_);
    return;
  }
  if (fd_ >= 0) close(fd_);
  RemoveTemporary();
}

std::string TFileReplacer::Folder() const {
  const std::filesystem::path target(target_);
  return target.has_parent_path() ? target.parent_path().string() : ".";
}

void TFileReplacer::CreateTemporary() {
  // A file with no name until it is whole: nothing is left behind whatever
  // ends the program. Where the file system has none, or refuses one for any
  // other reason, a named file reports what is wrong.
  if (gUnnamedTemporaries) {
    // Mode 0666: the kernel applies the umask, or the folder's default ACL.
    fd_ = open(Folder().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
  }
  const TEndingSignalsHeld held;
  slot_ = &ClaimTemporarySlot();
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = TemporaryName(target_);
    fd_ = CreateNamed(*slot_, temp_, [&] {
      return open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    ReleaseSlot(slot_);
    FailCreate(display_, std::strerror(error));
  }
}

void TFileReplacer::RemoveTemporary() {
  const TEndingSignalsHeld held;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  ReleaseSlot(slot_);
}

std::string TFileReplacer::TemporaryPath() const {
  return temp_.empty() ? "/proc/self/fd/" + std::to_string(fd_) : temp_;
}

void TFileReplacer::KeepWhatBelongsToTheTarget() {
  // What is needed of the old file is copied out at once: GCC 12 warns falsely
  // (-Wdangling-pointer, optimised builds) where the stat buffer, whose
  // address stat() was given, is read after the calls below.
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  {
    struct stat old {};
    if (stat(target_.c_str(), &old) != 0) return;
    owner = old.st_uid;
    group = old.st_gid;
    mode = old.st_mode;
  }
  // Each step is best effort, as for cp -p: where the system refuses one (an
  // ordinary user cannot give a file away), the page is still written.
  // The owner first: changing it clears the set-user-ID bits set afterwards.
  const bool ownerKept = fchown(fd_, owner, group) == 0;
  const bool groupKept = ownerKept || fchown(fd_, static_cast<uid_t>(-1), group) == 0;
  const std::string path = TemporaryPath();
  if (perm_copy_file(target_.c_str(), path.c_str(), nullptr) != 0) (void)fchmod(fd_, mode & 07777);
  // Extended attributes are set through a descriptor: a file with no name has
  // only the descriptor's link in /proc, which the path calls do not follow.
  const FdCloser source{open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  const int copied = source.fd >= 0 ? attr_copy_fd(target_.c_str(), source.fd, path.c_str(), fd_, nullptr, nullptr)
                                    : attr_copy_file(target_.c_str(), path.c_str(), nullptr, nullptr);
  (void)copied;
  // A set-ID bit is kept only with the owner or group it gives: the new file
  // of one who may not give it away is not to run as that file's owner.
  const mode_t lost = (ownerKept ? 0 : S_ISUID) | (groupKept ? 0 : S_ISGID);
  struct stat now {};
  if (lost != 0 && fstat(fd_, &now) == 0 && (now.st_mode & lost) != 0) (void)fchmod(fd_, now.st_mode & 07777 & ~lost);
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
  if (stream_) {
    if (!ownsStream_) return;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) FailWrite(display_, errno);
    return;
  }
  // On disk before the rename and the rename on disk after it, so that even a
  // power loss leaves the new page or the old file, never an empty one.
  if (fsync(fd_) != 0) FailWrite(display_, errno);
  if (temp_.empty()) NameUnnamed();
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) FailWrite(display_, errno);
  if (!temp_.empty()) {
    if (rename(temp_.c_str(), target_.c_str()) != 0) FailCreate(display_, std::strerror(errno));
    const TEndingSignalsHeld held;
    temp_.clear();
    ReleaseSlot(slot_);
  }
  const FdCloser folder{open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // The page is in place; a folder that cannot be flushed changes nothing for it.
  if (folder.fd >= 0) (void)fsync(folder.fd);
}

void TFileReplacer::NameUnnamed() {
  // A new file takes its name at once; only where one has appeared since, or
  // an old one is to be replaced, does it take a temporary name to rename.
  int error = exists_ ? EEXIST : LinkUnnamed(fd_, target_);
  if (error == 0) return;
  if (error != EEXIST) FailCreate(display_, std::strerror(error));
  const TEndingSignalsHeld held;
  slot_ = &ClaimTemporarySlot();
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = TemporaryName(target_);
    const int linked = CreateNamed(*slot_, temp_, [&] {
      errno = LinkUnnamed(fd_, temp_);
      return errno == 0 ? 0 : -1;
    });
    error = linked == 0 ? 0 : errno;
    if (error != EEXIST) break;
  }
  if (error != 0) {
    temp_.clear();
    ReleaseSlot(slot_);
    FailCreate(display_, std::strerror(error));
  }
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

void TFileReplacer::WriteNow(std::string_view bytes) {
  Flush();
  WriteToDescriptor(fd_, bytes, display_);
}

void TFileReplacer::Flush() {
  if (buffer_.empty()) return;
  WriteToDescriptor(fd_, buffer_, display_);
  buffer_.clear();
}

}  // namespace varnel
