// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the source editor with the commands that fill it, Convert
// and Preview, the output editor with the commands that take the page away,
// and a bar with Close, Help, About and Get More Converters; a menu bar
// repeats most commands. Widgets carry their designed names as object names.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/gui/page_options_menu.h"
#include "app/gui/window_actions.h"
#include "platform/text_encoding.h"

class QAction;
class QCloseEvent;
class QSplitter;
class QFileDialog;
class QLabel;
class QFrame;
class QProgressBar;
class QPushButton;
class QTimer;

namespace varnel {

class TClipboard;
class TCodeEditor;
class TGuideWindow;
class TRecentFiles;
class TStatusLabels;
struct TConversion;
class TExporterHTML;
class TCustomScanner;
struct TScannerClass;

// The user guide, files in the documentation folder (app/install_layout.h): its
// first page, and its page on the other converters a Debian user can install.
inline constexpr const char* kUserGuideFile = "user-guide.html";
inline constexpr const char* kConvertersPageFile = "converters.html";
// A conversion that takes longer than this shows its progress and a Cancel button.
inline constexpr int kConvertProgressDelayMs = 500;

// What the window asks of the desktop. Each one left empty gets the desktop's
// own; tests set them so that no modal loop starts.
struct TWindowServices {
  // Runs a file dialog; gives the chosen file, or an empty name when cancelled.
  std::function<QString(QFileDialog& dialog)> runFileDialog;
  // Shows a failure's text (FailureText) in an error box.
  std::function<void(const QString& text)> showError;
  std::function<void(const QString& text)> showAbout;
  // Opens a page of the user guide: through the desktop, or where that fails
  // in a window of our own.
  std::function<void(const QUrl& url)> openUrl;
  // Shows the preview window modally.
  std::function<void()> showPreview;
  // For tests: called on Convert's export thread at each report of its
  // progress (lines done, lines in all), which it may hold up.
  std::function<void(int done, int count)> exportProgress;
  // Asks whether to go on and lose what the question names; true: go on.
  std::function<bool(const QString& question)> confirm;
  // Ask for a page option's value (the Page menu).
  TAskText askText;
  TAskNumber askNumber;
  // Where the window keeps its size, layout, page options and recent files
  // between runs; empty: it keeps nothing.
  QString settingsFile;
};

// A failure's message as the error box shows it: with a full stop appended
// when its last character's code is above that of the full stop.
QString FailureText(const std::string& message);
QString AboutText();
// The platform's pictures (Close's cancel picture) come from the desktop's icon
// theme; where none is chosen, from breeze. The other buttons show our own.
void SelectIconTheme();

class TForm1 final : public QMainWindow {
  Q_OBJECT

