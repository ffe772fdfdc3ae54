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
// ">" or the line's end, even inside a string or a comment. A script follows
// the tokenizer's escaped states: after "<!--" a "<script" starts a nested
// one, whose "</script" ends nothing, until "-->"; so
// <script><!-- document.write("<script>x()</script>"); --></script> is all
// script.
//
// The content of <textarea> and <title> is text with character references
// (the standard's RCDATA): tags inside it are text, up to its end tag.
//
// A quoted style="..." value is read as CSS declarations and a quoted on...="..."
// (an event handler) as JavaScript, up to the attribute's closing quote,
// across lines too. An unquoted value stays a value.
//
// The same reading, with a dialect, serves the single-file components of two
// frameworks (component_scanners.h): a script's "lang" picks JavaScript,
// TypeScript, JSX or TSX, a style's picks its style sheet language, and a
// template's another language than HTML keeps its content plain text. Their
// template expressions are read as JavaScript, or as TypeScript once a
// TypeScript script was met above them: a line's state cannot look ahead to a
// script below its template, and an expression rarely holds a type.
//   Vue: "{{ ... }}" in text, up to the first "}}", and the quoted values of
//        the directive attributes ("v-if", ":prop", "@event", "#slot").
//   Svelte: "{...}" in text, a block's "{#if ...}", "{:else}", "{/if}",
//        "{@html ...}"..., an attribute's value "={...}" and a "{name}" or
//        "{...spread}" attribute, and "{...}" inside a quoted value; each up
//        to its matching "}", strings on the line skipped.
// A capitalised tag name is a component's: an Identifier.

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
  RcData = 5,      // the content of <textarea> or <title>: text and references
  StyleAttribute = 6,   // a quoted style attribute's value: CSS declarations
  ScriptAttribute = 7,  // a quoted event handler attribute's value: JavaScript
  Interpolation = 8,    // a component's expression in text
  ExpressionAttribute = 9,  // a component's expression as an attribute's value
  Token = 10,           // a token of its own among mark-up; never ends a line
  QuotedExpression = 11,  // a Svelte expression inside a quoted attribute value
};

enum class TComponentDialect : std::uint8_t { Html = 0, Vue = 1, Svelte = 2 };

class THTMLEmbeddingScanner : public TCustomScanner {
 public:
  // Token kinds: the HTML scanner's own, then the CSS scanner's from kCssKinds,
  // the JavaScript scanner's from kJsKinds and the JSON scanner's from
  // kJsonKinds, each its kind added.
  static constexpr int kCssKinds = static_cast<int>(THTMLScanner::KindCount);
  static constexpr int kJsKinds = kCssKinds + TEmbeddedLanguages::kJsKinds;
  static constexpr int kJsonKinds = kCssKinds + TEmbeddedLanguages::kJsonKinds;
  static constexpr std::size_t KindCount = kCssKinds + TEmbeddedLanguages::KindCount;

  explicit THTMLEmbeddingScanner(TComponentDialect dialect = TComponentDialect::Html);

  static const TScannerClass& StaticClass();
  const TScannerClass& ClassType() const override { return StaticClass(); }
  // Its page classes are plain HTML's ("html1-comment"), beside each embedded
  // language's own.
  std::string_view ClassName() const override { return THTMLScanner::StaticClass().Name; }

  // The scanners' attributes: HTML's, then CSS's, JavaScript's and JSON's
  // (and in a component TypeScript's, JSX's and TSX's).
  int AttributeCount() const final;
  TTokenAttributes* AttributeAt(int index) const final;
  TTokenAttributes* RoleAttribute(int role) const final { return html_.RoleAttribute(role); }
  void CopyFrom(const TPersistent* source) final;

  void StartLine(std::string_view line, int lineNumber) final;
  // In mark-up the HTML scanner's token is the current one, read through it
  // without a copy: this path is every default-looking page's.
  void NextToken() final {
    if (mode_ == TEmbeddedMode::Html && !enterContent_) {
      const THtmlRange before = html_.Range();
      html_.NextToken();
      AfterHtmlToken(before);
      return;
    }
    NextContentToken();
  }
  bool LineDone() const final { return mode_ == TEmbeddedMode::Html ? html_.LineDone() : lineDone_; }
  std::string_view TokenView() const final {
    return mode_ == TEmbeddedMode::Html ? html_.TokenView()
                                        : std::string_view(line_.data() + tokenPos_, tokenEnd_ - tokenPos_);
  }
  int TokenStart() const final {
    return mode_ == TEmbeddedMode::Html ? static_cast<int>(offset_) + html_.TokenStart()
                                        : static_cast<int>(tokenPos_);
  }
  int TokenKind() const final { return Kind(); }
  int Kind() const { return mode_ == TEmbeddedMode::Html ? static_cast<int>(html_.Kind()) : kind_; }
  TTokenAttributes* TokenAttribute() const final {
    return mode_ == TEmbeddedMode::Html ? html_.TokenAttribute() : attribute_;
  }
  std::string KindName(int kind) const final;
  std::string RangeName(std::intptr_t range) const final;

  // The layout is in html_embedding_scanner.cpp.
  std::intptr_t RangeState() const final;
  void RestoreRange(std::intptr_t value) final;
  void ClearRange() final;

