// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/load_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

#include "export/scanner_catalogue.h"

namespace varnel {

QStringList LoadFilters() {
  QStringList every{QStringLiteral("*.txt")};
  QStringList filters;
  const TScannerList& languages = Languages();
  for (int i = 0; i < languages.Count(); ++i) {
    const TScannerClass& kind = *languages.At(i);
    if (!*kind.Language) continue;
    QStringList patterns;
    for (const std::string& pattern : FileNamePatterns(kind)) patterns << QString::fromStdString(pattern);
    every << patterns;
    filters << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kind.Title), patterns.join(QLatin1Char(' ')));
  }
  filters.prepend(QStringLiteral("Text and mark-up (%1)").arg(every.join(QLatin1Char(' '))));
  // "*" rather than "*.*": on Linux a name need not have a dot.
  filters << QStringLiteral("All files (*)");
  return filters;
}

void SetUpLoadDialog(QFileDialog& dialog) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A name that does not exist may be chosen; the load then reports it.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(LoadFilters());
  // No default suffix: a name typed without an extension is the file meant.
  dialog.setDefaultSuffix(QString());
  // Enter in the name field closes the dialog with the name's completion list
  // still open; left alone, it would stay over the window and take the next click.
  QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
      if (completer->popup() && completer->popup()->isVisible()) completer->popup()->hide();
    }
  });
}

}  // namespace varnel
