// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/main_window.h"

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QInputDialog>
#include <QSplitter>
#include <QStatusBar>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "app/batch_run.h"
#include "app/convert.h"
#include "app/gui/accessible_application.h"
#include "app/gui/accessible_names.h"
#include "app/gui/editor_focus_keys.h"
#include "app/gui/recent_files.h"
#include "app/gui/status_labels.h"
#include "app/gui/window_settings.h"
#include "app/gui/code_editor.h"
#include "app/gui/file_drop.h"
#include "app/gui/guide_window.h"
#include "app/gui/load_dialog.h"
#include "app/gui/scintilla.h"
#include "app/install_layout.h"
#include "app/varnel_version.h"
#include "export/html_exporter.h"
#include "export/scanner_catalogue.h"
#include "platform/errors.h"
#include "platform/large_block.h"
#include "platform/thread_start.h"
#include "text/file_io.h"
#include "text/tab_expansion.h"

// The pictures live in a static library; naming the resource keeps it linked.
static void InitialiseGuiResources() { Q_INIT_RESOURCE(varnel_gui); }

namespace varnel {
namespace {

// Sizes and positions are the design's, at 96 dots per inch; Qt scales them.
constexpr int kClientWidth = 551;
constexpr int kClientHeight = 513;
constexpr int kButtonPointSize = 8;
constexpr int kLabelPointSize = 10;
constexpr int kPanelMargin = 8;
constexpr int kSourceHeight = 215;  // Original_Code
constexpr int kOutputHeight = 173;  // Converted_Code
constexpr int kProgressPollMs = 100;

QUrl GuidePageUrl(const char* file) {
  return QUrl::fromLocalFile(QDir(QFile::decodeName(GuideFolder().c_str())).filePath(QLatin1String(file)));
}

// The designed pictures, drawn as our own: they stand over the theme's.
QIcon ButtonIcon(const char* picture) {
  return QIcon(QStringLiteral(":/varnel/icons/%1.svg").arg(QLatin1String(picture)));
}

// An editor shows its text from the first line, not where the caret was left.
// The caret is set in the view: the editor takes it from there when next used.
void ShowFromTop(TCodeEditor& editor) {
  editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0ul);
  editor.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0ul);
  editor.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0ul);
}

// The source's lines as they were when Convert was clicked: the export reads
// these on its own thread while the user may go on editing.
class TLineSnapshot final : public TLineSource {
 public:
  // With a tab size, tabs become spaces as the command line's --tab-size makes them.
  explicit TLineSnapshot(const TLineSource& lines, int tabSize = 0) : encoding_(lines.Encoding()) {
    const int count = lines.LineCount();
    size_t size = 0;
    for (int i = 0; i < count; ++i) size += lines.LineAt(i).size();
    text_.reserve(size);
    ends_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const std::string_view line = lines.LineAt(i);
      if (tabSize > 0 && line.find('\t') != std::string_view::npos) {
        text_ += ExpandTextLine(line, i == 0, tabSize, encoding_);
      } else {
        text_ += line;
      }
      ends_.push_back(text_.size());
    }
  }
  int LineCount() const override { return static_cast<int>(ends_.size()); }
  std::string_view LineAt(int index) const override {
    if (index < 0 || index >= LineCount()) return {};
    const size_t begin = index == 0 ? 0 : ends_[static_cast<size_t>(index) - 1];
    return std::string_view(text_).substr(begin, ends_[static_cast<size_t>(index)] - begin);
  }
  TTextEncoding Encoding() const override { return encoding_; }

 private:
  TTextEncoding encoding_;
  std::string text_;
  std::vector<size_t> ends_;
};

QFrame* AddPanel(QWidget* parent, const char* name, int height) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  if (height > 0) panel->setFixedHeight(height);
  return panel;
}

QLabel* AddLabel(QWidget* panel, const char* name, const QString& caption, int left, int top) {
  auto* label = new QLabel(caption, panel);
  label->setObjectName(QLatin1String(name));
  QFont font = label->font();
  font.setPointSize(kLabelPointSize);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xFF));
  label->setPalette(palette);
  label->move(left, top);
  label->adjustSize();
  return label;
}

std::string FileNameBytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

// Icons and type names for the file dialogs from what a listing gives alone.
// Telling types by content would open every file listed, and some (/proc/kmsg)
// block whoever reads them, for good.
class TNameOnlyIconProvider final : public QAbstractFileIconProvider {
 public:
  // The pictures are had once, on the window's thread: the icon theme's where
  // it has them, else the style's own, so that a missing theme falls back
  // silently (a null picture makes the dialogs warn as they scale it).
  TNameOnlyIconProvider() {
    static constexpr QStyle::StandardPixmap kStyleOwn[] = {
        QStyle::SP_ComputerIcon, QStyle::SP_DesktopIcon, QStyle::SP_TrashIcon, QStyle::SP_DriveNetIcon,
        QStyle::SP_DriveHDIcon,  QStyle::SP_DirIcon,     QStyle::SP_FileIcon};
    static_assert(std::size(kStyleOwn) == File + 1);
    for (int type = Computer; type <= File; ++type) {
      QIcon themed = QAbstractFileIconProvider::icon(static_cast<IconType>(type));
      icons_[static_cast<size_t>(type)] =
          themed.isNull() ? QApplication::style()->standardIcon(kStyleOwn[type]) : std::move(themed);
    }
  }
  QIcon icon(IconType type) const override { return icons_[static_cast<size_t>(type)]; }
  QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
  QString type(const QFileInfo& info) const override {
    return info.isDir() ? QCoreApplication::translate("TForm1", "Folder") : QCoreApplication::translate("TForm1", "File");
  }

 private:
  std::array<QIcon, File + 1> icons_;
};

