// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Input ▸ Recent: the files loaded last, the newest first, at most eight.

#include <QObject>
#include <QString>
#include <QStringList>

class QMenu;

namespace varnel {

inline constexpr int kMostRecentFiles = 8;

class TRecentFiles final : public QObject {
  Q_OBJECT

 public:
  explicit TRecentFiles(QMenu& menu);

  // Puts the file first, once.
  void Add(const QString& file);
  const QStringList& Files() const { return files_; }
  void SetFiles(const QStringList& files);

 Q_SIGNALS:
  void Chosen(const QString& file);

 private:
  void ShowFiles();

  QMenu& menu_;
  QStringList files_;
};

}  // namespace varnel
