// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/file_drop.h"

#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace varnel {
namespace {

QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.append(url.toLocalFile());
  }
  return files;
}

}  // namespace

// Parented to the window, so the filter is deleted along with the window.
TFileDrop::TFileDrop(QWidget& window, std::function<void(const QStringList& files)> dropped)
    : QObject(&window), dropped_(std::move(dropped)) {
  // The window must accept drops to receive drag events at all; Watch then filters them before the
  // window's own handlers see them.
  window.setAcceptDrops(true);
  Watch(window);
}

void TFileDrop::Watch(QWidget& widget) { widget.installEventFilter(this); }

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // Returning false for a drag without local files lets the watched widget handle it itself,
      // such as text dragged within an editor.
      if (LocalFiles(drag->mimeData()).isEmpty()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      QStringList files = LocalFiles(drop->mimeData());
      if (files.isEmpty()) return false;
      drop->acceptProposedAction();
      // The queued call is bound to this object, so it is dropped if the filter is deleted before
      // the event loop reaches it.
      QMetaObject::invokeMethod(
          this, [this, files = std::move(files)] { dropped_(files); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace varnel
