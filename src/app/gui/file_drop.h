// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files dropped anywhere on a window. The window takes what its own widgets
// would not; widgets that take drops of their own (the editors, for dragged
// text) are watched, so that a file dropped on them comes here too.

#include <QObject>
#include <QStringList>
#include <functional>

class QWidget;

namespace varnel {

class TFileDrop final : public QObject {
 public:
  // `dropped` gets the local files of a drop, in their order, once the drop
  // has ended: a dialog it opens does not hold the dragging program up.
  TFileDrop(QWidget& window, std::function<void(const QStringList& files)> dropped);
  void Watch(QWidget& widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(const QStringList&)> dropped_;
};

}  // namespace varnel
