// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Load File's dialog: it lists the text and mark-up Varnel reads first, opens
// a typed name as it was typed, and leaves nothing of itself on the screen
// once closed.

class QFileDialog;

namespace varnel {

// The filter the dialog starts with.
inline constexpr const char* kTextAndMarkupFilter =
    "Text and mark-up (*.txt *.html *.htm *.xhtml *.xml *.svg *.css *.js)";

void SetUpLoadDialog(QFileDialog& dialog);

}  // namespace varnel
