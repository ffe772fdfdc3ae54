// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tabs turned into spaces, so that a page lines up wherever it is shown.

#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace varnel {

class TLineStore;

// The line with every tab replaced by the spaces up to the next multiple of
// `tabSize` columns (tabSize >= 1). A column is a character: in a UTF-8 text a
// well-formed sequence is one column, and so is each byte of none.
std::string ExpandTabs(std::string_view line, int tabSize, TTextEncoding encoding);

// One line of a text as the store's expansion below gives it: `firstLine` for
// the text's first line, where a byte-order mark may stand.
std::string ExpandTextLine(std::string_view line, bool firstLine, int tabSize, TTextEncoding encoding);

// Expands the tabs of every line of the store that holds one. A byte-order
// mark at the start of a UTF-8 text takes no column.
void ExpandTabs(TLineStore& lines, int tabSize);

}  // namespace varnel
