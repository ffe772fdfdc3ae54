// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Page menu: the shape of the page Convert makes, as the command line's
// page options give it (title, line numbers, theme, tab size, inline styles).

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "app/command_line.h"

class QAction;
class QMenu;

namespace varnel {

// Asks the user for a value: the prompt and the value now; nothing when
// cancelled.
using TAskText = std::function<std::optional<QString>(const QString& prompt, const QString& current)>;
using TAskNumber = std::function<std::optional<int>(const QString& prompt, int current, int lowest, int highest)>;

class TPageOptionsMenu final : public QObject {
  Q_OBJECT

 public:
  TPageOptionsMenu(QMenu& menu, TAskText askText, TAskNumber askNumber);

  // The language and embedded choice stay the Language menu's.
  const TPageOptions& Options() const { return options_; }
  void SetOptions(const TPageOptions& options);

 Q_SIGNALS:
  void Changed();

 private:
  void AskTitle();
  void AskTabSize();
  void ShowOptions();

  TPageOptions options_;
  TAskText askText_;
  TAskNumber askNumber_;
  QAction* title_ = nullptr;
  QAction* lineNumbers_ = nullptr;
  QAction* light_ = nullptr;
  QAction* dark_ = nullptr;
  QAction* auto_ = nullptr;
  QAction* tabSize_ = nullptr;
  QAction* inlineStyles_ = nullptr;
};

// The page's title: the one chosen, else the loaded file's name, else
// Convert's own for text that came from no file.
std::string PageTitle(const TPageOptions& options, const std::string& sourceName);

}  // namespace varnel
