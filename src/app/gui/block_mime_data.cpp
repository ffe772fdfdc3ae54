// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/block_mime_data.h"

#include <string_view>

#include "app/gui/byte_text.h"

namespace varnel {
namespace {

const QString& TextType() {
  static const QString type = QStringLiteral("text/plain");
  return type;
}

}  // namespace

void TBlockMimeData::SetTextBlock(TClipBytes block, TTextEncoding encoding) {
  // Text set before in the ordinary way gives way to the block.
  removeFormat(TextType());
  block_ = std::move(block);
  encoding_ = encoding;
}

bool TBlockMimeData::hasFormat(const QString& mimeType) const {
  return (block_ && mimeType == TextType()) || QMimeData::hasFormat(mimeType);
}

QStringList TBlockMimeData::formats() const {
  QStringList all = QMimeData::formats();
  if (block_ && !all.contains(TextType())) all.prepend(TextType());
  return all;
}

QVariant TBlockMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!block_ || mimeType != TextType()) return QMimeData::retrieveData(mimeType, type);
  const std::string_view data(*block_);
  const QString text = BytesToQString(data.substr(0, data.find('\0')), encoding_);
  if (type.id() == QMetaType::QByteArray) return text.toUtf8();
  return text;
}

}  // namespace varnel
