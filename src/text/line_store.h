// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of an editor: an ordered list of byte lines.
//
// Lines are views into shared blocks: a loaded file or a pasted page stays in
// the one block it arrived in, and only lines written afterwards get blocks of
// their own. A view given out by LineAt stays valid until the store changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "text/line_source.h"

namespace varnel {

enum class TLineBreakStyle { BreakCrLf = 0, BreakLf = 1, BreakCr = 2 };

// What changed in a store, for the editor that shows it.
struct TLineChange {
  enum class Kind { Cleared, Inserted, Deleted, Replaced };
  Kind kind;
  int index;
  int count;
};

class TLineStore final : public TLineSource {
 public:
  TLineStore() = default;
  // A store belongs to one editor.
  TLineStore(const TLineStore&) = delete;
  TLineStore& operator=(const TLineStore&) = delete;

  int LineCount() const override { return static_cast<int>(lines_.size()); }
  // Empty, and no error, for an index outside the lines.
  std::string_view LineAt(int index) const override;
  // Replaces a line; an index equal to LineCount appends. Any other index fails
  // with "Invalid stringlist index %d".
  void PutLine(int index, std::string_view text);
  // Inserts empty lines in front of the line at the index (at the end when the
  // index equals LineCount).
  void InsertEmptyLines(int index, int count);
  // Removes `count` lines from the index on.
  void DeleteLines(int index, int count);
  // Removes every line; LineBreakStyle stays.
  void RemoveAllLines();

  // The lines joined with CR LF, no break after the last.
  std::string WholeText() const;
  // While the lines are still the block they were split from.
  std::optional<std::string_view> WholeBlock() const override { return wholeText_; }

  // Reads the file in one piece, then replaces the content with its lines and
  // sets LineBreakStyle and the Encoding the choice gives for its bytes. A
  // failure leaves the store as it was.
  // `opened` as for ReadWholeFile.
  void LoadFile(const std::string& fileName, TEncodingChoice encoding = TEncodingChoice::Auto,
                const std::function<void()>& opened = {});
  // LoadFile for bytes read already. A UTF-16 text (as the choice reads it)
  // becomes the UTF-8 text of the same characters; one whose UTF-8 form would
  // be larger than a file may be fails with `failure` + "File too large".
  void LoadText(std::string bytes, TEncodingChoice encoding, const std::string& failure);
  // The text was UTF-16 when it was loaded: its lines are its UTF-8 form.
  bool ReadFromUtf16() const { return fromUtf16_; }
  // Writes the lines joined with the LineBreakStyle's break, no break after the
  // last, through a temporary file renamed over the target only when every
  // byte is written: a failure leaves any old file exactly as it was.
  void SaveFile(const std::string& fileName) const;

  TLineBreakStyle LineBreakStyle() const { return lineBreakStyle_; }

  // The bytes stay as they are; only how they are read changes. Like
  // LineBreakStyle, it outlives RemoveAllLines.
  TTextEncoding Encoding() const override { return encoding_; }
  void SetEncoding(TTextEncoding encoding) { encoding_ = encoding; }
  // Rewrites Windows-1252 lines as the UTF-8 bytes of the same characters, so
  // that characters it cannot hold may join them; the text stays the same.
  void TranscodeToUtf8();

  // Replaces the content with the lines of a block's first `length` bytes, split
  // as LoadFile splits; the block is shared, not copied. LineBreakStyle stays.
  void AssignText(TClipBytes block, size_t length);
  // Replaces the content with another store's lines and their encoding,
  // leaving that store empty: a text split away from the editor that shows
  // it. LineBreakStyle stays.
  void TakeLines(TLineStore& other);

  void SetChangeListener(std::function<void(const TLineChange&)> listener) { listener_ = std::move(listener); }

 private:
  void CheckIndex(int index) const;
  void Notify(TLineChange::Kind kind, int index, int count) const;
  // Splits into lines (views into `data`); returns which breaks were seen.
  struct BreaksSeen {
    bool crLf = false;
    bool cr = false;  // a CR without an LF after it
    bool lf = false;  // an LF without a CR before it
    // True when every break seen is `lineBreak`.
    bool OnlyOf(std::string_view lineBreak) const;
  };
  BreaksSeen Split(std::string_view data);
  // Drops blocks no line refers to any more once they pile up.
  void CompactIfNeeded();

  std::vector<std::string_view> lines_;
  std::vector<std::shared_ptr<const std::string>> blocks_;
  // The whole content as one piece of a block, while the lines are still that
  // block's text as it was split and every break in it is LineBreakStyle's: so
  // SaveFile writes the block as it is, without a look at every line.
  std::optional<std::string_view> wholeText_;
  TLineBreakStyle lineBreakStyle_ = TLineBreakStyle::BreakCrLf;
  TTextEncoding encoding_ = TTextEncoding::Windows1252;
  bool fromUtf16_ = false;
  std::function<void(const TLineChange&)> listener_;
};

// Splits text into pieces at CR LF, lone CR and lone LF; a text ending with a
// break ends with an empty piece. Views point into `text`.
std::vector<std::string_view> SplitLines(std::string_view text);
// Where each piece SplitLines gives begins in `text`, which is no larger than
// a file that may be loaded (kLargestText).
std::vector<std::uint32_t> LineStarts(std::string_view text);

}  // namespace varnel
