// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Convert: the one conversion step, shared by the unattended run and the window.

#include <functional>
#include <string>

#include "export/html_exporter.h"
#include "platform/clipboard.h"
#include "text/editor_model.h"

namespace varnel {

// The title Convert gives the page.
inline constexpr const char* kConvertTitle = "Source file exported to clipboard (as text)";

struct TConvertParts {
  TEditorModel& source;
  TEditorModel& output;
  TExporterHTML& exporter;
  TCustomScanner& scanner;  // the output editor's scanner
  TClipboard& clipboard;
  // Shows or hides the Preview button; may be empty.
  std::function<void(bool)> showPreview;
};

// Exports the source editor's lines as a page, puts the page on the clipboard
// as plain text and into the cleared output editor. The output editor receives
// exactly the page put on the clipboard, never what another program may have
// written there meanwhile. An empty source ends with EAbort, the clipboard
// untouched, the output editor empty and the Preview button hidden.
void Convert(const TConvertParts& parts);

// Convert in two halves, for a window that exports on another thread: the
// export, which touches only the exporter, the scanner and the lines given;
// then, with the page made, the rest of Convert. The output editor is cleared
// just before the second half, or alone where the export ended with EAbort.
// The export of a large text uses every core.
void ExportPage(TExporterHTML& exporter, TCustomScanner& scanner, const TLineSource& source,
                const std::string& title = kConvertTitle);
// The settings ExportPage gives the exporter, for a caller that exports
// through TExporterHTML::ExportText (any text gives a page) or asks for the
// page's header before the text is there.
void SetUpExport(TExporterHTML& exporter, TCustomScanner& scanner, const std::string& title);
// `paste`, when given, puts the page into the output editor in place of
// PasteBlock: for a window that made the editor's lines and view on the export
// thread.
void ShowPage(const TConvertParts& parts, const std::function<void()>& paste = {});

// The cores this process may run on.
unsigned UsableCores();

// The clipboard format of HTML for other programs: it travels as "text/html".
TClipFormat TextHtmlFormat();

// Copy formatted: the source's text as a fragment with inline styles on the
// light page colours (text/html), together with the text itself (plain
// text), for pasting into mail and documents. Uses a writer of its own, so the
// window's page and output editor stay as they are. An empty source copies
// nothing.
void CopyFormatted(const TLineStore& source, TCustomScanner& scanner, TClipboard& clipboard);

}  // namespace varnel
