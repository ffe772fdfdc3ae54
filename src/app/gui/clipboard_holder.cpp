// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/clipboard_holder.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/gui/block_mime_data.h"
#include "app/gui/windowless_application.h"
#include "app/gui_module.h"
#include "app/system_clipboard.h"

extern char** environ;

namespace varnel {
namespace {

// Long enough for a loaded machine to start the holder and hand it a large page.
constexpr int kHolderStartMs = 30000;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// The formats as the holder reads them: for each, the length of its MIME
// type, the type, the length of its bytes and the bytes, lengths as 8 bytes
// with the lowest first.
void PutNumber(char* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool WriteFormats(int fd, const QMimeData& data) {
  const auto* blockData = dynamic_cast<const TBlockMimeData*>(&data);
  for (const QString& format : data.formats()) {
    const QByteArray type = format.toUtf8();
    char number[8];
    PutNumber(number, static_cast<uint64_t>(type.size()));
    if (!WriteAll(fd, number, sizeof number) || !WriteAll(fd, type.constData(), static_cast<size_t>(type.size()))) {
      return false;
    }
    if (blockData && blockData->HoldsTextBlock() && format == TBlockMimeData::TextType()) {
      // A page's text goes across a piece at a time, its length put in front
      // once known: held whole a second time, a large page could not be.
      const off_t lengthAt = lseek(fd, 0, SEEK_CUR);
      uint64_t length = 0;
      const bool written = lengthAt >= 0 && WriteAll(fd, number, sizeof number) &&
                           blockData->WriteText([&](std::string_view piece) {
                             length += piece.size();
                             return WriteAll(fd, piece.data(), piece.size());
                           });
      PutNumber(number, length);
      if (!written || pwrite(fd, number, sizeof number, lengthAt) != static_cast<ssize_t>(sizeof number)) return false;
      continue;
    }
    const QByteArray bytes = data.data(format);
    PutNumber(number, static_cast<uint64_t>(bytes.size()));
    if (!WriteAll(fd, number, sizeof number) ||
        !WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()))) {
      return false;
    }
  }
  return true;
}

// Null when the input is not whole formats. Each format is read into an
// array of its own size, so the page is held once.
std::unique_ptr<QMimeData> ReadFormats(int fd) {
  struct stat facts {};
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) return nullptr;
  uint64_t left = static_cast<uint64_t>(facts.st_size);
  const auto number = [&](uint64_t& value) {
    char bytes[8];
    if (left < sizeof bytes || !ReadAll(fd, bytes, sizeof bytes)) return false;
    left -= sizeof bytes;
    value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value <= left;
  };
  const auto array = [&](uint64_t size, QByteArray& out) {
    out = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!ReadAll(fd, out.data(), static_cast<size_t>(size))) return false;
    left -= size;
    return true;
  };
  auto data = std::make_unique<QMimeData>();
  while (left > 0) {
    uint64_t size = 0;
    QByteArray type;
    QByteArray bytes;
    if (!number(size) || !array(size, type) || !number(size) || !array(size, bytes)) return nullptr;
    data->setData(QString::fromUtf8(type), bytes);
  }
  return data->formats().isEmpty() ? nullptr : std::move(data);
}

// Starts the holder as a fresh process (never a fork of this one, whose Qt
// threads would not survive it), in a session of its own with no terminal,
// its standard error on /dev/null: a shell's $(...) waits for no output of
// its. Returns its pid, or -1.
pid_t StartHolder(const char* program, int input, int ready) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ready, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Nothing else this process has open goes along: a pipe a script waits on
  // would stay open as long as the holder runs, and so would the web view's
  // helper processes, which end only when their sockets close.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // It must not keep the folder the run started in busy.
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  // The unattended run ignores SIGPIPE; the holder ends as any program does.
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> variables;
  for (char** variable = environ; variable && *variable; ++variable) {
    if (std::strncmp(*variable, kClipboardHolderVariable, std::strlen(kClipboardHolderVariable)) != 0) {
      variables.emplace_back(*variable);
    }
  }
  variables.push_back(std::string(kClipboardHolderVariable) + "=1");
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  // Named as the program it is, not as the link it was started through.
  std::string name(4096, '\0');
  const ssize_t length = readlink(program, name.data(), name.size() - 1);
  name = length > 0 ? name.substr(0, static_cast<size_t>(length)) : std::string(program);
  char* arguments[] = {name.data(), nullptr};

  pid_t pid = -1;
  if (posix_spawn(&pid, program, &actions, &attributes, arguments, environment.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

void KeepClipboardAfterExit(const char* program) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  // The holder has no window, so it holds the X clipboard, which Wayland
  // desktops carry over through XWayland: a Wayland one it could not take.
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("xcb") && !(platform == QLatin1String("wayland") && X11DisplayReachable())) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard->ownsClipboard() ? clipboard->mimeData() : nullptr;
  if (!data || data->formats().isEmpty()) return;

  // The formats go through memory with no name; the holder reads them as its
  // standard input.
  const int input = memfd_create("varnel-clipboard", MFD_CLOEXEC);
  if (input < 0) return;
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    close(input);
    return;
  }
  pid_t holder = -1;
  if (WriteFormats(input, *data) && lseek(input, 0, SEEK_SET) == 0) holder = StartHolder(program, input, ready[1]);
  close(input);
  close(ready[1]);
  if (holder > 0) {
    // The holder owns the clipboard once it writes its byte; it ends it by
    // ending, having failed. Either way this program may go.
    pollfd wait{ready[0], POLLIN, 0};
    while (poll(&wait, 1, kHolderStartMs) < 0 && errno == EINTR) {
    }
    // The holder is reaped by whoever adopts it once this program ends.
  }
  close(ready[0]);
}

int RunClipboardHolder() {
  // Started through /proc/self/exe, it would be listed by ps, top and pkill
  // as "exe"; its first argument is the program's own file.
  prctl(PR_SET_NAME, program_invocation_short_name);
  std::unique_ptr<QMimeData> data = ReadFormats(STDIN_FILENO);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) dup2(null, STDIN_FILENO);
  if (!data) return 1;

  const std::unique_ptr<QGuiApplication> application = MakeWindowlessApplication();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setMimeData(data.release());
  if (!clipboard->ownsClipboard()) return 1;
  const char byte = 1;
  WriteAll(STDOUT_FILENO, &byte, 1);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  QObject::connect(clipboard, &QClipboard::changed, application.get(), [clipboard](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard()) QCoreApplication::quit();
  });
  return QGuiApplication::exec();
}

}  // namespace varnel
