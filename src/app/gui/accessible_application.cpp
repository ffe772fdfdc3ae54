// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/accessible_application.h"

#include <QAccessibleObject>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

namespace varnel {
namespace {

// Qt Quick draws a widget's scene in a window of its own that is never shown;
// the widget itself is in the tree of the window it sits in.
bool DrawsOffScreen(const QWindow& window) { return window.inherits("QQuickWidgetOffscreenWindow"); }

class TAccessibleApplication final : public QAccessibleApplication {
 public:
  int childCount() const override { return static_cast<int>(Windows().size()); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child ? static_cast<int>(Windows().indexOf(child->object())) : -1;
  }
  QAccessibleInterface* child(int index) const override {
    const QObjectList windows = Windows();
    return index >= 0 && index < windows.size() ? QAccessible::queryAccessibleInterface(windows.at(index)) : nullptr;
  }

 private:
  // As Qt lists them (popups and the desktop are none), less those drawn off screen.
  static QObjectList Windows() {
    QObjectList list;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      if (window->type() == Qt::Popup || window->type() == Qt::Desktop || DrawsOffScreen(*window)) continue;
      QAccessibleInterface* root = window->accessibleRoot();
      if (root && root->object()) list.append(root->object());
    }
    return list;
  }
};

QAccessibleInterface* ApplicationInterface(const QString&, QObject* object) {
  if (!object || object != QCoreApplication::instance()) return nullptr;
  return new TAccessibleApplication();
}

}  // namespace

void ListOwnWindowsOnly() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&ApplicationInterface);
  // An interface made before this one goes, so that the next question gets ours.
  QAccessibleInterface* current = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  if (current && !dynamic_cast<TAccessibleApplication*>(current)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
  }
}

}  // namespace varnel
