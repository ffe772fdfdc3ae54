// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A loaded text's lines for a conversion that only reads them: the text in one
// block and where each line starts, four bytes a line, so that the lines of a
// large text cost a fraction of the text rather than more than it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_source.h"

namespace varnel {

class TTextLines final : public TLineSource {
 public:
  // The bytes read as TLineStore::LoadText reads them: the same lines, the
  // same encoding, and the same failure for a UTF-16 text too large.
  TTextLines(std::string bytes, TEncodingChoice encoding, const std::string& failure);

  int LineCount() const override { return static_cast<int>(starts_.size()); }
  std::string_view LineAt(int index) const override;
  TTextEncoding Encoding() const override { return encoding_; }
  bool ReadFromUtf16() const { return fromUtf16_; }
  std::optional<std::string_view> WholeBlock() const override { return text_; }

 private:
  std::string text_;
  std::vector<std::uint32_t> starts_;
  TTextEncoding encoding_ = TTextEncoding::Windows1252;
  bool fromUtf16_ = false;
};

}  // namespace varnel
