// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/accessible_names.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QWidget>

namespace varnel {
namespace {

// One row of the names table: the control's Qt object name, looked up in the window, and the
// untranslated English strings a screen reader is given for it.
struct TAccessibleText {
  const char* objectName;
  const char* name;
  // A null description leaves the widget's accessible description as it is, so a text set at run
  // time, for example through DescribeForScreenReaders, is not overwritten here.
  const char* description;  // none: the window keeps it up to date
};

// QT_TRANSLATE_NOOP only marks each string for extraction and keeps it as English text.
// GiveAccessibleNames translates it at run time in the same "Accessible" context, so the two
// contexts must match for a translation to be found. Two controls may share a name, as the source
// label and editor do.
constexpr TAccessibleText kControls[] = {
    {"SourceOutputSplitter", QT_TRANSLATE_NOOP("Accessible", "Source and output"),
     QT_TRANSLATE_NOOP("Accessible", "The source above, the output below, and between them the Convert row")},
    {"Original_Code", QT_TRANSLATE_NOOP("Accessible", "Source"),
     QT_TRANSLATE_NOOP("Accessible", "The source editor with the commands that fill it")},
    {"SourceOutputBar", QT_TRANSLATE_NOOP("Accessible", "Convert row"),
     QT_TRANSLATE_NOOP("Accessible", "Convert and Preview; drag it to share the height between source and output")},
    {"Converted_Code", QT_TRANSLATE_NOOP("Accessible", "Output"),
     QT_TRANSLATE_NOOP("Accessible", "The output editor")},
    {"Label2", QT_TRANSLATE_NOOP("Accessible", "Source (text)"),
     QT_TRANSLATE_NOOP("Accessible", "Label of the source editor")},
    {"CodeEditor1", QT_TRANSLATE_NOOP("Accessible", "Source (text)"),
     QT_TRANSLATE_NOOP("Accessible", "The text to convert: type it, paste it or load it from a file")},
    {"BitBtn1", QT_TRANSLATE_NOOP("Accessible", "Paste from Clipboard"),
     QT_TRANSLATE_NOOP("Accessible", "Replaces the source with the text on the clipboard")},
    {"BitBtn2", QT_TRANSLATE_NOOP("Accessible", "Load from File"),
     QT_TRANSLATE_NOOP("Accessible", "Opens a text file as the source")},
    {"EncodingLabel", QT_TRANSLATE_NOOP("Accessible", "Encoding"), nullptr},
    {"BitBtn3", QT_TRANSLATE_NOOP("Accessible", "Convert"),
     QT_TRANSLATE_NOOP("Accessible", "Makes the page from the source and puts it on the clipboard")},
    {"BitBtn4", QT_TRANSLATE_NOOP("Accessible", "Preview"),
     QT_TRANSLATE_NOOP("Accessible", "Shows the page as a browser shows it")},
    {"ConvertProgress", QT_TRANSLATE_NOOP("Accessible", "Convert progress"),
     QT_TRANSLATE_NOOP("Accessible", "How many lines of the source are converted")},
    {"ConvertCancel", QT_TRANSLATE_NOOP("Accessible", "Cancel"),
     QT_TRANSLATE_NOOP("Accessible", "Stops the conversion and leaves the output as it was")},
    {"Label3", QT_TRANSLATE_NOOP("Accessible", "Output (html)"),
     QT_TRANSLATE_NOOP("Accessible", "Label of the output editor")},
    {"CodeEditor3", QT_TRANSLATE_NOOP("Accessible", "Output (html)"),
     QT_TRANSLATE_NOOP("Accessible", "The page Convert made; it may be edited before it is saved or copied")},
    {"BitBtn8", QT_TRANSLATE_NOOP("Accessible", "Copy to Clipboard"),
     QT_TRANSLATE_NOOP("Accessible", "Copies the text selected in the output")},
    {"BitBtn9", QT_TRANSLATE_NOOP("Accessible", "Save to File"),
     QT_TRANSLATE_NOOP("Accessible", "Saves the output to a file")},
    {"BitBtn13", QT_TRANSLATE_NOOP("Accessible", "Close"), QT_TRANSLATE_NOOP("Accessible", "Closes Varnel")},
    {"BitBtn10", QT_TRANSLATE_NOOP("Accessible", "Help"), QT_TRANSLATE_NOOP("Accessible", "Opens the user guide")},
    {"BitBtn11", QT_TRANSLATE_NOOP("Accessible", "About"),
     QT_TRANSLATE_NOOP("Accessible", "Shows the version and the licence")},
    {"BitBtn12", QT_TRANSLATE_NOOP("Accessible", "Get More Converters"),
     QT_TRANSLATE_NOOP("Accessible", "Opens the page on other converters")},
    {"MainMenu1", QT_TRANSLATE_NOOP("Accessible", "Menu bar"),
     QT_TRANSLATE_NOOP("Accessible", "The window's commands and options")},
    {"StatusBar1", QT_TRANSLATE_NOOP("Accessible", "Status"),
     QT_TRANSLATE_NOOP("Accessible", "The source's encoding, language and lines, and what the last command did")},
};

}  // namespace

// Each row is looked up by object name among all the window's descendants, since findChild
// searches recursively by default. A row whose control is absent is skipped, so the table may name
// controls a window lacks. Every call translates anew, so the names follow the translator
// installed at that moment.
void GiveAccessibleNames(QWidget& window) {
  for (const TAccessibleText& control : kControls) {
    auto* widget = window.findChild<QWidget*>(QLatin1String(control.objectName));
    if (!widget) continue;
    widget->setAccessibleName(QCoreApplication::translate("Accessible", control.name));
    if (control.description) {
      widget->setAccessibleDescription(QCoreApplication::translate("Accessible", control.description));
    }
  }
}

// The event is built on the stack and handed to QAccessible::updateAccessibility, which passes it
// on to any active assistive technology. It is sent on every call, even when the description is
// unchanged.
void DescribeForScreenReaders(QWidget& widget, const QString& description) {
  widget.setAccessibleDescription(description);
  QAccessibleEvent event(&widget, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}

}  // namespace varnel
