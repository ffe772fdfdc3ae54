// SPDX-License-Identifier: GPL-3.0-or-later
// The main window from the keyboard and through a screen reader's eyes: the
// shortcuts, the mnemonics, the Tab order, the questions before text is lost,
// and every control named.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <vector>

#include "app/gui/code_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/recent_files.h"
#include "app/startup.h"
#include "platform/in_process_clipboard.h"

namespace varnel {
namespace {

struct Window {
  Window() {
    TWindowServices services;
    services.runFileDialog = [this](QFileDialog&) { return dialogAnswer; };
    services.showError = [this](const QString& text) { errors.append(text); };
    services.showAbout = [](const QString&) {};
    services.openUrl = [](const QUrl&) {};
    services.showPreview = [] {};
    services.confirm = [this](const QString&) {
      ++questions;
      return answer;
    };
    form = std::make_unique<TForm1>(clipboard, std::move(services));
    form->show();
    form->activateWindow();
  }
  QWidget* Focused() const { return QApplication::focusWidget(); }
  QString FocusedName() const { return Focused() ? Focused()->objectName() : QString(); }
  // A page in the output, as Convert leaves it: Save is enabled only then.
  void ShowAPage() {
    form->CodeEditor3()->InsertAtCaret("<p>page</p>");
    form->CodeEditor3()->setModified(false);
  }
  bool Convert(std::string_view text) {
    form->CodeEditor1()->InsertAtCaret(text);
    return ConvertSource();
  }
  bool ConvertSource() {
    form->Actions().convert->trigger();
    return QTest::qWaitFor([this] { return !form->Converting(); }, 60000) && !form->CodeEditor3()->WholeText().empty();
  }
  // Types into the source as a user would.
  void Type(const QString& text) {
    form->CodeEditor1()->setFocus();
    QTest::keyClicks(form->CodeEditor1(), text);
  }

  TInProcessClipboard clipboard;
  QString dialogAnswer;
  QStringList errors;
  int questions = 0;
  bool answer = false;
  std::unique_ptr<TForm1> form;
};

// The letter of a caption's mnemonic, upper case; none without one.
QString Mnemonic(const QString& caption) { return QKeySequence::mnemonic(caption).toString(); }

// Adds to `faults` each mnemonic that two of the captions share.
void CheckUnique(const QString& scope, const QStringList& captions, QStringList& faults) {
  std::map<QString, QString> seen;
  for (const QString& caption : captions) {
    const QString key = Mnemonic(caption);
    if (key.isEmpty()) continue;
    const auto [at, added] = seen.emplace(key, caption);
    if (!added) faults << QStringLiteral("%1: \"%2\" and \"%3\" share %4").arg(scope, at->second, caption, key);
  }
}

// Every menu's items, its submenus' too, each menu a scope of its own.
void CheckMenu(const QMenu& menu, QStringList& faults) {
  QStringList captions;
  for (QAction* item : menu.actions()) {
    if (item->isSeparator()) continue;
    captions << item->text();
    if (item->menu()) CheckMenu(*item->menu(), faults);
  }
  CheckUnique(menu.objectName().isEmpty() ? menu.title() : menu.objectName(), captions, faults);
}

}  // namespace

class WindowKeyboardTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { InitialiseVarnel(); }

