// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/status_labels.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QSizeGrip>
#include <QStatusBar>

#include "app/gui/accessible_names.h"

namespace varnel {

// The bar becomes the parent, so this object lives as long as the bar. The labels are added left
// to right in this order. Only the action label has stretch 1, so it alone takes whatever room the
// others leave.
TStatusLabels::TStatusLabels(QStatusBar& bar) : QObject(&bar) {
  action_ = AddLabel(bar, "StatusAction", QT_TR_NOOP("Last action"), 1);
  // Its room is what the other fields leave; its text is fitted to it.
  action_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The label is watched so that each resize fits its message to the new width again (see
  // eventFilter).
  action_->installEventFilter(this);
  encoding_ = AddLabel(bar, "StatusEncoding", QT_TR_NOOP("Encoding"), 0);
  language_ = AddLabel(bar, "StatusLanguage", QT_TR_NOOP("Language"), 0);
  lines_ = AddLabel(bar, "StatusLines", QT_TR_NOOP("Line count"), 0);
  // Only a bar that has a size grip among its children gets one named.
  if (auto* grip = bar.findChild<QSizeGrip*>()) grip->setAccessibleName(tr("Window size"));
  // lastAction_ starts empty, so this first message always goes through.
  ShowLastAction(tr("Ready"));
}

// accessibleName is an untranslated source string marked with QT_TR_NOOP; tr translates it here in
// this class's context. The bar owns the label.
QLabel* TStatusLabels::AddLabel(QStatusBar& bar, const char* name, const char* accessibleName, int stretch) {
  auto* label = new QLabel(&bar);
  label->setObjectName(QLatin1String(name));
  label->setAccessibleName(tr(accessibleName));
  bar.addPermanentWidget(label, stretch);
  return label;
}

namespace {

// An unchanged text is neither set again nor announced again to screen readers.
void Say(QLabel& label, const QString& text) {
  if (label.text() == text) return;
  label.setText(text);
  DescribeForScreenReaders(label, text);
}

}  // namespace

// Tries the text before each space, left to right, with an ellipsis. For "Converted, shown in
// preview" the candidates are "Converted" (from "Converted,") and then "Converted, shown". The
// first candidate too wide ends the search, because later ones only grow.
QString FitAtWord(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString ellipsis(QChar(0x2026));
  QString fitting;
  for (qsizetype space = text.indexOf(QLatin1Char(' ')); space >= 0;
       space = text.indexOf(QLatin1Char(' '), space + 1)) {
    QString words = text.left(space);
    // "Converted, shown…", not "Converted,…" or "Failed: …".
    while (!words.isEmpty() && (words.back().isSpace() || QStringLiteral(",;:").contains(words.back()))) {
      words.chop(1);
    }
    // Leading spaces or punctuation leave nothing to show; the next space is tried.
    if (words.isEmpty()) continue;
    if (metrics.horizontalAdvance(words + ellipsis) > width) break;
    fitting = words;
  }
  // With no space, or no word that fits, Qt cuts the text mid-word.
  return fitting.isEmpty() ? metrics.elidedText(text, Qt::ElideRight, width) : fitting + ellipsis;
}

void TStatusLabels::ShowEncoding(const QString& encoding) { Say(*encoding_, encoding); }

void TStatusLabels::ShowLanguage(const QString& language) { Say(*language_, language); }

// Only exactly 1 takes the singular; 0 shows "0 lines".
void TStatusLabels::ShowLineCount(int lines) { Say(*lines_, lines == 1 ? tr("1 line") : tr("%1 lines").arg(lines)); }

void TStatusLabels::ShowLastAction(const QString& result) {
  // A repeated message is not announced again; an empty one always passes.
  if (result == lastAction_ && !result.isEmpty()) return;
  lastAction_ = result;
  action_->setToolTip(result);
  DescribeForScreenReaders(*action_, result);
  // The tooltip and the screen reader get the whole message; only the label's text is cut.
  FitLastAction();
}

void TStatusLabels::FitLastAction() {
  // contentsRect leaves out the frame and margins, so the width is the room the text really has.
  action_->setText(FitAtWord(lastAction_, action_->fontMetrics(), action_->contentsRect().width()));
}

bool TStatusLabels::eventFilter(QObject* watched, QEvent* event) {
  // The base result is returned, so the label still handles its own resize.
  if (watched == action_ && event->type() == QEvent::Resize) FitLastAction();
  return QObject::eventFilter(watched, event);
}

}  // namespace varnel
