// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list of text lines, as a reader of them (the export engine) sees it.

#include <optional>
#include <string_view>

#include "platform/text_encoding.h"

namespace varnel {

class TLineSource {
 public:
  virtual ~TLineSource() = default;
  virtual int LineCount() const = 0;
  // The line at a 0-based index; empty outside the list. The view stays valid
  // until the list changes.
  virtual std::string_view LineAt(int index) const = 0;
  // How the lines' bytes stand for characters.
  virtual TTextEncoding Encoding() const { return TTextEncoding::Windows1252; }
  // Every line with its break as one piece of text, where the list holds them
  // so; none where it does not.
  virtual std::optional<std::string_view> WholeBlock() const { return std::nullopt; }
};

}  // namespace varnel
