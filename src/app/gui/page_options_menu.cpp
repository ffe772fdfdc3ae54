// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/page_options_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <filesystem>

#include "app/convert.h"

namespace varnel {

// The object is parented to the menu, so it is deleted with it. Each action is created in menu
// order and is later changed only through its pointer, so the pointers must all be set before
// ShowOptions runs at the end.
TPageOptionsMenu::TPageOptionsMenu(QMenu& menu, TAskText askText, TAskNumber askNumber)
    : QObject(&menu), askText_(std::move(askText)), askNumber_(std::move(askNumber)) {
  const auto item = [&](const char* name, const QString& caption, bool checkable) {
    QAction* action = menu.addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    return action;
  };
  title_ = item("PageTitle1", tr("&Title..."), false);
  connect(title_, &QAction::triggered, this, &TPageOptionsMenu::AskTitle);
  lineNumbers_ = item("PageLineNumbers1", tr("&Line numbers"), true);
  // For a checkable action, triggered passes the new checked state, and that state is copied
  // straight into the options.
  connect(lineNumbers_, &QAction::triggered, this, [this](bool on) {
    options_.lineNumbers = on;
    Q_EMIT Changed();
  });
  QMenu* theme = menu.addMenu(tr("T&heme"));
  theme->setObjectName(QStringLiteral("PageTheme1"));
  // A QActionGroup is exclusive by default, so checking one theme unchecks the other two.
  auto* themes = new QActionGroup(theme);
  const auto themeItem = [&](const char* name, const QString& caption, TPageScheme scheme) {
    QAction* action = theme->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    themes->addAction(action);
    // Each theme's lambda captures its own scheme, so one slot shape serves all three items.
    connect(action, &QAction::triggered, this, [this, scheme] {
      options_.scheme = scheme;
      Q_EMIT Changed();
    });
    return action;
  };
  light_ = themeItem("PageThemeLight1", tr("&Light"), TPageScheme::Light);
  dark_ = themeItem("PageThemeDark1", tr("&Dark"), TPageScheme::Dark);
  auto_ = themeItem("PageThemeAuto1", tr("&Auto (as the reader's system)"), TPageScheme::Auto);
  tabSize_ = item("PageTabSize1", tr("Tab &size..."), false);
  connect(tabSize_, &QAction::triggered, this, &TPageOptionsMenu::AskTabSize);
  inlineStyles_ = item("PageInlineStyles1", tr("&Inline styles (as Copy formatted)"), true);
  connect(inlineStyles_, &QAction::triggered, this, [this](bool on) {
    options_.inlineStyles = on;
    Q_EMIT Changed();
  });
  // This makes the menu match the default-constructed options before any SetOptions call.
  ShowOptions();
}

void TPageOptionsMenu::SetOptions(const TPageOptions& options) {
  options_ = options;
  // Options from outside may carry any tab size; a negative value becomes 0 (tabs stay) and a
  // large one becomes kLargestTabSize. Changed is emitted even when nothing differs.
  options_.tabSize = std::clamp(options_.tabSize, 0, kLargestTabSize);
  ShowOptions();
  Q_EMIT Changed();
}

void TPageOptionsMenu::AskTitle() {
  // With no asker set, the item does nothing.
  if (!askText_) return;
  const std::optional<QString> title = askText_(
      tr("The page's title (left empty: the loaded file's name, or the usual title for other text):"),
      options_.title ? QString::fromStdString(*options_.title) : QString());
  // A cancelled prompt leaves the title and the menu as they were and emits nothing.
  if (!title) return;
  if (title->isEmpty()) {
    // Without a title, PageTitle falls back to the file's name or kConvertTitle.
    options_.title.reset();
  } else {
    options_.title = title->toStdString();
  }
  ShowOptions();
  Q_EMIT Changed();
}

void TPageOptionsMenu::AskTabSize() {
  if (!askNumber_) return;
  const std::optional<int> size =
      askNumber_(tr("Tabs become spaces up to the next multiple of this many columns (0: tabs stay):"),
                 options_.tabSize, 0, kLargestTabSize);
  if (!size) return;
  // The asker is given the bounds, but its answer is clamped again so that out-of-range input
  // never reaches the options.
  options_.tabSize = std::clamp(*size, 0, kLargestTabSize);
  ShowOptions();
  Q_EMIT Changed();
}

void TPageOptionsMenu::ShowOptions() {
  // A title's own & is doubled: a single one would be the item's mnemonic.
  title_->setText(options_.title ? tr("&Title: %1...")
                                       .arg(QString::fromStdString(*options_.title)
                                                .replace(QLatin1Char('&'), QStringLiteral("&&")))
                                 : tr("&Title..."));
  lineNumbers_->setChecked(options_.lineNumbers);
  light_->setChecked(options_.scheme == TPageScheme::Light);
  dark_->setChecked(options_.scheme == TPageScheme::Dark);
  auto_->setChecked(options_.scheme == TPageScheme::Auto);
  // A size of 0 shows no number, because 0 means that tabs stay as they are.
  tabSize_->setText(options_.tabSize > 0 ? tr("Tab &size: %1...").arg(options_.tabSize) : tr("Tab &size..."));
  inlineStyles_->setChecked(options_.inlineStyles);
}

std::string PageTitle(const TPageOptions& options, const std::string& sourceName) {
  // A title that is set wins, even an empty one set through SetOptions.
  if (options.title) return *options.title;
  if (sourceName.empty()) return kConvertTitle;
  // Only the last path component is kept, so "docs/notes.txt" gives "notes.txt".
  return std::filesystem::path(sourceName).filename().string();
}

}  // namespace varnel
