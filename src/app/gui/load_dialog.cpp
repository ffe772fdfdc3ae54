// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/load_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

namespace varnel {

void SetUpLoadDialog(QFileDialog& dialog) {
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A name that does not exist may be chosen; the load then reports it.
  dialog.setFileMode(QFileDialog::AnyFile);
  // "*" rather than "*.*": on Linux a name need not have a dot.
  dialog.setNameFilters({QLatin1String(kTextAndMarkupFilter), QStringLiteral("JavaScript modules (*.mjs *.cjs)"),
                         QStringLiteral("All files (*)")});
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
