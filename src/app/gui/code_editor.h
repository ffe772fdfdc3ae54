// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor widget: QScintilla showing the bytes of a TEditorModel.
//
// The model's line store is the text. Scintilla holds the same lines in UTF-8,
// joined with LF: a Windows-1252 store's bytes each as its character, a UTF-8
// store's bytes as they are. Changes flow
// both ways: the model's operations change the store, and the store's change
// notifications are replayed on Scintilla (as undoable edits); typing, undo
// and drag and drop change Scintilla, and each change is written back into the
// store line by line. The editor operations themselves (clear, paste, copy,
// selected text, insert at the caret) are the model's: the widget only hands
// the model its caret, selection and mode before, and shows the caret after.

#include "app/gui/scintilla.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/editor_model.h"

class QAction;
class QContextMenuEvent;
class QMenu;

namespace varnel {

class TClipboard;
class TCustomScanner;
class TEditorColouring;

// A text made ready away from the user-interface thread, to be shown at once:
// an editor model's lines and a Scintilla document holding them as the editor
// shows them. The editor that will show it makes it (TCodeEditor::PrepareText,
// on its thread); one other thread may then fill it.
class TPreparedText {
 public:
  ~TPreparedText();
  TPreparedText(const TPreparedText&) = delete;
  TPreparedText& operator=(const TPreparedText&) = delete;

  // As PasteBlock into a cleared editor. `cancelled` is asked now and then;
  // once it says yes, or when Scintilla cannot take the text, the text is
  // left unready.
  void PasteBlock(const TClipBytes& block, const std::function<bool()>& cancelled);
  bool Ready() const { return ready_; }

 private:
  friend class TCodeEditor;
  TPreparedText(const QsciScintillaBase& editor, size_t largestColoured)
      : editor_(editor), largestColoured_(largestColoured) {}

  const QsciScintillaBase& editor_;
  size_t largestColoured_;
  TEditorModel model_;
  ILoader* loader_ = nullptr;  // owned until shown
  bool ready_ = false;
};

class TCodeEditor final : public QsciScintilla {
  Q_OBJECT

 public:
  explicit TCodeEditor(QWidget* parent = nullptr);
  ~TCodeEditor() override;

  const TLineStore& Lines() const { return model_.Lines(); }
  std::string WholeText() const { return model_.Lines().WholeText(); }

  // Reads the file first: a failure changes nothing. Afterwards the editor is
  // as after ClearEditor, holding the file's lines.
  void LoadFile(const std::string& fileName);
  // As LoadFile, and as ClearEditor then PasteText, but as one edit that undo
  // takes back: the history keeps the old text and the new (see
  // LargestUndoableReplace).
  void ReplaceWithFile(const std::string& fileName);
  void ReplaceWithPaste(const TPasteText& text);
  void SaveFile(const std::string& fileName) const { model_.Lines().SaveFile(fileName); }

  TTextEncoding Encoding() const { return model_.Lines().Encoding(); }
  // Reads the same bytes in another encoding; they are never rewritten. Like a
  // load, it is no edit to undo.
  void SetEncoding(TTextEncoding encoding);

  void ClearEditor();
  void PasteClipboard(TClipboard& clipboard);
  void PasteText(const TPasteText& text);
  void CopySelection(TClipboard& clipboard);
  std::string SelectedText();
  void InsertAtCaret(std::string_view text);

  // A text to fill on another thread and show with ShowPrepared. The editor
  // must outlive the filling.
  std::unique_ptr<TPreparedText> PrepareText();
  // True when the text is ready and the editor stands as its paste began: not
  // read-only, normal selection mode, empty, the caret at (1, 1).
  bool CanShowPrepared(const TPreparedText& text);
  // Takes the prepared text's lines and document, as PasteBlock would have
  // filled the editor with them, but as no edit to undo: Scintilla's record of
  // it would copy the whole text on this thread. Only when CanShowPrepared.
  void ShowPrepared(TPreparedText& text);

  // Runs `operation` on the model with the widget's caret, selection and mode,
  // as one undo step, then shows the model's caret. For callers that drive the
  // model themselves, as Convert does.
  template <typename Operation>
  void WithModel(Operation&& operation) {
    TModelScope scope(*this);
    operation(model_);
  }

  // The caret and selection in model terms: columns and lines from 1, columns
  // counting bytes.
  TCaretPos CaretPos() const;
  void SetCaretPos(TCaretPos pos);
  void SetSelection(TCaretPos begin, TCaretPos end);
  TSelectionMode SelectionMode() const;
  void SetSelectionMode(TSelectionMode mode);

