// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/editor_focus_keys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace varnel {
namespace {

// Turns Ctrl+Tab and Ctrl+Shift+Tab on the watched widget into a plain Tab or Shift+Tab sent to
// its window, so the focus leaves the editor.
class TCtrlTabFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // ShortcutOverride is handled as well, so that no shortcut on these keys takes them before the
    // key press arrives.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
      return false;
    }
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift held; both count as backward.
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if (!forward && !backward) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      // Ours, not a shortcut's.
      event->accept();
      return true;
    }
    // The window moves the focus along its Tab order for a plain Tab.
    QWidget* window = static_cast<QWidget*>(watched)->window();
    // The new event carries no Ctrl, so the window treats it as its own Tab key.
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &tab);
    // Swallows the original key, so the watched widget never sees it.
    return true;
  }
};

}  // namespace

// The filter's parent is the editor, so Qt deletes it with the editor.
void LetCtrlTabLeave(QWidget& editor) { editor.installEventFilter(new TCtrlTabFilter(&editor)); }

}  // namespace varnel