// Dialogs ask for icons from a thread of their own, for as long as they live;
// so the provider is never freed, and its pictures never outlive the
// application object.
QAbstractFileIconProvider* NameOnlyIcons() {
  static TNameOnlyIconProvider* const provider = new TNameOnlyIconProvider();
  return provider;
}

}  // namespace

// One run of Convert's export. The thread writes `failure` and `prepared`
// before it ends; the window reads them only after.
struct TConversion {
  std::unique_ptr<TLineSnapshot> source;
  unsigned sourceEdits = 0;  // the source's edit count when it was read
  std::atomic<bool> cancelled{false};
  std::atomic<int> linesDone{0};
  std::atomic<int> lineCount{0};
  std::exception_ptr failure;
  std::unique_ptr<TPreparedText> prepared;  // the page as the output editor shows it, made on the thread too
};

namespace {

// What the page needs before it can be shown, made on the export thread: its
// lines and document for the output editor. The desktop clipboard holds the
// page as the writer's bytes and makes its characters only when asked.
void PreparePage(TConversion& conversion, const TClipBytes& page) {
  if (conversion.prepared) conversion.prepared->PasteBlock(page, [&] { return conversion.cancelled.load(); });
}

}  // namespace

QString FailureText(const std::string& message) {
  QString text = QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size()));
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text += QLatin1Char('.');
  return text;
}

QString AboutText() {
  // The version is no word to translate; the licence's own words stay as written.
  return QCoreApplication::translate("TForm1", "Varnel: plain text to an XHTML page\nVersion %1\n")
             .arg(QStringLiteral(VARNEL_VERSION)) +
         QStringLiteral(
      "\n"
      "Copyright \u00A9 2026 the Varnel developers.\n"
      "\n"
      "[DISCLAIMER OF WARRANTIES] Varnel is distributed in the hope that it will be useful, "
      "but WITHOUT ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or "
      "FITNESS FOR A PARTICULAR PURPOSE. See the GNU General Public License for more details.\n"
      "[RESTRICTIONS] Varnel is free software: you can redistribute it and/or modify it under "
      "the terms of the GNU General Public License as published by the Free Software "
      "Foundation, either version 3 of the License, or (at your option) any later version. "
      "You should have received a copy of the License with Varnel; if not, see "
      "https://www.gnu.org/licenses/.");
}

void SelectIconTheme() {
  const QString theme = QIcon::themeName();
  if (!theme.isEmpty() && theme != QLatin1String("hicolor")) return;
  // Only a theme that is installed: the style draws its own pictures from the
  // theme chosen, and one that is missing leaves them null, with warnings.
  const QStringList folders = QIcon::themeSearchPaths();
  const bool installed = std::any_of(folders.begin(), folders.end(), [](const QString& folder) {
    return QFileInfo::exists(folder + QStringLiteral("/breeze/index.theme"));
  });
  if (installed) QIcon::setThemeName(QStringLiteral("breeze"));
}

QUrl TForm1::UserGuideUrl() { return GuidePageUrl(kUserGuideFile); }

QUrl TForm1::ConvertersPageUrl() { return GuidePageUrl(kConvertersPageFile); }

TForm1::TForm1(TClipboard& clipboard, TWindowServices services, QWidget* parent)
    : QMainWindow(parent), clipboard_(clipboard), services_(std::move(services)), autoLanguage_(&LanguageForFile({})) {
  InitialiseGuiResources();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Varnel"));
  // The design's 8 points for the window and its buttons, in the desktop's face.
  QFont font = this->font();
  font.setPointSize(kButtonPointSize);
  setFont(font);
  SetDefaultServices();
  actions_ = MakeWindowActions(*this);
  CreateLayout();
  CreateMenu();
  CreateDialogs();
  FormCreate();
  CreateStatusBar();
  SetTabOrder();
  ListOwnWindowsOnly();
  GiveAccessibleNames(*this);
  // The design gives the client area; the menu bar comes on top of it, the
  // status bar under it.
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
  RestoreState();
}

TForm1::~TForm1() {
  if (conversion_) conversion_->cancelled = true;
  if (exportThread_.joinable()) exportThread_.join();
  // The scanner goes before the editors do.
  codeEditor3_->SetScanner(nullptr);
}

void TForm1::SetDefaultServices() {
  if (!services_.runFileDialog) {
    services_.runFileDialog = [](QFileDialog& dialog) {
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
      return dialog.selectedFiles().constFirst();
    };
  }
  if (!services_.showError) {
    services_.showError = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Varnel"), text); };
  }
  if (!services_.showAbout) {
    services_.showAbout = [this](const QString& text) {
      QMessageBox::information(this, tr("Information"), text);
    };
  }
  if (!services_.openUrl) {
    services_.openUrl = [this](const QUrl& url) { OpenInDesktop(url); };
  }
  if (!services_.confirm) {
    services_.confirm = [this](const QString& question) {
      return QMessageBox::question(this, QStringLiteral("Varnel"), question, QMessageBox::Discard | QMessageBox::Cancel,
                                   QMessageBox::Cancel) == QMessageBox::Discard;
    };
  }
  if (!services_.askText) {
    services_.askText = [this](const QString& prompt, const QString& current) -> std::optional<QString> {
      bool ok = false;
      QString text = QInputDialog::getText(this, tr("Page title"), prompt, QLineEdit::Normal, current, &ok);
      if (!ok) return std::nullopt;
      return text;
    };
  }
  if (!services_.askNumber) {
    services_.askNumber = [this](const QString& prompt, int current, int lowest,
                                 int highest) -> std::optional<int> {
      bool ok = false;
      const int value = QInputDialog::getInt(this, tr("Tab size"), prompt, current, lowest, highest, 1, &ok);
      if (!ok) return std::nullopt;
      return value;
    };
  }
}