 public:
  // The commands use `clipboard`, which must outlive the window.
  explicit TForm1(TClipboard& clipboard, TWindowServices services = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  TCodeEditor* CodeEditor1() const { return codeEditor1_; }
  TCodeEditor* CodeEditor3() const { return codeEditor3_; }
  QFileDialog* OpenDialog1() const { return openDialog1_; }
  QFileDialog* SaveDialog1() const { return saveDialog1_; }
  const TWindowActions& Actions() const { return actions_; }
  TPageOptionsMenu& PageOptions() const { return *pageOptions_; }
  TRecentFiles& RecentFiles() const { return *recent_; }
  QSplitter* Splitter() const { return splitter_; }
  TCustomScanner& Scanner() const { return *scanner_; }
  TExporterHTML& Exporter() const { return *exporter_; }

  void SetPreviewAction(std::function<void()> show) { services_.showPreview = std::move(show); }
  // Opens a page in the user's browser, the way Help does.
  void OpenUrl(const QUrl& url) { services_.openUrl(url); }
  static QUrl UserGuideUrl();
  static QUrl ConvertersPageUrl();

  // True from Convert's click until its page is shown, it fails or is cancelled.
  bool Converting() const { return conversion_ != nullptr; }

 public Q_SLOTS:
  void BitBtn1Click();   // Paste from Clipboard
  void BitBtn2Click();   // Load from File
  void BitBtn3Click();   // Convert
  void BitBtn4Click();   // Preview
  void BitBtn8Click();   // Copy to Clipboard
  void BitBtn9Click();   // Save to File
  void BitBtn10Click();  // Help
  void BitBtn11Click();  // About
  void BitBtn12Click();  // Get More Converters
  void BitBtn13Click();  // Close
  void CancelConvert();
  // Copy formatted (for mail and documents): the source's text, highlighted,
  // as HTML with inline styles, and as plain text.
  void CopyFormattedClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateLayout();
  void CreateMenu();
  void CreateDialogs();
  void FormCreate();
  // The keyboard's way through the window: source, the Convert row, output,
  // the Copy and Save row, the bottom row.
  void SetTabOrder();
  void CreateStatusBar();
  void RestoreState();
  void SaveState() const;
  // True when the output holds a page edited by hand since Convert and not saved.
  bool OutputEditedUnsaved() const;
  // True when the source holds text typed by hand since Paste or Load last
  // filled it; and such text not converted or copied since.
  bool SourceTyped() const;
  bool SourceUnkept() const;
  // Escape on a button: Close, asking also when an edited page would be lost.
  void CloseAsked();
  // What closing would lose, as a question; empty when nothing.
  QString LossOnClose() const;
  // How Paste and Load replace the source's text: as an edit that Ctrl+Z
  // takes back, or, where the history would hold too much, as a new text,
  // after asking when text typed by hand would go.
  enum class TReplaceHow { AsEdit, AsNewText, Kept };
  TReplaceHow HowToReplaceSource(size_t incomingBytes);
  // Replaces the source's text with `fill`'s, which is no edit by hand.
  void ReplaceSource(TReplaceHow how, const std::function<void(bool asEdit)>& fill);
  void ShowSourceFacts();
  void SetDefaultServices();
  // Shows the source's encoding in its label and in the Input menu.
  void ShowSourceEncoding();
  // The language the source is read in: the one the Language menu names, or
  // for Auto the loaded file's (pasted or typed text is HTML).
  const TScannerClass& SourceLanguage() const;
  QPushButton* AddButton(QWidget* panel, const char* name, const QString& caption, int left, int top, int width,
                         int height);
  void RunCommand(const std::function<void()>& command);
  void ShowFailure(const std::string& message);
  // False when the user chose to keep an edited page.
  bool LoadSource(const QString& name);
  // The first of the files dropped on the window; the others are named as not loaded.
  void LoadDropped(const QStringList& files);
  // False when the user edited the page in the output editor and would
  // rather keep it than have it replaced.
  bool MayReplacePage();
  // Save is offered only for a page.
  void ShowPageCommands();
  void ExportEnded(const std::shared_ptr<TConversion>& conversion);
  void EndConversion();
  void OpenInDesktop(const QUrl& url);
  // Where the desktop could not open a page: the guide in a window of our
  // own, any other page named in the status bar.
  void ShowInstead(const QUrl& url);
  void ShowGuideWindow(const QUrl& url);

  TClipboard& clipboard_;
  TWindowServices services_;
  // Declared in this order so that the exporter, which refers to the
  // scanner, goes first.
  std::unique_ptr<TCustomScanner> scanner_;
  std::unique_ptr<TExporterHTML> exporter_;
  // Convert's export runs on a thread of its own with a scanner of its own:
  // the window's scanner colours the output editor meanwhile.
  // One per language used, made when first needed.
  std::map<const TScannerClass*, std::unique_ptr<TCustomScanner>> exportScanners_;
  std::string language_ = "auto";  // as the Language menu chose it
  bool embedded_ = false;          // HTML's <style> and <script> read in their languages
  std::optional<TTextEncoding> chosenEncoding_;  // the Input menu's last choice, kept for the next run
  // Changes to the source's text, counted, but for the window's own
  // replacements; and the count when Paste or Load last replaced it, and when
  // it was last converted, copied or replaced.
  unsigned sourceEdits_ = 0;
  unsigned editsReplaced_ = 0;
  unsigned editsKept_ = 0;
  bool replacingSource_ = false;
  bool askingForPage_ = false;  // a close by Escape asks for an edited page too
  std::string sourceName_;         // the file loaded into the source; empty for other text
  // What Auto reads the source as: the loaded file's language, by its name or,
  // where that says nothing, by its text as loaded; html for other text.
  const TScannerClass* autoLanguage_;
  std::shared_ptr<TConversion> conversion_;  // the one running, not cancelled
  std::jthread exportThread_;                // the last export's
  QTimer* progressDelay_ = nullptr;
  QTimer* progressPoll_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPointer<TGuideWindow> guideWindow_;

  QFrame* originalCode_ = nullptr;
  QFrame* convertedCode_ = nullptr;
  TCodeEditor* codeEditor1_ = nullptr;
  TCodeEditor* codeEditor3_ = nullptr;
  QPushButton* bitBtn4_ = nullptr;
  QLabel* encodingLabel_ = nullptr;
  QSplitter* splitter_ = nullptr;
  TWindowActions actions_;
  TPageOptionsMenu* pageOptions_ = nullptr;
  TRecentFiles* recent_ = nullptr;
  TStatusLabels* status_ = nullptr;
  QString loadFolder_;  // where the last file loaded lay: Load File starts there
  QAction* readAsUtf8_ = nullptr;
  QAction* readAsWindows1252_ = nullptr;
  QFileDialog* openDialog1_ = nullptr;
  QFileDialog* saveDialog1_ = nullptr;
};

}  // namespace varnel
