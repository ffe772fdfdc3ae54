// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThreadPool>
#include <utility>

#include "app/gui/byte_text.h"
#include "platform/errors.h"
#include "text/editor_model.h"

namespace varnel {
namespace {

QClipboard* DesktopClipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

QString MimeTypeOfFormat(TClipFormat format) {
  if (format == CF_TEXT) return {};
  if (format == EditorBlockFormat()) return QStringLiteral("application/x-varnel-editor-block");
  QString name = QString::fromStdString(ClipboardFormatName(format)).toLower();
  // A name that is a MIME type ("text/html") is one every program knows.
  if (name.contains(QLatin1Char('/'))) return name;
  name.replace(QLatin1Char(' '), QLatin1Char('-'));
  return QStringLiteral("application/x-varnel-format-") + name;
}

TQtClipboard::TQtClipboard() = default;
TQtClipboard::~TQtClipboard() = default;

void TQtClipboard::Open() {
  if (open_ || !DesktopClipboard()) throw Exception("Cannot open clipboard");
  open_ = true;
}

void TQtClipboard::Close() {
  open_ = false;
  if (!pending_) return;
  // The text handed over before goes with its data; a page's is large, and
  // is freed on a pool thread, not on the window's.
  QString previous = placed_ ? placed_->text() : QString();
  placed_ = pending_.get();
  // The desktop clipboard takes ownership of the data.
  DesktopClipboard()->setMimeData(pending_.release());
  if (!previous.isEmpty()) QThreadPool::globalInstance()->start([text = std::move(previous)]() mutable { text = QString(); });
}

void TQtClipboard::Clear() { pending_ = std::make_unique<QMimeData>(); }

void TQtClipboard::SetData(TClipFormat format, TClipBytes bytes) {
  if (!pending_) pending_ = std::make_unique<QMimeData>();
  const std::string_view data = bytes ? std::string_view(*bytes) : std::string_view();
  if (format == CF_TEXT && bytes && bytes == preparedBlock_) {
    pending_->setText(std::exchange(preparedText_, QString()));
    preparedBlock_.reset();
  } else if (format == CF_TEXT || format == CF_UTF8TEXT) {
    // A text target carries its length; the text ends at its first NUL.
    pending_->setText(BytesToQString(data.substr(0, data.find('\0')),
                                     format == CF_UTF8TEXT ? TTextEncoding::Utf8 : TTextEncoding::Windows1252));
  } else {
    pending_->setData(MimeTypeOfFormat(format), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
  }
}

QString TQtClipboard::PlainText(const TClipBytes& block) {
  const std::string_view data = block ? std::string_view(*block) : std::string_view();
  return BytesToQString(data.substr(0, data.find('\0')), TTextEncoding::Windows1252);
}

void TQtClipboard::SetPreparedText(TClipBytes block, QString text) {
  preparedBlock_ = std::move(block);
  preparedText_ = std::move(text);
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
  return MakeClipBytes(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace varnel
