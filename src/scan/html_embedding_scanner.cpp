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

// Whether a script whose type attribute holds `value` (as the HTML scanner
// gives it, quotes included) is JavaScript: an empty type, a JavaScript MIME
// type or "module", letter case ignored (the HTML standard, "prepare the
// script element"). A value the line cut short is none of them.
bool IsJavaScriptType(std::string_view value) {
  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
    if (value.size() < 2 || value.back() != value.front()) return false;
    value = value.substr(1, value.size() - 2);
  }
  while (!value.empty() && IsHtmlSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsHtmlSpace(value.back())) value.remove_suffix(1);
  if (value.empty()) return true;
  static constexpr std::string_view kTypes[] = {
      "module",
      "text/javascript",
      "application/javascript",
      "text/ecmascript",
      "application/ecmascript",
      "application/x-javascript",
      "application/x-ecmascript",
      "text/x-javascript",
      "text/x-ecmascript",
      "text/javascript1.0",
      "text/javascript1.1",
      "text/javascript1.2",
      "text/javascript1.3",
      "text/javascript1.4",
      "text/javascript1.5",
      "text/jscript",
      "text/livescript",
  };
  for (const std::string_view type : kTypes) {
    if (EqualsIgnoringCase(value, type)) return true;
  }
  return false;
}

std::unique_ptr<TCustomScanner> CreateEmbeddingScanner() { return std::make_unique<THTMLEmbeddingScanner>(); }

// The range state:
//   bits 0-47   the active scanner's own state: the HTML scanner's in Html
//               mode, the CSS or JavaScript scanner's in theirs, 0 in ScriptData
//   bits 48-49  TEmbeddedMode
//   bits 50-51  in Html mode, the start tag being read (TOpenTag)
//   bits 52-53  in Html mode, where in its "type" attribute (TTypeAttribute)
//   bit  54     in Html mode, whether the script read so far is JavaScript
// A content always starts from its language's cleared state, and mark-up
// after a content from the HTML scanner's InText, so nothing else is needed.
constexpr int kModeShift = kOwnRangeBits;
constexpr int kTagShift = kOwnRangeBits + 2;
constexpr int kTypeShift = kOwnRangeBits + 4;
constexpr int kJavaScriptShift = kOwnRangeBits + 6;
constexpr std::uint64_t kOwnMask = (std::uint64_t{1} << kOwnRangeBits) - 1;

}  // namespace

const TScannerClass& THTMLEmbeddingScanner::StaticClass() {
  // No language name of its own: it is html with --embedded.
  static const TScannerClass kind{"THTMLEmbeddingScanner", &TCustomScanner::StaticClass(), &CreateEmbeddingScanner};
  return kind;
}

THTMLEmbeddingScanner::THTMLEmbeddingScanner() { ChangeDefaultFilter(html_.DefaultFilterValue()); }

int THTMLEmbeddingScanner::AttributeCount() const {
  return html_.AttributeCount() + css_.AttributeCount() + js_.AttributeCount();
}

TTokenAttributes* THTMLEmbeddingScanner::AttributeAt(int index) const {
  if (index < 0) return nullptr;
  if (index < html_.AttributeCount()) return html_.AttributeAt(index);
  index -= html_.AttributeCount();
  if (index < css_.AttributeCount()) return css_.AttributeAt(index);
  return js_.AttributeAt(index - css_.AttributeCount());
}

void THTMLEmbeddingScanner::CopyFrom(const TPersistent* source) {
  const auto* other = dynamic_cast<const THTMLEmbeddingScanner*>(source);
  if (!other) {
    TCustomScanner::CopyFrom(source);
    return;
  }
  // The languages share attribute names ("Comment"): each copies its own.
  html_.CopyFrom(&other->html_);
  css_.CopyFrom(&other->css_);
  js_.CopyFrom(&other->js_);
  ChangeDefaultFilter(other->DefaultFilterValue());
  SetEnabled(other->Enabled());
}

std::string THTMLEmbeddingScanner::KindName(int kind) const {
  if (kind < 0 || kind >= static_cast<int>(KindCount)) return TCustomScanner::KindName(kind);
  if (kind >= kJsKinds) return "JS" + js_.KindName(kind - kJsKinds);
  if (kind >= kCssKinds) return "CSS" + css_.KindName(kind - kCssKinds);
  return html_.KindName(kind);
}

std::string THTMLEmbeddingScanner::RangeName(std::intptr_t range) const {
  const auto bits = static_cast<std::uint64_t>(range);
  const auto own = static_cast<std::intptr_t>(bits & kOwnMask);
  switch (static_cast<TEmbeddedMode>((bits >> kModeShift) & 3)) {
    case TEmbeddedMode::Css: return "CSS " + css_.RangeName(own);
    case TEmbeddedMode::JavaScript: return "JS " + js_.RangeName(own);
    case TEmbeddedMode::ScriptData: return "ScriptData";
    case TEmbeddedMode::Html: break;
  }
  static constexpr std::string_view kTags[] = {"", " <style", " <script", " <Tag3"};
  static constexpr std::string_view kTypes[] = {"", " type", " type=", " Type3"};
  std::string name = html_.RangeName(own);
  name += kTags[(bits >> kTagShift) & 3];
  name += kTypes[(bits >> kTypeShift) & 3];
  if (((bits >> kTagShift) & 3) == static_cast<std::uint64_t>(TOpenTag::Script) &&
      ((bits >> kJavaScriptShift) & 1) == 0) {
    name += " (data)";
  }
  return name;
}

