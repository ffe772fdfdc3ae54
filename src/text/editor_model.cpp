// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/editor_model.h"

#include <algorithm>
#include <utility>

#include "platform/code_page.h"
#include "platform/errors.h"

namespace varnel {
namespace {

// Strict order, line first and then column. Equal positions give false, so a swap on Before(e, b)
// leaves an empty selection as it is.
bool Before(const TCaretPos& a, const TCaretPos& b) {
  return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
}

// The part of a line from 0-based column `from`, `count` bytes at most; empty
// where the line is shorter.
std::string_view Slice(std::string_view line, size_t from, size_t count = std::string_view::npos) {
  // Without this check, substr would throw std::out_of_range for a column past the line's end
  // (virtual space). At exactly the end, both give empty.
  if (from >= line.size()) return {};
  return line.substr(from, count);
}

// The text up to its first NUL: plain text ends there.
std::string_view UpToNul(std::string_view text) {
  // With no NUL, find gives npos and the whole text is kept. "ab" stays "ab", and "ab", NUL, "cd"
  // becomes "ab".
  return text.substr(0, text.find('\0'));
}

// Set in the private format's mode byte when the text is UTF-8.
constexpr unsigned kUtf8Block = 0x10u;

// Pieces of a text inserted as whole lines or as a block: a final line break
// ends the last piece rather than starting an empty one.
std::vector<std::string_view> BlockPieces(std::string_view text) {
  std::vector<std::string_view> pieces = SplitLines(text);
  // The size check keeps a lone empty piece, so an empty last piece is dropped only when another
  // piece comes before it.
  if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

}  // namespace

TClipFormat EditorBlockFormat() {
  // As a function-local static, it is registered on the first call only; copy and paste then get
  // the same format.
  static const TClipFormat format = RegisterClipboardFormat("Code Editor Block Type");
  return format;
}

void TEditorModel::ClearEditor() {
  lines_.RemoveAllLines();
  modified_ = false;
  SetCaretPos(TCaretPos{});
}

void TEditorModel::SetCaretPos(TCaretPos pos) {
  // Coordinates below 1 are raised to 1, so (0, -3) becomes (1, 1). Begin, end and caret all take
  // the position, which empties the selection.
  pos.Char = std::max(pos.Char, 1);
  pos.Line = std::max(pos.Line, 1);
  caret_ = selBegin_ = selEnd_ = pos;
}

void TEditorModel::SetSelection(TCaretPos begin, TCaretPos end) {
  begin.Char = std::max(begin.Char, 1);
  begin.Line = std::max(begin.Line, 1);
  end.Char = std::max(end.Char, 1);
  end.Line = std::max(end.Line, 1);
  selBegin_ = begin;
  selEnd_ = end;
  caret_ = end;
}

void TEditorModel::PasteClipboard(TClipboard& clipboard) {
  // Checked before the clipboard is read, so a read-only editor never opens it. PasteText checks
  // again for callers that go to it directly.
  if (readOnly_) return;
  PasteText(ReadPasteText(clipboard));
}

TPasteText ReadPasteText(TClipboard& clipboard) {
  TPasteText text;
  {
    TClipboardOpener open(clipboard);
    if (clipboard.HasFormat(EditorBlockFormat())) {
      text.block = clipboard.GetData(EditorBlockFormat());
      text.privateFormat = true;
    } else if (clipboard.HasFormat(CF_UTF8TEXT)) {
      text.block = clipboard.GetData(CF_UTF8TEXT);
      text.encoding = TTextEncoding::Utf8;
    } else if (clipboard.HasFormat(CF_TEXT)) {
      text.block = clipboard.GetData(CF_TEXT);
    }
  }
  if (text.privateFormat) {
    // A missing or empty private block reads as 0xFF, which fails the check below: 0xFF with the
    // UTF-8 bit cleared is 0xEF.
    const unsigned modeByte = text.block && !text.block->empty() ? static_cast<unsigned char>((*text.block)[0]) : 0xFFu;
    // Only 0, 1 and 2 pass, with or without 0x10 set. For example, 0x12 is column mode with UTF-8
    // text.
    if ((modeByte & ~kUtf8Block) > 2) throw EEditorError("Clipboard paste operation failed.");
    text.encoding = modeByte & kUtf8Block ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
  }
  return text;
}

void TEditorModel::PasteText(const TPasteText& text) {
  if (readOnly_) return;
  if (!text.privateFormat) {
    if (text.block) PasteBlock(text.block, text.encoding);
    return;
  }
  // Relies on ReadPasteText having checked the mode byte. The substr(1) below skips that byte, so
  // only the text after it is inserted.
  const auto mode = static_cast<TSelectionMode>(static_cast<unsigned char>((*text.block)[0]) & ~kUtf8Block);
  InsertInMode(TakeEncodedText(UpToNul(std::string_view(*text.block).substr(1)), text.encoding), mode);
}

bool TEditorModel::IsEmpty() const {
  return lines_.LineCount() == 0 || (lines_.LineCount() == 1 && lines_.LineAt(0).empty());
}

std::string TEditorModel::TakeEncodedText(std::string_view text, TTextEncoding encoding) {
  // An empty editor adopts the text's encoding first, so the comparison below matches and no
  // conversion happens.
  if (IsEmpty()) lines_.SetEncoding(encoding);
  if (encoding == lines_.Encoding()) return std::string(text);
  if (encoding == TTextEncoding::Windows1252) return Cp1252ToUtf8(text);
  // UTF-8 text going into a Windows-1252 editor is converted down when every character fits, as é
  // goes from C3 A9 to E9. Otherwise the editor itself becomes UTF-8 and the text goes in
  // unchanged.
  if (Cp1252Holds(text)) return Utf8ToCp1252(text);
  ConvertToUtf8();
  return std::string(text);
}

void TEditorModel::ConvertToUtf8() {
  if (lines_.Encoding() == TTextEncoding::Utf8) return;
  // A column past the line's end (virtual space) keeps its distance from it.
  const auto inUtf8 = [this](TCaretPos pos) {
    const std::string_view line = lines_.LineAt(pos.Line - 1);
    const auto column = static_cast<size_t>(pos.Char - 1);
    const size_t before = std::min(column, line.size());
    // Columns are byte offsets, so the prefix's UTF-8 length is recomputed. In a Windows-1252
    // "café", Char 5 becomes 6, and Char 8, three past the end, becomes 9.
    pos.Char = static_cast<int>(Cp1252ToUtf8(line.substr(0, before)).size() + (column - before)) + 1;
    return pos;
  };
  caret_ = inUtf8(caret_);
  selBegin_ = inUtf8(selBegin_);
  selEnd_ = inUtf8(selEnd_);
  lines_.TranscodeToUtf8();
}

void TEditorModel::PasteBlock(const TClipBytes& block, TTextEncoding encoding) {
  if (readOnly_ || !block) return;
  const std::string_view text = UpToNul(*block);
  // Empty here means no lines, the caret at (1, 1) and no selection. An editor with one empty line
  // takes the ordinary insert path below.
  const bool emptyEditor = lines_.LineCount() == 0 && caret_ == TCaretPos{} && !SelectionAvailable();
  if (emptyEditor && selectionMode_ == TSelectionMode::smNormal && !text.empty()) {
    // How every paste of a conversion goes: the editor takes the block's lines.
    lines_.SetEncoding(encoding);
    lines_.AssignText(block, text.size());
    const int last = lines_.LineCount();
    SetCaretPos(TCaretPos{static_cast<int>(lines_.LineAt(last - 1).size()) + 1, last});
    Changed();
    return;
  }
  InsertInMode(TakeEncodedText(text, encoding), selectionMode_);
}

void TEditorModel::CopySelection(TClipboard& clipboard) {
  if (!SelectionAvailable()) return;
  std::string text = SelectedText();
  if (text.empty()) return;
  std::string block;
  block.reserve(text.size() + 1);
  const bool utf8 = lines_.Encoding() == TTextEncoding::Utf8;
  // The mode byte is the selection mode, plus 0x10 for a UTF-8 editor. A column copy from a UTF-8
  // editor therefore starts with 0x12.
  block += static_cast<char>(static_cast<unsigned char>(selectionMode_) | (utf8 ? kUtf8Block : 0u));
  // The block takes its copy of the text here, before the text is moved into the plain-text entry
  // below.
  block += text;

  TClipboardOpener open(clipboard);
  try {
    clipboard.Clear();
    clipboard.SetData(utf8 ? CF_UTF8TEXT : CF_TEXT, MakeClipBytes(std::move(text)));
    clipboard.SetData(EditorBlockFormat(), MakeClipBytes(std::move(block)));
  } catch (const Exception&) {
    throw EEditorError("Clipboard copy operation failed");
  } catch (const std::bad_alloc&) {
    throw EEditorError("Clipboard copy operation failed");
  }
}

std::string TEditorModel::SelectedText() const {
  if (!SelectionAvailable()) return {};
  TCaretPos b = selBegin_;
  TCaretPos e = selEnd_;
  if (Before(e, b)) std::swap(b, e);
  const auto line = [&](int number) { return lines_.LineAt(number - 1); };
  const auto column = [](int c) { return static_cast<size_t>(c - 1); };

  std::string text;
  switch (selectionMode_) {
    case TSelectionMode::smNormal:
      if (b.Line == e.Line) {
        // A one-line selection gives e.Char - b.Char bytes from b's column. In "hello", (2, 1) to
        // (4, 1) gives "el".
        return std::string(Slice(line(b.Line), column(b.Char), static_cast<size_t>(e.Char - b.Char)));
      }
      text = Slice(line(b.Line), column(b.Char));
      for (int n = b.Line + 1; n < e.Line; ++n) {
        text += "\r\n";
        text += line(n);
      }
      text += "\r\n";
      // The result is the tail of the first line, then the whole middle lines, then the head of
      // the last line, joined by CRLF with none at the end.
      text += Slice(line(e.Line), 0, column(e.Char));
      return text;
    case TSelectionMode::smLine:
      for (int n = b.Line; n <= e.Line && n <= lines_.LineCount(); ++n) {
        text += line(n);
        text += "\r\n";
      }
      return text;
    case TSelectionMode::smColumn: {
      const int left = std::min(b.Char, e.Char);
      const int right = std::max(b.Char, e.Char);
      for (int n = b.Line; n <= e.Line; ++n) {
        if (n > b.Line) text += "\r\n";
        // Takes the rectangle between the two columns, whichever end is on the left. With lines
        // "abcdef" and "xy", columns 3 to 5 give "cd", then CRLF, then an empty piece.
        text += Slice(line(n), column(left), static_cast<size_t>(right - left));
      }
      return text;
    }
  }
  return text;
}

void TEditorModel::InsertAtCaret(std::string_view text) { InsertInMode(text, selectionMode_); }

void TEditorModel::InsertInMode(std::string_view text, TSelectionMode mode) {
  // The selection is deleted in the editor's own mode, whatever mode the text is inserted in, and
  // the caret moves to where the selection began.
  if (SelectionAvailable()) DeleteSelection(selectionMode_);
  if (text.empty()) return;
  switch (mode) {
    case TSelectionMode::smNormal:
      InsertNormal(text);
      break;
    case TSelectionMode::smLine:
      InsertLines(text);
      break;
    case TSelectionMode::smColumn:
      InsertColumn(text);
      break;
  }
  Changed();
}

void TEditorModel::DeleteSelection(TSelectionMode mode) {
  TCaretPos b = selBegin_;
  TCaretPos e = selEnd_;
  if (Before(e, b)) std::swap(b, e);
  const int count = lines_.LineCount();
  const auto column = [](int c) { return static_cast<size_t>(c - 1); };

  switch (mode) {
    case TSelectionMode::smNormal:
      // The first line's head up to b joins the last line's tail from e, and the lines after the
      // first, through e's line, are removed. With "abc", "def", "ghi", (2, 1) to (3, 3) leaves
      // "ai".
      if (b.Line <= count) {
        const std::string_view first = lines_.LineAt(b.Line - 1);
        std::string joined(first.substr(0, std::min(first.size(), column(b.Char))));
        joined += Slice(lines_.LineAt(e.Line - 1), column(e.Char));
        lines_.PutLine(b.Line - 1, joined);
        lines_.DeleteLines(b.Line, std::min(e.Line, count) - b.Line);
      }
      SetCaretPos(b);
      break;
    case TSelectionMode::smLine:
      if (b.Line <= count) lines_.DeleteLines(b.Line - 1, std::min(e.Line, count) - b.Line + 1);
      SetCaretPos(TCaretPos{1, b.Line});
      break;
    case TSelectionMode::smColumn: {
      const int left = std::min(b.Char, e.Char);
      const int right = std::max(b.Char, e.Char);
      for (int n = b.Line; n <= std::min(e.Line, count); ++n) {
        const std::string_view old = lines_.LineAt(n - 1);
        // A line that ends before the left column has nothing in the rectangle and stays as it is.
        if (column(left) >= old.size()) continue;
        std::string cut(old.substr(0, column(left)));
        // Columns from left to right - 1 are cut, so "abcdef" with columns 2 to 4 becomes "adef".
        cut += Slice(old, column(right));
        lines_.PutLine(n - 1, cut);
      }
      SetCaretPos(TCaretPos{left, b.Line});
      break;
    }
  }
  Changed();
}

void TEditorModel::InsertNormal(std::string_view text) {
  const int index = caret_.Line - 1;
  if (index > lines_.LineCount()) lines_.InsertEmptyLines(lines_.LineCount(), index - lines_.LineCount());
  const std::string_view current = lines_.LineAt(index);
  const auto column = static_cast<size_t>(caret_.Char - 1);
  // A line shorter than the caret column is padded with blanks, so the text
  // starts at the caret column.
  std::string left(current.substr(0, std::min(column, current.size())));
  // Pads a short line: for "ab" with the caret at Char 5, two blanks follow "ab" before the text.
  left.resize(column, ' ');
  const std::string right(Slice(current, column));

  const std::vector<std::string_view> pieces = SplitLines(text);
  if (pieces.size() == 1) {
    lines_.PutLine(index, left + std::string(text) + right);
    SetCaretPos(TCaretPos{static_cast<int>(left.size() + text.size()) + 1, caret_.Line});
    return;
  }
  // Pieces x, y and z inserted at (3, 1) in "abcd" give "abx", "y" and "zcd", with the caret at
  // (2, 3). The line's tail follows the last piece.
  const int breaks = static_cast<int>(pieces.size()) - 1;
  lines_.PutLine(index, left + std::string(pieces.front()));
  lines_.InsertEmptyLines(index + 1, breaks);
  for (int k = 1; k < breaks; ++k) lines_.PutLine(index + k, pieces[static_cast<size_t>(k)]);
  lines_.PutLine(index + breaks, std::string(pieces.back()) + right);
  SetCaretPos(TCaretPos{static_cast<int>(pieces.back().size()) + 1, caret_.Line + breaks});
}

void TEditorModel::InsertLines(std::string_view text) {
  const std::vector<std::string_view> pieces = BlockPieces(text);
  // A caret below the last line appends the lines at the end instead of leaving a gap.
  const int index = std::min(caret_.Line - 1, lines_.LineCount());
  const int count = static_cast<int>(pieces.size());
  lines_.InsertEmptyLines(index, count);
  for (int k = 0; k < count; ++k) lines_.PutLine(index + k, pieces[static_cast<size_t>(k)]);
  SetCaretPos(TCaretPos{1, index + count + 1});
}

void TEditorModel::InsertColumn(std::string_view text) {
  const std::vector<std::string_view> pieces = BlockPieces(text);
  const auto column = static_cast<size_t>(caret_.Char - 1);
  const int first = caret_.Line - 1;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const int index = first + static_cast<int>(k);
    while (lines_.LineCount() < index) lines_.PutLine(lines_.LineCount(), {});
    const std::string_view current = lines_.LineAt(index);
    std::string line(current.substr(0, std::min(column, current.size())));
    line.resize(column, ' ');
    line += pieces[k];
    // Each line's text from the caret column onward moves right past its piece, and short lines
    // are padded with blanks first. With the caret at (3, 2) and pieces "ab" and "c", the caret
    // ends at (4, 3).
    line += Slice(current, column);
    lines_.PutLine(index, line);
  }
  SetCaretPos(TCaretPos{static_cast<int>(column + pieces.back().size()) + 1,
                        first + static_cast<int>(pieces.size())});
}

void TEditorModel::Changed() { modified_ = true; }

}  // namespace varnel
