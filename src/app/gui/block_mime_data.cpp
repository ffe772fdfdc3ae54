// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/block_mime_data.h"

#include <string_view>

#include "app/gui/byte_text.h"

namespace varnel {
namespace {

// The block must be non-null. With no NUL in it, find gives npos and substr keeps the whole block.
std::string_view TextOf(const TClipBytes& block) {
  const std::string_view data(*block);
  return data.substr(0, data.find('\0'));
}

}  // namespace

const QString& TBlockMimeData::TextType() {
  static const QString type = QStringLiteral("text/plain");
  return type;
}

void TBlockMimeData::SetTextBlock(TClipBytes block, TTextEncoding encoding) {
  // Text set before in the ordinary way gives way to the block.
  removeFormat(TextType());
  // The mime data keeps its own handle to the bytes; encoding_ matters only while block_ is set.
  block_ = std::move(block);
  encoding_ = encoding;
}

bool TBlockMimeData::hasFormat(const QString& mimeType) const {
  return (block_ && mimeType == TextType()) || QMimeData::hasFormat(mimeType);
}

QStringList TBlockMimeData::formats() const {
  QStringList all = QMimeData::formats();
  // Listed first, and only once even if the base data already offers text/plain.
  if (block_ && !all.contains(TextType())) all.prepend(TextType());
  return all;
}

bool TBlockMimeData::WriteText(const std::function<bool(std::string_view)>& write) const {
  return block_ && ForEachUtf8Piece(TextOf(block_), encoding_, write);
}

// A QByteArray request gets UTF-8 built piece by piece, reserved up front with ShownBound so the
// appends need not reallocate. Any other type gets the whole text as a QString. Other formats, and
// every format when there is no block, fall back to QMimeData.
QVariant TBlockMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!block_ || mimeType != TextType()) return QMimeData::retrieveData(mimeType, type);
  const std::string_view text = TextOf(block_);
  if (type.id() != QMetaType::QByteArray) return BytesToQString(text, encoding_);
  QByteArray utf8;
  utf8.reserve(static_cast<qsizetype>(ShownBound(text, encoding_)));
  WriteText([&](std::string_view piece) {
    utf8.append(piece.data(), static_cast<qsizetype>(piece.size()));
    return true;
  });
  return utf8;
}

}  // namespace varnel
