// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <utility>

#include "app/gui/block_mime_data.h"
#include "app/gui/byte_text.h"
#include "platform/errors.h"
#include "text/editor_model.h"

namespace varnel {
namespace {

QClipboard* DesktopClipboard() {
  // With no application object, or only a non-GUI one, there is no desktop clipboard and null is
  // returned.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

QString MimeTypeOfFormat(TClipFormat format) {
  // Plain text travels as characters, not under a MIME type.
  if (format == CF_TEXT) return {};
  if (format == EditorBlockFormat()) return QStringLiteral("application/x-varnel-editor-block");
  QString name = QString::fromStdString(ClipboardFormatName(format)).toLower();
  // A name that is a MIME type ("text/html") is one every program knows.
  if (name.contains(QLatin1Char('/'))) return name;
  name.replace(QLatin1Char(' '), QLatin1Char('-'));
  // For example, "Rich Text Format" becomes "application/x-varnel-format-rich-text-format".
  return QStringLiteral("application/x-varnel-format-") + name;
}

TQtClipboard::TQtClipboard() = default;
TQtClipboard::~TQtClipboard() = default;

void TQtClipboard::Open() {
  // A second Open before Close throws, as does opening without a desktop clipboard.
  if (open_ || !DesktopClipboard()) throw Exception("Cannot open clipboard");
  open_ = true;
}

void TQtClipboard::Close() {
  open_ = false;
  // If nothing was set or cleared since the last hand-over, the desktop clipboard is left
  // untouched.
  if (!pending_) return;
  // The desktop clipboard takes ownership of the data.
  DesktopClipboard()->setMimeData(pending_.release());
}

// Clear starts an empty collection, so Close then empties the desktop clipboard even if nothing is
// set.
void TQtClipboard::Clear() { pending_ = std::make_unique<TBlockMimeData>(); }

void TQtClipboard::SetData(TClipFormat format, TClipBytes bytes) {
  // Formats set without a Clear are added to whatever has been collected so far.
  if (!pending_) pending_ = std::make_unique<TBlockMimeData>();
  const std::string_view data = bytes ? std::string_view(*bytes) : std::string_view();
  if (format == CF_TEXT || format == CF_UTF8TEXT) {
    // The characters are made when a program asks for them; a text target
    // carries its length, and the text ends at its first NUL.
    pending_->SetTextBlock(bytes ? bytes : MakeClipBytes(std::string()),
                           format == CF_UTF8TEXT ? TTextEncoding::Utf8 : TTextEncoding::Windows1252);
  } else {
    pending_->setData(MimeTypeOfFormat(format), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
  }
}

bool TQtClipboard::HasFormat(TClipFormat format) {
  QClipboard* clipboard = DesktopClipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return false;
  if (format == CF_TEXT) return data->hasText();
  // Offered only for what plain text would lose.
  if (format == CF_UTF8TEXT) return data->hasText() && !Cp1252Holds(data->text());
  return data->hasFormat(MimeTypeOfFormat(format));
}

TClipBytes TQtClipboard::GetData(TClipFormat format) {
  QClipboard* clipboard = DesktopClipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return nullptr;
  if (format == CF_TEXT) {
    if (!data->hasText()) return nullptr;
    // Text is read back through QStringToBytes, while the UTF-8 format below gives UTF-8 bytes.
    return MakeClipBytes(QStringToBytes(data->text()));
  }
  if (format == CF_UTF8TEXT) {
    if (!data->hasText()) return nullptr;
    const QByteArray utf8 = data->text().toUtf8();
    return MakeClipBytes(std::string(utf8.constData(), static_cast<size_t>(utf8.size())));
  }
  const QString type = MimeTypeOfFormat(format);
  if (!data->hasFormat(type)) return nullptr;
  const QByteArray bytes = data->data(type);
  // Any other format comes back as the raw bytes stored under its MIME type.
  return MakeClipBytes(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace varnel
