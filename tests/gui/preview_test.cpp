// SPDX-License-Identifier: GPL-3.0-or-later
// The preview window: the bytes handed to the web view, and what the view makes
// of them. Runs offscreen: the web engine renders without a display.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>

#include "app/gui/preview_window.h"
#include "app/startup.h"
#include "converted_page.h"

namespace varnel {
namespace {

// Runs a script in the page and waits for its result.
// The answer is shared with the callback, which may still come after the
// wait has given up.
QVariant RunScript(QWebEnginePage* page, const QString& script) {
  const auto answer = std::make_shared<std::optional<QVariant>>();
  page->runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
  if (!QTest::qWaitFor([&] { return answer->has_value(); }, 20000)) return QStringLiteral("(no answer)");
  return **answer;
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private:
  // Shows the window and waits until the page (not the blank one) has loaded;
  // returns the milliseconds that took, or -1 when it never did.
  static qint64 ShowAndWait(TForm3& form) {
    QElapsedTimer clock;
    clock.start();
    form.show();
    QWebEngineView* view = form.WebBrowser1();
    if (!view || view->url().scheme() != QLatin1String("varnel-preview")) return -1;
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    if (!loaded.wait(30000)) return -1;
    return clock.elapsed();
  }

 private Q_SLOTS:
  void bytesHandedOver_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lines joined") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("every break") << QByteArray("a\rb\nc\r\nd") << QByteArray("a\r\nb\r\nc\r\nd\r\n");
    QTest::newRow("empty last line") << QByteArray("a\r\n") << QByteArray("a\r\n\r\n");
    QTest::newRow("NUL ends the text") << QByteArray("x\0y\r\nz", 6) << QByteArray("x\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("bytes unchanged") << QByteArray("\x80\xE9\x81") << QByteArray("\x80\xE9\x81\r\n");
  }
  void bytesHandedOver() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(PreviewBytes(std::string_view(text.constData(), static_cast<size_t>(text.size()))), bytes);
  }

  void showsTheConvertedPage() {
    std::string text = testing::ConvertedPage("caf\xE9 \x80 <b>bold</b>");
    TForm3 form;
    form.SetTextSource([&] { return text; });
    QVERIFY(form.windowTitle() == "Preview Window");
    const qint64 small = ShowAndWait(form);
    QVERIFY(small >= 0);
    qInfo("Preview of a small page shown in %lld ms", small);
    QWebEnginePage* page = form.WebBrowser1()->page();
    QCOMPARE(form.LastPageBytes(), PreviewBytes(text));
    QCOMPARE(RunScript(page, "document.characterSet").toString(), QString("windows-1252"));
    QCOMPARE(RunScript(page, "document.querySelector('.html1-text').textContent").toString(),
             QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC "));
    QCOMPARE(RunScript(page, "document.querySelector('.html1-reservedword').textContent").toString(),
             QString("b"));

    // An edit shows on the next showing.
    form.hide();
    text = testing::ConvertedPage("edited");
    QVERIFY(ShowAndWait(form) >= 0);
    QCOMPARE(RunScript(form.WebBrowser1()->page(), "document.querySelector('code').textContent.trim()").toString(),
             QString("edited"));

    // An output emptied by hand previews as an empty page.
    form.hide();
    text.clear();
    QVERIFY(ShowAndWait(form) >= 0);
    QCOMPARE(form.LastPageBytes(), QByteArray());
    QCOMPARE(RunScript(form.WebBrowser1()->page(), "document.body ? document.body.textContent : ''").toString(),
             QString());
  }

  void loadsALargePage() {
    constexpr int kLines = 8500;  // about 4 MB of page, below the limit of the whole page shown
    std::string source;
    for (int i = 0; i < kLines; ++i) source += "<p class=\"x\">A line of text &amp; mark-up</p>\r\n";
    const std::string text = testing::ConvertedPage(source);
    QVERIFY(text.size() > 3'000'000 && text.size() < kPreviewWholeLimit);
    TForm3 form;
    form.SetTextSource([&] { return text; });
    // The load's progress shows while it runs, and goes when the page is there.
    auto* progress = form.findChild<QProgressBar*>("PreviewProgress");
    QVERIFY(progress);
    QList<int> values;
    connect(progress, &QProgressBar::valueChanged, this, [&](int value) {
      if (progress->isVisible()) values.append(value);
    });
    const qint64 large = ShowAndWait(form);
    QVERIFY(large >= 0);
    QVERIFY(!progress->isVisible());
    QVERIFY2(values.size() >= 2 && values.last() == 100, qPrintable(QString::number(values.size())));
    qInfo("Preview of a %zu-byte page shown in %lld ms", text.size(), large);
    QCOMPARE(form.LastPageBytes().size(), static_cast<qsizetype>(PreviewBytes(text).size()));
    const int paragraphs = RunScript(form.WebBrowser1()->page(),
                                     "document.querySelectorAll('.html1-reservedword').length").toInt();
    QCOMPARE(paragraphs, 2 * kLines);
  }

  // The page asks for "Courier New"; Debian's stand-in must be fixed-width,
  // in fontconfig and in the web view: ten i's as wide as ten m's.
  void fixedWidthFont() {
    QProcess match;
    match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family}|%{spacing}"), QStringLiteral("Courier New")});
    QVERIFY(match.waitForFinished(10000));
    const QStringList answer = QString::fromUtf8(match.readAllStandardOutput()).split(QLatin1Char('|'));
    qInfo("fc-match \"Courier New\": %s", qPrintable(answer.join(QStringLiteral(", spacing "))));
    QCOMPARE(answer.value(1), QStringLiteral("100"));  // FC_MONO

    TForm3 form;
    const std::string page = testing::ConvertedPage("x");
    form.SetTextSource([&] { return page; });
    QVERIFY(ShowAndWait(form) >= 0);
    const QString widths = RunScript(form.WebBrowser1()->page(), QStringLiteral(
        "(() => { const code = document.querySelector('code');"
        "  const width = (text) => { const s = document.createElement('span'); s.textContent = text;"
        "    code.appendChild(s); const w = s.getBoundingClientRect().width; s.remove(); return w; };"
        "  return width('iiiiiiiiii') + ' ' + width('mmmmmmmmmm'); })()")).toString();
    qInfo("ten i's and ten m's in the preview: %s pixels", qPrintable(widths));
    const QStringList both = widths.split(QLatin1Char(' '));
    QCOMPARE(both.size(), 2);
    QVERIFY(both[0].toDouble() > 0);
    QCOMPARE(both[0], both[1]);
  }

