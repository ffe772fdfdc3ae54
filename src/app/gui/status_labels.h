// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar's permanent labels: the source's encoding, its language and
// its line count, and what the last command did. Passing messages of the
// status bar show beside them and leave them be.

#include <QObject>
#include <QString>

class QFontMetrics;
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
  // A message longer than its room ends at a word with an ellipsis; pointing
  // at it shows it whole.
  void ShowLastAction(const QString& result);
  // The whole message.
  QString LastAction() const { return lastAction_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* AddLabel(QStatusBar& bar, const char* name, const char* accessibleName, int stretch);
  void FitLastAction();

  QLabel* action_ = nullptr;
  QLabel* encoding_ = nullptr;
  QLabel* language_ = nullptr;
  QLabel* lines_ = nullptr;
  QString lastAction_;
};

// The text as far as it fits in `width` pixels of `metrics`' font: whole, or
// cut after a word, with an ellipsis; a first word too long for the room is
// cut where it must be.
QString FitAtWord(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace varnel
