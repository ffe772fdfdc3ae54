// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Markdown with the languages it holds: Markdown's own reading
// (TMarkdownMarkupScanner), and the part of each line that another language
// reads (a fenced code block's text in the language its info string names,
// an HTML block as HTML, the front matter as YAML) from that language's
// scanner, whose state runs on from line to line while its block is open and
// starts afresh with each block.
//
// The range state: Markdown's own in the low kMarkdownStateBits bits; while a
// block another language reads is open, that language's state above them:
// itself where it fits in the 33 bits from bit 31 (bit 30 clear), else an
// interned stack that holds it (bit 30 set), so that the state stays a value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/fence_languages.h"
#include "scan/markdown_markup_scanner.h"

namespace varnel {

class TMarkdownScanner final : public TCustomScanner {
 public:
  // Token kinds: Markdown's own, then the held languages' from kInnerKinds
  // (TFenceLanguages' numbering).
  static constexpr int kInnerKinds = static_cast<int>(TMarkdownMarkupScanner::KindCount);

  TMarkdownScanner();

  static const TScannerClass& StaticClass();
  const TScannerClass& ClassType() const override { return StaticClass(); }
  // The page classes of the attributes that name none (HTML's, in an HTML
  // block) are HTML's, as on an HTML page; the others name their own.
  std::string_view ClassName() const override { return THTMLScanner::StaticClass().Name; }

  int AttributeCount() const override;
  TTokenAttributes* AttributeAt(int index) const override;
  TTokenAttributes* RoleAttribute(int role) const override { return markdown_.RoleAttribute(role); }
  void CopyFrom(const TPersistent* source) override;

  void StartLine(std::string_view line, int lineNumber) override;
  void NextToken() override;
  bool LineDone() const override { return lineDone_; }
  std::string_view TokenView() const override { return line_.substr(tokenPos_, tokenEnd_ - tokenPos_); }
  int TokenStart() const override { return static_cast<int>(tokenPos_); }
  int TokenKind() const override { return kind_; }
  TTokenAttributes* TokenAttribute() const override { return attribute_; }
  std::string KindName(int kind) const override;
  std::string RangeName(std::intptr_t range) const override;

  std::intptr_t RangeState() const override;
  void RestoreRange(std::intptr_t value) override;
  void ClearRange() override;

 private:
  // Makes the current token Markdown's, the held language's, or the line's
  // end, while Markdown reads.
  void Settle();
  // The same once the held language reads, with its scanner as its own type.
  template <class Inner>
  void SettleInner(const Inner& scanner);
  void EndLine();

  TMarkdownMarkupScanner markdown_;
  TFenceLanguages inner_;
  // The shell's state between commands, which a console block's lines end in
  // unless a command goes on.
  const std::intptr_t clearedShell_;
  std::string_view line_;
  int lineNumber_ = 0;
  // The language reading the rest of the line; None while Markdown reads.
  TFenceLanguage reading_ = TFenceLanguage::None;
  std::size_t tokenPos_ = 0;
  std::size_t tokenEnd_ = 0;
  int kind_ = 0;
  TTokenAttributes* attribute_ = nullptr;
  bool lineDone_ = true;
};

}  // namespace varnel