QPushButton* TForm1::AddButton(QWidget* panel, const char* name, const QString& caption, int left, int top, int width,
                               int height) {
  auto* button = new QPushButton(caption, panel);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(left, top, width, height);
  button->setIconSize(QSize(16, 16));
  button->setAutoDefault(false);
  button->installEventFilter(this);
  return button;
}

void TForm1::CreateLayout() {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* rows = new QVBoxLayout(client);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  // The captions are the design's; the mnemonics are ours. Each button runs
  // the action its menu item runs.
  originalCode_ = AddPanel(client, "Original_Code", 0);
  auto* sourceRows = new QVBoxLayout(originalCode_);
  sourceRows->setContentsMargins(0, 0, 0, 0);
  sourceRows->setSpacing(0);
  QFrame* panel6 = AddPanel(originalCode_, "Panel6", 43);
  sourceRows->addWidget(panel6);
  AddLabel(panel6, "Label2", tr(" So&urce (text): "), 8, 13);
  QPushButton* paste = AddButton(panel6, "BitBtn1", tr("P&aste from Clipboard"), 116, 10, 158, 25);
  paste->setIcon(ButtonIcon("paste"));
  QPushButton* load = AddButton(panel6, "BitBtn2", tr("Loa&d from File"), 291, 10, 123, 25);
  load->setIcon(ButtonIcon("open"));
  encodingLabel_ = new QLabel(panel6);
  encodingLabel_->setObjectName(QStringLiteral("EncodingLabel"));
  encodingLabel_->setToolTip(tr("How the source text's bytes are read; change it in the Input menu"));
  encodingLabel_->move(426, 15);

  QFrame* panel4 = AddPanel(client, "Panel4", 36);
  QPushButton* convert = AddButton(panel4, "BitBtn3", tr(" &Convert "), 19, 5, 109, 25);
  convert->setIcon(ButtonIcon("convert"));
  bitBtn4_ = AddButton(panel4, "BitBtn4", tr(" Pre&view "), 145, 5, 109, 25);
  bitBtn4_->setIcon(ButtonIcon("preview"));
  bitBtn4_->hide();
  // A long Convert shows how far it got, and lets the user stop it.
  progressBar_ = new QProgressBar(panel4);
  progressBar_->setObjectName(QStringLiteral("ConvertProgress"));
  progressBar_->setGeometry(270, 7, 170, 21);
  progressBar_->hide();
  cancelButton_ = AddButton(panel4, "ConvertCancel", tr("Ca&ncel"), 450, 5, 80, 25);
  cancelButton_->hide();
  progressDelay_ = new QTimer(this);
  progressDelay_->setSingleShot(true);
  progressDelay_->setInterval(kConvertProgressDelayMs);
  progressPoll_ = new QTimer(this);
  progressPoll_->setInterval(kProgressPollMs);

  convertedCode_ = AddPanel(client, "Converted_Code", 0);
  auto* outputRows = new QVBoxLayout(convertedCode_);
  outputRows->setContentsMargins(0, 0, 0, 0);

  QFrame* panel5 = AddPanel(client, "Panel5", 41);
  AddLabel(panel5, "Label3", tr(" Ou&tput (html):"), 8, 12);
  QPushButton* copy = AddButton(panel5, "BitBtn8", tr("Cop&y to Clipboard"), 116, 10, 140, 25);
  copy->setIcon(ButtonIcon("copy"));
  QPushButton* save = AddButton(panel5, "BitBtn9", tr("&Save to File"), 266, 10, 136, 25);
  save->setIcon(ButtonIcon("save"));

  QFrame* panel2 = AddPanel(client, "Panel2", 48);
  panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QPushButton* close = AddButton(panel2, "BitBtn13", tr("Clos&e"), 8, 10, 120, 31);
  close->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  QPushButton* help = AddButton(panel2, "BitBtn10", tr("He&lp"), 145, 10, 88, 31);
  help->setIcon(ButtonIcon("help"));
  QPushButton* about = AddButton(panel2, "BitBtn11", tr("A&bout"), 249, 10, 76, 31);
  QPushButton* more = AddButton(panel2, "BitBtn12", tr(" Get &More Converters"), 342, 10, 183, 31);
  more->setIcon(ButtonIcon("convert"));

  // The source and the output share the height between them: the Convert row
  // is the bar the user drags. The designed heights are where it starts.
  splitter_ = new QSplitter(Qt::Vertical, client);
  splitter_->setObjectName(QStringLiteral("SourceOutputSplitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(originalCode_);
  splitter_->addWidget(convertedCode_);
  splitter_->setHandleWidth(panel4->height());
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->handle(1)->setObjectName(QStringLiteral("SourceOutputBar"));
  auto* handleRows = new QVBoxLayout(splitter_->handle(1));
  handleRows->setContentsMargins(0, 0, 0, 0);
  handleRows->addWidget(panel4);
  panel4->setAutoFillBackground(true);
  for (QWidget* control : panel4->findChildren<QWidget*>()) control->setCursor(Qt::ArrowCursor);
  splitter_->setSizes({kSourceHeight, kOutputHeight});

  rows->addWidget(splitter_, 1);
  rows->addWidget(panel5);
  rows->addWidget(panel2);

  // Wide enough for every button of every row.
  int rightmost = 0;
  for (const QPushButton* button : client->findChildren<QPushButton*>()) {
    rightmost = std::max(rightmost, button->geometry().right() + 1);
  }
  client->setMinimumWidth(rightmost + kPanelMargin);

  DriveButton(*paste, *actions_.paste);
  DriveButton(*load, *actions_.load);
  DriveButton(*convert, *actions_.convert);
  DriveButton(*bitBtn4_, *actions_.preview);
  DriveButton(*copy, *actions_.copy);
  DriveButton(*save, *actions_.save);
  DriveButton(*help, *actions_.help);
  DriveButton(*about, *actions_.about);
  DriveButton(*more, *actions_.getMore);
  DriveButton(*close, *actions_.exit);
  connect(actions_.paste, &QAction::triggered, this, &TForm1::BitBtn1Click);
  connect(actions_.load, &QAction::triggered, this, &TForm1::BitBtn2Click);
  connect(actions_.convert, &QAction::triggered, this, &TForm1::BitBtn3Click);
  connect(actions_.preview, &QAction::triggered, this, &TForm1::BitBtn4Click);
  connect(actions_.copy, &QAction::triggered, this, &TForm1::BitBtn8Click);
  connect(actions_.copyFormatted, &QAction::triggered, this, &TForm1::CopyFormattedClick);
  connect(actions_.save, &QAction::triggered, this, &TForm1::BitBtn9Click);
  connect(actions_.help, &QAction::triggered, this, &TForm1::BitBtn10Click);
  connect(actions_.about, &QAction::triggered, this, &TForm1::BitBtn11Click);
  connect(actions_.getMore, &QAction::triggered, this, &TForm1::BitBtn12Click);
  connect(actions_.exit, &QAction::triggered, this, &TForm1::BitBtn13Click);
  connect(cancelButton_, &QPushButton::clicked, this, &TForm1::CancelConvert);
  connect(progressDelay_, &QTimer::timeout, this, [this] {
    if (!conversion_) return;
    progressBar_->setValue(0);
    progressBar_->show();
    cancelButton_->show();
    progressPoll_->start();
  });
  connect(progressPoll_, &QTimer::timeout, this, [this] {
    if (!conversion_) return;
    progressBar_->setMaximum(std::max(1, conversion_->lineCount.load()));
    progressBar_->setValue(conversion_->linesDone.load());
    progressBar_->setAccessibleDescription(
        tr("Converting: %1 of %2 lines").arg(progressBar_->value()).arg(progressBar_->maximum()));
  });
}

void TForm1::CreateMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  const auto menu = [bar](const char* name, const QString& title) {
    QMenu* m = bar->addMenu(title);
    m->setObjectName(QLatin1String(name));
    return m;
  };
  const auto separator = [](QMenu* m, const char* name) { m->addSeparator()->setObjectName(QLatin1String(name)); };

  QMenu* file = menu("File1", tr("&File"));
  file->addAction(actions_.convert);
  separator(file, "N1");
  file->addAction(actions_.exit);

  QMenu* input = menu("Input1", tr("&Input"));
  input->addAction(actions_.load);
  input->addAction(actions_.paste);
  QMenu* recent = input->addMenu(tr("&Recent"));
  recent->setObjectName(QStringLiteral("Recent1"));
  recent_ = new TRecentFiles(*recent);
  connect(recent_, &TRecentFiles::Chosen, this, [this](const QString& name) { RunCommand([&] { LoadSource(name); }); });
  separator(input, "N4");
  // The same bytes read again in the other encoding; never rewritten.
  auto* encodings = new QActionGroup(input);
  const auto encodingItem = [&](const char* name, const QString& caption, TTextEncoding encoding) {
    QAction* action = input->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    encodings->addAction(action);
    connect(action, &QAction::triggered, this, [this, encoding] {
      chosenEncoding_ = encoding;
      RunCommand([this, encoding] {
        // The same bytes read again: nothing typed.
        const QScopedValueRollback replacing(replacingSource_, true);
        codeEditor1_->SetEncoding(encoding);
      });
    });
    return action;
  };
  readAsUtf8_ = encodingItem("ReadAsUtf81", tr("Read text as &UTF-8"), TTextEncoding::Utf8);
  readAsWindows1252_ = encodingItem("ReadAsWindows12521", tr("Read text as &Windows-1252"), TTextEncoding::Windows1252);

  // Auto, then every language the catalogue holds, one checked at a time.
  QMenu* languageMenu = menu("Language1", tr("Lan&guage"));
  auto* languages = new QActionGroup(languageMenu);
  const auto languageItem = [&](const std::string& name, const QString& caption) {
    QAction* action = languageMenu->addAction(caption);
    action->setObjectName(QStringLiteral("Language") + QString::fromStdString(name) + QStringLiteral("1"));
    action->setCheckable(true);
    action->setChecked(name == language_);
    languages->addAction(action);
    connect(action, &QAction::triggered, this, [this, name] {
      language_ = name;
      ShowSourceFacts();
    });
  };
  languageItem("auto", tr("Auto (by file name or text)"));
  for (int i = 0; i < Languages().Count(); ++i) {
    const TScannerClass& kind = *Languages().At(i);
    if (*kind.Language) languageItem(kind.Language, QString::fromUtf8(kind.Title));
  }
  languageMenu->addSeparator();
  QAction* embedded = languageMenu->addAction(tr("Colour CSS and JavaScript inside HTML and SVG"));
  embedded->setObjectName(QStringLiteral("ColourEmbedded1"));
  embedded->setCheckable(true);
  connect(embedded, &QAction::toggled, this, [this](bool on) {
    embedded_ = on;
    ShowSourceFacts();
  });

  QMenu* output = menu("Edit2", tr("&Output"));
  output->addAction(actions_.save);
  output->addAction(actions_.copy);
  output->addAction(actions_.copyFormatted);

  QMenu* page = menu("Page1", tr("&Page"));
  pageOptions_ = new TPageOptionsMenu(*page, services_.askText, services_.askNumber);

  QMenu* help = menu("Help1", tr("&Help"));
  // The design binds nothing here; opening the user guide is what the item promises.
  help->addAction(actions_.help);
  help->addAction(actions_.getMore);
  separator(help, "N3");
  help->addAction(actions_.about);
}

void TForm1::CreateStatusBar() {
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  status_ = new TStatusLabels(*statusBar());
  ShowSourceEncoding();
  ShowSourceFacts();
}

void TForm1::ShowSourceFacts() {
  if (!status_) return;
  // The languages inside HTML are read by a scanner of no title of its own.
  const TScannerClass& language = ChooseLanguage(language_, *autoLanguage_);
  const QString title = QString::fromUtf8(language.Title);
  status_->ShowLanguage(&SourceLanguage() == &language ? title : tr("%1 with CSS and JavaScript").arg(title));
  // Counted in the view: Scintilla tells of a change by hand before the
  // store has it.
  status_->ShowLineCount(codeEditor1_->length() == 0 ? 0 : codeEditor1_->lines());
}

void TForm1::SetTabOrder() {
  const QList<QWidget*> order{
      findChild<QWidget*>(QStringLiteral("BitBtn1")), findChild<QWidget*>(QStringLiteral("BitBtn2")), codeEditor1_,
      findChild<QWidget*>(QStringLiteral("BitBtn3")), bitBtn4_, cancelButton_, codeEditor3_,
      findChild<QWidget*>(QStringLiteral("BitBtn8")), findChild<QWidget*>(QStringLiteral("BitBtn9")),
      findChild<QWidget*>(QStringLiteral("BitBtn13")), findChild<QWidget*>(QStringLiteral("BitBtn10")),
      findChild<QWidget*>(QStringLiteral("BitBtn11")), findChild<QWidget*>(QStringLiteral("BitBtn12"))};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  // The splitter's bar takes no focus: its buttons do.
  splitter_->setFocusPolicy(Qt::NoFocus);
}

void TForm1::RestoreState() {
  if (services_.settingsFile.isEmpty()) return;
  const TWindowState state = ReadWindowState(services_.settingsFile);
  if (!state.geometry.isEmpty()) restoreGeometry(state.geometry);
  if (!state.splitter.isEmpty()) splitter_->restoreState(state.splitter);
  pageOptions_->SetOptions(state.page);
  const QString language = QStringLiteral("Language") + QString::fromStdString(state.page.language) + QStringLiteral("1");
  if (auto* item = findChild<QAction*>(language)) item->trigger();
  findChild<QAction*>(QStringLiteral("ColourEmbedded1"))->setChecked(state.page.embedded);
  if (state.encoding) {
    chosenEncoding_ = state.encoding;
    const QScopedValueRollback replacing(replacingSource_, true);
    codeEditor1_->SetEncoding(*state.encoding);
  }
  recent_->SetFiles(state.recentFiles);
  if (!state.lastFolder.isEmpty()) {
    loadFolder_ = state.lastFolder;
    openDialog1_->setDirectory(state.lastFolder);
    saveDialog1_->setDirectory(state.lastFolder);
  }
}

void TForm1::SaveState() const {
  if (services_.settingsFile.isEmpty()) return;
  TWindowState state;
  state.geometry = saveGeometry();
  state.splitter = splitter_->saveState();
  state.page = pageOptions_->Options();
  state.page.language = language_;
  state.page.embedded = embedded_;
  state.encoding = chosenEncoding_;
  state.lastFolder = loadFolder_.isEmpty() ? openDialog1_->directory().absolutePath() : loadFolder_;
  state.recentFiles = recent_->Files();
  WriteWindowState(services_.settingsFile, state);
}

void TForm1::closeEvent(QCloseEvent* event) {
  const QString loss = LossOnClose();
  if (!loss.isEmpty() && !services_.confirm(loss)) {
    event->ignore();
    return;
  }
  SaveState();
  QMainWindow::closeEvent(event);
}

bool TForm1::OutputEditedUnsaved() const {
  const TLineStore& lines = codeEditor3_->Lines();
  const bool empty = lines.LineCount() == 0 || (lines.LineCount() == 1 && lines.LineAt(0).empty());
  return codeEditor3_->isModified() && !empty;
}

void TForm1::CloseAsked() {
  const QScopedValueRollback asking(askingForPage_, true);
  BitBtn13Click();
}

QString TForm1::LossOnClose() const {
  const bool page = askingForPage_ && OutputEditedUnsaved();
  if (!SourceUnkept()) {
    return page ? tr("The output holds a page edited since Convert and not saved. Close and lose it?") : QString();
  }
  return page ? tr("The source holds text typed by hand and not converted or copied, and the output a page edited "
                   "since Convert and not saved. Close and lose both?")
              : tr("The source holds text typed by hand and not converted or copied. Close and lose it?");
}

void TForm1::CreateDialogs() {
  openDialog1_ = new QFileDialog(this, tr("Load File"));
  openDialog1_->setObjectName(QStringLiteral("OpenDialog1"));
  SetUpLoadDialog(*openDialog1_);
  // The desktop's own dialog would read the files it lists; this one is ours.
  openDialog1_->setOption(QFileDialog::DontUseNativeDialog);
  openDialog1_->setIconProvider(NameOnlyIcons());

  saveDialog1_ = new QFileDialog(this);
  saveDialog1_->setObjectName(QStringLiteral("SaveDialog1"));
  saveDialog1_->setAcceptMode(QFileDialog::AcceptSave);
  saveDialog1_->setFileMode(QFileDialog::AnyFile);
  saveDialog1_->setNameFilters({tr("HTML File (*.html)"), tr("All Files (*)")});
  saveDialog1_->setDefaultSuffix(QStringLiteral("html"));
  saveDialog1_->setOption(QFileDialog::DontUseNativeDialog);
  saveDialog1_->setIconProvider(NameOnlyIcons());
}

void TForm1::FormCreate() {
  // The output editor shows a page: HTML, whatever language it colours.
  scanner_ = MakeScanner(*FindLanguage("html"));

  const auto makeEditor = [this](QFrame* panel, const char* name) {
    auto* editor = new TCodeEditor(panel);
    editor->setObjectName(QLatin1String(name));
    editor->SetClipboard(&clipboard_);
    editor->SetFailureReporter([this](const std::string& message) { ShowFailure(message); });
    panel->layout()->addWidget(editor);
    return editor;
  };
  codeEditor1_ = makeEditor(originalCode_, "CodeEditor1");
  codeEditor3_ = makeEditor(convertedCode_, "CodeEditor3");
  codeEditor3_->SetScanner(scanner_.get());
  connect(codeEditor1_, &TCodeEditor::EncodingChanged, this, &TForm1::ShowSourceEncoding);
  // Each change, as typing into an emptied editor changes no line count.
  connect(codeEditor1_, &QsciScintilla::textChanged, this, &TForm1::ShowSourceFacts);
  connect(codeEditor1_, &QsciScintilla::textChanged, this, [this] {
    if (!replacingSource_) ++sourceEdits_;
  });
  ShowSourceEncoding();
  // A file dropped anywhere on the window loads as Load from File loads it.
  auto* drop = new TFileDrop(*this, [this](const QStringList& files) { RunCommand([&] { LoadDropped(files); }); });
  drop->Watch(*codeEditor1_->viewport());
  drop->Watch(*codeEditor3_->viewport());
  // The output editor's context menu offers the formatted copy too.
  codeEditor3_->AddContextAction(actions_.copyFormatted);
  LetCtrlTabLeave(*codeEditor1_);
  LetCtrlTabLeave(*codeEditor3_);
  findChild<QLabel*>(QStringLiteral("Label2"))->setBuddy(codeEditor1_);
  findChild<QLabel*>(QStringLiteral("Label3"))->setBuddy(codeEditor3_);
  // Typing into the output or deleting it all changes whether there is a page to save.
  connect(codeEditor3_, &QsciScintilla::textChanged, this, &TForm1::ShowPageCommands);
  ShowPageCommands();
  codeEditor1_->setFocus();

  exporter_ = std::make_unique<TExporterHTML>();
}

const TScannerClass& TForm1::SourceLanguage() const { return ChooseLanguage(language_, *autoLanguage_, embedded_); }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Close is the window's cancel button: Escape on any button runs it.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    CloseAsked();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::ShowSourceEncoding() {
  const TTextEncoding encoding = codeEditor1_->Encoding();
  encodingLabel_->setText(encoding == TTextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1252"));
  encodingLabel_->adjustSize();
  // A screen reader reads the label's name, not its text: the description says it.
  DescribeForScreenReaders(
      *encodingLabel_,
      tr("%1: how the source text's bytes are read; change it in the Input menu").arg(encodingLabel_->text()));
  if (status_) status_->ShowEncoding(encodingLabel_->text());
  (encoding == TTextEncoding::Utf8 ? readAsUtf8_ : readAsWindows1252_)->setChecked(true);
}

void TForm1::ShowFailure(const std::string& message) {
  const QString text = FailureText(message);
  if (status_) status_->ShowLastAction(tr("Failed: %1").arg(text));
  services_.showError(text);
}

void TForm1::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
    // The silent abort ends the command and says nothing.
  } catch (const Exception& error) {
    ShowFailure(error.Message());
  } catch (const std::bad_alloc&) {
    ShowFailure("Out of memory");
  } catch (const std::exception& error) {
    // No failure may leave a slot: Qt cannot carry it anywhere.
    ShowFailure(error.what());
  } catch (...) {
    ShowFailure("Unknown failure");
  }
}

