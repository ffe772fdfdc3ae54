// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/window_settings.h"

#include <QSettings>
#include <algorithm>

#include "export/scanner_catalogue.h"

namespace varnel {
namespace {

// Light, and any value outside the three, falls through to "light".
QString SchemeName(TPageScheme scheme) {
  switch (scheme) {
    case TPageScheme::Dark:
      return QStringLiteral("dark");
    case TPageScheme::Auto:
      return QStringLiteral("auto");
    case TPageScheme::Light:
      break;
  }
  return QStringLiteral("light");
}

// A missing, misspelt or hand-edited name gives Light, so the file cannot give a scheme outside
// the enum.
TPageScheme SchemeNamed(const QString& name) {
  if (name == QLatin1String("dark")) return TPageScheme::Dark;
  if (name == QLatin1String("auto")) return TPageScheme::Auto;
  return TPageScheme::Light;
}

}  // namespace

// Each missing key gives that field's default.
TWindowState ReadWindowState(const QString& settingsFile) {
  const QSettings settings(settingsFile, QSettings::IniFormat);
  TWindowState state;
  state.geometry = settings.value(QStringLiteral("window/geometry")).toByteArray();
  state.splitter = settings.value(QStringLiteral("window/splitter")).toByteArray();
  // An absent key leaves the title unset, while a stored empty string gives an empty title.
  // WriteWindowState removes the key for an unset title, so the two agree.
  if (settings.contains(QStringLiteral("page/title"))) {
    state.page.title = settings.value(QStringLiteral("page/title")).toString().toStdString();
  }
  state.page.lineNumbers = settings.value(QStringLiteral("page/lineNumbers"), false).toBool();
  state.page.scheme = SchemeNamed(settings.value(QStringLiteral("page/theme")).toString());
  // A value that is not a number reads as 0. The value is clamped into 0 to kLargestTabSize, so -3
  // becomes 0 and anything above the largest becomes the largest.
  state.page.tabSize = std::clamp(settings.value(QStringLiteral("page/tabSize"), 0).toInt(), 0, kLargestTabSize);
  state.page.inlineStyles = settings.value(QStringLiteral("page/inlineStyles"), false).toBool();
  const QString language = settings.value(QStringLiteral("page/language")).toString();
  // Only "auto" or a name FindLanguage knows replaces the default, so a language no longer
  // registered is dropped.
  if (!language.isEmpty() && (language == QLatin1String("auto") || FindLanguage(language.toStdString()))) {
    state.page.language = language.toStdString();
  }
  state.page.embedded = settings.value(QStringLiteral("page/embedded"), false).toBool();
  const QString encoding = settings.value(QStringLiteral("source/encoding")).toString();
  // Any other string, or none, leaves the encoding unset, as for a new text.
  if (encoding == QLatin1String("utf-8")) state.encoding = TTextEncoding::Utf8;
  if (encoding == QLatin1String("windows-1252")) state.encoding = TTextEncoding::Windows1252;
  state.lastFolder = settings.value(QStringLiteral("files/lastFolder")).toString();
  state.recentFiles = settings.value(QStringLiteral("files/recent")).toStringList();
  return state;
}

void WriteWindowState(const QString& settingsFile, const TWindowState& state) {
  QSettings settings(settingsFile, QSettings::IniFormat);
  settings.setValue(QStringLiteral("window/geometry"), state.geometry);
  settings.setValue(QStringLiteral("window/splitter"), state.splitter);
  // The key is removed rather than written empty, since an empty string would read back as a set,
  // empty title.
  if (state.page.title) {
    settings.setValue(QStringLiteral("page/title"), QString::fromStdString(*state.page.title));
  } else {
    settings.remove(QStringLiteral("page/title"));
  }
  settings.setValue(QStringLiteral("page/lineNumbers"), state.page.lineNumbers);
  settings.setValue(QStringLiteral("page/theme"), SchemeName(state.page.scheme));
  settings.setValue(QStringLiteral("page/tabSize"), state.page.tabSize);
  settings.setValue(QStringLiteral("page/inlineStyles"), state.page.inlineStyles);
  settings.setValue(QStringLiteral("page/language"), QString::fromStdString(state.page.language));
  settings.setValue(QStringLiteral("page/embedded"), state.page.embedded);
  // Removing the key for no encoding keeps it unset on the next read; any stored value other than
  // "utf-8" is Windows-1252.
  if (state.encoding) {
    settings.setValue(QStringLiteral("source/encoding"), *state.encoding == TTextEncoding::Utf8
                                                             ? QStringLiteral("utf-8")
                                                             : QStringLiteral("windows-1252"));
  } else {
    settings.remove(QStringLiteral("source/encoding"));
  }
  settings.setValue(QStringLiteral("files/lastFolder"), state.lastFolder);
  settings.setValue(QStringLiteral("files/recent"), state.recentFiles);
  // Writes the file now rather than leaving it to the destructor.
  settings.sync();
}

}  // namespace varnel
