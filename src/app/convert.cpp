// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/convert.h"

#include <sched.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "export/scanner_catalogue.h"
#include "platform/errors.h"

namespace varnel {

void SetUpExport(TExporterHTML& exporter, TCustomScanner& scanner, const std::string& title) {
  exporter.SetTitle(title);
  exporter.SetAsPlainText(true);
  UseScanner(exporter, scanner);
  exporter.SetThreads(UsableCores());
}

void ExportPage(TExporterHTML& exporter, TCustomScanner& scanner, const TLineSource& source, const std::string& title) {
  SetUpExport(exporter, scanner, title);
  // Numbered lines end at the text's last line break, as the unattended run
  // numbers them: the empty line after it gets no number of its own.
  const int count = source.LineCount();
  if (exporter.LineNumbers() && count > 1 && source.LineAt(count - 1).empty()) {
    exporter.ExportLineRange(&source, TPoint{1, 1}, TPoint{std::numeric_limits<int>::max(), count - 1});
    return;
  }
  exporter.ExportAllLines(&source);
}

void Convert(const TConvertParts& parts) {
  parts.output.ClearEditor();
  try {
    ExportPage(parts.exporter, parts.scanner, parts.source.Lines());
  } catch (const EAbort&) {
    if (parts.showPreview) parts.showPreview(false);
    throw;
  }
  ShowPage(parts);
}

void ShowPage(const TConvertParts& parts, const std::function<void()>& paste) {
  const auto showPreview = [&](bool visible) {
    if (parts.showPreview) parts.showPreview(visible);
  };
  parts.exporter.PutOnClipboard(parts.clipboard);
  if (paste) {
    paste();
  } else {
    parts.output.PasteBlock(parts.exporter.SharedOutput());
  }
  showPreview(true);
  // The output holds text unless it is no line or one empty line, the same
  // test as an empty WholeText without building the whole text.
  const TLineStore& lines = parts.output.Lines();
  if (lines.LineCount() == 0 || (lines.LineCount() == 1 && lines.LineAt(0).empty())) showPreview(false);
}

unsigned UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
  return std::max(1u, std::thread::hardware_concurrency());
}

TClipFormat TextHtmlFormat() { return RegisterClipboardFormat("text/html"); }

void CopyFormatted(const TLineStore& source, TCustomScanner& scanner, TClipboard& clipboard) {
  if (source.LineCount() == 0 || (source.LineCount() == 1 && source.LineAt(0).empty())) return;
  TExporterHTML writer;
  writer.SetAsPlainText(true);
  writer.SetHighlighter(&scanner);
  writer.SetCreateHTMLFragment(true);
  writer.SetAsciiOnly(true);
  writer.SetInlineStyles(true);
  writer.ExportAllLines(&source);
  const TClipBytes html = writer.SharedOutput();
  const TClipBytes text = MakeClipBytes(source.WholeText());
  TClipboardOpener open(clipboard);
  clipboard.Clear();
  clipboard.SetData(CF_TEXT, text);
  clipboard.SetData(TextHtmlFormat(), html);
}

}  // namespace varnel
