// SPDX-License-Identifier: GPL-3.0-or-later
// What the window makes and keeps: its page options give the page the command
// line gives, its state outlives it in a settings file, and a translation
// found for the locale is used.

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "app/gui/code_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/recent_files.h"
#include "app/gui/translations.h"
#include "app/startup.h"
#include "platform/in_process_clipboard.h"
#include "test_files.h"

namespace varnel {
namespace {

// Mark-up with tabs, a comment and a character above ASCII: every option shows in it.
constexpr std::string_view kSource = "<p class=\"a\">\tcaf\xC3\xA9 &amp; more</p>\r\n\t<!-- a\tnote -->\r\n";

// A main window run only through its services. Each file dialog takes the next path queued in
// `answers`, and an empty string once none are left. Errors are collected rather than shown, and
// about, links and preview do nothing. The settings file is passed on as given, so two Windows
// built with the same path share one file.
struct Window {
  explicit Window(const QString& settingsFile = {}) {
    TWindowServices services;
    services.runFileDialog = [this](QFileDialog&) { return answers.isEmpty() ? QString() : answers.takeFirst(); };
    services.showError = [this](const QString& text) { errors.append(text); };
    services.showAbout = [](const QString&) {};
    services.openUrl = [](const QUrl&) {};
    services.showPreview = [] {};
    services.settingsFile = settingsFile;
    form = std::make_unique<TForm1>(clipboard, std::move(services));
    form->show();
  }
  // Triggers the action, then waits up to 60 seconds for any conversion to end. The result is true
  // only if it ended and no error has been collected since the Window was made, because `errors`
  // is never cleared.
  bool Run(QAction* action) {
    action->trigger();
    return QTest::qWaitFor([this] { return !form->Converting(); }, 60000) && errors.isEmpty();
  }

  TInProcessClipboard clipboard;
  QStringList answers;
  QStringList errors;
  std::unique_ptr<TForm1> form;
};

// Runs the command-line program and waits up to 60 seconds. It returns an empty array on a
// finished, zero-exit run, and otherwise "failed: " followed by the program's standard error, so a
// QCOMPARE against an empty array prints the reason.
QByteArray RunVarnel(const QStringList& arguments) {
  QProcess varnel;
  varnel.start(QStringLiteral(VARNEL_PROGRAM), arguments);
  if (!varnel.waitForFinished(60000) || varnel.exitCode() != 0) return "failed: " + varnel.readAllStandardError();
  return {};
}

}  // namespace

class WindowStateTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { InitialiseVarnel(); }

