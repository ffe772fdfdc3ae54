// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ctrl+Tab and Ctrl+Shift+Tab move the focus out of an editor, forwards and
// backwards, as Qt's own text editors do; Tab itself stays the editor's.

class QWidget;

namespace varnel {

void LetCtrlTabLeave(QWidget& editor);

}  // namespace varnel
