// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/html_embedding_scanner.h"

#include <cstring>
#include <memory>

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::EqualsIgnoringCase;

// ASCII white space as the HTML standard counts it.
constexpr bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The language a content of the mode is read in; None for mark-up and plain text.
TContentLanguage LanguageOf(TEmbeddedMode mode) {
  switch (mode) {
    case TEmbeddedMode::Css: return TContentLanguage::Css;
    case TEmbeddedMode::JavaScript: return TContentLanguage::JavaScript;
    case TEmbeddedMode::Json: return TContentLanguage::Json;
    default: return TContentLanguage::None;
  }
}

std::unique_ptr<TCustomScanner> CreateEmbeddingScanner() { return std::make_unique<THTMLEmbeddingScanner>(); }

// The range state:
//   bits 0-47   the active scanner's own state: the HTML scanner's in Html
//               mode, the content's language's in the others, 0 in ScriptData
//   bits 48-50  TEmbeddedMode
//   bits 51-52  in Html mode, the start tag being read (TOpenTag)
//   bits 53-54  in Html mode, where in its "type" attribute (TTypeAttribute)
//   bits 55-56  in Html mode, the language of the script read so far
// A content always starts from its language's cleared state, and mark-up
// after a content from the HTML scanner's InText, so nothing else is needed.
constexpr int kModeShift = kOwnRangeBits;
constexpr int kTagShift = kOwnRangeBits + 3;
constexpr int kTypeShift = kOwnRangeBits + 5;
constexpr int kScriptShift = kOwnRangeBits + 7;
constexpr std::uint64_t kOwnMask = (std::uint64_t{1} << kOwnRangeBits) - 1;

}  // namespace

const TScannerClass& THTMLEmbeddingScanner::StaticClass() {
  // No language name of its own: it is html with --embedded.
  static const TScannerClass kind{"THTMLEmbeddingScanner", &TCustomScanner::StaticClass(), &CreateEmbeddingScanner};
  return kind;
}

THTMLEmbeddingScanner::THTMLEmbeddingScanner() { ChangeDefaultFilter(html_.DefaultFilterValue()); }

int THTMLEmbeddingScanner::AttributeCount() const { return html_.AttributeCount() + contents_.AttributeCount(); }

TTokenAttributes* THTMLEmbeddingScanner::AttributeAt(int index) const {
  if (index < 0) return nullptr;
  if (index < html_.AttributeCount()) return html_.AttributeAt(index);
  return contents_.AttributeAt(index - html_.AttributeCount());
}

void THTMLEmbeddingScanner::CopyFrom(const TPersistent* source) {
  const auto* other = dynamic_cast<const THTMLEmbeddingScanner*>(source);
  if (!other) {
    TCustomScanner::CopyFrom(source);
    return;
  }
  // The languages share attribute names ("Comment"): each copies its own.
  html_.CopyFrom(&other->html_);
  contents_.CopyFrom(other->contents_);
  ChangeDefaultFilter(other->DefaultFilterValue());
  SetEnabled(other->Enabled());
}

std::string THTMLEmbeddingScanner::KindName(int kind) const {
  if (kind < 0 || kind >= static_cast<int>(KindCount)) return TCustomScanner::KindName(kind);
  if (kind >= kCssKinds) return contents_.KindName(kind - kCssKinds);
  return html_.KindName(kind);
}

std::string THTMLEmbeddingScanner::RangeName(std::intptr_t range) const {
  const auto bits = static_cast<std::uint64_t>(range);
  const std::uint64_t own = bits & kOwnMask;
  const auto mode = static_cast<TEmbeddedMode>((bits >> kModeShift) & 7);
  if (mode == TEmbeddedMode::ScriptData) return "ScriptData";
  if (mode != TEmbeddedMode::Html) {
    const TContentLanguage language = LanguageOf(mode);
    return language == TContentLanguage::None ? "Mode" + std::to_string(static_cast<int>(mode))
                                              : contents_.RangeName(language, own);
  }
  static constexpr std::string_view kTags[] = {"", " <style", " <script", " <Tag3"};
  static constexpr std::string_view kTypes[] = {"", " type", " type=", " Type3"};
  static constexpr std::string_view kScripts[] = {" (data)", " (Script1)", "", " (json)"};
  std::string name = html_.RangeName(static_cast<std::intptr_t>(own));
  name += kTags[(bits >> kTagShift) & 3];
  name += kTypes[(bits >> kTypeShift) & 3];
  if (((bits >> kTagShift) & 3) == static_cast<std::uint64_t>(TOpenTag::Script)) {
    name += kScripts[(bits >> kScriptShift) & 3];
  }
  return name;
}

