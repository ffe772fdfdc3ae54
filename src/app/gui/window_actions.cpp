// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/window_actions.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QList>
#include <QPushButton>
#include <QWidget>

namespace varnel {
namespace {

// The "TForm1" context matches the QT_TRANSLATE_NOOP markers, so a caption is looked up where it
// was marked. With no keys given, the action has no shortcut.
QAction* MakeAction(QWidget& window, const char* name, const char* caption, QList<QKeySequence> keys = {}) {
  auto* action = new QAction(QCoreApplication::translate("TForm1", caption), &window);
  action->setObjectName(QLatin1String(name));
  action->setShortcuts(keys);
  // The shortcut shows in the menu item; the button has its own mnemonic.
  action->setShortcutContext(Qt::WindowShortcut);
  // Added to the window, a WindowShortcut fires wherever the focus is in it, even while no menu
  // showing the action is open.
  window.addAction(action);
  return action;
}

}  // namespace

// Every field is set here, so no pointer in the result is null.
TWindowActions MakeWindowActions(QWidget& window) {
  TWindowActions a;
  a.paste = MakeAction(window, "PasteHTMLfromclipboard1", QT_TRANSLATE_NOOP("TForm1", "&Paste text from clipboard"),
                       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)});
  a.load = MakeAction(window, "LoadHTMLfromfileinput1", QT_TRANSLATE_NOOP("TForm1", "&Open text file"),
                      {QKeySequence(Qt::CTRL | Qt::Key_O)});
  // Qt::Key_Return is the main keyboard's key and Qt::Key_Enter the keypad's, so Ctrl works with
  // either; F5 is a third way.
  a.convert = MakeAction(window, "Convert1", QT_TRANSLATE_NOOP("TForm1", "&Convert!"),
                         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter),
                          QKeySequence(Qt::Key_F5)});
  a.preview = MakeAction(window, "Preview1", QT_TRANSLATE_NOOP("TForm1", "Pre&view"));
  a.copy = MakeAction(window, "Copyconvertedcodetoclipboard1",
                      QT_TRANSLATE_NOOP("TForm1", "&Copy converted code to clipboard"),
                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)});
  a.copyFormatted = MakeAction(window, "Copyformatted1",
                               QT_TRANSLATE_NOOP("TForm1", "Copy &formatted (for mail and documents)"));
  a.save = MakeAction(window, "Saveconvertedcode1", QT_TRANSLATE_NOOP("TForm1", "&Save converted (html) file"),
                      {QKeySequence(Qt::CTRL | Qt::Key_S)});
  a.help = MakeAction(window, "Helponline1", QT_TRANSLATE_NOOP("TForm1", "&Help (online)"), {QKeySequence(Qt::Key_F1)});
  a.getMore = MakeAction(window, "GetMoreConverters1", QT_TRANSLATE_NOOP("TForm1", "&Get More Converters"));
  a.about = MakeAction(window, "About1", QT_TRANSLATE_NOOP("TForm1", "&About"));
  a.exit = MakeAction(window, "Exit1", QT_TRANSLATE_NOOP("TForm1", "E&xit"), {QKeySequence(Qt::CTRL | Qt::Key_Q)});
  return a;
}

// enabledChanged is sent only on a change, so the button's state is first copied by hand.
void DriveButton(QPushButton& button, QAction& action) {
  QObject::connect(&button, &QPushButton::clicked, &action, &QAction::trigger);
  QObject::connect(&action, &QAction::enabledChanged, &button, &QPushButton::setEnabled);
  button.setEnabled(action.isEnabled());
}

}  // namespace varnel
