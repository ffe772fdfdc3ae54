// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/quiet_start.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>
#include <string>

namespace varnel {
namespace {

QtMessageHandler g_nextHandler = nullptr;

void PassFailuresOnly(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  if (g_nextHandler) g_nextHandler(type, context, message);
}

// /tmp/runtime-USER, made private to the user when missing; empty when it
// exists but is not ours alone.
std::string PrivateRuntimeFolder() {
  const passwd* user = getpwuid(geteuid());
  const std::string folder = "/tmp/runtime-" + (user ? std::string(user->pw_name) : std::to_string(geteuid()));
  mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 0777) != 0700) {
    return {};
  }
  return folder;
}

}  // namespace

void QuietenStartup() {
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const std::string folder = PrivateRuntimeFolder();
    if (!folder.empty()) qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder));
  }
  // The web engine's own log reports passing trouble it recovers from, such as
  // a missing graphics card; only its fatal errors are kept.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--log-level")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.append(" --log-level=3").trimmed());
  QtMessageHandler previous = qInstallMessageHandler(PassFailuresOnly);
  if (previous != PassFailuresOnly) g_nextHandler = previous;
}

}  // namespace varnel
