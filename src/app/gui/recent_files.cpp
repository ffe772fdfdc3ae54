// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/recent_files.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace varnel {

// The object is parented to the menu, and it rebuilds the menu at once, which leaves it empty and
// disabled until files are set.
TRecentFiles::TRecentFiles(QMenu& menu) : QObject(&menu), menu_(menu) { ShowFiles(); }

void TRecentFiles::Add(const QString& file) {
  // An existing entry moves to the front rather than appearing twice. Adding "b" to "a", "b", "c"
  // gives "b", "a", "c".
  QStringList files = files_;
  files.removeAll(file);
  files.prepend(file);
  SetFiles(files);
}

void TRecentFiles::SetFiles(const QStringList& files) {
  files_.clear();
  for (const QString& file : files) {
    // Empty names and repeats are dropped, and only the first kMostRecentFiles names are kept, so
    // the oldest fall off the end.
    if (!file.isEmpty() && !files_.contains(file) && files_.size() < kMostRecentFiles) files_.append(file);
  }
  ShowFiles();
}

void TRecentFiles::ShowFiles() {
  // Clearing the menu deletes the old actions it owns, and their connections go with them.
  menu_.clear();
  for (qsizetype i = 0; i < files_.size(); ++i) {
    const QString& file = files_[i];
    // "&1 name": the digit chooses it from the keyboard.
    QAction* action = menu_.addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(file).fileName().replace(QLatin1Char('&'), QStringLiteral("&&"))));
    action->setObjectName(QStringLiteral("Recent%1").arg(i + 1));
    action->setToolTip(file);
    action->setStatusTip(file);
    // The lambda captures the full path, while the caption shows only the file's name.
    connect(action, &QAction::triggered, this, [this, file] { Q_EMIT Chosen(file); });
  }
  // An empty list leaves the menu disabled rather than showing an empty popup.
  menu_.setEnabled(!files_.isEmpty());
}

}  // namespace varnel
