// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/editor_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"
#include "platform/in_process_clipboard.h"

namespace varnel {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Each line is copied into a string, because a view from LineAt stays valid only until the store
// changes.
std::vector<std::string> Lines(const TEditorModel& editor) {
  std::vector<std::string> lines;
  for (int i = 0; i < editor.Lines().LineCount(); ++i) lines.emplace_back(editor.Lines().LineAt(i));
  return lines;
}

void PutText(TInProcessClipboard& clipboard, TClipFormat format, std::string bytes) {
  ReplaceClipboard(clipboard, format, MakeClipBytes(std::move(bytes)));
}

TEST(EditorModel, PasteIntoClearedEditorSplitsLikeLoading) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    TCaretPos caret;
  };
  // The caret is {column, line}, 1-based, and ends after the pasted text. "a\n\rb" holds two
  // breaks, LF and then CR, so it has an empty line between. A NUL ends the pasted text, and an
  // empty text leaves no lines with the caret at {1, 1}.
  const Case cases[] = {
      {"x\r\ny", {"x", "y"}, {2, 2}},
      {"x\r\ny\r\n", {"x", "y", ""}, {1, 3}},
      {"a\n\rb", {"a", "", "b"}, {2, 3}},
      {std::string("cut\0here", 8), {"cut"}, {4, 1}},
      {"", {}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    TInProcessClipboard clipboard;
    PutText(clipboard, CF_TEXT, c.text);
    TEditorModel editor;
    editor.ClearEditor();
    editor.PasteClipboard(clipboard);
    EXPECT_EQ(Lines(editor), c.lines);
    EXPECT_EQ(editor.CaretPos(), c.caret);
  }
}

TEST(EditorModel, PasteWithNothingToPaste) {
  TInProcessClipboard clipboard;
  TEditorModel editor;
  // An empty clipboard is not a failure: nothing is pasted and nothing is thrown.
  editor.PasteClipboard(clipboard);  // empty clipboard
  EXPECT_EQ(editor.Lines().LineCount(), 0);

  PutText(clipboard, CF_TEXT, "text");
  // A read-only editor pastes nothing, even when the clipboard holds text.
  editor.SetReadOnly(true);
  editor.PasteClipboard(clipboard);
  EXPECT_EQ(editor.Lines().LineCount(), 0);
}

TEST(EditorModel, PrivateFormatIsPreferredAndChecked) {
  TInProcessClipboard clipboard;
  {
    TClipboardOpener open(clipboard);
    clipboard.Clear();
    clipboard.SetData(CF_TEXT, MakeClipBytes("plain"));
    // A private block is one leading byte and then the text; the copy test shows \0 as that byte
    // in the default selection mode. This block wins over CF_TEXT, and an empty block or one led
    // by 3 fails the paste.
    clipboard.SetData(EditorBlockFormat(), MakeClipBytes(std::string("\0block", 6)));
  }
  TEditorModel editor;
  editor.PasteClipboard(clipboard);
  EXPECT_EQ(Lines(editor), std::vector<std::string>{"block"});

  for (const std::string& bad : {std::string(), std::string("\x03text")}) {
    PutText(clipboard, EditorBlockFormat(), bad);
    TEditorModel other;
    EXPECT_THAT([&] { other.PasteClipboard(clipboard); },
                ThrowsMessage<EEditorError>(StrEq("Clipboard paste operation failed.")));
  }
}

TEST(EditorModel, InsertAtCaretInTheMiddleOfText) {
  TEditorModel editor;
  editor.Lines().PutLine(0, "abcd");
  editor.SetCaretPos({3, 1});
  editor.InsertAtCaret("1\r\n2\r\n3");
  EXPECT_EQ(Lines(editor), (std::vector<std::string>{"ab1", "2", "3cd"}));
  EXPECT_EQ(editor.CaretPos(), (TCaretPos{2, 3}));

  // A short line is padded so that the text starts at the caret column.
  editor.SetCaretPos({5, 2});
  editor.InsertAtCaret("X");
  EXPECT_EQ(editor.Lines().LineAt(1), "2   X");

  // A selection is replaced.
  editor.SetSelection({2, 1}, {4, 1});
  editor.InsertAtCaret("-");
  EXPECT_EQ(Lines(editor), (std::vector<std::string>{"a-", "2   X", "3cd"}));
  // Across lines.
  editor.SetSelection({2, 1}, {2, 3});
  editor.InsertAtCaret("+");
  EXPECT_EQ(Lines(editor), (std::vector<std::string>{"a+cd"}));
}

