// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar's permanent labels: the source's encoding, its language and
// its line count, and what the last command did. Passing messages of the
// status bar show beside them and leave them be.

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

namespace varnel {

class TStatusLabels final : public QObject {
  Q_OBJECT

 public:
  explicit TStatusLabels(QStatusBar& bar);

  void ShowEncoding(const QString& encoding);
  void ShowLanguage(const QString& language);
  void ShowLineCount(int lines);
  void ShowLastAction(const QString& result);
  QString LastAction() const;

 private:
  QLabel* AddLabel(QStatusBar& bar, const char* name, const char* accessibleName, int stretch);

  QLabel* action_ = nullptr;
  QLabel* encoding_ = nullptr;
  QLabel* language_ = nullptr;
  QLabel* lines_ = nullptr;
};

}  // namespace varnel
