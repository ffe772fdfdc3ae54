// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, driven through its real buttons and menu items, with the
// file dialogs, message boxes, web pages and preview replaced by recorders.

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include "app/convert.h"
#include "app/gui/byte_text.h"
#include "app/gui/code_editor.h"
#include "app/gui/main_window.h"
#include "converted_page.h"
#include "large_source.h"
#include "last_action.h"
#include "app/gui/preview_window.h"
#include "app/gui/qt_clipboard.h"
#include "app/gui/scintilla.h"
#include "app/startup.h"
#include "app/varnel_version.h"
#include "platform/in_process_clipboard.h"
#include "platform/thread_start.h"
#include "scan/html_scanner.h"
#include "test_files.h"

namespace varnel {
namespace {

using Sci = QsciScintillaBase;

// The reviewed page of the bundled sample, as the unattended run writes it.
std::string SamplePage() {
  return testing::ReadFile(QDir(QStringLiteral(VARNEL_TEST_DATA)).filePath(QStringLiteral("../../program/data/sample.html")).toStdString());
}

std::string ClipboardBytes() { return QStringToBytes(QGuiApplication::clipboard()->text()); }

// Holds Convert's export at its first report of progress past the start,
// once armed, until the test releases it: the export is then surely still
// running, whatever the machine.
struct TExportGate {
  void Arrive(int done) {
    std::unique_lock lock(mutex);
    if (!armed || done == 0) return;
    armed = false;
    reached = true;
    changed.wait(lock, [this] { return released; });
  }
  void Arm() {
    const std::lock_guard lock(mutex);
    armed = true;
    reached = released = false;
  }
  bool Reached() {
    const std::lock_guard lock(mutex);
    return reached;
  }
  void Release() {
    {
      const std::lock_guard lock(mutex);
      released = true;
      armed = false;
    }
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool armed = false;
  bool reached = false;
  bool released = false;
};

// One window with everything it would show recorded instead.
struct Harness {
  explicit Harness(TClipboard& clipboard) {
    TWindowServices services;
    services.runFileDialog = [this](QFileDialog& dialog) {
      dialogs.append(&dialog);
      startNames.append(dialog.selectedFiles().value(0));
      return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    services.showError = [this](const QString& text) { errors.append(text); };
    services.showAbout = [this](const QString& text) { abouts.append(text); };
    services.confirm = [this](const QString& question) {
      questions.append(question);
      return confirmAnswer;
    };
    services.openUrl = [this](const QUrl& url) { urls.append(url); };
    services.showPreview = [this] { ++previews; };
    services.exportProgress = [gate = gate](int done, int) { gate->Arrive(done); };
    form = std::make_unique<TForm1>(clipboard, std::move(services));
    form->show();
  }
  // A held export is let go before the window waits for it.
  ~Harness() {
    gate->Release();
    form.reset();
  }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Clicks the button or triggers the menu item of that name; waits for
  // Convert to end.
  bool Run(const QString& name) {
    if (auto* button = form->findChild<QPushButton*>(name)) {
      QTest::mouseClick(button, Qt::LeftButton);
    } else if (auto* item = form->findChild<QAction*>(name)) {
      item->trigger();
    } else {
      return false;
    }
    return QTest::qWaitFor([this] { return !form->Converting(); }, 600000);
  }

  QPushButton* Button(const char* name) const { return form->findChild<QPushButton*>(QLatin1String(name)); }
  bool ProgressShown() const { return !form->findChild<QProgressBar*>(QStringLiteral("ConvertProgress"))->isHidden(); }

  TCodeEditor& Source() const { return *form->CodeEditor1(); }
  TCodeEditor& Output() const { return *form->CodeEditor3(); }
  bool PreviewShown() const { return !Button("BitBtn4")->isHidden(); }

  // Types a source and converts it, as a user would start.
  bool Converted(std::string_view source) {
    Source().ClearEditor();
    Source().InsertAtCaret(source);
    return Run(QStringLiteral("BitBtn3")) && !Output().WholeText().empty() && PreviewShown();
  }

  std::shared_ptr<TExportGate> gate = std::make_shared<TExportGate>();
  QStringList answers;
  QList<QFileDialog*> dialogs;
  QStringList startNames;
  QStringList errors;
  QStringList abouts;
  QStringList questions;
  bool confirmAnswer = true;
  QList<QUrl> urls;
  int previews = 0;
  std::unique_ptr<TForm1> form;
};

// The editor shows its first line at the top, the caret on it.
bool AtFirstLine(TCodeEditor& editor) {
  return editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE) == 0 && editor.CaretPos() == TCaretPos{1, 1};
}

void AddTriggers(const char* button, const char* menuItem) {
  QTest::addColumn<QString>("trigger");
  QTest::newRow("button") << QString::fromLatin1(button);
  QTest::newRow("menu item") << QString::fromLatin1(menuItem);
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  TQtClipboard clipboard_;

 private Q_SLOTS:
  void initTestCase() { InitialiseVarnel(); }

  void startsAsDesigned() {
    Harness h(clipboard_);
    QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
    QCOMPARE(h.form->windowTitle(), QStringLiteral("Varnel"));
    QCOMPARE(h.form->centralWidget()->size(), QSize(551, 513));
    QVERIFY(!h.PreviewShown());
    QCOMPARE(h.Source().Lines().LineCount(), 0);
    QCOMPARE(h.Output().Lines().LineCount(), 0);
    QCOMPARE(h.Output().Scanner(), &h.form->Scanner());
    QCOMPARE(h.Source().Scanner(), nullptr);
  }

  void pasteFromClipboard_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("source");
    for (const char* trigger : {"BitBtn1", "PasteHTMLfromclipboard1"}) {
      QTest::addRow("%s, text", trigger) << trigger << QStringLiteral("x\r\ny\u20AC\r\n") << QByteArray("x\r\ny\x80\r\n");
      QTest::addRow("%s, no text", trigger) << trigger << QString() << QByteArray();
    }
  }
  void pasteFromClipboard() {
    QFETCH(QString, trigger);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, source);
    Harness h(clipboard_);
    QVERIFY(h.Converted("old text"));
    if (clipboard.isNull()) {
      QGuiApplication::clipboard()->clear();
    } else {
      QGuiApplication::clipboard()->setText(clipboard);
    }
    const std::string page = h.Output().WholeText();
    QVERIFY(h.Run(trigger));
    QVERIFY(h.errors.isEmpty());
    if (clipboard.isNull()) {
      // Nothing to paste: nothing changes, and the status bar says why.
      QCOMPARE(h.Source().WholeText(), std::string("old text"));
      QVERIFY(h.Output().WholeText() == page);
      QVERIFY(h.PreviewShown());
      QVERIFY(LastAction(*h.form).contains(QStringLiteral("no text")));
      return;
    }
    QCOMPARE(h.Source().WholeText(), source.toStdString());
    QCOMPARE(h.Source().Lines().LineCount(), source.isEmpty() ? 0 : 3);
    QCOMPARE(h.Output().Lines().LineCount(), 0);
    QVERIFY(!h.PreviewShown());
    QVERIFY(h.errors.isEmpty());
  }