void TForm1::BitBtn1Click() {
  RunCommand([this] {
    // The clipboard is read before anything is cleared, so a paste that fails
    // loses none of the user's text.
    const TPasteText text = ReadPasteText(clipboard_);
    const size_t empty = text.privateFormat ? 1 : 0;  // a block's first byte is its mode
    if (!text.block || text.block->size() <= empty) {
      status_->ShowLastAction(tr("The clipboard holds no text to paste; nothing was changed."));
      return;
    }
    if (!MayReplacePage()) return;
    const TReplaceHow how = HowToReplaceSource(text.block->size() - empty);
    if (how == TReplaceHow::Kept) return;
    ReplaceSource(how, [&](bool asEdit) {
      if (asEdit) {
        codeEditor1_->ReplaceWithPaste(text);
        return;
      }
      codeEditor1_->ClearEditor();
      codeEditor1_->PasteText(text);
    });
    codeEditor3_->ClearEditor();
    bitBtn4_->hide();
    sourceName_.clear();
    autoLanguage_ = &LanguageForFile(sourceName_);
    ShowFromTop(*codeEditor1_);
    setWindowTitle(QStringLiteral("Varnel"));
    ShowSourceFacts();
    status_->ShowLastAction(tr("Pasted %1 lines").arg(codeEditor1_->Lines().LineCount()));
    ShowPageCommands();
  });
}