  // Load, the options, Convert and Save give the bytes `varnel` writes with
  // the same options; a loaded file's page is titled with its name.
  void pageOptionsAsCommandLine_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("defaults") << QStringList{};
    QTest::newRow("line numbers, dark") << QStringList{"--line-numbers", "--theme=dark"};
    QTest::newRow("tab size, auto theme") << QStringList{"--tab-size=4", "--theme=auto"};
    QTest::newRow("inline styles, dark, title") << QStringList{"--inline-styles", "--theme=dark", "--title=Caf\u00e9 <1>"};
  }
  // The same options are built twice: as arguments for the program, and as a TPageOptions for the
  // window, each recognised argument setting one field.
  void pageOptionsAsCommandLine() {
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("page source.txt"));
    testing::WriteFile(input.toStdString(), kSource);
    TPageOptions page;
    QStringList arguments = options;
    for (const QString& option : options) {
      if (option == QLatin1String("--line-numbers")) page.lineNumbers = true;
      if (option == QLatin1String("--theme=dark")) page.scheme = TPageScheme::Dark;
      if (option == QLatin1String("--theme=auto")) page.scheme = TPageScheme::Auto;
      if (option == QLatin1String("--tab-size=4")) page.tabSize = 4;
      if (option == QLatin1String("--inline-styles")) page.inlineStyles = true;
      if (option.startsWith(QLatin1String("--title="))) page.title = option.mid(8).toStdString();
    }
    // With no title given, the program is told the input's file name, which is the title the
    // window gives a loaded file, so both pages agree.
    if (!page.title) arguments << QStringLiteral("--title=page source.txt");
    const QString expected = dir.filePath(QStringLiteral("expected.html"));
    // The two << calls append input and expected to `arguments` before the call, so the program
    // reads the source and writes expected.html.
    QCOMPARE(RunVarnel(arguments << input << expected), QByteArray());

    Window w;
    w.form->PageOptions().SetOptions(page);
    const QString saved = dir.filePath(QStringLiteral("saved.html"));
    // Load's dialog takes the input path first, then Save's dialog takes the output path.
    w.answers << input << saved;
    QVERIFY(w.Run(w.form->Actions().load));
    // The title is the loaded file's name, an em dash and the program's name.
    QCOMPARE(w.form->windowTitle(), QStringLiteral("page source.txt \u2014 Varnel"));
    QVERIFY(w.Run(w.form->Actions().convert));
    QVERIFY(w.Run(w.form->Actions().save));
    const std::string page1 = testing::ReadFile(saved.toStdString());
    if (qEnvironmentVariableIsSet("VARNEL_KEEP")) {
      QFile::copy(saved, QStringLiteral("/tmp/wt29b/saved.html"));
      QFile::copy(expected, QStringLiteral("/tmp/wt29b/expected.html"));
    }
    // The saved page must equal the program's page byte for byte.
    QVERIFY(page1 == testing::ReadFile(expected.toStdString()));
    QVERIFY(testing::ReadFile(w.form->CodeEditor1()->WholeText().empty() ? "" : input.toStdString()) ==
            std::string(kSource));
  }

  // The page's options come from the Page menu's items.
  void pageMenu() {
    Window w;
    auto item = [&](const char* name) { return w.form->findChild<QAction*>(QLatin1String(name)); };
    // From the keyboard: Alt+P opens the menu, L checks Line numbers.
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.form->CodeEditor1()->setFocus();
    // Alt+P from the source must open the Page menu, and L in it checks Line numbers; nothing may
    // be typed into the source on the way.
    QTest::keyClick(w.form->CodeEditor1(), Qt::Key_P, Qt::AltModifier);
    auto* menu = w.form->findChild<QMenu*>(QStringLiteral("Page1"));
    QVERIFY(QTest::qWaitFor([&] { return menu->isVisible(); }));
    QTest::keyClick(menu, Qt::Key_L);
    QVERIFY(w.form->PageOptions().Options().lineNumbers);
    QVERIFY(w.form->CodeEditor1()->WholeText().empty());
    // Two triggers cancel out, so Line numbers stays on from the keyboard step.
    item("PageLineNumbers1")->trigger();
    item("PageLineNumbers1")->trigger();
    item("PageThemeDark1")->trigger();
    item("PageInlineStyles1")->trigger();
    const TPageOptions& page = w.form->PageOptions().Options();
    // None of the steps above set a title, so it must still be empty.
    QVERIFY(page.lineNumbers && page.inlineStyles && page.scheme == TPageScheme::Dark && !page.title);
    QVERIFY(item("PageLineNumbers1")->isChecked() && item("PageThemeDark1")->isChecked());
    // A title's & is the title's, not the item's mnemonic.
    TPageOptions titled = page;
    titled.title = "R&D notes";
    w.form->PageOptions().SetOptions(titled);
    // The caption doubles the title's & so it shows literally, while the single & before Title
    // remains the item's mnemonic.
    QCOMPARE(item("PageTitle1")->text(), QStringLiteral("&Title: R&&D notes..."));
  }

  // The first run has the designed heights; a second run with the same
  // settings file opens as the first was left.
  void settingsRoundTrip() {
    // Ten inputs are more than the recent list keeps. After loading in0 to in9, the list holds in9
    // down to in2, eight paths, newest first.
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("varnel.ini"));
    QStringList inputs;
    for (int i = 0; i < 10; ++i) {
      inputs << dir.filePath(QStringLiteral("in%1.txt").arg(i));
      testing::WriteFile(inputs.back().toStdString(), "text\r\n");
    }
    TPageOptions page;
    page.title = "Kept";
    page.lineNumbers = true;
    page.scheme = TPageScheme::Auto;
    page.tabSize = 3;
    {
      Window first(settings);
      // What the Language and Input menus chose is kept too.
      QVERIFY(first.Run(first.form->findChild<QAction*>(QStringLiteral("Languagecss1"))));
      QVERIFY(first.Run(first.form->findChild<QAction*>(QStringLiteral("ColourEmbedded1"))));
      QVERIFY(first.Run(first.form->findChild<QAction*>(QStringLiteral("ReadAsUtf81"))));
      QVERIFY(QTest::qWaitForWindowExposed(first.form.get()));
      // With a new settings file, the window opens at its designed sizes.
      QCOMPARE(first.form->Splitter()->sizes(), (QList<int>{215, 173}));
      QCOMPARE(first.form->centralWidget()->size(), QSize(551, 513));
      first.form->resize(760, 640);
      QVERIFY(QTest::qWaitFor([&] { return first.form->size() == QSize(760, 640); }));
      // The second pane gets the rest less 36 pixels; only the first pane's 300 is compared after
      // reopening.
      first.form->Splitter()->setSizes({300, first.form->Splitter()->height() - 300 - 36});
      first.form->PageOptions().SetOptions(page);
      first.answers = inputs;
      for (int i = 0; i < 10; ++i) QVERIFY(first.Run(first.form->Actions().load));
      // Closing, with nothing typed, asks no question and returns true. The block ends the first
      // window before the second reads the same settings file.
      QVERIFY(first.form->close());
    }
    Window second(settings);
    QVERIFY(QTest::qWaitForWindowExposed(second.form.get()));
    QCOMPARE(second.form->size(), QSize(760, 640));
    QCOMPARE(second.form->Splitter()->sizes().value(0), 300);
    const TPageOptions& kept = second.form->PageOptions().Options();
    QVERIFY(kept.title == page.title && kept.lineNumbers && kept.scheme == TPageScheme::Auto && kept.tabSize == 3);
    for (const char* checked : {"Languagecss1", "ColourEmbedded1", "ReadAsUtf81"}) {
      QVERIFY2(second.form->findChild<QAction*>(QLatin1String(checked))->isChecked(), checked);
    }
    QVERIFY(second.form->CodeEditor1()->Encoding() == TTextEncoding::Utf8);
    QCOMPARE(second.form->findChild<QLabel*>(QStringLiteral("EncodingLabel"))->text(), QStringLiteral("UTF-8"));
    QStringList recent;
    // Expected list: in9, in8, in7 and so on down to in2.
    for (int i = 9; i >= 2; --i) recent << inputs[i];
    QCOMPARE(second.form->RecentFiles().Files(), recent);
    // The open dialog starts in the folder the last file was loaded from.
    QCOMPARE(second.form->OpenDialog1()->directory().absolutePath(), QDir(dir.path()).absolutePath());
    // Input > Recent loads from the list.
    auto* item = second.form->findChild<QAction*>(QStringLiteral("Recent3"));
    QVERIFY(item);
    QVERIFY(second.Run(item));
    QCOMPARE(second.form->windowTitle(), QStringLiteral("in7.txt \u2014 Varnel"));
    QCOMPARE(second.form->RecentFiles().Files().value(0), inputs[7]);
  }

  // A German catalogue of two strings, made here, is found for a German
  // locale and changes what the window shows and says; none for French.
  // (Last: the translation stays installed.)
  void translationPickedUp() {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("varnel_de.ts"));
    // The catalogue translates the Convert action's caption in the TForm1 context, and the
    // button's accessible name in the Accessible context.
    testing::WriteFile(source.toStdString(), R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context><name>TForm1</name>
<message><source>&amp;Convert!</source><translation>&amp;Umwandeln!</translation></message>
</context>
<context><name>Accessible</name>
<message><source>Convert</source><translation>Umwandeln</translation></message>
</context>
</TS>
)");
    QProcess release;
    // lrelease compiles the .ts file into a catalogue in the same folder, and InstallTranslation
    // searches that folder for it.
    release.start(QStringLiteral(VARNEL_LRELEASE), {QStringLiteral("-silent"), source});
    QVERIFY(release.waitForFinished(60000) && release.exitCode() == 0);
    // No French catalogue exists, so false. The German one is found and installed, so true.
    QVERIFY(!InstallTranslation(QLocale(QLocale::French, QLocale::France), dir.path()));
    QVERIFY(InstallTranslation(QLocale(QLocale::German, QLocale::Germany), dir.path()));
    // The window is made after the install, so its texts come out translated.
    Window w;
    QCOMPARE(w.form->Actions().convert->text(), QStringLiteral("&Umwandeln!"));
    QCOMPARE(w.form->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->accessibleName(), QStringLiteral("Umwandeln"));
  }
};

}  // namespace varnel

QTEST_MAIN(varnel::WindowStateTest)
#include "window_state_test.moc"
