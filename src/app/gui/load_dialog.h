// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Load File's dialog: it lists the text and mark-up Varnel reads first, opens
// a typed name as it was typed, and leaves nothing of itself on the screen
// once closed.

#include <QStringList>

class QFileDialog;

namespace varnel {

// The dialog's filters: first the text and every file a language reads
// ("Text and mark-up (*.txt *.html ...)"), then each language's files, then
// all files.
QStringList LoadFilters();

void SetUpLoadDialog(QFileDialog& dialog);

}  // namespace varnel
