// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop clipboard through Qt. Plain text goes out as characters, so every
// program pastes it; registered formats travel under MIME types of our own:
//   "Code Editor Block Type"  application/x-varnel-editor-block
//   a MIME type ("text/html") itself
//   any other name            application/x-varnel-format-<name, lower case, blanks as hyphens>
// Between Open and Close the formats set are collected and handed to the
// desktop in one piece when the clipboard is closed.

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/clipboard.h"

namespace varnel {

// The MIME type a format travels under; empty for plain text.
QString MimeTypeOfFormat(TClipFormat format);

class TQtClipboard final : public TClipboard {
 public:
  TQtClipboard();
  ~TQtClipboard() override;

  void Open() override;
  void Close() override;
  void Clear() override;
  void SetData(TClipFormat format, TClipBytes bytes) override;
  bool HasFormat(TClipFormat format) override;
  TClipBytes GetData(TClipFormat format) override;

  // The characters SetData gives the desktop for a block as plain text; safe
  // on any thread, so that a large page can be turned ahead of time, off the
  // window's thread.
  static QString PlainText(const TClipBytes& block);
  // Characters made by PlainText for a block: the next SetData of that block
  // as plain text uses them instead of turning the block again.
  void SetPreparedText(TClipBytes block, QString text);

 private:
  bool open_ = false;
  TClipBytes preparedBlock_;
  QString preparedText_;
  std::unique_ptr<QMimeData> pending_;  // what Close hands over, when anything was set
  QPointer<QMimeData> placed_;  // what Close handed over last, while the desktop clipboard holds it
};

}  // namespace varnel