  // Each key runs its command's action and no other, from either editor and
  // from a button alike.
  void shortcuts_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("from");
    const QList<QPair<QKeySequence, const char*>> table{
        {QKeySequence(Qt::CTRL | Qt::Key_O), "LoadHTMLfromfileinput1"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), "PasteHTMLfromclipboard1"},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), "Convert1"},
        {QKeySequence(Qt::Key_F5), "Convert1"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), "Copyconvertedcodetoclipboard1"},
        {QKeySequence(Qt::CTRL | Qt::Key_S), "Saveconvertedcode1"},
        {QKeySequence(Qt::Key_F1), "Helponline1"},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), "Exit1"},
    };
    for (const char* from : {"CodeEditor1", "CodeEditor3", "BitBtn11"}) {
      for (const auto& [keys, action] : table) {
        QTest::addRow("%s in %s", qPrintable(keys.toString()), from) << keys << action << from;
      }
    }
  }
  void shortcuts() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, action);
    QFETCH(QString, from);
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.ShowAPage();
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
    for (QAction* item : w.form->findChildren<QAction*>()) {
      if (item->objectName().isEmpty()) continue;
      spies.emplace_back(item->objectName(), std::make_unique<QSignalSpy>(item, &QAction::triggered));
    }
    auto* target = w.form->findChild<QWidget*>(from);
    target->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return w.Focused() == target; }));
    QTest::keySequence(target, keys);
    QStringList ran;
    for (const auto& [name, spy] : spies) {
      if (!spy->isEmpty()) ran.append(name);
    }
    QCOMPARE(ran, QStringList{action});
  }

  // Alt and a letter reach one control only: the menu bar's titles, the
  // buttons and the labels' mnemonics share the window, and each menu's items
  // share that menu, the editors' context menus included.
  void uniqueMnemonics() {
    Window w;
    QStringList faults;
    QStringList window;
    for (QAction* title : w.form->menuBar()->actions()) window << title->text();
    // The file dialogs are windows of their own.
    for (QPushButton* button : w.form->findChildren<QPushButton*>()) {
      if (button->window() == w.form.get()) window << button->text();
    }
    for (QLabel* label : w.form->findChildren<QLabel*>()) {
      if (label->window() == w.form.get() && label->buddy()) window << label->text();
    }
    CheckUnique(QStringLiteral("window"), window, faults);
    for (QAction* title : w.form->menuBar()->actions()) {
      if (title->menu()) CheckMenu(*title->menu(), faults);
    }
    w.form->RecentFiles().SetFiles({QStringLiteral("/a/one.txt"), QStringLiteral("/a/R&D.txt")});
    CheckMenu(*w.form->findChild<QMenu*>(QStringLiteral("Recent1")), faults);
    for (TCodeEditor* editor : {w.form->CodeEditor1(), w.form->CodeEditor3()}) {
      const std::unique_ptr<QMenu> menu(editor->CreateContextMenu());
      menu->setObjectName(editor->objectName());
      CheckMenu(*menu, faults);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(window.size() > 15);
  }

  // Alt and a menu's letter opens that menu, from the source too, and runs
  // nothing: the text typed there stays.
  void altOpensMenus_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("menu");
    QTest::newRow("Alt+P") << Qt::Key_P << "Page1";
    QTest::newRow("Alt+H") << Qt::Key_H << "Help1";
    QTest::newRow("Alt+G") << Qt::Key_G << "Language1";
  }
  void altOpensMenus() {
    QFETCH(Qt::Key, key);
    QFETCH(QString, menu);
    Window w;
    ReplaceClipboard(w.clipboard, CF_TEXT, MakeClipBytes("from the clipboard"));
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.Type(QStringLiteral("typed by hand"));
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* item : w.form->findChildren<QAction*>()) {
      if (!item->objectName().isEmpty()) spies.push_back(std::make_unique<QSignalSpy>(item, &QAction::triggered));
    }
    QTest::keyClick(w.form->CodeEditor1(), key, Qt::AltModifier);
    auto* opened = w.form->findChild<QMenu*>(menu);
    QVERIFY(QTest::qWaitFor([&] { return opened->isVisible(); }));
    opened->close();
    QCOMPARE(w.form->CodeEditor1()->WholeText(), std::string("typed by hand"));
    for (const auto& spy : spies) QVERIFY(spy->isEmpty());
  }

  // Text typed by hand and not yet converted or copied is not lost to Close,
  // Escape on a button, Ctrl+Q or the close box without a question, whose
  // default keeps it; text only pasted, or converted since, asks nothing.
  void closingKeepsTypedText_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::newRow("typed, Escape on a button") << "typed" << "escape" << false << 1;
    QTest::newRow("typed, Close") << "typed" << "close button" << false << 1;
    QTest::newRow("typed, Ctrl+Q") << "typed" << "ctrl+q" << false << 1;
    QTest::newRow("typed, close box") << "typed" << "close box" << false << 1;
    QTest::newRow("typed, let go") << "typed" << "escape" << true << 1;
    QTest::newRow("typed after a paste") << "pasted, typed" << "ctrl+q" << false << 1;
    QTest::newRow("pasted only") << "pasted" << "escape" << false << 0;
    QTest::newRow("typed, converted") << "typed, converted" << "ctrl+q" << false << 0;
    QTest::newRow("typed, copied formatted") << "typed, copied" << "close box" << false << 0;
  }
  void closingKeepsTypedText() {
    QFETCH(QString, source);
    QFETCH(QString, how);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    Window w;
    w.answer = answer;
    ReplaceClipboard(w.clipboard, CF_TEXT, MakeClipBytes("pasted"));
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    if (source.startsWith(QLatin1String("pasted"))) w.form->Actions().paste->trigger();
    if (source.contains(QLatin1String("typed"))) w.Type(QStringLiteral(" typed"));
    if (source.endsWith(QLatin1String("converted"))) QVERIFY(w.ConvertSource());
    if (source.endsWith(QLatin1String("copied"))) w.form->Actions().copyFormatted->trigger();
    const std::string text = w.form->CodeEditor1()->WholeText();
    QVERIFY(!text.empty());
    auto* close = w.form->findChild<QPushButton*>(QStringLiteral("BitBtn13"));
    if (how == "escape") {
      auto* button = w.form->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
      button->setFocus();
      QTest::keyClick(button, Qt::Key_Escape);
    } else if (how == "close button") {
      QTest::mouseClick(close, Qt::LeftButton);
    } else if (how == "ctrl+q") {
      QTest::keyClick(w.form.get(), Qt::Key_Q, Qt::ControlModifier);
    } else {
      w.form->close();
    }
    QCOMPARE(w.questions, questions);
    const bool kept = questions > 0 && !answer;
    QCOMPARE(w.form->isVisible(), kept);
    QCOMPARE(w.form->CodeEditor1()->WholeText(), text);
  }

  // Tab goes source, Convert row, output, Copy and Save row, bottom row, and
  // round to the top; in an editor Tab is a tab and Ctrl+Tab leaves.
  void tabOrder() {
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    w.ShowAPage();
    TCodeEditor* source = w.form->CodeEditor1();
    source->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return w.Focused() == source; }));
    // Tab is the editor's: it indents, and the focus stays.
    QTest::keyClick(source, Qt::Key_Tab);
    const std::string indented = source->WholeText();
    QVERIFY(!indented.empty() && indented.find_first_not_of(" \t") == std::string::npos);
    QCOMPARE(w.FocusedName(), QStringLiteral("CodeEditor1"));
    QStringList walk;
    QTest::keyClick(source, Qt::Key_Tab, Qt::ControlModifier);
    walk << w.FocusedName();
    for (int i = 0; i < 12 && w.Focused() != source; ++i) {
      auto* editor = qobject_cast<TCodeEditor*>(w.Focused());
      QTest::keyClick(w.Focused(), Qt::Key_Tab, editor ? Qt::ControlModifier : Qt::NoModifier);
      walk << w.FocusedName();
    }
    const QStringList expected{"BitBtn3",  "CodeEditor3", "BitBtn8",  "BitBtn9", "BitBtn13", "BitBtn10",
                               "BitBtn11", "BitBtn12",    "BitBtn1",  "BitBtn2", "CodeEditor1"};
    QCOMPARE(walk, expected);
    QCOMPARE(source->WholeText(), indented);
    // Backwards out of the output editor, to the Convert row.
    w.form->CodeEditor3()->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return w.Focused() == w.form->CodeEditor3(); }));
    QTest::keyClick(w.Focused(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.FocusedName(), QStringLiteral("BitBtn3"));
    QCOMPARE(w.form->CodeEditor3()->WholeText(), std::string("<p>page</p>"));
  }

  // Escape on a button closes at once, unless an edited page would be lost:
  // then it asks, and the answer decides.
  void escapeAsks_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("closes");
    QTest::newRow("converted, not edited") << false << false << false << 0 << true;
    QTest::newRow("edited, kept") << true << false << false << 1 << false;
    QTest::newRow("edited, let go") << true << false << true << 1 << true;
    QTest::newRow("edited, then saved") << true << true << false << 0 << true;
  }
  void escapeAsks() {
    QFETCH(bool, edited);
    QFETCH(bool, saved);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(bool, closes);
    Window w;
    w.answer = answer;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QVERIFY(w.Convert("<p>a</p>"));
    if (edited) QTest::keyClicks(w.form->CodeEditor3(), QStringLiteral("typed"));
    QTemporaryDir dir;
    if (saved) {
      w.dialogAnswer = dir.filePath(QStringLiteral("page.html"));
      w.form->Actions().save->trigger();
      QVERIFY(QFile::exists(w.dialogAnswer));
    }
    auto* button = w.form->findChild<QPushButton*>(QStringLiteral("BitBtn3"));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Escape);
    QCOMPARE(w.questions, questions);
    QCOMPARE(w.form->isVisible(), !closes);
  }

  // Every control a screen reader meets has a name of its own, without
  // padding, and the editors, buttons and progress bar say what they do; the
  // labels name their editors, and the encoding field says the encoding.
  void accessibleNames() {
    Window w;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const QList<QAccessible::Role> controls{QAccessible::PushButton, QAccessible::EditableText,
                                            QAccessible::StaticText, QAccessible::ProgressBar,
                                            QAccessible::StatusBar,  QAccessible::MenuBar,
                                            QAccessible::MenuItem,   QAccessible::CheckBox,
                                            QAccessible::Splitter,   QAccessible::Grip};
    const QList<QAccessible::Role> described{QAccessible::PushButton, QAccessible::EditableText,
                                             QAccessible::ProgressBar};
    QStringList faults;
    int seen = 0;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
      if (!node || node->state().invisible) return;
      if (controls.contains(node->role())) {
        ++seen;
        const QString name = node->text(QAccessible::Name);
        const QString id = node->object() ? node->object()->objectName() : QString();
        const QString where = QStringLiteral("%1 (role %2)").arg(id).arg(node->role());
        if (name.isEmpty()) faults << where + QStringLiteral(": no name");
        if (name != name.trimmed()) faults << where + QStringLiteral(": padded name \"%1\"").arg(name);
        if (name.contains(QLatin1Char('&'))) faults << where + QStringLiteral(": mnemonic in name");
        if (described.contains(node->role()) && node->text(QAccessible::Description).isEmpty()) {
          faults << where + QStringLiteral(": no description");
        }
      }
      for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    w.form->findChild<QWidget*>(QStringLiteral("ConvertProgress"))->show();
    walk(QAccessible::queryAccessibleInterface(w.form.get()));
    // The panels the bar between them divides.
    for (const char* part : {"Original_Code", "Converted_Code"}) {
      const QString name = QAccessible::queryAccessibleInterface(w.form->findChild<QWidget*>(part))->text(QAccessible::Name);
      if (name.isEmpty()) faults << QStringLiteral("%1: no name").arg(QLatin1String(part));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY(seen > 15);
    auto* encoding = w.form->findChild<QLabel*>(QStringLiteral("EncodingLabel"));
    for (QAction* read : {w.form->findChild<QAction*>(QStringLiteral("ReadAsUtf81")),
                          w.form->findChild<QAction*>(QStringLiteral("ReadAsWindows12521"))}) {
      read->trigger();
      QAccessibleInterface* field = QAccessible::queryAccessibleInterface(encoding);
      const QString heard = field->text(QAccessible::Name) + QLatin1Char('|') + field->text(QAccessible::Value) +
                            QLatin1Char('|') + field->text(QAccessible::Description);
      QVERIFY2(heard.contains(QLatin1String("Encoding")) && heard.contains(encoding->text()), qPrintable(heard));
    }
    // The labels' mnemonics take the focus to their editors.
    for (const auto& [label, key, editor] :
         {std::tuple{"Label2", Qt::Key_U, w.form->CodeEditor1()}, {"Label3", Qt::Key_T, w.form->CodeEditor3()}}) {
      QCOMPARE(w.form->findChild<QLabel*>(QLatin1String(label))->buddy(), editor);
      QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
      QTest::keyClick(w.form.get(), key, Qt::AltModifier);
      QVERIFY2(QTest::qWaitFor([&] { return w.Focused() == editor; }), label);
    }
  }
};

}  // namespace varnel

QTEST_MAIN(varnel::WindowKeyboardTest)
#include "window_keyboard_test.moc"