  // The clipboard that Ctrl+C, Ctrl+X, Ctrl+V and the context menu use; the
  // desktop's unless set.
  void SetClipboard(TClipboard* clipboard) { clipboard_ = clipboard; }
  // Where failures of those keys and menu items are reported.
  void SetFailureReporter(std::function<void(const std::string&)> report) { reportFailure_ = std::move(report); }
  // Colours the text with the scanner; none shows plain text. The scanner is
  // not owned and must outlive the editor or be detached first. Scintilla
  // keeps a byte of style for each byte of text, so a text is given that room
  // only while a scanner colours it: set the scanner before the text.
  void SetScanner(TCustomScanner* scanner);
  TCustomScanner* Scanner() const;
  // A prepared text larger than this is shown without colours and without
  // their room, which would take a large page's size a second time.
  static constexpr size_t kLargestColouredText = size_t{64} << 20;
  void SetLargestColouredText(size_t bytes) { largestColoured_ = bytes; }
  size_t LargestColouredText() const { return largestColoured_; }
  // False while the text shown has no room for colours.
  bool ShowsColours() const;
  // ReplaceWithFile and ReplaceWithPaste keep a copy of the old text and of
  // the new in Scintilla's history. The window replaces texts larger than
  // this, old and new together, as new texts, which cost no copy.
  static constexpr size_t kLargestUndoableReplace = size_t{16} << 20;
  void SetLargestUndoableReplace(size_t bytes) { largestUndoable_ = bytes; }
  size_t LargestUndoableReplace() const { return largestUndoable_; }

  // The bytes Scintilla shows, mapped back; equal to WholeText when in step.
  std::string ShownText() const;

  // For tests of the colouring: lines scanned since the last call.
  int TakeScannedLineCount();

  // Scintilla's own copy and paste would bypass the model; the keys and the
  // context menu come here instead.
  void copy() override;
  void cut() override;
  void paste() override;

  // Commands of the window that the context menu offers after the editor's own.
  void AddContextAction(QAction* action) { contextActions_.push_back(action); }
  // The context menu as a right click shows it; the caller owns it.
  QMenu* CreateContextMenu();

 Q_SIGNALS:
  // The text's encoding may have changed: a load, a paste, a character that
  // Windows-1252 cannot hold, or SetEncoding.
  void EncodingChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Hands the widget's state to the model for one operation and shows the
  // model's caret when it ends, also when it ends with an exception. An
  // operation that changed neither text nor caret leaves the view alone.
  class TModelScope {
   public:
    explicit TModelScope(TCodeEditor& editor);
    ~TModelScope();
    TModelScope(const TModelScope&) = delete;
    TModelScope& operator=(const TModelScope&) = delete;

   private:
    TCodeEditor& editor_;
    bool outermost_ = false;
    unsigned changes_ = 0;
    TTextEncoding encoding_ = TTextEncoding::Windows1252;
    TCaretPos begin_;
    TCaretPos end_;
  };

  std::vector<QAction*> contextActions_;  // not owned

  void SetUpView();
  void SyncModelFromView();
  void ShowModelCaret();
  void ReplayStoreChange(const TLineChange& change);
  void ViewModified(int position, int modificationType, const char* text, int length, int linesAdded);
  std::string ViewLine(int line) const;
  void ReplaceRange(long start, long end, std::string_view utf8);
  long PositionOf(TCaretPos pos, long* virtualSpace) const;
  TCaretPos CaretOf(long position, long virtualSpace) const;
  void UpdateMarginWidth();
  void SetUpDocument();
  void ShowDocument(void* document);
  void SetDocument(void* document);
  void MatchStyleRoom();
  TClipboard& Clipboard();
  void Guarded(const std::function<void()>& action);

  TEditorModel model_;
  std::unique_ptr<TEditorColouring> colouring_;
  std::unique_ptr<TClipboard> ownClipboard_;
  TClipboard* clipboard_ = nullptr;
  std::function<void(const std::string&)> reportFailure_;
  // Set while one side is being brought in step with the other, so that the
  // change does not echo back.
  bool replaying_ = false;
  bool readingBack_ = false;
  bool adopting_ = false;
  // Set while the text is replaced as an edit: the old text goes as a
  // deletion the history keeps, not with the history.
  bool replacingAsEdit_ = false;
  // The document Scintilla was made with, kept while a prepared one is shown:
  // it stands in for the text whenever the editor is cleared, and is shown
  // again before the widget goes, which knows no other.
  void* ownDocument_ = nullptr;
  // The prepared document shown, as its loader, which holds a reference of
  // its own to it.
  ILoader* shownLoader_ = nullptr;
  size_t largestColoured_ = kLargestColouredText;
  size_t largestUndoable_ = kLargestUndoableReplace;
  int scopeDepth_ = 0;
  unsigned replayedChanges_ = 0;
  int marginDigits_ = 0;
};

}  // namespace varnel