std::intptr_t THTMLEmbeddingScanner::RangeState() const {
  std::uint64_t bits = static_cast<std::uint64_t>(mode_) << kModeShift;
  switch (mode_) {
    case TEmbeddedMode::Html:
      bits |= html_.PackedRange() & kOwnMask;
      if (tag_ != TOpenTag::None) {
        const TContentLanguage script = tag_ == TOpenTag::Script ? script_ : TContentLanguage::None;
        bits |= static_cast<std::uint64_t>(tag_) << kTagShift | static_cast<std::uint64_t>(type_) << kTypeShift |
                static_cast<std::uint64_t>(script) << kScriptShift;
      }
      break;
    case TEmbeddedMode::ScriptData: break;
    default: bits |= contents_.PackedRange(LanguageOf(mode_)) & kOwnMask; break;
  }
  return static_cast<std::intptr_t>(bits);
}

void THTMLEmbeddingScanner::RestoreRange(std::intptr_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  const std::uint64_t own = bits & kOwnMask;
  const auto mode = static_cast<std::uint8_t>((bits >> kModeShift) & 7);
  mode_ = mode <= static_cast<std::uint8_t>(TEmbeddedMode::Json) ? static_cast<TEmbeddedMode>(mode)
                                                                   : TEmbeddedMode::Html;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
  switch (mode_) {
    case TEmbeddedMode::Html: {
      html_.UnpackRange(own);
      const auto tag = static_cast<std::uint8_t>((bits >> kTagShift) & 3);
      const auto type = static_cast<std::uint8_t>((bits >> kTypeShift) & 3);
      const auto script = static_cast<TContentLanguage>((bits >> kScriptShift) & 3);
      if (tag <= static_cast<std::uint8_t>(TOpenTag::Script)) tag_ = static_cast<TOpenTag>(tag);
      if (tag_ != TOpenTag::None && type <= static_cast<std::uint8_t>(TTypeAttribute::Equals)) {
        type_ = static_cast<TTypeAttribute>(type);
      }
      if (tag_ == TOpenTag::Script && script != TContentLanguage::Css) script_ = script;
      break;
    }
    case TEmbeddedMode::ScriptData: break;
    default: contents_.UnpackRange(LanguageOf(mode_), own); break;
  }
}

void THTMLEmbeddingScanner::ClearRange() {
  html_.ClearRange();
  mode_ = TEmbeddedMode::Html;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
}

void THTMLEmbeddingScanner::StartLine(std::string_view line, int lineNumber) {
  // Nothing after a NUL reaches the page, whichever scanner reads the part.
  if (const void* nul = line.empty() ? nullptr : std::memchr(line.data(), 0, line.size())) {
    line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
  }
  line_ = line;
  lineNumber_ = lineNumber;
  enterContent_ = false;
  if (mode_ == TEmbeddedMode::Html) {
    StartHtml(0);
    return;
  }
  // A content going on from the line above: its scanner's state runs on.
  StartPart(0, false);
  Settle();
}

void THTMLEmbeddingScanner::NextContentToken() {
  if (enterContent_) {
    enterContent_ = false;
    const std::string_view close = html_.TokenView();
    StartContent(static_cast<std::size_t>(close.data() - line_.data()) + close.size());
  } else {
    if (mode_ == TEmbeddedMode::Html || lineDone_) return;  // NextToken reads mark-up itself
    if (mode_ == TEmbeddedMode::ScriptData) {
      dataDone_ = true;
    } else {
      contents_.Scanner(LanguageOf(mode_)).NextToken();
    }
  }
  Settle();
}

void THTMLEmbeddingScanner::StartHtml(std::size_t from) {
  mode_ = TEmbeddedMode::Html;
  offset_ = from;
  const THtmlRange before = html_.Range();
  html_.StartLine(line_.substr(from), lineNumber_);
  if (tag_ != TOpenTag::None || before == THtmlRange::TagNameNext) TrackTag(before);
}

void THTMLEmbeddingScanner::StartContent(std::size_t from) {
  mode_ = tag_ == TOpenTag::Style                   ? TEmbeddedMode::Css
          : script_ == TContentLanguage::JavaScript ? TEmbeddedMode::JavaScript
          : script_ == TContentLanguage::Json       ? TEmbeddedMode::Json
                                                    : TEmbeddedMode::ScriptData;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
  StartPart(from, true);
}

void THTMLEmbeddingScanner::StartPart(std::size_t from, bool fresh) {
  lineDone_ = false;
  dataDone_ = false;
  offset_ = from;
  contentEnd_ = ContentEnd(from);
  const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
  if (mode_ != TEmbeddedMode::ScriptData) {
    contents_.StartPart(LanguageOf(mode_), line_.substr(from, end - from), lineNumber_, fresh);
  }
}