void TForm1::LoadDropped(const QStringList& files) {
  if (!LoadSource(files.constFirst()) || files.size() < 2) return;
  const QString loaded = QFileInfo(files.constFirst()).fileName();
  status_->ShowLastAction(
      files.size() == 2
          ? tr("Loaded %1; one file at a time, so the other file dropped was not loaded.").arg(loaded)
          : tr("Loaded %1; one file at a time, so the other %2 files dropped were not loaded.")
                .arg(loaded)
                .arg(files.size() - 1));
}

bool TForm1::SourceTyped() const { return sourceEdits_ != editsReplaced_ && codeEditor1_->length() > 0; }

bool TForm1::SourceUnkept() const { return sourceEdits_ != editsKept_ && codeEditor1_->length() > 0; }

TForm1::TReplaceHow TForm1::HowToReplaceSource(size_t incomingBytes) {
  const auto held = static_cast<size_t>(codeEditor1_->length());
  // An empty source has nothing to take back to; its history can go.
  if (held == 0) return TReplaceHow::AsNewText;
  if (held <= codeEditor1_->LargestUndoableReplace() &&
      incomingBytes <= codeEditor1_->LargestUndoableReplace() - held) {
    return TReplaceHow::AsEdit;
  }
  if (!SourceTyped()) return TReplaceHow::AsNewText;
  return services_.confirm(tr("The source holds text typed by hand, and with a text this large Undo cannot bring it "
                              "back. Replace it and lose what you typed?"))
             ? TReplaceHow::AsNewText
             : TReplaceHow::Kept;
}