  // A page above the limit shows its first part, with a bar that offers the
  // whole page in the browser; showing the same page again loads nothing.
  void largePageShowsItsFirstPart() {
    std::string source;
    for (int i = 0; i < 4000; ++i) source += "<p>line " + std::to_string(i) + "</p>\r\n";
    const std::string text = testing::ConvertedPage(source);
    TForm3 form;
    form.SetTextSource([&] { return text; });
    form.SetWholeLimit(text.size() / 4);
    QList<QUrl> opened;
    form.SetUrlOpener([&](const QUrl& url) { opened.append(url); });
    QVERIFY(ShowAndWait(form) >= 0);

    auto* bar = form.findChild<QWidget*>(QStringLiteral("PreviewPartBar"));
    QVERIFY(bar && bar->isVisible());
    QVERIFY(form.LastPageBytes().size() <= static_cast<qsizetype>(text.size() / 4) + 40);
    QVERIFY(PreviewBytes(text).startsWith(form.LastPageBytes().left(form.LastPageBytes().size() - 40)));
    const QString last = RunScript(form.WebBrowser1()->page(),
                                   "document.querySelector('code').textContent.trim().split('\\n').pop()").toString();
    QVERIFY2(last.startsWith(QStringLiteral("<p>line ")) && last != QStringLiteral("<p>line 3999</p>"), qPrintable(last));

    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("OpenWholePage")), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QFile whole(opened[0].toLocalFile());
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QVERIFY(whole.readAll() == PreviewBytes(text));

    const QUrl shown = form.WebBrowser1()->url();
    form.hide();
    form.show();
    QCOMPARE(form.WebBrowser1()->url(), shown);

    // A small page: no bar.
    form.hide();
    form.SetWholeLimit(kPreviewWholeLimit);
    QVERIFY(ShowAndWait(form) >= 0);
    QVERIFY(!bar->isVisible());
  }

  // The context menu offers only what works on a page of our own.
  void contextMenu() {
    TForm3 form;
    form.SetTextSource([] { return testing::ConvertedPage("x"); });
    QVERIFY(ShowAndWait(form) >= 0);
    std::unique_ptr<QMenu> menu(form.CreateContextMenu());
    QList<QAction*> items;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) items.append(action);
    }
    QWebEnginePage* page = form.WebBrowser1()->page();
    const QList<QAction*> pageItems{page->action(QWebEnginePage::Copy), page->action(QWebEnginePage::SelectAll),
                                    page->action(QWebEnginePage::Reload)};
    QCOMPARE(items.mid(0, 3), pageItems);
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[3]->text(), QStringLiteral("Open in browser"));
  }

  // Escape and Ctrl+W close the window, as OK does.
  void keysClose_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
    QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
  }
  void keysClose() {
    QFETCH(QKeySequence, keys);
    TForm3 form;
    form.SetTextSource([] { return std::string("<p>x</p>"); });
    QVERIFY(ShowAndWait(form) >= 0);
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keySequence(&form, keys);
    QVERIFY(QTest::qWaitFor([&] { return !form.isVisible(); }, 5000));
  }

  // A screen reader names the page, the load's progress and the notice over
  // a part of a page, and reads the notice.
  void accessibleNames() {
    TForm3 form;
    form.SetWholeLimit(64);
    form.SetTextSource([] { return testing::ConvertedPage("a line long enough to go past the limit\r\nand more"); });
    QVERIFY(ShowAndWait(form) >= 0);
    auto* notice = form.findChild<QLabel*>(QStringLiteral("PreviewPartLabel"));
    QVERIFY(notice->isVisible() && !notice->text().isEmpty());
    for (const char* name : {"WebBrowser1", "PreviewProgress", "PreviewPartLabel"}) {
      auto* widget = form.findChild<QWidget*>(QLatin1String(name));
      QVERIFY2(widget && !widget->accessibleName().isEmpty(), name);
    }
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(notice);
    QVERIFY(heard->text(QAccessible::Name) != notice->text());
    QCOMPARE(heard->text(QAccessible::Description), notice->text());
  }

  void okClosesTheWindow() {
    TForm3 form;
    form.SetTextSource([] { return std::string("<p>x</p>"); });
    QVERIFY(ShowAndWait(form) >= 0);
    auto* ok = form.findChild<QPushButton*>("BitBtn1");
    QVERIFY(ok);
    QCOMPARE(ok->text(), QString("OK"));
    QVERIFY(ok->isDefault());
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
  }
};

}  // namespace varnel

int main(int argc, char** argv) {
  varnel::PrepareWebEngine();
  QApplication application(argc, argv);
  varnel::InitialiseVarnel();
  varnel::PreviewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "preview_test.moc"
