// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user guide in a window of Varnel's own, where the desktop has no
// browser to show it. It closes with Escape and Ctrl+W, as the preview does.

#include <QWidget>

class QUrl;
class QWebEngineView;

namespace varnel {

class TGuideWindow final : public QWidget {
  Q_OBJECT

 public:
  // Deleted when closed.
  explicit TGuideWindow(QWidget* parent);

  // Shows the page, titled `title` until the page gives its own.
  void ShowPage(const QUrl& url, const QString& title);

 private:
  QWebEngineView* view_ = nullptr;
};

}  // namespace varnel
