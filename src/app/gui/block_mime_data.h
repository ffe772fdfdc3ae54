// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Clipboard data whose text is made from the bytes only when a program asks
// for it. A page's characters take twice its bytes; kept as bytes, shared
// with the writer that made them, the page is held once. Programs are given
// its UTF-8 straight from the bytes: made through the characters, a page's
// UTF-8 would need five times its size at once.

#include <QMimeData>
#include <functional>
#include <string_view>

#include "platform/clipboard.h"
#include "platform/text_encoding.h"

namespace varnel {

class TBlockMimeData final : public QMimeData {
 public:
  // The text of `block` up to its first NUL, its bytes read in `encoding`.
  void SetTextBlock(TClipBytes block, TTextEncoding encoding);

  // The MIME type the text is offered as.
  static const QString& TextType();
  bool HoldsTextBlock() const { return block_ != nullptr; }
  // The text's UTF-8, as a program asking for it gets it, handed to `write` a
  // piece at a time; false as soon as `write` gives false. Only while
  // HoldsTextBlock.
  bool WriteText(const std::function<bool(std::string_view)>& write) const;

  bool hasFormat(const QString& mimeType) const override;
  QStringList formats() const override;

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

 private:
  TClipBytes block_;
  TTextEncoding encoding_ = TTextEncoding::Windows1252;
};

}  // namespace varnel