  // Greek and emoji pasted from another program survive Convert and Save; the
  // Input menu reads the same bytes in the other encoding, and a load
  // follows the automatic rule.
  void unicodeText() {
    testing::TempDir dir;
    Harness h(clipboard_);
    const auto label = [&] { return h.form->findChild<QLabel*>(QStringLiteral("EncodingLabel"))->text(); };
    QCOMPARE(label(), QStringLiteral("Windows-1252"));
    const QString greek = QStringLiteral("<b title=\"\u03B1\">\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \U0001F600</b>");
    QGuiApplication::clipboard()->setText(greek);
    QVERIFY(h.Run(QStringLiteral("BitBtn1")));
    const std::string utf8 = "<b title=\"\xCE\xB1\">\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xF0\x9F\x98\x80</b>";
    QCOMPARE(h.Source().WholeText(), utf8);
    QCOMPARE(h.Source().text(), greek);
    QCOMPARE(label(), QStringLiteral("UTF-8"));
    QVERIFY(h.form->findChild<QAction*>(QStringLiteral("ReadAsUtf81"))->isChecked());

    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    const std::string page = h.Output().WholeText();
    QVERIFY(page.find("&quot;&#x3B1;&quot;") != std::string::npos);
    QVERIFY(page.find("&#x39A;&#x3B1;&#x3BB;&#x3B7;&#x3BC;&#x3AD;&#x3C1;&#x3B1; &#x1F600;") != std::string::npos);
    h.answers << QString::fromStdString(dir.File("page.html"));
    QVERIFY(h.Run(QStringLiteral("BitBtn9")));
    QCOMPARE(testing::ReadFile(dir.File("page.html")), page);

    QVERIFY(h.Run(QStringLiteral("ReadAsWindows12521")));
    QCOMPARE(h.Source().WholeText(), utf8);
    QCOMPARE(label(), QStringLiteral("Windows-1252"));
    QCOMPARE(h.Source().text(), BytesToQString(utf8, TTextEncoding::Windows1252));
    QCOMPARE(h.Source().ShownText(), utf8);
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QVERIFY(h.Output().WholeText().find("&Icirc;") != std::string::npos);
    QVERIFY(h.Run(QStringLiteral("ReadAsUtf81")));
    QCOMPARE(h.Source().text(), greek);

    testing::WriteFile(dir.File("cp1252.txt"), "caf\xE9");
    h.answers << QString::fromStdString(dir.File("cp1252.txt"));
    QVERIFY(h.Run(QStringLiteral("BitBtn2")));
    QCOMPARE(label(), QStringLiteral("Windows-1252"));
    QCOMPARE(h.Source().text(), QStringLiteral("caf\u00E9"));
    testing::WriteFile(dir.File("utf8.txt"), "caf\xC3\xA9");
    h.answers << QString::fromStdString(dir.File("utf8.txt"));
    QVERIFY(h.Run(QStringLiteral("BitBtn2")));
    QCOMPARE(label(), QStringLiteral("UTF-8"));
    QCOMPARE(h.Source().text(), QStringLiteral("caf\u00E9"));
  }

  // The Language menu: one item checked at a time; Convert reads the source in
  // the language it names, Auto by the loaded file's name (or its text, for a
  // name with no extension), and pasted or typed text as HTML. The output
  // editor colours the page as HTML all along.
  void languageMenu() {
    Harness h(clipboard_);
    const std::string sheet = "@media print { a::after { content: \"x\"; } }";
    const auto converted = [&](const char* language) {
      return h.Run(QStringLiteral("BitBtn3")) &&
             h.Output().WholeText().find(std::string("<span class=\"") + language) != std::string::npos;
    };
    const auto checked = [&] {
      QStringList names;
      for (QAction* action : h.form->findChild<QMenu*>(QStringLiteral("Language1"))->actions()) {
        if (action->isChecked()) names << action->objectName();
      }
      return names;
    };
    QCOMPARE(checked(), QStringList{QStringLiteral("Languageauto1")});
    h.Source().InsertAtCaret(sheet);
    QVERIFY(converted("html1-"));
    QVERIFY(h.Run(QStringLiteral("Languagecss1")));
    QCOMPARE(checked(), QStringList{QStringLiteral("Languagecss1")});
    QVERIFY(converted("css-at-rule\">@media"));
    QCOMPARE(h.Output().Scanner(), &h.form->Scanner());
    QVERIFY(h.Run(QStringLiteral("Languagehtml1")));
    QCOMPARE(checked(), QStringList{QStringLiteral("Languagehtml1")});
    QVERIFY(converted("html1-"));

    // Auto: a loaded .css file is CSS, pasted text HTML again.
    QVERIFY(h.Run(QStringLiteral("Languageauto1")));
    testing::TempDir dir;
    testing::WriteFile(dir.File("print.css"), sheet);
    h.answers << QString::fromStdString(dir.File("print.css"));
    QVERIFY(h.Run(QStringLiteral("BitBtn2")));
    QVERIFY(converted("css-at-rule\">@media"));
    QGuiApplication::clipboard()->setText(QString::fromStdString(sheet));
    QVERIFY(h.Run(QStringLiteral("BitBtn1")));
    QVERIFY(converted("html1-"));
    // A loaded file with no extension goes by its text; pasted text does not.
    const std::string marked = "/* -*- css -*- */\n" + sheet;
    testing::WriteFile(dir.File("print"), marked);
    h.answers << QString::fromStdString(dir.File("print"));
    QVERIFY(h.Run(QStringLiteral("BitBtn2")));
    QVERIFY(converted("css-at-rule\">@media"));
    QGuiApplication::clipboard()->setText(QString::fromStdString(marked));
    QVERIFY(h.Run(QStringLiteral("BitBtn1")));
    QVERIFY(converted("html1-"));
  }

  // "Colour CSS and JavaScript inside HTML and SVG", off at first, colours a page's
  // inline style sheet and script on Convert while checked, and only then.
  void embeddedItem() {
    Harness h(clipboard_);
    h.Source().InsertAtCaret("<style>p { color: red }</style><script>let a = 1;</script>");
    const auto coloured = [&] {
      const std::string page = h.Output().WholeText();
      return page.find("<span class=\"css-property\">color</span>") != std::string::npos &&
             page.find("<span class=\"js-keyword\">let</span>") != std::string::npos;
    };
    auto* item = h.form->findChild<QAction*>(QStringLiteral("ColourEmbedded1"));
    QVERIFY(item && item->isCheckable() && !item->isChecked());
    QCOMPARE(item->text(), QStringLiteral("Colour CSS and JavaScript inside HTML and SVG"));
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QVERIFY(!coloured());
    QVERIFY(h.Run(QStringLiteral("ColourEmbedded1")));
    QVERIFY(item->isChecked());
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QVERIFY(coloured());
    QVERIFY(h.Run(QStringLiteral("ColourEmbedded1")));
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QVERIFY(!coloured());
  }

  // A paste that fails loses none of the user's text, as a failed load does.
  void pasteFailure_data() {
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<QString>("message");
    QTest::newRow("clipboard unreachable") << true << QStringLiteral("Cannot open clipboard.");
    QTest::newRow("unreadable block") << false << QStringLiteral("Clipboard paste operation failed.");
  }
  void pasteFailure() {
    QFETCH(bool, unreachable);
    QFETCH(QString, message);
    TInProcessClipboard clipboard;
    Harness h(clipboard);
    QVERIFY(h.Converted("old text"));
    const std::string output = h.Output().WholeText();
    if (unreachable) {
      clipboard.SetUnreachable(true);
    } else {
      ReplaceClipboard(clipboard, EditorBlockFormat(), MakeClipBytes("\x07 no selection mode"));
    }
    QVERIFY(h.Run(QStringLiteral("BitBtn1")));
    QCOMPARE(h.errors, QStringList{message});
    QVERIFY(h.Source().WholeText() == "old text");
    QVERIFY(h.Output().WholeText() == output);
    QVERIFY(h.PreviewShown());
    QVERIFY(h.form->isVisible());
  }

