// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview window: shows the output editor's text as a web page, loaded
// again when the window is shown with another text. The page never goes
// through a file: its bytes are served from memory through a URL scheme of our
// own, and the page's own declaration decides how they are read. A page too
// large for the web view to show in reasonable time and memory is previewed as
// its first part, with a bar that offers the whole page in the user's browser.

#include <QDialog>
#include <QByteArray>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QTemporaryDir;
class QStackedWidget;
class QPushButton;
class QVBoxLayout;
class QWebEngineView;

namespace varnel {

// Must run before the application object exists: the web engine's sandbox
// setting (it refuses to start as root otherwise), its start-up report, and the
// URL scheme the preview serves pages under.
void PrepareWebEngine();

// The bytes the preview hands to the web view: the text split into lines at
// CR LF, CR and LF (a NUL ends the text), every line followed by CR LF, the
// last one included. An empty text gives no bytes.
QByteArray PreviewBytes(std::string_view text);

// Pages up to this many bytes are previewed whole. Measured with
// bench/preview_limit.sh on a busy two-core machine: a 4.7 MiB page showed in
// 3.5 s and a 6.1 MiB one in 5.9 s, the web engine's processes at 350 and 410
// MiB; time, not memory, sets the limit.
inline constexpr size_t kPreviewWholeLimit = 4u << 20;
// The first part of a page: its lines up to `limit` bytes (at least the first
// line), as PreviewBytes gives them, closed so that the part is a page.
QByteArray PreviewPartBytes(std::string_view text, size_t limit);

class TPreviewPageHandler;

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);
  ~TForm3() override;

  // Gives the text to preview each time the window is shown (the output
  // editor's whole text).
  void SetTextSource(std::function<std::string()> source) { textSource_ = std::move(source); }
  // Where failures while loading are reported, as the main window reports a
  // command's failure (FailureText); a critical message box by default.
  void SetErrorReporter(std::function<void(const QString&)> reporter) { reportError_ = std::move(reporter); }
  // Opens a page in the user's browser, as Help opens the guide.
  void SetUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }
  // Pages longer than this are previewed as their first part; the next
  // showing loads the page again.
  void SetWholeLimit(size_t bytes) {
    wholeLimit_ = bytes;
    shown_ = false;
  }

  // Writes the whole page to a file of its own and opens it in the browser.
  void OpenWholePage();
  // The context menu as a right click on the page shows it; the caller owns it.
  QMenu* CreateContextMenu();

  // The view, once the window has been shown; null before.
  QWebEngineView* WebBrowser1() const { return webBrowser1_; }
  // The bytes of the page last handed to the view.
  const QByteArray& LastPageBytes() const;

  // Loads the text into the view: first "about:blank", waited for (at most
  // 10 seconds, after which the blank page stays), then the page's bytes. The
  // view stays hidden behind a blank sheet until the page has loaded: a view on
  // screen lays a long page out again for every piece of it that arrives.
  void LoadHtmlIntoBrowser(QWebEngineView* view, std::string_view text);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void CreateBrowser();
  // The bar over a part of a page; none for a whole page (`shown` 0).
  void ShowPartBar(size_t shown, size_t whole);
  // The bar with a notice.
  void ShowNotice(const QString& text);

  std::function<std::string()> textSource_;
  std::function<void(const QString&)> reportError_;
  std::function<void(const QUrl&)> openUrl_;
  size_t wholeLimit_ = kPreviewWholeLimit;
  // The text the view shows, known by its size and hash: showing the window
  // again with the same text loads nothing.
  size_t shownSize_ = 0;
  size_t shownHash_ = 0;
  bool shown_ = false;
  std::unique_ptr<QTemporaryDir> wholePageFolder_;
  QFrame* partBar_ = nullptr;
  QLabel* partLabel_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  QStackedWidget* browserArea_ = nullptr;  // the view, or a blank sheet while it loads
  QWidget* blankSheet_ = nullptr;
  QWebEngineView* webBrowser1_ = nullptr;
  QFrame* panel1_ = nullptr;
  QPushButton* bitBtn1_ = nullptr;
  QProgressBar* progress_ = nullptr;  // the page's load, shown while it runs
  TPreviewPageHandler* handler_ = nullptr;
  int pageNumber_ = 0;
  bool shownBefore_ = false;
};

}  // namespace varnel
