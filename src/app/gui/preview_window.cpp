// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/preview_window.h"

#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <exception>
#include <functional>

#include "app/gui/accessible_application.h"
#include "app/gui/accessible_names.h"
#include "app/gui/main_window.h"
#include "text/line_store.h"

namespace varnel {
namespace {

constexpr char kScheme[] = "varnel-preview";
constexpr int kBlankPageWaitMs = 10000;

// The preview shows the generated page and nothing else: links open in the
// user's browser instead.
class TPreviewPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    // The page's own scheme and the blank page loaded before each page are the only addresses the
    // view may go to.
    if (url.scheme() == QLatin1String(kScheme) || url == QUrl(QStringLiteral("about:blank"))) return true;
    // Any other address is refused. A clicked link in the main frame is first handed to the
    // desktop, while redirects, frames and script navigation are simply dropped.
    if (type == NavigationTypeLinkClicked && isMainFrame) QDesktopServices::openUrl(url);
    return false;
  }
};

}  // namespace

// Serves the current page's bytes. The bytes are shared with each reply's
// buffer, so they stay readable for as long as the view may read them.
class TPreviewPageHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void SetPage(QByteArray bytes) { page_ = std::move(bytes); }
  const QByteArray& Page() const { return page_; }

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    // The buffer is a child of the job, so it is deleted along with the reply. Every request gets
    // the current page, whatever its path.
    auto* buffer = new QBuffer(job);
    buffer->setData(page_);
    buffer->open(QIODevice::ReadOnly);
    // No charset: the page's own declaration decides how it is read.
    job->reply(QByteArrayLiteral("text/html"), buffer);
  }

 private:
  QByteArray page_;
};

void PrepareWebEngine() {
  // When running as root, the sandbox is switched off so that the engine can start.
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Logging rules the user has set are kept; only when none are set is the engine's start-up
  // information hidden.
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // An unknown scheme comes back with an empty name, so the scheme is registered only once, even
  // if this runs twice.
  if (QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty()) {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
}

QByteArray PreviewPartBytes(std::string_view text, size_t limit) {
  // Everything from the first NUL on is dropped, in the same way as in PreviewBytes.
  text = text.substr(0, text.find('\0'));
  if (text.size() > limit) {
    // Cut after a line break, so that no character or reference is split.
    const size_t end = text.find_last_of("\r\n", limit);
    const size_t firstEnd = text.find_first_of("\r\n");
    // When no break lies within the limit, the part ends at the first line's end; with no break at
    // all, npos keeps the whole text.
    text = text.substr(0, end == std::string_view::npos ? firstEnd : end);
  }
  QByteArray bytes = PreviewBytes(text);
  // The part ends inside the page's block; the browser closes what is open.
  bytes.append("</code></pre></body></html>\r\n");
  return bytes;
}

QByteArray PreviewBytes(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  QByteArray bytes;
  if (text.empty()) return bytes;
  const std::vector<std::string_view> lines = SplitLines(text);
  qsizetype size = 0;
  // Each line is counted with 2 added for its CR LF, so one allocation is enough. For "a\nbc", 1+2
  // + 2+2 gives 7 bytes, "a\r\nbc\r\n".
  for (std::string_view line : lines) size += static_cast<qsizetype>(line.size()) + 2;
  bytes.reserve(size);
  for (std::string_view line : lines) {
    bytes.append(line.data(), static_cast<qsizetype>(line.size()));
    bytes.append("\r\n", 2);
  }
  return bytes;
}

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  // The whole widget tree is built here, but the web view is not; CreateBrowser adds it on the
  // first showing.
  ListOwnWindowsOnly();
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(tr("Preview Window"));
  setSizeGripEnabled(true);
  resize(792, 566);

  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  panel1_ = new QFrame(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel1_->setFixedHeight(41);
  auto* panelLayout = new QHBoxLayout(panel1_);
  panelLayout->setContentsMargins(14, 6, 14, 4);
  progress_ = new QProgressBar(panel1_);
  progress_->setObjectName(QStringLiteral("PreviewProgress"));
  progress_->setAccessibleName(tr("Loading the page"));
  progress_->setFixedWidth(240);
  progress_->hide();
  panelLayout->addWidget(progress_, 0, Qt::AlignVCenter);
  panelLayout->addStretch();
  bitBtn1_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), tr("OK"), panel1_);
  bitBtn1_->setObjectName(QStringLiteral("BitBtn1"));
  bitBtn1_->setFixedSize(120, 31);
  bitBtn1_->setDefault(true);
  bitBtn1_->setAutoDefault(true);
  connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
  // Escape closes a dialog; Ctrl+W closes it too, as it closes the guide's window.
  auto* closing = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
  connect(closing, &QShortcut::activated, this, &QDialog::reject);
  panelLayout->addWidget(bitBtn1_, 0, Qt::AlignTop);
  // The view goes above the panel once the window is first shown.
  partBar_ = new QFrame(this);
  partBar_->setObjectName(QStringLiteral("PreviewPartBar"));
  partBar_->setFrameStyle(QFrame::StyledPanel);
  partBar_->setAutoFillBackground(true);
  QPalette notice = partBar_->palette();
  notice.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xCE));
  notice.setColor(QPalette::WindowText, Qt::black);
  partBar_->setPalette(notice);
  auto* barLayout = new QHBoxLayout(partBar_);
  barLayout->setContentsMargins(10, 4, 10, 4);
  partLabel_ = new QLabel(partBar_);
  partLabel_->setObjectName(QStringLiteral("PreviewPartLabel"));
  partLabel_->setAccessibleName(tr("Preview notice"));
  partLabel_->setWordWrap(true);
  barLayout->addWidget(partLabel_, 1);
  auto* whole = new QPushButton(QStringLiteral("Open the whole page in the browser"), partBar_);
  whole->setObjectName(QStringLiteral("OpenWholePage"));
  connect(whole, &QPushButton::clicked, this, &TForm3::OpenWholePage);
  barLayout->addWidget(whole);
  partBar_->hide();
  // Layout order is bar, stretch, panel, and CreateBrowser relies on the stretch being at index 1.
  layout_->addWidget(partBar_);
  layout_->addStretch(1);
  layout_->addWidget(panel1_);

  // This is the default reporter; SetErrorReporter replaces it.
  reportError_ = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Varnel"), text); };
}

