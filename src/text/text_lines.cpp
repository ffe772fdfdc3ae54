// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/text_lines.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/errors.h"
#include "text/file_io.h"
#include "text/line_store.h"

namespace varnel {

TTextLines::TTextLines(std::string bytes, TEncodingChoice encoding, const std::string& failure) {
  const std::optional<TUtf16Order> utf16 = Utf16OrderOf(bytes, encoding);
  if (utf16) {
    // The size is checked after conversion because the UTF-8 form can be larger than the UTF-16
    // bytes; an oversized text throws `failure` followed by the EFBIG message.
    bytes = Utf16ToUtf8(bytes, *utf16);
    if (bytes.size() > kLargestText) throw Exception(failure + std::strerror(EFBIG));
  }
  text_ = std::move(bytes);
  fromUtf16_ = utf16.has_value();
  // A text converted from UTF-16 is always UTF-8. Otherwise the choice decides from the bytes.
  encoding_ = utf16 ? TTextEncoding::Utf8 : ChooseEncoding(text_, encoding);
  starts_ = LineStarts(text_);
}

std::string_view TTextLines::LineAt(int index) const {
  if (index < 0 || index >= LineCount()) return {};
  const auto at = static_cast<size_t>(index);
  const size_t start = starts_[at];
  size_t end = text_.size();
  if (at + 1 < starts_.size()) {
    // The next line starts after this one's break: CR LF, CR or LF.
    end = starts_[at + 1];
    // The next start lies just past this line's break, so LF and then CR are stripped back off the
    // end. For "a\r\nb", starts {0, 3} give end 3, then 2, then 1, which is "a". The `end > start`
    // guards stop an empty line from losing bytes.
    if (end > start && text_[end - 1] == '\n') --end;
    if (end > start && text_[end - 1] == '\r') --end;
  }
  return std::string_view(text_).substr(start, end - start);
}

}  // namespace varnel
