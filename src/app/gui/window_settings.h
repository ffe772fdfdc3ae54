// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window remembers from one run to the next, in a settings file.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/command_line.h"

namespace varnel {

struct TWindowState {
  QByteArray geometry;  // empty: the designed size, where the desktop puts it
  QByteArray splitter;  // empty: the designed heights
  TPageOptions page;    // its language and embedded choice are not kept
  QString lastFolder;
  QStringList recentFiles;
};

// A file that holds nothing, or what cannot be read, gives the defaults.
TWindowState ReadWindowState(const QString& settingsFile);
void WriteWindowState(const QString& settingsFile, const TWindowState& state);

}  // namespace varnel