void TForm1::ReplaceSource(TReplaceHow how, const std::function<void(bool asEdit)>& fill) {
  {
    const QScopedValueRollback replacing(replacingSource_, true);
    fill(how == TReplaceHow::AsEdit);
  }
  editsReplaced_ = editsKept_ = sourceEdits_;
}

bool TForm1::MayReplacePage() {
  if (codeEditor3_->length() == 0 || !codeEditor3_->isModified()) return true;
  return services_.confirm(tr("The page in the output has been edited and not saved. Replace it and lose the edits?"));
}

void TForm1::ShowPageCommands() {
  const bool page = codeEditor3_->length() > 0;
  actions_.save->setEnabled(page);  // the button follows its action
}

void TForm1::BitBtn2Click() {
  RunCommand([this] {
    if (!loadFolder_.isEmpty()) openDialog1_->setDirectory(loadFolder_);
    const QString name = services_.runFileDialog(*openDialog1_);
    if (name.isEmpty()) return;
    openDialog1_->selectFile(name);
    LoadSource(name);
  });
}

bool TForm1::LoadSource(const QString& name) {
  // The file is read before anything is cleared, so a name that cannot be
  // read loses none of the user's text.
  RequireRegularFile(FileNameBytes(name));
  if (!MayReplacePage()) return false;
  const TReplaceHow how = HowToReplaceSource(static_cast<size_t>(std::max<qint64>(QFileInfo(name).size(), 0)));
  if (how == TReplaceHow::Kept) return false;
  ReplaceSource(how, [&](bool asEdit) {
    if (asEdit) {
      codeEditor1_->ReplaceWithFile(FileNameBytes(name));
    } else {
      codeEditor1_->LoadFile(FileNameBytes(name));
    }
  });
  sourceName_ = FileNameBytes(name);
  autoLanguage_ = &LanguageForFile(sourceName_, codeEditor1_->Lines());
  codeEditor3_->ClearEditor();
  bitBtn4_->hide();
  ShowFromTop(*codeEditor1_);
  const QString shortName = QFileInfo(name).fileName();
  setWindowTitle(tr("%1 \u2014 Varnel").arg(shortName));
  recent_->Add(QFileInfo(name).absoluteFilePath());
  loadFolder_ = QFileInfo(name).absolutePath();
  ShowSourceFacts();
  status_->ShowLastAction(tr("Loaded %1").arg(shortName));
  ShowPageCommands();
  return true;
}