std::intptr_t THTMLEmbeddingScanner::RangeState() const {
  std::uint64_t bits = static_cast<std::uint64_t>(mode_) << kModeShift;
  switch (mode_) {
    case TEmbeddedMode::Html:
      bits |= html_.PackedRange() & kOwnMask;
      if (tag_ != TOpenTag::None) {
        bits |= static_cast<std::uint64_t>(tag_) << kTagShift | static_cast<std::uint64_t>(type_) << kTypeShift |
                static_cast<std::uint64_t>(scriptIsJavaScript_ && tag_ == TOpenTag::Script) << kJavaScriptShift;
      }
      break;
    case TEmbeddedMode::Css: bits |= css_.PackedRange() & kOwnMask; break;
    case TEmbeddedMode::JavaScript: bits |= js_.PackedRange() & kOwnMask; break;
    case TEmbeddedMode::ScriptData: break;
  }
  return static_cast<std::intptr_t>(bits);
}

void THTMLEmbeddingScanner::RestoreRange(std::intptr_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  const auto own = static_cast<std::intptr_t>(bits & kOwnMask);
  mode_ = static_cast<TEmbeddedMode>((bits >> kModeShift) & 3);
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  scriptIsJavaScript_ = true;
  switch (mode_) {
    case TEmbeddedMode::Html: {
      html_.UnpackRange(static_cast<std::uint64_t>(own));
      const auto tag = static_cast<std::uint8_t>((bits >> kTagShift) & 3);
      const auto type = static_cast<std::uint8_t>((bits >> kTypeShift) & 3);
      if (tag <= static_cast<std::uint8_t>(TOpenTag::Script)) tag_ = static_cast<TOpenTag>(tag);
      if (tag_ != TOpenTag::None && type <= static_cast<std::uint8_t>(TTypeAttribute::Equals)) {
        type_ = static_cast<TTypeAttribute>(type);
      }
      scriptIsJavaScript_ = tag_ != TOpenTag::Script || ((bits >> kJavaScriptShift) & 1) != 0;
      break;
    }
    case TEmbeddedMode::Css: css_.UnpackRange(static_cast<std::uint64_t>(own)); break;
    case TEmbeddedMode::JavaScript: js_.UnpackRange(static_cast<std::uint64_t>(own)); break;
    case TEmbeddedMode::ScriptData: break;
  }
}

void THTMLEmbeddingScanner::ClearRange() {
  html_.ClearRange();
  mode_ = TEmbeddedMode::Html;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  scriptIsJavaScript_ = true;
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
  lineDone_ = false;
  dataDone_ = false;
  offset_ = 0;
  contentEnd_ = ContentEnd(0);
  const std::string_view part = line_.substr(0, contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_);
  if (mode_ == TEmbeddedMode::Css) css_.StartLine(part, lineNumber_);
  if (mode_ == TEmbeddedMode::JavaScript) js_.StartLine(part, lineNumber_);
  Settle();
}

void THTMLEmbeddingScanner::NextContentToken() {
  if (enterContent_) {
    enterContent_ = false;
    const std::string_view close = html_.TokenView();
    StartContent(static_cast<std::size_t>(close.data() - line_.data()) + close.size());
  } else {
    switch (mode_) {
      case TEmbeddedMode::Html: return;  // NextToken reads mark-up itself
      case TEmbeddedMode::Css:
        if (lineDone_) return;
        css_.NextToken();
        break;
      case TEmbeddedMode::JavaScript:
        if (lineDone_) return;
        js_.NextToken();
        break;
      case TEmbeddedMode::ScriptData:
        if (lineDone_) return;
        dataDone_ = true;
        break;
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
  mode_ = tag_ == TOpenTag::Style  ? TEmbeddedMode::Css
          : scriptIsJavaScript_ ? TEmbeddedMode::JavaScript
                                : TEmbeddedMode::ScriptData;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  scriptIsJavaScript_ = true;
  lineDone_ = false;
  dataDone_ = false;
  offset_ = from;
  contentEnd_ = ContentEnd(from);
  const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
  const std::string_view part = line_.substr(from, end - from);
  if (mode_ == TEmbeddedMode::Css) {
    css_.ClearRange();
    css_.StartLine(part, lineNumber_);
  } else if (mode_ == TEmbeddedMode::JavaScript) {
    js_.ClearRange();
    js_.StartLine(part, lineNumber_);
  }
}

void THTMLEmbeddingScanner::Settle() {
  for (;;) {
    const TCustomScanner* inner = nullptr;
    int base = 0;
    switch (mode_) {
      case TEmbeddedMode::Html: return;  // the HTML scanner holds the token
      case TEmbeddedMode::Css:
        inner = &css_;
        base = kCssKinds;
        break;
      case TEmbeddedMode::JavaScript:
        inner = &js_;
        base = kJsKinds;
        break;
      case TEmbeddedMode::ScriptData: {
        const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
        if (!dataDone_ && end > offset_) {
          tokenPos_ = offset_;
          tokenEnd_ = end;
          kind_ = static_cast<int>(THtmlTokenKind::Text);
          attribute_ = html_.TextAttri();
          return;
        }
        break;
      }
    }
    if (inner && !inner->LineDone()) {
      const std::string_view view = inner->TokenView();
      tokenPos_ = static_cast<std::size_t>(view.data() - line_.data());
      tokenEnd_ = tokenPos_ + view.size();
      kind_ = base + inner->TokenKind();
      attribute_ = inner->TokenAttribute();
      return;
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
    scriptIsJavaScript_ = true;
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
      if (type == TTypeAttribute::Equals) scriptIsJavaScript_ = IsJavaScriptType(html_.TokenView());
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
