// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a window's status bar says of the last action.

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>

inline QString LastAction(const QMainWindow& window) {
  const auto* label = window.statusBar()->findChild<QLabel*>(QStringLiteral("StatusAction"));
  return label ? label->text() : QString();
}
