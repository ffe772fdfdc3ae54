// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/system_clipboard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/gui_module.h"
#include "app/install_layout.h"
#include "platform/in_process_clipboard.h"

namespace varnel {
namespace {

bool SocketAccepts(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  close(fd);
  return ok;
}

}  // namespace

// Connected the way the window module will connect, through libxcb (which
// comes with Qt), so that a server that refuses our authorisation counts as
// unreachable, not only one that is not there. Loaded at run time: the
// unattended run links no GUI library.
bool X11DisplayReachable() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  struct xcb_connection_t;
  using Connect = xcb_connection_t* (*)(const char*, int*);
  using HasError = int (*)(xcb_connection_t*);
  using Disconnect = void (*)(xcb_connection_t*);
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!xcb) return false;
  const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool reachable = false;
  if (connect && hasError && disconnect) {
    // libxcb writes a refusing server's reason to stderr itself; the run
    // goes on without the display, so the reason is nobody's business.
    const int savedErr = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedErr >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    xcb_connection_t* connection = connect(nullptr, nullptr);
    if (savedErr >= 0 && null >= 0) dup2(savedErr, STDERR_FILENO);
    if (null >= 0) close(null);
    if (savedErr >= 0) close(savedErr);
    reachable = connection && hasError(connection) == 0;
    if (connection) disconnect(connection);
  }
  dlclose(xcb);
  return reachable;
}

namespace {

bool WaylandDisplayReachable(const char* display) {
  std::string path(display);
  if (path.empty()) return false;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    path = std::string(runtime) + "/" + path;
  }
  return SocketAccepts(path);
}

}  // namespace

bool DisplayReachable() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && WaylandDisplayReachable(wayland)) return true;
  return X11DisplayReachable();
}

namespace {

std::string g_guiModuleFailure;

}  // namespace

void* FindGuiFunction(const char* name) {
  static void* const module = [] {
    const std::string folder = PrivateLibraryFolder();
    if (folder.empty()) {
      g_guiModuleFailure = std::string("/proc/self/exe: ") + std::strerror(errno);
      return static_cast<void*>(nullptr);
    }
    void* loaded = dlopen((folder + "/" + kGuiModuleFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded) g_guiModuleFailure = dlerror();
    return loaded;
  }();
  if (!module) return nullptr;
  void* function = dlsym(module, name);
  if (!function) g_guiModuleFailure = dlerror();
  return function;
}

const std::string& GuiModuleFailure() { return g_guiModuleFailure; }

bool GuiModuleInstalled() {
  const std::string folder = PrivateLibraryFolder();
  return folder.empty() || access((folder + "/" + kGuiModuleFile).c_str(), F_OK) == 0 || errno != ENOENT;
}

bool IsDesktopClipboard(const TClipboard& clipboard) {
  return dynamic_cast<const TInProcessClipboard*>(&clipboard) == nullptr;
}

TClipboardHandle MakeUnattendedClipboard() {
  const auto deleteInProcess = [](TClipboard* clipboard) { delete clipboard; };
  // A program with no window can hold only the X clipboard (see the window
  // module's windowless application).
  if (X11DisplayReachable()) {
    const auto open = reinterpret_cast<VarnelOpenSystemClipboard>(FindGuiFunction("varnel_open_system_clipboard"));
    const auto close = reinterpret_cast<VarnelCloseSystemClipboard>(FindGuiFunction("varnel_close_system_clipboard"));
    if (open && close) {
      if (TClipboard* desktop = open()) return TClipboardHandle(desktop, close);
    }
  }
  return TClipboardHandle(new TInProcessClipboard(), deleteInProcess);
}

}  // namespace varnel
