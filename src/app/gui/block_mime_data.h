// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clipboard data whose text is made from the bytes only when a program asks
// for it. A page's characters take twice its bytes; kept as bytes, shared
// with the writer that made them, the page is held once.

#include <QMimeData>

#include "platform/clipboard.h"
#include "platform/text_encoding.h"

namespace varnel {

class TBlockMimeData final : public QMimeData {
 public:
  // The text of `block` up to its first NUL, its bytes read in `encoding`.
  void SetTextBlock(TClipBytes block, TTextEncoding encoding);

  bool hasFormat(const QString& mimeType) const override;
  QStringList formats() const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  TClipBytes block_;
  TTextEncoding encoding_ = TTextEncoding::Windows1252;
};

}  // namespace varnel