 private:
  // Which start tag the scan is inside, and where in reading an attribute
  // that matters: a script's "type", a "style" or an event handler.
  enum class TOpenTag : std::uint8_t {
    None = 0,
    Style = 1,
    Script = 2,
    Textarea = 3,
    Title = 4,
    Other = 5,
    Template = 6,  // a component's
  };
  enum class TTypeAttribute : std::uint8_t {
    Other = 0,
    Name = 1,
    Equals = 2,
    StyleName = 3,
    StyleEquals = 4,
    EventName = 5,
    EventEquals = 6,
    LangName = 7,  // a component's script, style or template
    LangEquals = 8,
    DirectiveName = 9,  // a Vue directive
    DirectiveEquals = 10,
  };
  // Where a script stands among the tokenizer's escaped states.
  enum class TScriptEscape : std::uint8_t { None = 0, Escaped = 1, DoubleEscaped = 2 };

  // The next token where it is not the HTML scanner's next.
  void NextContentToken();
  // Notes what the HTML scanner's new token means, from its state before.
  void AfterHtmlToken(THtmlRange before) {
    if (tag_ != TOpenTag::None || before == THtmlRange::TagNameNext) {
      TrackTag(before);
    } else if (dialect_ != TComponentDialect::Html && html_.Kind() == THtmlTokenKind::Text) {
      TrackText();
    }
  }
  // A component's text: where an expression opens in it, the text before is
  // a token of its own and the expression follows.
  void TrackText();
  // Opens an expression in `mode` at `at`: its "{{" or "{" is the current token.
  void OpenExpression(std::size_t at, TEmbeddedMode mode);
  // Makes line_[from, end) the current token, of `kind`, in Token mode.
  void OwnToken(std::size_t from, std::size_t end, THtmlTokenKind kind);
  // The language of the content mode_ reads.
  TContentLanguage Language() const;
  // Where a Svelte expression's "}" is, depth_ counting the braces it opens.
  std::size_t BraceEnd(std::size_t from);
  // Whether the value read ends at its attribute's quote.
  bool QuoteEnds() const;
  // Makes the current token of the scanner of mode_ the current one, or, where
  // that scanner's part of the line is over, goes on with the next part.
  void Settle();
  // Makes the content's scanner's token the current one, after moving it on
  // where `next`; false, and nothing taken, where its part of the line is over.
  bool TakeContentToken(bool next);
  // Notes the tag names, "type" attributes and ">" that open a content.
  void TrackTag(THtmlRange before);
  void StartHtml(std::size_t from);
  void StartContent(std::size_t from);
  // Reads the content's part of the line from `from`, from the cleared state
  // of its language where `fresh`.
  void StartPart(std::size_t from, bool fresh);
  // Where the content that started before `from` ends on this line, or npos;
  // for a script, escape_ is left as the line's end leaves it.
  std::size_t ContentEnd(std::size_t from);
  std::size_t ScriptEnd(std::size_t from);
  // Whether `name` (lower case) starts at `at`, in any letter case, and ends
  // where the standard ends a tag name: white space, "/", ">" or the line's end.
  bool TagNameAt(std::size_t at, std::string_view name) const;
  // Starts the text of <textarea> or <title> from `from`: up to its next "<",
  // read by the HTML scanner as text, so that references stay references.
  void StartTextSegment(std::size_t from);
  // Opens a quoted attribute value in `mode`: its quote is the current token.
  void StartAttribute(TEmbeddedMode mode);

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
  bool atQuote_ = false;       // the current token is an attribute value's opening quote
  bool atLess_ = false;        // the current token is a "<" in text that ends nothing
  std::size_t segmentEnd_ = 0;  // in RcData, where the HTML scanner's text part ends
  char quote_ = '"';           // the quote that closes the attribute read
  TScriptEscape escape_ = TScriptEscape::None;
  TOpenTag text_ = TOpenTag::Textarea;  // in RcData and ScriptData, the element whose text it is
  TComponentDialect dialect_;
  TContentLanguage content_ = TContentLanguage::None;  // the language of a content
  bool typeScript_ = false;     // a component's script above was TypeScript
  bool atCloser_ = false;       // the current token closes an expression
  int depth_ = 0;               // the braces open in a Svelte expression
  std::size_t keywordEnd_ = std::string_view::npos;  // the end of a Svelte block's keyword to give next
  std::size_t pendingOpen_ = std::string_view::npos;  // an expression that opens after the current token
  TEmbeddedMode pendingMode_ = TEmbeddedMode::Interpolation;  // and its mode
  THtmlRange closerRange_ = THtmlRange::InText;  // where the mark-up goes on after a closing "}"
  TEmbeddedMode mode_ = TEmbeddedMode::Html;
  TOpenTag tag_ = TOpenTag::None;
  TTypeAttribute type_ = TTypeAttribute::Other;
  // The language of the script whose start tag is read; None: plain text.
  TContentLanguage script_ = TContentLanguage::JavaScript;
};

// Adds THTMLEmbeddingScanner to ScannerRegistry unless it is there.
void RegisterHtmlEmbeddingScannerModule();

}  // namespace varnel
