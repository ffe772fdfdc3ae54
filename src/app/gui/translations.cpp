// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTranslator>

#include "app/install_layout.h"

namespace varnel {

QString TranslationsFolder() {
  return QDir(QFile::decodeName(GuideFolder().c_str())).filePath(QStringLiteral("translations"));
}

bool InstallTranslation(const QLocale& locale, const QString& folder) {
  // The application object parents the translator and keeps it for the run. A translator that
  // found no file is deleted at once, so none is left unused.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, QStringLiteral("varnel"), QStringLiteral("_"), folder)) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace varnel
