// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a window's status bar says of the last action: the whole message, as
// pointing at it shows it.

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>

inline QString LastAction(const QMainWindow& window) {
  const auto* label = window.statusBar()->findChild<QLabel*>(QStringLiteral("StatusAction"));
  return label ? label->toolTip() : QString();
}
