// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/guide_window.h"

#include <QAction>
#include <QKeySequence>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "app/gui/accessible_application.h"

namespace varnel {

TGuideWindow::TGuideWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("GuideWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 600);
  ListOwnWindowsOnly();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  view_->setObjectName(QStringLiteral("GuideView"));
  view_->setAccessibleName(tr("User guide"));
  layout->addWidget(view_);
  // A link followed shows its page's title; a page that did not load keeps the one given.
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool loaded) {
    if (loaded && !view_->title().isEmpty()) setWindowTitle(view_->title());
  });
  // Keys for the window, wherever the focus is in it: the page passes on what it does not use.
  auto* closing = new QAction(this);
  closing->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
  closing->setShortcutContext(Qt::WindowShortcut);
  connect(closing, &QAction::triggered, this, &QWidget::close);
  addAction(closing);
}

void TGuideWindow::ShowPage(const QUrl& url, const QString& title) {
  setWindowTitle(title);
  view_->setUrl(url);
  show();
  raise();
  activateWindow();
}

}  // namespace varnel