// Convert exports on a thread of its own, so the window stays live; the page
// is then shown as Convert shows it. Until the export ends, nothing the user
// sees changes: Cancel leaves the output editor, the clipboard and the
// Preview button as they were.
void TForm1::BitBtn3Click() {
  if (conversion_) return;  // one conversion at a time
  // A cancelled export still running stops within a few lines; the exporter
  // is its until then.
  if (exportThread_.joinable()) exportThread_.join();
  if (!MayReplacePage()) return;
  RunCommand([this] {
    // The export thread has ended: its scanners are free to change.
    std::unique_ptr<TCustomScanner>& scanner = exportScanners_[&SourceLanguage()];
    if (!scanner) scanner = MakeScanner(SourceLanguage());
    TCustomScanner* exportScanner = scanner.get();
    auto conversion = std::make_shared<TConversion>();
    conversion->sourceEdits = sourceEdits_;
    conversion->prepared = codeEditor3_->PrepareText();
    const TPageOptions& options = pageOptions_->Options();
    codeEditor1_->WithModel([&](TEditorModel& source) {
      conversion->source = std::make_unique<TLineSnapshot>(source.Lines(), options.tabSize);
    });
    ApplyPageOptions(*exporter_, options);
    const std::string title = PageTitle(options, sourceName_);
    exporter_->SetProgress([conversion, hook = services_.exportProgress](int done, int count) {
      conversion->linesDone = done;
      conversion->lineCount = count;
      if (hook) hook(done, count);
      return !conversion->cancelled;
    });
    try {
      exportThread_ = StartThread([this, conversion, exportScanner, title] {
        try {
          ExportPage(*exporter_, *exportScanner, *conversion->source, title);
          if (!conversion->cancelled) PreparePage(*conversion, exporter_->SharedOutput());
        } catch (...) {
          conversion->failure = std::current_exception();
        }
        exporter_->SetProgress({});
        // Queued to the window, which joins this thread before it goes.
        QMetaObject::invokeMethod(this, [this, conversion] { ExportEnded(conversion); }, Qt::QueuedConnection);
      });
    } catch (...) {
      exporter_->SetProgress({});
      throw;
    }
    conversion_ = conversion;
    progressDelay_->start();
    status_->ShowLastAction(tr("Converting..."));
  });
}

