// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page Convert makes of a source, made without a window, for comparing
// with what the windows show.

#include <string>

#include "app/convert.h"
#include "platform/in_process_clipboard.h"
#include "scan/html_scanner.h"

namespace varnel::testing {

inline std::string ConvertedPage(const std::string& source) {
  THTMLScanner scanner;
  TExporterHTML exporter;
  TEditorModel input;
  TEditorModel output;
  TInProcessClipboard clipboard;
  input.InsertAtCaret(source);
  Convert(TConvertParts{input, output, exporter, scanner, clipboard, {}});
  return output.Lines().WholeText();
}

}  // namespace varnel::testing