TForm3::~TForm3() {
  if (webBrowser1_) {
    // The page must go before the profile's handler and the view.
    delete webBrowser1_->page();
  }
}

const QByteArray& TForm3::LastPageBytes() const {
  static const QByteArray none;
  // Before the first showing there is no handler, so an empty array that lives for the whole
  // program is returned.
  return handler_ ? handler_->Page() : none;
}

void TForm3::CreateBrowser() {
  handler_ = new TPreviewPageHandler(this);
  // The profile has no storage name, and it is a child of the dialog.
  auto* profile = new QWebEngineProfile(this);  // off the record: nothing is written to disk
  profile->installUrlSchemeHandler(kScheme, handler_);
  browserArea_ = new QStackedWidget(this);
  blankSheet_ = new QWidget(browserArea_);
  blankSheet_->setAutoFillBackground(true);
  QPalette white = blankSheet_->palette();
  white.setColor(QPalette::Window, Qt::white);
  blankSheet_->setPalette(white);
  webBrowser1_ = new QWebEngineView(browserArea_);
  webBrowser1_->setObjectName(QStringLiteral("WebBrowser1"));
  webBrowser1_->setAccessibleName(tr("Page preview"));
  webBrowser1_->setPage(new TPreviewPage(profile, webBrowser1_));
  // The view is added first, so it is the stacked widget's current page until a load switches to
  // the blank sheet.
  browserArea_->addWidget(webBrowser1_);
  browserArea_->addWidget(blankSheet_);
  connect(webBrowser1_, &QWebEngineView::loadProgress, progress_, &QProgressBar::setValue);
  // Only what works on a page of our own: no Back, no Save page, no View source.
  webBrowser1_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(webBrowser1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(webBrowser1_->mapToGlobal(at));
  });
  // A renderer that ends leaves a grey view; the next showing loads again.
  connect(webBrowser1_->page(), &QWebEnginePage::renderProcessTerminated, this, [this] {
    shown_ = false;
    ShowNotice(QStringLiteral("The preview has stopped. Reload, or open the page in the browser."));
    partBar_->show();
  });
  // The stretch at index 1 is replaced by the browser area, which takes its stretch factor, so the
  // view lies between the bar and the OK panel.
  delete layout_->takeAt(1);  // the stretch that held its place, below the bar
  layout_->insertWidget(1, browserArea_, 1);
}

QMenu* TForm3::CreateContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("PreviewMenu"));
  if (webBrowser1_) {
    QWebEnginePage* page = webBrowser1_->page();
    for (QWebEnginePage::WebAction action : {QWebEnginePage::Copy, QWebEnginePage::SelectAll, QWebEnginePage::Reload}) {
      // These are the page's own actions, so their enabled state follows the page.
      menu->addAction(page->action(action));
    }
  }
  menu->addSeparator();
  QAction* open = menu->addAction(QStringLiteral("Open in browser"));
  open->setObjectName(QStringLiteral("OpenInBrowser"));
  connect(open, &QAction::triggered, this, &TForm3::OpenWholePage);
  return menu;
}

void TForm3::ShowPartBar(size_t shown, size_t whole) {
  // Zero hides the bar, and with it any notice left after a renderer stopped.
  if (shown == 0) {
    partBar_->hide();
    return;
  }
  // Sizes are shown in units of 2^20 bytes with one decimal. A 6,291,456-byte page shown as
  // 4,194,304 bytes reads "6.0 MB" and "4.0 MB". `shown` counts the served bytes, closing tags
  // included.
  const auto megabytes = [](size_t bytes) { return QString::number(static_cast<double>(bytes) / (1 << 20), 'f', 1); };
  ShowNotice(QStringLiteral("This page is %1 MB, too large to preview whole; its first %2 MB are shown.")
                 .arg(megabytes(whole), megabytes(shown)));
}

