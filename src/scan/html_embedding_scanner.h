// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HTML with the languages it embeds: reads a page as the HTML scanner does,
// and hands the content of <style> to the CSS scanner and the content of a
// JavaScript or JSON <script> (an import map, linked data) to the JavaScript
// or JSON scanner. The tags, and everything outside those contents, give the
// HTML scanner's tokens exactly.
//
// A content ends where the HTML standard's tokenizer ends it: at the first
// "</style" or "</script", in any letter case, followed by white space, "/",
// ">" or the line's end, even inside a string or a comment. The standard's
// double-escaped script state ("<!--" then "<script" inside a script, after
// which "</script>" ends nothing until "-->") is not followed: such a script
// ends at its first "</script", as most pages expect anyway.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/embedded_languages.h"
#include "scan/html_scanner.h"
#include "scan/scanner_base.h"

namespace varnel {

// What the scan is reading: mark-up, or a content in another language.
enum class TEmbeddedMode : std::uint8_t {
  Html = 0,
  Css = 1,         // the content of <style>
  JavaScript = 2,  // the content of a script that is JavaScript
  ScriptData = 3,  // the content of a script of another type: plain text
  Json = 4,        // the content of a script that is JSON
};

class THTMLEmbeddingScanner final : public TCustomScanner {
 public:
  // Token kinds: the HTML scanner's own, then the CSS scanner's from kCssKinds,
  // the JavaScript scanner's from kJsKinds and the JSON scanner's from
  // kJsonKinds, each its kind added.
  static constexpr int kCssKinds = static_cast<int>(THTMLScanner::KindCount);
  static constexpr int kJsKinds = kCssKinds + TEmbeddedLanguages::kJsKinds;
  static constexpr int kJsonKinds = kCssKinds + TEmbeddedLanguages::kJsonKinds;
  static constexpr std::size_t KindCount = kCssKinds + TEmbeddedLanguages::KindCount;

  THTMLEmbeddingScanner();

  static const TScannerClass& StaticClass();
  const TScannerClass& ClassType() const override { return StaticClass(); }
  // Its page classes are plain HTML's ("html1-comment"), beside each embedded
  // language's own.
  std::string_view ClassName() const override { return THTMLScanner::StaticClass().Name; }

  // The scanners' attributes: HTML's, then CSS's, JavaScript's and JSON's.
  int AttributeCount() const override;
  TTokenAttributes* AttributeAt(int index) const override;
  TTokenAttributes* RoleAttribute(int role) const override { return html_.RoleAttribute(role); }
  void CopyFrom(const TPersistent* source) override;

  void StartLine(std::string_view line, int lineNumber) override;
  // In mark-up the HTML scanner's token is the current one, read through it
  // without a copy: this path is every default-looking page's.
  void NextToken() override {
    if (mode_ == TEmbeddedMode::Html && !enterContent_) {
      const THtmlRange before = html_.Range();
      html_.NextToken();
      if (tag_ != TOpenTag::None || before == THtmlRange::TagNameNext) TrackTag(before);
      return;
    }
    NextContentToken();
  }
  bool LineDone() const override { return mode_ == TEmbeddedMode::Html ? html_.LineDone() : lineDone_; }
  std::string_view TokenView() const override {
    return mode_ == TEmbeddedMode::Html ? html_.TokenView()
                                        : std::string_view(line_.data() + tokenPos_, tokenEnd_ - tokenPos_);
  }
  int TokenStart() const override {
    return mode_ == TEmbeddedMode::Html ? static_cast<int>(offset_) + html_.TokenStart()
                                        : static_cast<int>(tokenPos_);
  }
  int TokenKind() const override { return Kind(); }
  int Kind() const { return mode_ == TEmbeddedMode::Html ? static_cast<int>(html_.Kind()) : kind_; }
  TTokenAttributes* TokenAttribute() const override {
    return mode_ == TEmbeddedMode::Html ? html_.TokenAttribute() : attribute_;
  }
  std::string KindName(int kind) const override;
  std::string RangeName(std::intptr_t range) const override;

  // The layout is in html_embedding_scanner.cpp.
  std::intptr_t RangeState() const override;
  void RestoreRange(std::intptr_t value) override;
  void ClearRange() override;

 private:
  // Which start tag the scan is inside, and where in reading its "type".
  enum class TOpenTag : std::uint8_t { None = 0, Style = 1, Script = 2 };
  enum class TTypeAttribute : std::uint8_t { Other = 0, Name = 1, Equals = 2 };

  // The next token where it is not the HTML scanner's next.
  void NextContentToken();
  // Makes the current token of the scanner of mode_ the current one, or, where
  // that scanner's part of the line is over, goes on with the next part.
  void Settle();
  // Notes the tag names, "type" attributes and ">" that open a content.
  void TrackTag(THtmlRange before);
  void StartHtml(std::size_t from);
  void StartContent(std::size_t from);
  // Reads the content's part of the line from `from`, from the cleared state
  // of its language where `fresh`.
  void StartPart(std::size_t from, bool fresh);
  // Where the content that started before `from` ends on this line, or npos.
  std::size_t ContentEnd(std::size_t from) const;

  THTMLScanner html_;
  TEmbeddedLanguages contents_;
  std::string_view line_;
  int lineNumber_ = 0;
  std::size_t offset_ = 0;      // where the part the active scanner reads starts
  std::size_t contentEnd_ = 0;  // where the content ends on this line, or npos
  // The current token in a content (in mark-up the HTML scanner holds it).
  std::size_t tokenPos_ = 0;
  std::size_t tokenEnd_ = 0;
  int kind_ = static_cast<int>(THtmlTokenKind::LineEnd);
  TTokenAttributes* attribute_ = nullptr;
  bool lineDone_ = true;
  bool dataDone_ = false;     // the script data of this line was given
  bool enterContent_ = false;  // the current token is the ">" before a content
  TEmbeddedMode mode_ = TEmbeddedMode::Html;
  TOpenTag tag_ = TOpenTag::None;
  TTypeAttribute type_ = TTypeAttribute::Other;
  // The language of the script whose start tag is read; None: plain text.
  TContentLanguage script_ = TContentLanguage::JavaScript;
};

// Adds THTMLEmbeddingScanner to ScannerRegistry unless it is there.
void RegisterHtmlEmbeddingScannerModule();

}  // namespace varnel
