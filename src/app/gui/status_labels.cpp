// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/status_labels.h"

#include <QAccessible>
#include <QLabel>
#include <QStatusBar>

namespace varnel {

TStatusLabels::TStatusLabels(QStatusBar& bar) : QObject(&bar) {
  action_ = AddLabel(bar, "StatusAction", QT_TR_NOOP("Last action"), 1);
  encoding_ = AddLabel(bar, "StatusEncoding", QT_TR_NOOP("Encoding"), 0);
  language_ = AddLabel(bar, "StatusLanguage", QT_TR_NOOP("Language"), 0);
  lines_ = AddLabel(bar, "StatusLines", QT_TR_NOOP("Line count"), 0);
  ShowLastAction(tr("Ready"));
}

QLabel* TStatusLabels::AddLabel(QStatusBar& bar, const char* name, const char* accessibleName, int stretch) {
  auto* label = new QLabel(&bar);
  label->setObjectName(QLatin1String(name));
  label->setAccessibleName(tr(accessibleName));
  bar.addPermanentWidget(label, stretch);
  return label;
}

namespace {

// A screen reader hears the change, not only the next time it looks.
void Say(QLabel& label, const QString& text) {
  if (label.text() == text) return;
  label.setText(text);
  label.setAccessibleDescription(text);
  QAccessibleEvent event(&label, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

void TStatusLabels::ShowEncoding(const QString& encoding) { Say(*encoding_, encoding); }

void TStatusLabels::ShowLanguage(const QString& language) { Say(*language_, language); }

void TStatusLabels::ShowLineCount(int lines) { Say(*lines_, lines == 1 ? tr("1 line") : tr("%1 lines").arg(lines)); }

void TStatusLabels::ShowLastAction(const QString& result) {
  Say(*action_, result);
  // A narrow window cuts a long one short; pointing at it shows it whole.
  action_->setToolTip(result);
}

QString TStatusLabels::LastAction() const { return action_->text(); }

}  // namespace varnel