void TForm1::CancelConvert() {
  if (!conversion_) return;
  conversion_->cancelled = true;
  EndConversion();
  status_->ShowLastAction(tr("Convert cancelled"));
}

void TForm1::EndConversion() {
  progressDelay_->stop();
  progressPoll_->stop();
  progressBar_->hide();
  cancelButton_->hide();
  conversion_.reset();
}

void TForm1::ExportEnded(const std::shared_ptr<TConversion>& conversion) {
  if (conversion != conversion_) return;  // cancelled
  progressBar_->setValue(progressBar_->maximum());
  RunCommand([&] {
    codeEditor1_->WithModel([&](TEditorModel& source) {
      codeEditor3_->WithModel([&](TEditorModel& output) {
        output.ClearEditor();
        const TConvertParts parts{source, output, *exporter_, *scanner_, clipboard_,
                                  [this](bool visible) { bitBtn4_->setVisible(visible); }};
        try {
          if (conversion->failure) std::rethrow_exception(conversion->failure);
        } catch (const EAbort&) {
          bitBtn4_->hide();
          throw;
        }
        if (conversion->prepared && codeEditor3_->CanShowPrepared(*conversion->prepared)) {
          ShowPage(parts, [&] { codeEditor3_->ShowPrepared(*conversion->prepared); });
        } else {
          conversion->prepared.reset();
          ShowPage(parts);
        }
      });
    });
    ShowFromTop(*codeEditor3_);
    // The page as Convert made it: nothing of the user's to lose yet.
    codeEditor3_->setModified(false);
    // Why a page is plain comes first, where a narrow status bar still shows it.
    const int lines = codeEditor3_->Lines().LineCount();
    status_->ShowLastAction(
        codeEditor3_->ShowsColours()
            ? tr("Converted: a page of %1 lines, also on the clipboard").arg(lines)
            : tr("Converted, shown without colours as it is over %1 MiB: a page of %2 lines, also on the clipboard")
                  .arg(codeEditor3_->LargestColouredText() >> 20)
                  .arg(lines));
    // The text as it was read is in the page; what was typed since is not.
    editsKept_ = conversion->sourceEdits;
  });
  if (status_->LastAction() == tr("Converting...")) status_->ShowLastAction(tr("Nothing converted"));
  ShowPageCommands();
  // The copy of the source the export read goes now, not with the thread.
  conversion->source.reset();
  EndConversion();
  ReturnFreedMemory();
}

void TForm1::BitBtn4Click() {
  if (services_.showPreview) services_.showPreview();
}

void TForm1::BitBtn8Click() {
  RunCommand([this] {
    // With nothing selected the clipboard keeps what it holds.
    if (!codeEditor3_->hasSelectedText()) {
      status_->ShowLastAction(tr("Nothing is selected in the output; the clipboard was not changed."));
      return;
    }
    codeEditor3_->CopySelection(clipboard_);
    status_->ShowLastAction(tr("Copied the selected output"));
  });
}

void TForm1::CopyFormattedClick() {
  RunCommand([this] {
    // A scanner of its own: Convert's may be busy on its thread.
    const std::unique_ptr<TCustomScanner> scanner = MakeScanner(SourceLanguage());
    CopyFormatted(codeEditor1_->Lines(), *scanner, clipboard_);
    editsKept_ = sourceEdits_;
    status_->ShowLastAction(tr("Copied the source, formatted for mail and documents"));
  });
}

void TForm1::BitBtn9Click() {
  // With no page there is nothing to save, and an empty file would replace
  // whatever the name held.
  if (codeEditor3_->length() == 0) return;
  RunCommand([this] {
    const QString name = services_.runFileDialog(*saveDialog1_);
    if (name.isEmpty()) return;
    saveDialog1_->selectFile(name);
    codeEditor3_->SaveFile(FileNameBytes(name));
    codeEditor3_->setModified(false);
    status_->ShowLastAction(tr("Saved %1").arg(QFileInfo(name).fileName()));
  });
}

void TForm1::BitBtn10Click() { services_.openUrl(UserGuideUrl()); }

void TForm1::BitBtn11Click() { services_.showAbout(AboutText()); }

void TForm1::BitBtn12Click() { services_.openUrl(ConvertersPageUrl()); }

// The desktop's opener says whether it found a program for the page; Qt's own
// call reports success as soon as the opener starts, even when it then finds
// none. Where there is no opener, or it gives up, the guide opens in a window
// of our own.
void TForm1::OpenInDesktop(const QUrl& url) {
  auto* opener = new QProcess(this);
  opener->setProgram(QStringLiteral("xdg-open"));
  opener->setArguments({url.toString()});
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  connect(opener, &QProcess::errorOccurred, this, [this, opener, url](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    ShowInstead(url);
  });
  connect(opener, &QProcess::finished, this, [this, opener, url](int exitCode, QProcess::ExitStatus status) {
    opener->deleteLater();
    if (status != QProcess::NormalExit || exitCode != 0) ShowInstead(url);
  });
  opener->start();
}

void TForm1::ShowInstead(const QUrl& url) {
  if (url == UserGuideUrl() || url == ConvertersPageUrl()) {
    ShowGuideWindow(url);
    return;
  }
  // A page of the user's may be far too large for a web view of our own.
  status_->ShowLastAction(tr("No program was found to open %1.").arg(url.toLocalFile()));
}

void TForm1::ShowGuideWindow(const QUrl& url) {
  if (!guideWindow_) guideWindow_ = new TGuideWindow(this);
  guideWindow_->ShowPage(url, url == ConvertersPageUrl() ? tr("Varnel user guide: other converters")
                                                         : tr("Varnel user guide"));
}

void TForm1::BitBtn13Click() { close(); }

}  // namespace varnel