void TForm3::ShowNotice(const QString& text) {
  partLabel_->setText(text);
  // The label is named; a screen reader reads the notice as its description.
  DescribeForScreenReaders(*partLabel_, text);
  partBar_->show();
}

void TForm3::OpenWholePage() {
  try {
    // The folder is made once and kept while the dialog lives, so earlier pages stay readable.
    // After a failure it is dropped, so the next call tries again.
    if (!wholePageFolder_) {
      wholePageFolder_ = std::make_unique<QTemporaryDir>();
      if (!wholePageFolder_->isValid()) {
        const QString reason = wholePageFolder_->errorString();
        wholePageFolder_.reset();
        reportError_(FailureText("Cannot create a folder for the page. " + reason.toStdString()));
        return;
      }
    }
    // A new name each time: the browser may still show the last one.
    const QString name = wholePageFolder_->filePath(QStringLiteral("page-%1.html").arg(++pageNumber_));
    QSaveFile file(name);
    // The whole text is written, never the part that the preview may have been cut to.
    const QByteArray bytes = PreviewBytes(textSource_ ? textSource_() : std::string());
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // no half-written page under this name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
      reportError_(FailureText("Cannot create file \"" + name.toStdString() + "\". " + file.errorString().toStdString()));
      return;
    }
    if (openUrl_) {
      openUrl_(QUrl::fromLocalFile(name));
    } else {
      QDesktopServices::openUrl(QUrl::fromLocalFile(name));
    }
  } catch (const std::exception& e) {
    reportError_(FailureText(e.what()));
  }
}

void TForm3::showEvent(QShowEvent* event) {
  if (!shownBefore_) {
    shownBefore_ = true;
    // The window is centred only on its first showing; later showings keep wherever the user moved
    // it.
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  }
  QDialog::showEvent(event);
  // This runs after the base class's event, so the window is already being shown while the page
  // loads.
  FormShow();
}

void TForm3::FormShow() {
  try {
    if (!webBrowser1_) CreateBrowser();
    const std::string text = textSource_ ? textSource_() : std::string();
    // A changed text of the same size is still caught by its hash, although a hash collision would
    // go unseen.
    const size_t hash = std::hash<std::string_view>()(text);
    if (shown_ && text.size() == shownSize_ && hash == shownHash_) return;
    // This is cleared before loading, so a load that fails or throws leaves the next showing to
    // try again.
    shown_ = false;
    LoadHtmlIntoBrowser(webBrowser1_, text);
    shownSize_ = text.size();
    shownHash_ = hash;
  } catch (const std::exception& e) {
    reportError_(FailureText(e.what()));
  }
}

void TForm3::LoadHtmlIntoBrowser(QWebEngineView* view, std::string_view text) {
  {
    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    const auto connection = connect(view, &QWebEngineView::loadFinished, &wait, &QEventLoop::quit);
    view->setUrl(QUrl(QStringLiteral("about:blank")));
    limit.start(kBlankPageWaitMs);
    // The nested loop keeps events running until the blank page finishes or the timer fires.
    wait.exec();
    disconnect(connection);
    // A timer that is no longer active has fired, so the blank page never finished and no page is
    // served.
    if (!limit.isActive()) return;  // never loaded: the blank page stays
  }
  // The size is counted only up to the first NUL, matching what PreviewBytes serves.
  const size_t whole = text.substr(0, text.find('\0')).size();
  if (whole > wholeLimit_) {
    handler_->SetPage(PreviewPartBytes(text, wholeLimit_));
    ShowPartBar(static_cast<size_t>(handler_->Page().size()), whole);
  } else {
    handler_->SetPage(PreviewBytes(text));
    ShowPartBar(0, whole);
  }
  // This is a single-shot connection, so only the load started below sets shown_, and only if it
  // succeeded.
  connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) { shown_ = ok; }, Qt::SingleShotConnection);
  // The blank sheet is used only for the dialog's own view; a view placed elsewhere loads in plain
  // sight.
  if (browserArea_ && view->parentWidget() == browserArea_) {
    browserArea_->setCurrentWidget(blankSheet_);
    progress_->setValue(0);
    progress_->show();
    connect(view, &QWebEngineView::loadFinished, browserArea_,
            [this, view] {
              browserArea_->setCurrentWidget(view);
              progress_->hide();
            },
            Qt::SingleShotConnection);
  }
  // A new address each time, so the view never shows a cached page.
  view->setUrl(QUrl(QStringLiteral("%1:page/%2").arg(QLatin1String(kScheme)).arg(++pageNumber_)));
}

}  // namespace varnel
