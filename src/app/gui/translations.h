// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's words in the user's language, where a translation ships.

#include <QString>

class QLocale;

namespace varnel {

// The folder of the translations: translations/ in the guide's folder.
QString TranslationsFolder();

// Installs varnel_<language>.qm from `folder` for the locale, the first of its
// languages found; false when none is there, and the window stays English.
bool InstallTranslation(const QLocale& locale, const QString& folder);

}  // namespace varnel
