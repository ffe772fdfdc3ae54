// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader says for each control of the main window: a name
// without the captions' padding spaces and mnemonics, and what it does.

class QString;
class QWidget;

namespace varnel {

// Names every control of the window that the table knows, by object name.
void GiveAccessibleNames(QWidget& window);

// Sets what a screen reader says of `widget` beside its name, and tells a
// reader that listens: it hears the change, not only the next time it looks.
void DescribeForScreenReaders(QWidget& widget, const QString& description);

}  // namespace varnel
