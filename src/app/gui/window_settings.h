// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the window remembers from one run to the next, in a settings file.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/command_line.h"
#include "platform/text_encoding.h"

namespace varnel {

struct TWindowState {
  QByteArray geometry;  // empty: the designed size, where the desktop puts it
  QByteArray splitter;  // empty: the designed heights
  TPageOptions page;    // with the Language menu's choices
  // The encoding last chosen in the Input menu, in which the source starts;
  // none: as a new text's.
  std::optional<TTextEncoding> encoding;
  QString lastFolder;
  QStringList recentFiles;
};

// A file that holds nothing, or what cannot be read, gives the defaults.
TWindowState ReadWindowState(const QString& settingsFile);
void WriteWindowState(const QString& settingsFile, const TWindowState& state);

}  // namespace varnel