TEST(EditorModel, LineAndColumnModes) {
  TEditorModel editor;
  for (const char* line : {"one", "two", "three"}) editor.Lines().PutLine(editor.Lines().LineCount(), line);

  editor.SetSelectionMode(TSelectionMode::smColumn);
  editor.SetSelection({2, 1}, {4, 3});
  // In column mode each line gives columns 2 and 3, joined by CR LF with no break after the last.
  EXPECT_EQ(editor.SelectedText(), "ne\r\nwo\r\nhr");

  editor.SetSelectionMode(TSelectionMode::smLine);
  // In line mode the selection covers whole lines, each with its break, the last one too.
  EXPECT_EQ(editor.SelectedText(), "one\r\ntwo\r\nthree\r\n");
  editor.SetSelection({1, 2}, {1, 2});
  editor.InsertAtCaret("new\r\n");
  EXPECT_EQ(Lines(editor), (std::vector<std::string>{"one", "new", "two", "three"}));

  editor.SetSelectionMode(TSelectionMode::smColumn);
  editor.SetCaretPos({2, 3});
  editor.InsertAtCaret("A\r\nB\r\nC");
  EXPECT_EQ(Lines(editor), (std::vector<std::string>{"one", "new", "tAwo", "tBhree", " C"}));
}

TEST(EditorModel, CopyTakesOnlyTheSelectionInBothFormats) {
  TInProcessClipboard clipboard;
  PutText(clipboard, CF_TEXT, "before");
  TEditorModel editor;
  editor.Lines().PutLine(0, "hello");
  editor.Lines().PutLine(1, "world");

  // With nothing selected, the clipboard keeps its old text.
  editor.CopySelection(clipboard);  // nothing selected
  EXPECT_EQ(*clipboard.GetData(CF_TEXT), "before");

  editor.SetSelection({2, 1}, {3, 2});
  editor.CopySelection(clipboard);
  EXPECT_EQ(*clipboard.GetData(CF_TEXT), "ello\r\nwo");
  // A copy writes both formats; the private one carries the leading \0 and then the text.
  EXPECT_EQ(*clipboard.GetData(EditorBlockFormat()), std::string("\0ello\r\nwo", 9));

  // A round trip through the private format keeps the mode.
  editor.SetSelectionMode(TSelectionMode::smLine);
  editor.CopySelection(clipboard);
  TEditorModel other;
  other.Lines().PutLine(0, "last");
  // A line-mode block is pasted as whole lines in front of the caret's line.
  other.PasteClipboard(clipboard);
  EXPECT_EQ(Lines(other), (std::vector<std::string>{"hello", "world", "last"}));
}

TEST(EditorModel, ClipboardFailures) {
  TInProcessClipboard clipboard;
  TEditorModel editor;
  editor.Lines().PutLine(0, "text");
  editor.SetSelection({1, 1}, {5, 1});

  clipboard.SetUnreachable(true);
  for (auto operation : {&TEditorModel::CopySelection, &TEditorModel::PasteClipboard}) {
    // When the clipboard cannot be opened, both copy and paste throw the clipboard's own
    // Exception.
    EXPECT_THAT([&] { (editor.*operation)(clipboard); }, ThrowsMessage<Exception>(StrEq("Cannot open clipboard")));
  }
  clipboard.SetUnreachable(false);
  clipboard.SetRefusesData(true);
  EXPECT_THAT([&] { editor.CopySelection(clipboard); },
              ThrowsMessage<EEditorError>(StrEq("Clipboard copy operation failed")));
  // A refused copy still leaves the clipboard closed.
  EXPECT_FALSE(clipboard.IsOpen());
}

TEST(EditorModel, ClearEditorResetsEverything) {
  TEditorModel editor;
  editor.InsertAtCaret("a\r\nb");
  editor.SetSelection({1, 1}, {2, 1});
  ASSERT_TRUE(editor.Modified());
  // ClearEditor resets lines, the modified flag, the caret and the selection at once.
  editor.ClearEditor();
  EXPECT_EQ(editor.Lines().LineCount(), 0);
  EXPECT_FALSE(editor.Modified());
  EXPECT_EQ(editor.CaretPos(), (TCaretPos{1, 1}));
  EXPECT_FALSE(editor.SelectionAvailable());
}

}  // namespace
}  // namespace varnel