void THTMLEmbeddingScanner::Settle() {
  for (;;) {
    if (mode_ == TEmbeddedMode::Html) return;  // the HTML scanner holds the token
    if (mode_ == TEmbeddedMode::ScriptData) {
      const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
      if (!dataDone_ && end > offset_) {
        tokenPos_ = offset_;
        tokenEnd_ = end;
        kind_ = static_cast<int>(THtmlTokenKind::Text);
        attribute_ = html_.TextAttri();
        return;
      }
    } else {
      const TContentLanguage language = LanguageOf(mode_);
      const TCustomScanner& inner = contents_.Scanner(language);
      if (!inner.LineDone()) {
        const std::string_view view = inner.TokenView();
        tokenPos_ = static_cast<std::size_t>(view.data() - line_.data());
        tokenEnd_ = tokenPos_ + view.size();
        kind_ = kCssKinds + TEmbeddedLanguages::KindBase(language) + inner.TokenKind();
        attribute_ = inner.TokenAttribute();
        return;
      }
    }
    // This line's part of the content is over.
    if (contentEnd_ == std::string_view::npos) {
      lineDone_ = true;
      kind_ = static_cast<int>(THtmlTokenKind::LineEnd);
      attribute_ = nullptr;
      tokenPos_ = tokenEnd_ = line_.size();
      return;
    }
    html_.RestoreRange(static_cast<std::intptr_t>(THtmlRange::InText));
    StartHtml(contentEnd_);
  }
}

// Reads the HTML token just made current, knowing the HTML scanner's state
// before it: a tag name right after "<" names the tag, "type" "=" value in a
// script's start tag tells its language, and the ">" that ends a <style> or
// <script> start tag opens the content.
void THTMLEmbeddingScanner::TrackTag(THtmlRange before) {
  const THtmlTokenKind kind = html_.Kind();
  if (kind == THtmlTokenKind::Space || kind == THtmlTokenKind::LineEnd) return;
  if (before == THtmlRange::TagNameNext && kind != THtmlTokenKind::Symbol) {
    // The name must end where the HTML standard ends a tag name: "<script-x>"
    // is another element.
    // A "/" after the name is the self-closing flag, which these tags ignore.
    std::string_view name = html_.TokenView();
    const auto end = static_cast<std::size_t>(name.data() - line_.data()) + name.size();
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    const bool whole = end == line_.size() || IsHtmlSpace(line_[end]) || line_[end] == '/' || line_[end] == '>';
    tag_ = !whole                               ? TOpenTag::None
           : EqualsIgnoringCase(name, "style")  ? TOpenTag::Style
           : EqualsIgnoringCase(name, "script") ? TOpenTag::Script
                                                : TOpenTag::None;
    type_ = TTypeAttribute::Other;
    script_ = TContentLanguage::JavaScript;
    return;
  }
  if (tag_ == TOpenTag::None) return;
  const TTypeAttribute type = type_;
  type_ = TTypeAttribute::Other;
  switch (kind) {
    case THtmlTokenKind::Identifier:
      if (tag_ == TOpenTag::Script && before == THtmlRange::InTag && EqualsIgnoringCase(html_.TokenView(), "type")) {
        type_ = TTypeAttribute::Name;
      }
      break;
    case THtmlTokenKind::Symbol:
      if (html_.TokenView() == "=") {
        if (type == TTypeAttribute::Name) type_ = TTypeAttribute::Equals;
      } else if (html_.TokenView() == ">") {
        enterContent_ = true;
      } else {
        tag_ = TOpenTag::None;  // "<": another tag starts
      }
      break;
    case THtmlTokenKind::Value:
      if (type == TTypeAttribute::Equals) script_ = ScriptLanguage(html_.TokenView());
      break;
    default: break;
  }
}

std::size_t THTMLEmbeddingScanner::ContentEnd(std::size_t from) const {
  const std::string_view name = mode_ == TEmbeddedMode::Css ? "style" : "script";
  std::size_t at = from;
  while ((at = line_.find("</", at)) != std::string_view::npos) {
    const std::size_t after = at + 2 + name.size();
    if (after <= line_.size() && EqualsIgnoringCase(line_.substr(at + 2, name.size()), name) &&
        (after == line_.size() || IsHtmlSpace(line_[after]) || line_[after] == '/' || line_[after] == '>')) {
      return at;
    }
    at += 2;
  }
  return std::string_view::npos;
}

void RegisterHtmlEmbeddingScannerModule() { ScannerRegistry().Add(THTMLEmbeddingScanner::StaticClass()); }

}  // namespace varnel