  // Listing a folder opens none of its files: telling a file's type by its
  // content would, and some files (/proc/kmsg) block whoever reads them.
  void fileDialogsReadNoFiles_data() {
    QTest::addColumn<QString>("dialogName");
    QTest::newRow("load") << QStringLiteral("OpenDialog1");
    QTest::newRow("save") << QStringLiteral("SaveDialog1");
  }
  void fileDialogsReadNoFiles() {
    QFETCH(QString, dialogName);
    testing::TempDir dir;
    // No extension, so that only the content could tell the type.
    testing::WriteFile(dir.File("notes"), "<html><body>text</body></html>\n");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, dir.Path().c_str(), IN_OPEN) >= 0);

    Harness h(clipboard_);
    auto* dialog = h.form->findChild<QFileDialog*>(dialogName);
    QVERIFY(dialog);
    const QString folder = QString::fromStdString(dir.Path().string());
    dialog->selectNameFilter(dialog->nameFilters().constLast());  // all files
    dialog->setDirectory(folder);
    dialog->show();
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model);
    // The listing, with the icon and the type of each entry, as the dialog shows them.
    QVERIFY(QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) > 0; }, 10000));
    const QModelIndex root = model->index(folder);
    QVERIFY(QTest::qWaitFor(
        [&] { return !model->data(model->index(0, 2, root)).toString().isEmpty(); }, 10000));
    (void)model->data(model->index(0, 0, root), Qt::DecorationRole);
    QTest::qWait(200);
    dialog->hide();

    QStringList opened;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0) opened.append(QString::fromUtf8(event->name));
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    ::close(watch);
    QCOMPARE(opened, QStringList{});
  }

  // A clipboard that cannot be reached: each command says so, and the text in
  // the editors stays.
  void clipboardFailures_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("message");
    QTest::newRow("convert") << QStringLiteral("BitBtn3") << QStringLiteral("Cannot open clipboard.");
    QTest::newRow("copy") << QStringLiteral("BitBtn8") << QStringLiteral("Cannot open clipboard.");
    QTest::newRow("copy formatted") << QStringLiteral("Copyformatted1") << QStringLiteral("Cannot open clipboard.");
  }
  void clipboardFailures() {
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    TInProcessClipboard clipboard;
    Harness h(clipboard);
    QVERIFY(h.Converted("<b>kept</b>"));
    const std::string output = h.Output().WholeText();
    h.Output().SetSelection(TCaretPos{1, 1}, TCaretPos{5, 1});
    clipboard.SetUnreachable(true);
    QVERIFY(h.Run(trigger));
    QCOMPARE(h.errors, QStringList{message});
    QVERIFY(h.Source().WholeText() == "<b>kept</b>");
    if (trigger != QLatin1String("BitBtn3")) QVERIFY(h.Output().WholeText() == output);
    QVERIFY(h.form->isVisible());
  }

  // A thread the system will not give, for the export or for the page it
  // makes: Convert says so, leaves the editors as they were, and works again.
  void convertWithoutThreads_data() {
    QTest::addColumn<long>("starts");
    QTest::newRow("the export") << 0L;
    QTest::newRow("the page's lines") << 1L;
  }
  void convertWithoutThreads() {
    QFETCH(long, starts);
    TInProcessClipboard clipboard;
    Harness h(clipboard);
    QVERIFY(h.Converted("<b>kept</b>"));
    const std::string output = h.Output().WholeText();
    FailThreadStartsAfter(starts);
    const bool ended = h.Run(QStringLiteral("BitBtn3"));
    FailThreadStartsAfter(-1);
    QVERIFY(ended);
    QCOMPARE(h.errors, QStringList{QStringLiteral("Cannot start a thread. Resource temporarily unavailable.")});
    QVERIFY(h.Source().WholeText() == "<b>kept</b>");
    if (starts == 0) QVERIFY(h.Output().WholeText() == output);
    QVERIFY(h.Converted("<b>again</b>"));
    QCOMPARE(h.errors.size(), 1);
  }

  void loadFromFile_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("outcome");
    for (const char* trigger : {"BitBtn2", "LoadHTMLfromfileinput1"}) {
      // A FIFO with no writer is refused, not waited on: the window would freeze.
      for (const char* outcome : {"loaded", "cancelled", "missing", "fifo"}) QTest::addRow("%s, %s", trigger, outcome) << trigger << outcome;
    }
  }
  void loadFromFile() {
    QFETCH(QString, trigger);
    QFETCH(QString, outcome);
    testing::TempDir dir;
    testing::WriteFile(dir.File("in.txt"), "first\nsecond\n");
    QVERIFY(mkfifo(dir.File("pipe.txt").c_str(), 0600) == 0);
    const std::string name = outcome == "missing" ? "no such.txt" : outcome == "fifo" ? "pipe.txt" : "in.txt";
    const QString file = QString::fromStdString(dir.File(name));
    Harness h(clipboard_);
    QVERIFY(h.Converted("keep me"));
    const std::string page = h.Output().WholeText();
    h.answers << (outcome == "cancelled" ? QString() : file);
    QVERIFY(h.Run(trigger));

    QCOMPARE(h.dialogs.size(), 1);
    QFileDialog* dialog = h.dialogs.front();
    QCOMPARE(dialog, h.form->OpenDialog1());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Load File"));
    QCOMPARE(dialog->defaultSuffix(), QString());
    // The first filter shows text and every file a language reads; each
    // language has its own too.
    const QString every = dialog->nameFilters().value(0);
    QVERIFY2(every.startsWith(QStringLiteral("Text and mark-up (*.txt *.html *.htm *.xhtml *.css *.js ")), qPrintable(every));
    for (const char* pattern : {"*.svg", "*.ts", "*.json", "*.md", "*.yml", "*.sh", ".bashrc"}) {
      QVERIFY2(every.contains(QStringLiteral(" %1 ").arg(QLatin1String(pattern))) ||
                   every.endsWith(QStringLiteral(" %1)").arg(QLatin1String(pattern))),
               pattern);
    }
    QVERIFY(dialog->nameFilters().contains(QStringLiteral("Markdown (*.md *.markdown *.mdown *.mkd)")));
    QVERIFY(dialog->nameFilters().contains(QStringLiteral("All files (*)")));
    if (outcome == "loaded") {
      QCOMPARE(h.Source().WholeText(), std::string("first\r\nsecond\r\n"));
      QCOMPARE(h.Output().Lines().LineCount(), 0);
      QVERIFY(!h.PreviewShown());
      QVERIFY(h.errors.isEmpty());
    } else {
      // Cancelled or failed: nothing of the user's is lost.
      QCOMPARE(h.Source().WholeText(), std::string("keep me"));
      QCOMPARE(h.Output().WholeText(), page);
      QVERIFY(h.PreviewShown());
      const QString reason = outcome == "fifo" ? QStringLiteral("Not a regular file") : QStringLiteral("No such file or directory");
      const QStringList expected{QStringLiteral("Cannot open file \"%1\". %2.").arg(file, reason)};
      QCOMPARE(h.errors, outcome == "cancelled" ? QStringList() : expected);
    }
    if (outcome == "cancelled") return;
    // The dialog starts with the name chosen last.
    QVERIFY(h.Run(trigger));
    QCOMPARE(QFileInfo(h.startNames.value(1)).fileName(), QFileInfo(file).fileName());
  }

  // Convert turns the sample into the reviewed page, the same bytes the
  // unattended run writes, in the output editor and on the clipboard; a
  // loaded file's page is titled with the file's name, pasted text's with
  // the usual title.
  void convert_data() { AddTriggers("BitBtn3", "Convert1"); }
  void convert() {
    QFETCH(QString, trigger);
    Harness h(clipboard_);
    h.answers << QStringLiteral(VARNEL_SAMPLE);
    QVERIFY(h.Run(QStringLiteral("BitBtn2")));
    QVERIFY(!h.PreviewShown());
    QVERIFY(h.Run(trigger));
    const std::string reviewed = SamplePage();
    QVERIFY(!reviewed.empty());
    std::string page = reviewed;
    const std::string usualTitle = std::string("<title>") + kConvertTitle + "</title>";
    QVERIFY(page.find(usualTitle) != std::string::npos);
    page.replace(page.find(usualTitle), usualTitle.size(), "<title>sample.txt</title>");
    QVERIFY(h.Output().WholeText() == page);
    QVERIFY(h.Output().ShownText() == page);
    QVERIFY(ClipboardBytes() == page);
    QVERIFY(h.PreviewShown());

    QGuiApplication::clipboard()->setText(BytesToQString(testing::ReadFile(VARNEL_SAMPLE)));
    QVERIFY(h.Run(QStringLiteral("BitBtn1")));
    QVERIFY(h.Run(trigger));
    QVERIFY(h.Output().WholeText() == reviewed);
    QVERIFY(ClipboardBytes() == reviewed);

    // An empty source after that: nothing to convert, nothing said.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    h.Source().ClearEditor();
    QVERIFY(h.Run(trigger));
    QCOMPARE(h.Output().Lines().LineCount(), 0);
    QVERIFY(!h.PreviewShown());
    QCOMPARE(ClipboardBytes(), std::string("kept"));
    QVERIFY(h.errors.isEmpty());
  }

  void copyToClipboard_data() { AddTriggers("BitBtn8", "Copyconvertedcodetoclipboard1"); }
  void copyToClipboard() {
    QFETCH(QString, trigger);
    Harness h(clipboard_);
    QVERIFY(h.Converted("<b>x</b>"));
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QVERIFY(h.Run(trigger));
    QCOMPARE(ClipboardBytes(), std::string("kept"));
    QVERIFY(LastAction(*h.form).contains(QStringLiteral("not changed")));

    h.Output().SetSelection(TCaretPos{3, 1}, TCaretPos{6, 2});
    QVERIFY(h.Run(trigger));
    const std::string expected = std::string(h.Output().Lines().LineAt(0).substr(2)) + "\r\n" +
                                 std::string(h.Output().Lines().LineAt(1).substr(0, 5));
    QCOMPARE(ClipboardBytes(), expected);
  }

  // Save writes exactly what the output editor holds, edits included.
  void saveToFile_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("output");
    for (const char* trigger : {"BitBtn9", "Saveconvertedcode1"}) {
      QTest::addRow("%s, edited page", trigger) << trigger << "edited";
      QTest::addRow("%s, empty output", trigger) << trigger << "empty";
      QTest::addRow("%s, cancelled", trigger) << trigger << "cancelled";
      QTest::addRow("%s, folder missing", trigger) << trigger << "failing";
    }
  }
  void saveToFile() {
    QFETCH(QString, trigger);
    QFETCH(QString, output);
    testing::TempDir dir;
    Harness h(clipboard_);
    if (output != "empty") {
      QVERIFY(h.Converted("<p>\xE9t\xE9</p>\r\n"));
      h.Output().SetCaretPos(TCaretPos{1, 3});
      QTest::keyClicks(&h.Output(), QStringLiteral("typed "));
    }
    const QString file = QString::fromStdString(dir.File(output == "failing" ? "no folder/page.html" : "page.html"));
    h.answers << (output == "cancelled" ? QString() : file);
    if (output == "empty") {
      // No page: Save is not offered, and no empty file replaces anything.
      QVERIFY(!h.Button("BitBtn9")->isEnabled());
      QVERIFY(!h.form->findChild<QAction*>(QStringLiteral("Saveconvertedcode1"))->isEnabled());
      QVERIFY(h.Run(trigger));
      QVERIFY(h.dialogs.isEmpty());
      QVERIFY(!QFile::exists(file));
      return;
    }
    QVERIFY(h.Button("BitBtn9")->isEnabled());
    QVERIFY(h.Run(trigger));
    QCOMPARE(h.dialogs.value(0), h.form->SaveDialog1());
    QCOMPARE(h.dialogs.value(0)->defaultSuffix(), QStringLiteral("html"));
    QVERIFY(!h.dialogs.value(0)->testOption(QFileDialog::DontConfirmOverwrite));
    if (output == "cancelled" || output == "failing") {
      QVERIFY(!QFile::exists(file));
      const QStringList expected{QStringLiteral("Cannot create file \"%1\". No such file or directory.").arg(file)};
      QCOMPARE(h.errors, output == "failing" ? expected : QStringList());
      QVERIFY(h.form->isVisible());
      return;
    }
    QVERIFY(QFile::exists(file));
    QVERIFY(testing::ReadFile(file.toStdString()) == h.Output().WholeText());
    if (output == "edited") QVERIFY(h.Output().WholeText().find("\r\ntyped ") != std::string::npos);
  }

  // The Preview button shows after a Convert that gives text; Paste and Load
  // hide it; editing by hand leaves it.
  void previewButton() {
    Harness h(clipboard_);
    QVERIFY(!h.PreviewShown());
    QVERIFY(h.Converted("a"));
    h.Output().selectAll();
    QTest::keyClick(&h.Output(), Qt::Key_Delete);
    QCOMPARE(h.Output().WholeText(), std::string());
    QVERIFY(h.PreviewShown());
    QVERIFY(h.Run(QStringLiteral("BitBtn4")));
    QCOMPARE(h.previews, 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("p"));
    QVERIFY(h.Run(QStringLiteral("BitBtn1")));
    QVERIFY(!h.PreviewShown());
  }

  void escape_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Convert button") << "BitBtn3" << true;
    QTest::newRow("About button") << "BitBtn11" << true;
    QTest::newRow("source editor") << "CodeEditor1" << false;
    QTest::newRow("output editor") << "CodeEditor3" << false;
  }
  void escape() {
    QFETCH(QString, widget);
    QFETCH(bool, closes);
    Harness h(clipboard_);
    QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
    auto* target = h.form->findChild<QWidget*>(widget);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    QCOMPARE(h.form->isVisible(), !closes);
  }

  void close_data() { AddTriggers("BitBtn13", "Exit1"); }
  void close() {
    QFETCH(QString, trigger);
    Harness h(clipboard_);
    QVERIFY(h.Converted("unsaved"));
    QVERIFY(h.Run(trigger));
    QVERIFY(!h.form->isVisible());
    QVERIFY(h.errors.isEmpty());
  }

  void webPages_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QUrl>("url");
    const QUrl guide = TForm1::UserGuideUrl();
    QTest::newRow("Help button") << "BitBtn10" << guide;
    QTest::newRow("Help menu item") << "Helponline1" << guide;
    const QUrl converters = TForm1::ConvertersPageUrl();
    QTest::newRow("Get More Converters button") << "BitBtn12" << converters;
    QTest::newRow("Get More Converters menu item") << "GetMoreConverters1" << converters;
  }
  void webPages() {
    QFETCH(QString, trigger);
    QFETCH(QUrl, url);
    Harness h(clipboard_);
    QVERIFY(h.Run(trigger));
    QCOMPARE(h.urls, QList<QUrl>{url});
    QVERIFY(url.isLocalFile());
    QVERIFY(url.fileName() == QLatin1String(kUserGuideFile) || url.fileName() == QLatin1String(kConvertersPageFile));
  }

  // The page on other converters names Debian packages, one line each, links
  // back to the guide and points nowhere else.
  void convertersPage() {
    const std::string page = testing::ReadFile(VARNEL_DOCS "/converters.html");
    const std::string guide = testing::ReadFile(VARNEL_DOCS "/user-guide.html");
    for (const char* package : {"pandoc", "highlight", "source-highlight", "python3-pygments", "enscript"}) {
      QVERIFY2(page.find(std::string("<dt><code>") + package + "</code></dt>\n<dd>") != std::string::npos, package);
    }
    for (const std::string* text : {&page, &guide}) {
      QVERIFY(text->find("http") == std::string::npos);
      QVERIFY(text->find(".example") == std::string::npos);
    }
    QVERIFY(guide.find("href=\"converters.html\"") != std::string::npos);
    QVERIFY(page.find("href=\"user-guide.html\"") != std::string::npos);
  }

  // Help and Get More Converters go through the desktop's opener; where it
  // fails or is missing, the page shows in a window of Varnel's own.
  void helpOpensSomething_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("ownWindow");
    QTest::newRow("opener succeeds") << "exit 0" << false;
    QTest::newRow("opener finds no browser") << "exit 3" << true;
    QTest::newRow("no opener") << "" << true;
  }
  void helpOpensSomething() {
    QFETCH(QString, opener);
    QFETCH(bool, ownWindow);
    testing::TempDir dir;
    const QString asked = QString::fromStdString(dir.File("asked"));
    if (!opener.isEmpty()) {
      const std::string script = "#!/bin/sh\necho \"$1\" > '" + asked.toStdString() + "'\n" + opener.toStdString() + "\n";
      testing::WriteFile(dir.File("xdg-open"), script);
      QFile::setPermissions(QString::fromStdString(dir.File("xdg-open")), QFile::ReadOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.File("")));
    TForm1 form(clipboard_);
    form.show();
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn10")), Qt::LeftButton);
    const auto guideWindow = [&] { return form.findChild<QWidget*>(QStringLiteral("GuideWindow")); };
    if (ownWindow) {
      QVERIFY(QTest::qWaitFor([&] { return guideWindow() && guideWindow()->isVisible(); }, 10000));
      auto* view = guideWindow()->findChild<QWebEngineView*>();
      QVERIFY(view);
      QCOMPARE(view->url(), TForm1::UserGuideUrl());
    } else {
      QVERIFY(QTest::qWaitFor([&] { return QFile::exists(asked) && QFileInfo(asked).size() > 0; }, 10000));
      QTest::qWait(200);  // the opener's end has been seen
      QVERIFY(!guideWindow());
    }
    if (!opener.isEmpty()) {
      QCOMPARE(QString::fromStdString(testing::ReadFile(asked.toStdString())).trimmed(), TForm1::UserGuideUrl().toString());
    }
    qputenv("PATH", path);
  }

  // A page of the user's that no program opens is not loaded into a web view
  // of our own, which a large page would exhaust: the status bar says so.
  void pageWithNoOpener() {
    testing::TempDir dir;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.File("")));
    TForm1 form(clipboard_);
    form.show();
    form.OpenUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/whole-page.html")));
    QVERIFY(QTest::qWaitFor([&] { return LastAction(form).contains(QLatin1String("whole-page.html")); },
                            10000));
    QVERIFY(!form.findChild<QWidget*>(QStringLiteral("GuideWindow")));
    qputenv("PATH", path);
  }

  void about_data() { AddTriggers("BitBtn11", "About1"); }
  void about() {
    QFETCH(QString, trigger);
    Harness h(clipboard_);
    QVERIFY(h.Run(trigger));
    QCOMPARE(h.abouts.size(), 1);
    const QStringList lines = h.abouts.front().split(QLatin1Char('\n'));
    QVERIFY(lines.value(0).contains(QLatin1String("Varnel")));
    QCOMPARE(lines.value(1), QStringLiteral("Version " VARNEL_VERSION));
    QCOMPARE(lines.value(2), QString());
    QCOMPARE(lines.value(4), QString());
    QVERIFY(lines.value(5).startsWith(QLatin1String("[DISCLAIMER OF WARRANTIES]")));
    QVERIFY(lines.value(6).startsWith(QLatin1String("[RESTRICTIONS]")));
    // The terms are the licence's, and nothing forbids what it allows.
    QVERIFY(lines.value(6).contains(QLatin1String("GNU General Public License")));
    QVERIFY(lines.value(6).contains(QLatin1String("either version 3 of the License, or (at your option) any later version")));
    QVERIFY(!h.abouts.front().contains(QLatin1String("sell"), Qt::CaseInsensitive));
  }

  void failureText_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << QByteArray("Stream write error") << "Stream write error.";
    QTest::newRow("full stop already") << QByteArray("Clipboard paste operation failed.") << "Clipboard paste operation failed.";
    QTest::newRow("closing quote") << QByteArray("Cannot open file \"a\"") << "Cannot open file \"a\"";
    QTest::newRow("digit") << QByteArray("index 5") << "index 5.";
    QTest::newRow("slash") << QByteArray("a/") << "a/.";
    QTest::newRow("empty") << QByteArray() << "";
  }
  void failureText() {
    QFETCH(QByteArray, message);
    QFETCH(QString, shown);
    QCOMPARE(FailureText(message.toStdString()), shown);
  }

  // Convert exports off the window's thread. A long one shows its progress
  // and Cancel after half a second, not before; Cancel leaves the output, the
  // clipboard and the Preview button as they were; the page that comes in the
  // end is the one Convert gives without a window, byte for byte.
  void convertInBackground() {
    Harness h(clipboard_);
    QVERIFY(h.Converted("<b>before</b>"));
    QVERIFY(!h.ProgressShown());
    const std::string before = h.Output().WholeText();
    QVERIFY(ClipboardBytes() == before);

    // The export is held past its first lines until Cancel: the bar shows
    // after the delay, with those lines done, whatever the machine.
    const auto progress = [&] { return h.form->findChild<QProgressBar*>(QStringLiteral("ConvertProgress"))->value(); };
    const std::string source = testing::LargeSource(1'500'000);
    testing::TempDir dir;
    testing::WriteFile(dir.File("large.txt"), source);
    h.Source().LoadFile(dir.File("large.txt"));
    h.gate->Arm();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(h.Button("BitBtn3"), Qt::LeftButton);
    QVERIFY(h.form->Converting());
    QVERIFY(!h.ProgressShown());
    QVERIFY(h.Output().WholeText() == before);
    QVERIFY(QTest::qWaitFor([&] { return h.gate->Reached(); }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return h.ProgressShown(); }, 60000));
    QVERIFY2(clock.elapsed() >= kConvertProgressDelayMs - 20, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(h.form->Converting());
    QVERIFY(h.Button("ConvertCancel")->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return progress() > 0; }, 5000));

    QTest::mouseClick(h.Button("ConvertCancel"), Qt::LeftButton);
    QVERIFY(!h.form->Converting());
    QVERIFY(!h.ProgressShown());
    h.gate->Release();
    QTest::qWait(500);  // whatever the stopped export does next must not show
    QVERIFY(h.Output().WholeText() == before);
    QVERIFY(h.Output().ShownText() == before);
    QVERIFY(ClipboardBytes() == before);
    QVERIFY(h.PreviewShown());

    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QVERIFY(!h.ProgressShown());
    const std::string page = testing::ConvertedPage(source);
    QVERIFY(h.Output().WholeText() == page);
    QVERIFY(h.Output().ShownText() == page);
    QVERIFY(ClipboardBytes() == page);
    QVERIFY(h.PreviewShown());
    QVERIFY(h.errors.isEmpty());
  }

  // The page Convert shows is the output editor's text like any other: the
  // caret counts a character beyond ASCII as one, typing and undo reach the
  // store, read-only stays through the next Convert and Load, and those
  // replace the page whole.
  void outputAfterConvert() {
    Harness h(clipboard_);
    QVERIFY(h.Converted("<p>caf\xE9</p>"));
    const std::string page = h.Output().WholeText();
    const TLineStore& lines = h.Output().Lines();
    h.Output().setFocus();
    h.Output().SetCaretPos(TCaretPos{1, 3});
    QTest::sendKeyEvent(QTest::Click, &h.Output(), Qt::Key_Eacute, QStringLiteral("\u00E9"), Qt::NoModifier);
    h.Output().SetCaretPos(TCaretPos{2, 3});
    QTest::keyClicks(&h.Output(), QStringLiteral("X"));
    h.Output().SetCaretPos(TCaretPos{1, 3});
    QTest::keyClick(&h.Output(), Qt::Key_Tab);  // spaces, as the editor is set up
    QVERIFY(lines.LineAt(2).substr(0, 10) == "        \xE9X");
    QVERIFY(h.Output().ShownText() == h.Output().WholeText());
    for (int i = 0; i < 3; ++i) QTest::keyClick(&h.Output(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(h.Output().WholeText() == page);
    QVERIFY(h.Output().ShownText() == page);

    // A read-only output editor is cleared and takes no page, as ever.
    h.Output().setReadOnly(true);
    QVERIFY(!h.Converted("<p>again</p>"));
    QCOMPARE(h.Output().SendScintilla(Sci::SCI_GETLENGTH), 0l);
    QVERIFY(h.Output().isReadOnly());
    h.Output().setReadOnly(false);
    QVERIFY(h.Converted("<p>again</p>"));
    QVERIFY(h.Output().ShownText() == h.Output().WholeText());
    h.Output().setReadOnly(true);
    testing::TempDir dir;
    testing::WriteFile(dir.File("in.txt"), "text");
    h.answers << QString::fromStdString(dir.File("in.txt"));
    QVERIFY(h.Run(QStringLiteral("BitBtn2")));
    QCOMPARE(h.Output().Lines().LineCount(), 0);
    QCOMPARE(h.Output().SendScintilla(Sci::SCI_GETLENGTH), 0l);
    QVERIFY(h.Output().isReadOnly());
    QVERIFY(h.errors.isEmpty());
  }

  // After Convert, Load and Paste the editors show their first line.
  void editorsOpenAtTheirFirstLine() {
    std::string source;
    for (int i = 0; i < 400; ++i) source += "<p>line " + std::to_string(i) + "</p>\r\n";
    testing::TempDir dir;
    testing::WriteFile(dir.File("in.txt"), source);
    Harness h(clipboard_);
    QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
    h.answers << QString::fromStdString(dir.File("in.txt"));
    QVERIFY(h.Run(QStringLiteral("BitBtn2")));
    QVERIFY(AtFirstLine(h.Source()));
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QVERIFY(h.Output().Lines().LineCount() > 400);
    QVERIFY(AtFirstLine(h.Output()));
    QGuiApplication::clipboard()->setText(QString::fromStdString(source));
    QVERIFY(h.Run(QStringLiteral("BitBtn1")));
    QCOMPARE(h.Source().Lines().LineCount(), 401);
    QVERIFY(AtFirstLine(h.Source()));
  }

  // A file dropped on the source editor loads as Load from File loads it.
  // A drop anywhere on the window loads the first file; the others are named
  // in the status bar as not loaded; what cannot be loaded loses nothing.
  void dropAFile_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("error");
    for (const char* target : {"source", "output", "window"}) {
      QTest::addRow("%s, file", target) << target << QStringList{"dropped.txt"} << QString();
      QTest::addRow("%s, two files", target) << target << QStringList{"dropped.txt", "other.txt"} << QString();
    }
    QTest::addRow("three files") << "window" << QStringList{"dropped.txt", "other.txt", "other.txt"} << QString();
    QTest::addRow("missing file") << "output" << QStringList{"gone.txt"} << "No such file or directory";
    QTest::addRow("folder") << "output" << QStringList{"folder"} << "Is a directory";
  }
  void dropAFile() {
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    QFETCH(QString, error);
    testing::TempDir dir;
    testing::WriteFile(dir.File("dropped.txt"), "one\ntwo\n");
    testing::WriteFile(dir.File("other.txt"), "other\n");
    QVERIFY(QDir().mkdir(QString::fromStdString(dir.File("folder"))));
    QList<QUrl> urls;
    for (const QString& file : files) urls.append(QUrl::fromLocalFile(QString::fromStdString(dir.File(file.toStdString()))));
    Harness h(clipboard_);
    QVERIFY(h.Converted("keep me"));
    const std::string page = h.Output().WholeText();

    QMimeData data;
    data.setUrls(urls);
    QWidget* widget = target == "source" ? h.Source().viewport() : target == "output" ? h.Output().viewport()
                                                                                      : static_cast<QWidget*>(h.form.get());
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    QVERIFY(drop.isAccepted());
    if (error.isEmpty()) {
      QTRY_COMPARE(h.Source().WholeText(), std::string("one\r\ntwo\r\n"));
      QCOMPARE(h.Output().Lines().LineCount(), 0);
      QVERIFY(!h.PreviewShown());
      QVERIFY(h.errors.isEmpty());
      const QStringList others{QString(), QStringLiteral("so the other file dropped was not loaded."),
                               QStringLiteral("so the other 2 files dropped were not loaded.")};
      QVERIFY2(LastAction(*h.form).endsWith(others.value(files.size() - 1, QStringLiteral("?"))) ||
                   (files.size() == 1 && !LastAction(*h.form).contains(QStringLiteral("dropped"))),
               qPrintable(LastAction(*h.form)));
    } else {
      QTRY_COMPARE(h.errors, QStringList{QStringLiteral("Cannot open file \"%1\". %2.").arg(urls[0].toLocalFile(), error)});
      QCOMPARE(h.Source().WholeText(), std::string("keep me"));
      QVERIFY(h.Output().WholeText() == page);
      QVERIFY(h.PreviewShown());
    }
    QVERIFY(h.dialogs.isEmpty());
  }

  // Paste, Load and a drop over text typed by hand replace it as one edit
  // that Ctrl+Z takes back. Where keeping both texts for undo would cost too
  // much, they ask first, and the answer decides.
  void replacedSourceUndoes_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<bool>("answer");
    QTest::newRow("paste") << "paste" << false << true;
    QTest::newRow("load") << "load" << false << true;
    QTest::newRow("drop") << "drop" << false << true;
    QTest::newRow("paste, too large to undo, kept") << "paste" << true << false;
    QTest::newRow("load, too large to undo, replaced") << "load" << true << true;
  }
  void replacedSourceUndoes() {
    QFETCH(QString, how);
    QFETCH(bool, tooLarge);
    QFETCH(bool, answer);
    testing::TempDir dir;
    testing::WriteFile(dir.File("new.txt"), "new\r\ntext\r\n");
    Harness h(clipboard_);
    h.confirmAnswer = answer;
    QGuiApplication::clipboard()->setText(QStringLiteral("new\r\ntext\r\n"));
    h.Source().setFocus();
    QTest::keyClicks(&h.Source(), QStringLiteral("typed by"));
    QTest::keyClick(&h.Source(), Qt::Key_Return);
    QTest::keyClicks(&h.Source(), QStringLiteral("hand "));
    QTest::sendKeyEvent(QTest::Click, &h.Source(), Qt::Key_Eacute, QStringLiteral("\u00E9"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, &h.Source(), Qt::Key_A, QStringLiteral("\u03B1"), Qt::NoModifier);
    const std::string typed = h.Source().WholeText();
    QCOMPARE(typed, std::string("typed by\r\nhand \xC3\xA9\xCE\xB1"));
    if (tooLarge) h.Source().SetLargestUndoableReplace(typed.size());
    if (how == "paste") {
      QVERIFY(h.Run(QStringLiteral("BitBtn1")));
    } else if (how == "load") {
      h.answers << QString::fromStdString(dir.File("new.txt"));
      QVERIFY(h.Run(QStringLiteral("BitBtn2")));
    } else {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.File("new.txt")))});
      QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(h.Source().viewport(), &enter);
      QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(h.Source().viewport(), &drop);
      QTRY_VERIFY(h.Source().WholeText() != typed);
    }
    QVERIFY(h.errors.isEmpty());
    QCOMPARE(h.questions.size(), tooLarge ? 1 : 0);
    QCOMPARE(h.Source().WholeText(), answer ? std::string("new\r\ntext\r\n") : typed);
    if (tooLarge) return;
    QTest::keyClick(&h.Source(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.Source().WholeText(), typed);
    QVERIFY(h.Source().ShownText() == typed);
    QCOMPARE(h.form->findChild<QLabel*>(QStringLiteral("EncodingLabel"))->text(), QStringLiteral("UTF-8"));
    QTest::keyClick(&h.Source(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(h.Source().WholeText(), std::string("new\r\ntext\r\n"));
  }

  // The status bar names the language the source is read in, the languages
  // inside HTML too, and counts the lines the source holds now, after typing
  // over the whole of a converted text.
  void statusBarFacts() {
    Harness h(clipboard_);
    const auto field = [&](const char* name) {
      return h.form->statusBar()->findChild<QLabel*>(QLatin1String(name))->text();
    };
    QCOMPARE(field("StatusLanguage"), QStringLiteral("HTML"));
    QVERIFY(h.Run(QStringLiteral("ColourEmbedded1")));
    QCOMPARE(field("StatusLanguage"), QStringLiteral("HTML with CSS and JavaScript"));
    QVERIFY(h.Run(QStringLiteral("Languagecss1")));
    QCOMPARE(field("StatusLanguage"), QStringLiteral("CSS"));
    QVERIFY(h.Converted("one\r\ntwo\r\nthree"));
    QCOMPARE(field("StatusLines"), QStringLiteral("3 lines"));
    h.Source().setFocus();
    h.Source().selectAll();
    QTest::keyClicks(&h.Source(), QStringLiteral("new"));
    QCOMPARE(field("StatusLines"), QStringLiteral("1 line"));
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QCOMPARE(field("StatusLines"), QStringLiteral("1 line"));
  }

  // The status bar says what Copy formatted did, as it does for Copy.
  void copyFormattedSaysSo() {
    Harness h(clipboard_);
    QVERIFY(h.Converted("<b>x</b>"));
    const QString converted = LastAction(*h.form);
    QVERIFY(h.Run(QStringLiteral("Copyformatted1")));
    QVERIFY(h.errors.isEmpty());
    QVERIFY2(LastAction(*h.form) != converted && LastAction(*h.form).startsWith(QStringLiteral("Copied")),
             qPrintable(LastAction(*h.form)));
  }

  // A message too long for the status bar ends at a word, with an ellipsis;
  // pointed at, it shows whole.
  void longMessageCutAtAWord() {
    Harness h(clipboard_);
    QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
    testing::TempDir dir;
    const QString missing = QString::fromStdString(dir.File("a name of many words that will not fit.txt"));
    h.answers << missing;
    QVERIFY(h.Run(QStringLiteral("BitBtn2")));
    QCOMPARE(h.errors.size(), 1);
    auto* label = h.form->statusBar()->findChild<QLabel*>(QStringLiteral("StatusAction"));
    const QString whole = label->toolTip();
    QVERIFY(whole.startsWith(QStringLiteral("Failed: Cannot open file")) && whole.endsWith(QStringLiteral("directory.")));
    const QString shown = label->text();
    QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() < whole.size(), qPrintable(shown));
    const QString kept = shown.chopped(1);
    QVERIFY2(whole.startsWith(kept) && !kept.isEmpty() && !kept.back().isSpace(), qPrintable(shown));
    QVERIFY2(!whole.at(kept.size()).isLetterOrNumber(), qPrintable(shown));
    QVERIFY(QFontMetrics(label->font()).horizontalAdvance(shown) <= label->contentsRect().width());
    // Wide enough, the message shows whole.
    h.form->resize(2400, h.form->height());
    QTRY_COMPARE(label->text(), whole);
  }

  // The guide's own window shows each page under its own title and closes
  // with Escape and Ctrl+W, as the preview does; the web view is named, and
  // no window of the web view's own making is among the program's windows
  // that a screen reader lists.
  void guideWindow_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("title");
    QTest::newRow("Help, Escape") << "BitBtn10" << QKeySequence(Qt::Key_Escape) << "Varnel user guide";
    QTest::newRow("Get More Converters, Ctrl+W")
        << "BitBtn12" << QKeySequence(Qt::CTRL | Qt::Key_W) << "Varnel user guide: other converters";
  }
  void guideWindow() {
    QFETCH(QString, button);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, title);
    testing::TempDir dir;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.File("")));  // no opener: the window of our own
    TForm1 form(clipboard_);
    form.show();
    QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
    const auto guide = [&] { return form.findChild<QWidget*>(QStringLiteral("GuideWindow")); };
    QVERIFY(QTest::qWaitFor([&] { return guide() && guide()->isVisible(); }, 10000));
    qputenv("PATH", path);
    QCOMPARE(guide()->windowTitle(), title);
    auto* view = guide()->findChild<QWebEngineView*>();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    QVERIFY(loaded.wait(30000));
    QVERIFY(!QAccessible::queryAccessibleInterface(view)->text(QAccessible::Name).isEmpty());
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; i < application->childCount(); ++i) {
      QAccessibleInterface* window = application->child(i);
      QVERIFY2(window && qobject_cast<QWidget*>(window->object()), qPrintable(window->text(QAccessible::Name)));
    }
    guide()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(guide()));
    QTest::keySequence(guide(), keys);
    QVERIFY(QTest::qWaitFor([&] { return !guide() || !guide()->isVisible(); }, 5000));
  }

  // A page the user edited is replaced only when the user says so.
  void editedPageAsksFirst() {
    Harness h(clipboard_);
    QVERIFY(h.Converted("<b>x</b>"));
    h.Output().SetCaretPos(TCaretPos{1, 1});
    QTest::keyClicks(&h.Output(), QStringLiteral("mine "));
    const std::string edited = h.Output().WholeText();
    h.confirmAnswer = false;
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QCOMPARE(h.questions.size(), 1);
    QVERIFY(h.Output().WholeText() == edited);
    h.confirmAnswer = true;
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QCOMPARE(h.questions.size(), 2);
    QVERIFY(h.Output().WholeText() != edited);
    // Convert's own page is no edit: converting again asks nothing.
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QCOMPARE(h.questions.size(), 2);
  }

  // A name typed without an extension is opened as typed, and the dialog
  // leaves no completion list behind.
  void typedNameLoads() {
    testing::TempDir dir;
    testing::WriteFile(dir.File("notes"), "typed\n");
    testing::WriteFile(dir.File("notes.txt"), "not this one\n");
    const QString folder = QString::fromStdString(dir.Path().string());
    QStringList startFolders;
    TWindowServices services;
    services.runFileDialog = [&](QFileDialog& dialog) {
      startFolders.append(QFileInfo(dialog.directory().path()).canonicalFilePath());
      if (startFolders.size() > 1) return QString();
      dialog.setDirectory(folder);
      dialog.open();
      auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name) return QString();
      QTest::keyClicks(name, QStringLiteral("note"));
      QTest::qWait(300);  // the completion list gets its chance to open
      QTest::keyClicks(name, QStringLiteral("s"));
      QTest::keyClick(name, Qt::Key_Return);
      if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000)) return QString();
      return dialog.result() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    QStringList errors;
    services.showError = [&](const QString& text) { errors.append(text); };
    TForm1 form(clipboard_, std::move(services));
    form.show();
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QCOMPARE(errors, QStringList());
    QCOMPARE(form.CodeEditor1()->WholeText(), std::string("typed\r\n"));
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      QVERIFY2(!widget->isVisible() || !widget->inherits("QAbstractItemView"), qPrintable(widget->objectName()));
    }
    // The next Load starts where the last file lay, wherever the dialog was left.
    form.OpenDialog1()->setDirectory(QDir::rootPath());
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QCOMPARE(startFolders.value(1), QFileInfo(folder).canonicalFilePath());
  }

  // The buttons show our own pictures, Close the platform's cancel picture.
  void buttonPictures() {
    Harness h(clipboard_);
    const auto image = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    const QList<QPair<const char*, const char*>> pictures{
        {"BitBtn1", "paste"}, {"BitBtn2", "open"}, {"BitBtn3", "convert"}, {"BitBtn4", "preview"},
        {"BitBtn8", "copy"},  {"BitBtn9", "save"}, {"BitBtn10", "help"},  {"BitBtn12", "convert"}};
    for (const auto& [button, picture] : pictures) {
      const QIcon own(QStringLiteral(":/varnel/icons/%1.svg").arg(QLatin1String(picture)));
      QVERIFY2(!own.isNull() && !image(own).isNull(), picture);
      QVERIFY2(image(h.Button(button)->icon()) == image(own), button);
    }
    QVERIFY(image(h.Button("BitBtn13")->icon()) == image(h.form->style()->standardIcon(QStyle::SP_DialogCancelButton)));
    QVERIFY(h.Button("BitBtn11")->icon().isNull());
  }

  // The blue labels are 10 points and show larger than the 8-point buttons.
  void fontSizes() {
    Harness h(clipboard_);
    for (const char* name : {"Label2", "Label3"}) {
      auto* label = h.form->findChild<QLabel*>(QLatin1String(name));
      QCOMPARE(QFontInfo(label->font()).pointSize(), 10);
      QVERIFY(QFontMetrics(label->font()).height() > QFontMetrics(h.Button("BitBtn1")->font()).height());
    }
    for (const char* name : {"BitBtn1", "BitBtn3", "BitBtn12", "BitBtn13"}) {
      QCOMPARE(QFontInfo(h.Button(name)->font()).pointSize(), 8);
    }
  }

  // However narrow the user makes the window, every button stays whole.
  void minimumWidth() {
    Harness h(clipboard_);
    QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
    h.form->resize(300, 513);
    QTest::qWait(50);
    QVERIFY(h.form->width() > 300);
    for (QPushButton* button : h.form->findChildren<QPushButton*>()) {
      const QRect shown(button->mapTo(h.form.get(), QPoint(0, 0)), button->size());
      QVERIFY2(h.form->rect().contains(shown), qPrintable(button->objectName()));
      QVERIFY2(button->parentWidget()->rect().contains(button->geometry()), qPrintable(button->objectName()));
    }
  }

  // A page of ten megabytes opens, shows and scrolls to its end. (Its times
  // are recorded by bench/window_times.cpp.)
  void largePage() {
    testing::TempDir dir;
    testing::WriteFile(dir.File("large.txt"), testing::LargeSource(700'000));
    Harness h(clipboard_);
    h.form->resize(900, 800);
    QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
    h.Source().LoadFile(dir.File("large.txt"));
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QVERIFY(h.Output().WholeText().size() >= 10'000'000);
    h.Output().setFocus();
    QTest::keyClick(&h.Output(), Qt::Key_End, Qt::ControlModifier);
    h.Output().viewport()->repaint();
    QCOMPARE(h.Output().SendScintilla(Sci::SCI_GETCURRENTPOS), h.Output().SendScintilla(Sci::SCI_GETLENGTH));

    // The last lines are coloured as the scanner reads them.
    const TCustomScanner& scanner = h.form->Scanner();
    const int last = h.Output().Lines().LineCount() - 1;
    QCOMPARE(h.Output().Lines().LineAt(last), std::string_view("</html>"));
    const long position = h.Output().SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(last)) + 2;
    const long style = h.Output().SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(position));
    QCOMPARE(scanner.AttributeAt(static_cast<int>(style) - 1), scanner.RoleAttribute(RoleKeyword));
    QVERIFY(h.Output().ShowsColours());
    QVERIFY(!LastAction(*h.form).contains(QStringLiteral("colours")));

    // A page over the limit is shown plain, the same page, and the status bar says why.
    const std::string page = h.Output().WholeText();
    h.Output().SetLargestColouredText(page.size() - (1 << 20));
    QVERIFY(h.Run(QStringLiteral("BitBtn3")));
    QVERIFY(h.Output().WholeText() == page);
    QVERIFY(h.Output().ShownText() == page);
    QVERIFY(!h.Output().ShowsColours());
    QVERIFY(ClipboardBytes() == page);
    const QString why = QStringLiteral("Converted, shown without colours as it is over %1 MiB: a page of ")
                            .arg((page.size() >> 20) - 1);
    QVERIFY2(LastAction(*h.form).startsWith(why), qPrintable(LastAction(*h.form)));
  }
};

}  // namespace varnel

int main(int argc, char** argv) {
  varnel::PrepareWebEngine();  // the guide's own window has a web view
  QApplication application(argc, argv);
  varnel::MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "main_window_test.moc"
