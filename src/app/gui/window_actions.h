// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's commands, one action each: the menu item and the button of a
// command share it, so their shortcut, caption and state cannot disagree.

#include <QString>

class QAction;
class QPushButton;
class QWidget;

namespace varnel {

struct TWindowActions {
  QAction* paste = nullptr;
  QAction* load = nullptr;
  QAction* convert = nullptr;
  QAction* preview = nullptr;
  QAction* copy = nullptr;
  QAction* copyFormatted = nullptr;
  QAction* save = nullptr;
  QAction* help = nullptr;
  QAction* getMore = nullptr;
  QAction* about = nullptr;
  QAction* exit = nullptr;
};

// The actions with their menu captions, mnemonics and shortcuts, owned by and
// added to `window`, so that the shortcuts work wherever the focus is in it.
// Their object names are the menu items' designed names.
TWindowActions MakeWindowActions(QWidget& window);

// The button runs the action when clicked, and is enabled while it is. Its
// caption stays its own.
void DriveButton(QPushButton& button, QAction& action);

}  // namespace varnel
