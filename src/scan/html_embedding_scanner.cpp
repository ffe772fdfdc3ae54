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
    case TEmbeddedMode::StyleAttribute: return TContentLanguage::Css;
    case TEmbeddedMode::ScriptAttribute: return TContentLanguage::JavaScript;
    default: return TContentLanguage::None;
  }
}

std::unique_ptr<TCustomScanner> CreateEmbeddingScanner() { return std::make_unique<THTMLEmbeddingScanner>(); }

// The range state:
//   bits 0-47   the active scanner's own state: the HTML scanner's in Html
//               mode, the content's language's in the others, 0 in ScriptData
//               and RcData
//   bits 48-51  TEmbeddedMode
//   bits 52-54  in Html mode and in an attribute's value, the start tag being
//               read (TOpenTag); in RcData, the element whose text it is
//   bits 55-57  in Html mode, where in an attribute (TTypeAttribute)
//   bits 58-59  in Html mode and in an attribute's value, the language of
//               the script read so far
//   bit  60     in an attribute's value, its quote is an apostrophe
//   bits 61-62  in a script, its escaped state (TScriptEscape)
// A content always starts from its language's cleared state, and mark-up
// after a content from the HTML scanner's InText, so nothing else is needed.
constexpr int kModeShift = kOwnRangeBits;
constexpr int kTagShift = kOwnRangeBits + 4;
constexpr int kTypeShift = kOwnRangeBits + 7;
constexpr int kScriptShift = kOwnRangeBits + 10;
constexpr int kQuoteShift = kOwnRangeBits + 12;
constexpr int kEscapeShift = kOwnRangeBits + 13;
constexpr std::uint64_t kOwnMask = (std::uint64_t{1} << kOwnRangeBits) - 1;

constexpr bool IsScriptMode(TEmbeddedMode mode) {
  return mode == TEmbeddedMode::JavaScript || mode == TEmbeddedMode::ScriptData || mode == TEmbeddedMode::Json;
}

constexpr bool IsAttributeMode(TEmbeddedMode mode) {
  return mode == TEmbeddedMode::StyleAttribute || mode == TEmbeddedMode::ScriptAttribute;
}

// The CSS scanner's state inside a declaration block, where a style
// attribute's value starts.
const std::uint64_t kDeclarationsRange = [] {
  TCssState state;
  state.depth = 1;
  state.levels = static_cast<std::uint32_t>(TCssBlock::Declarations);
  state.innermost = TCssBlock::Declarations;
  return TCssLanguage::kStateFields.Pack(state);
}();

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
  const auto mode = static_cast<TEmbeddedMode>((bits >> kModeShift) & 15);
  static constexpr std::string_view kTags[] = {"", " <style", " <script", " <textarea", " <title", "", "", ""};
  static constexpr std::string_view kEscapes[] = {"", " escaped", " double-escaped", " Escape3"};
  const std::string_view escape = kEscapes[(bits >> kEscapeShift) & 3];
  if (mode == TEmbeddedMode::ScriptData) return "ScriptData" + std::string(escape);
  if (mode == TEmbeddedMode::RcData) return "RcData" + std::string(kTags[(bits >> kTagShift) & 7]);
  if (mode != TEmbeddedMode::Html) {
    const TContentLanguage language = LanguageOf(mode);
    if (language == TContentLanguage::None) return "Mode" + std::to_string(static_cast<int>(mode));
    std::string name = contents_.RangeName(language, own);
    if (IsScriptMode(mode)) name += escape;
    if (IsAttributeMode(mode)) name += (bits >> kQuoteShift) & 1 ? " in '" : " in \"";
    return name;
  }
  static constexpr std::string_view kTypes[] = {"", " type", " type=", " style", " style=", " on", " on=", " Type7"};
  static constexpr std::string_view kScripts[] = {" (data)", " (Script1)", "", " (json)"};
  std::string name = html_.RangeName(static_cast<std::intptr_t>(own));
  name += kTags[(bits >> kTagShift) & 7];
  name += kTypes[(bits >> kTypeShift) & 7];
  if (((bits >> kTagShift) & 7) == static_cast<std::uint64_t>(TOpenTag::Script)) {
    name += kScripts[(bits >> kScriptShift) & 3];
  }
  return name;
}

std::intptr_t THTMLEmbeddingScanner::RangeState() const {
  std::uint64_t bits = static_cast<std::uint64_t>(mode_) << kModeShift;
  const auto openTag = [&] {
    if (tag_ == TOpenTag::None) return;
    const TContentLanguage script = tag_ == TOpenTag::Script ? script_ : TContentLanguage::None;
    bits |= static_cast<std::uint64_t>(tag_) << kTagShift | static_cast<std::uint64_t>(script) << kScriptShift;
  };
  switch (mode_) {
    case TEmbeddedMode::Html:
      bits |= html_.PackedRange() & kOwnMask;
      openTag();
      if (tag_ != TOpenTag::None) bits |= static_cast<std::uint64_t>(type_) << kTypeShift;
      break;
    case TEmbeddedMode::ScriptData: break;
    case TEmbeddedMode::RcData: bits |= static_cast<std::uint64_t>(text_) << kTagShift; break;
    default: bits |= contents_.PackedRange(LanguageOf(mode_)) & kOwnMask; break;
  }
  if (IsScriptMode(mode_)) bits |= static_cast<std::uint64_t>(escape_) << kEscapeShift;
  if (IsAttributeMode(mode_)) {
    openTag();
    if (quote_ == '\'') bits |= std::uint64_t{1} << kQuoteShift;
  }
  return static_cast<std::intptr_t>(bits);
}

void THTMLEmbeddingScanner::RestoreRange(std::intptr_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  const std::uint64_t own = bits & kOwnMask;
  const auto mode = static_cast<std::uint8_t>((bits >> kModeShift) & 15);
  mode_ = mode <= static_cast<std::uint8_t>(TEmbeddedMode::ScriptAttribute) ? static_cast<TEmbeddedMode>(mode)
                                                                              : TEmbeddedMode::Html;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
  escape_ = TScriptEscape::None;
  quote_ = '"';
  text_ = TOpenTag::Textarea;
  const auto tag = static_cast<std::uint8_t>((bits >> kTagShift) & 7);
  const auto readTag = [&] {
    const auto script = static_cast<TContentLanguage>((bits >> kScriptShift) & 3);
    if (tag <= static_cast<std::uint8_t>(TOpenTag::Other)) tag_ = static_cast<TOpenTag>(tag);
    if (tag_ == TOpenTag::Script && script != TContentLanguage::Css) script_ = script;
  };
  switch (mode_) {
    case TEmbeddedMode::Html: {
      html_.UnpackRange(own);
      readTag();
      const auto type = static_cast<std::uint8_t>((bits >> kTypeShift) & 7);
      if (tag_ != TOpenTag::None && type <= static_cast<std::uint8_t>(TTypeAttribute::EventEquals)) {
        type_ = static_cast<TTypeAttribute>(type);
      }
      break;
    }
    case TEmbeddedMode::ScriptData: break;
    case TEmbeddedMode::RcData:
      if (tag == static_cast<std::uint8_t>(TOpenTag::Title)) text_ = TOpenTag::Title;
      break;
    default: contents_.UnpackRange(LanguageOf(mode_), own); break;
  }
  if (IsScriptMode(mode_)) {
    const auto escape = static_cast<std::uint8_t>((bits >> kEscapeShift) & 3);
    if (escape <= static_cast<std::uint8_t>(TScriptEscape::DoubleEscaped)) escape_ = static_cast<TScriptEscape>(escape);
  }
  if (IsAttributeMode(mode_)) {
    readTag();
    if ((bits >> kQuoteShift) & 1) quote_ = '\'';
  }
}

void THTMLEmbeddingScanner::ClearRange() {
  html_.ClearRange();
  mode_ = TEmbeddedMode::Html;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
  escape_ = TScriptEscape::None;
}

void THTMLEmbeddingScanner::StartLine(std::string_view line, int lineNumber) {
  // Nothing after a NUL reaches the page, whichever scanner reads the part.
  if (const void* nul = line.empty() ? nullptr : std::memchr(line.data(), 0, line.size())) {
    line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
  }
  line_ = line;
  lineNumber_ = lineNumber;
  enterContent_ = false;
  atQuote_ = false;
  atLess_ = false;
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
  } else if (atQuote_) {
    atQuote_ = false;
    StartPart(tokenEnd_, true);
  } else {
    if (mode_ == TEmbeddedMode::Html || lineDone_) return;  // NextToken reads mark-up itself
    if (mode_ == TEmbeddedMode::ScriptData) {
      dataDone_ = true;
    } else if (mode_ == TEmbeddedMode::RcData) {
      if (atLess_) {
        atLess_ = false;
        StartTextSegment(tokenEnd_);
      } else {
        html_.NextToken();
      }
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
  text_ = tag_;
  mode_ = tag_ == TOpenTag::Style                            ? TEmbeddedMode::Css
          : tag_ == TOpenTag::Textarea || tag_ == TOpenTag::Title ? TEmbeddedMode::RcData
          : script_ == TContentLanguage::JavaScript          ? TEmbeddedMode::JavaScript
          : script_ == TContentLanguage::Json                ? TEmbeddedMode::Json
                                                             : TEmbeddedMode::ScriptData;
  escape_ = TScriptEscape::None;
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
  if (mode_ == TEmbeddedMode::RcData) {
    StartTextSegment(from);
  } else if (mode_ != TEmbeddedMode::ScriptData) {
    if (fresh && mode_ == TEmbeddedMode::StyleAttribute) {
      contents_.UnpackRange(TContentLanguage::Css, kDeclarationsRange);
      fresh = false;
    }
    contents_.StartPart(LanguageOf(mode_), line_.substr(from, end - from), lineNumber_, fresh);
  }
}

void THTMLEmbeddingScanner::StartTextSegment(std::size_t from) {
  const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
  const std::size_t less = line_.substr(0, end).find('<', from);
  segmentEnd_ = less == std::string_view::npos ? end : less;
  offset_ = from;
  html_.RestoreRange(static_cast<std::intptr_t>(THtmlRange::InText));
  html_.StartLine(line_.substr(from, segmentEnd_ - from), lineNumber_);
}

void THTMLEmbeddingScanner::StartAttribute(TEmbeddedMode mode) {
  const std::string_view value = html_.TokenView();
  quote_ = value.front();
  mode_ = mode;
  atQuote_ = true;
  lineDone_ = false;
  tokenPos_ = static_cast<std::size_t>(value.data() - line_.data());
  tokenEnd_ = tokenPos_ + 1;
  kind_ = static_cast<int>(THtmlTokenKind::Value);
  attribute_ = html_.ValueAttri();
}

void THTMLEmbeddingScanner::Settle() {
  for (;;) {
    if (mode_ == TEmbeddedMode::Html) return;  // the HTML scanner holds the token
    if (mode_ == TEmbeddedMode::RcData) {
      if (!html_.LineDone()) {
        const std::string_view view = html_.TokenView();
        tokenPos_ = static_cast<std::size_t>(view.data() - line_.data());
        tokenEnd_ = tokenPos_ + view.size();
        kind_ = html_.TokenKind();
        attribute_ = html_.TokenAttribute();
        return;
      }
      const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
      if (segmentEnd_ < end) {  // a "<" that ends nothing is text
        atLess_ = true;
        tokenPos_ = segmentEnd_;
        tokenEnd_ = segmentEnd_ + 1;
        kind_ = static_cast<int>(THtmlTokenKind::Text);
        attribute_ = html_.TextAttri();
        return;
      }
    } else if (mode_ == TEmbeddedMode::ScriptData) {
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
    if (IsAttributeMode(mode_)) {
      // The HTML scanner reads the closing quote, and the tag goes on.
      html_.RestoreRange(static_cast<std::intptr_t>(quote_ == '"' ? THtmlRange::InDoubleQuoted
                                                                 : THtmlRange::InSingleQuoted));
      type_ = TTypeAttribute::Other;
    } else {
      html_.RestoreRange(static_cast<std::intptr_t>(THtmlRange::InText));
    }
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
    tag_ = !whole                                 ? TOpenTag::Other
           : EqualsIgnoringCase(name, "style")    ? TOpenTag::Style
           : EqualsIgnoringCase(name, "script")   ? TOpenTag::Script
           : EqualsIgnoringCase(name, "textarea") ? TOpenTag::Textarea
           : EqualsIgnoringCase(name, "title")    ? TOpenTag::Title
                                                  : TOpenTag::Other;
    type_ = TTypeAttribute::Other;
    script_ = TContentLanguage::JavaScript;
    return;
  }
  if (tag_ == TOpenTag::None) return;
  const TTypeAttribute type = type_;
  type_ = TTypeAttribute::Other;
  switch (kind) {
    case THtmlTokenKind::Identifier: {
      if (before != THtmlRange::InTag) break;
      const std::string_view name = html_.TokenView();
      if (tag_ == TOpenTag::Script && EqualsIgnoringCase(name, "type")) {
        type_ = TTypeAttribute::Name;
      } else if (EqualsIgnoringCase(name, "style")) {
        type_ = TTypeAttribute::StyleName;
      } else if (name.size() > 2 && EqualsIgnoringCase(name.substr(0, 2), "on")) {
        type_ = TTypeAttribute::EventName;
      }
      break;
    }
    case THtmlTokenKind::Symbol:
      if (html_.TokenView() == "=") {
        if (type == TTypeAttribute::Name || type == TTypeAttribute::StyleName || type == TTypeAttribute::EventName) {
          type_ = static_cast<TTypeAttribute>(static_cast<std::uint8_t>(type) + 1);
        }
      } else if (html_.TokenView() == ">") {
        if (tag_ == TOpenTag::Other) {
          tag_ = TOpenTag::None;
        } else {
          enterContent_ = true;
        }
      } else {
        tag_ = TOpenTag::None;  // "<": another tag starts
      }
      break;
    case THtmlTokenKind::Value: {
      const std::string_view value = html_.TokenView();
      if (type == TTypeAttribute::Equals) {
        script_ = ScriptLanguage(value);
      } else if ((type == TTypeAttribute::StyleEquals || type == TTypeAttribute::EventEquals) &&
                 before == THtmlRange::ValueNext && (value.front() == '"' || value.front() == '\'')) {
        StartAttribute(type == TTypeAttribute::StyleEquals ? TEmbeddedMode::StyleAttribute
                                                           : TEmbeddedMode::ScriptAttribute);
      }
      break;
    }
    default: break;
  }
}

bool THTMLEmbeddingScanner::TagNameAt(std::size_t at, std::string_view name) const {
  const std::size_t after = at + name.size();
  return after <= line_.size() && EqualsIgnoringCase(line_.substr(at, name.size()), name) &&
         (after == line_.size() || IsHtmlSpace(line_[after]) || line_[after] == '/' || line_[after] == '>');
}

std::size_t THTMLEmbeddingScanner::ContentEnd(std::size_t from) {
  if (IsAttributeMode(mode_)) return line_.find(quote_, from);
  if (IsScriptMode(mode_)) return ScriptEnd(from);
  const std::string_view name = mode_ == TEmbeddedMode::Css ? "style"
                                : text_ == TOpenTag::Title  ? "title"
                                                            : "textarea";
  std::size_t at = from;
  while ((at = line_.find("</", at)) != std::string_view::npos) {
    if (TagNameAt(at + 2, name)) return at;
    at += 2;
  }
  return std::string_view::npos;
}

// The tokenizer's script data states, escaped and double-escaped: "<!--"
// escapes, "-->" ends either escape, and in an escaped script "<script"
// escapes again, up to its "</script", while only an escaped or plain one
// ends at "</script".
std::size_t THTMLEmbeddingScanner::ScriptEnd(std::size_t from) {
  const auto byteAt = [this](std::size_t at) { return at < line_.size() ? line_[at] : '\0'; };
  std::size_t at = from;
  int dashes = 0;  // the "-" just before, as the dash states count them
  while (at < line_.size()) {
    if (escape_ == TScriptEscape::None) {
      at = line_.find('<', at);
      if (at == std::string_view::npos) return at;
      if (byteAt(at + 1) == '/' && TagNameAt(at + 2, "script")) return at;
      if (line_.substr(at, 4) == "<!--") {
        escape_ = TScriptEscape::Escaped;
        at += 4;
        dashes = 2;
      } else {
        ++at;
      }
      continue;
    }
    const char c = line_[at];
    if (c == '-') {
      ++dashes;
      ++at;
      continue;
    }
    if (c == '>' && dashes >= 2) {
      escape_ = TScriptEscape::None;
      dashes = 0;
      ++at;
      continue;
    }
    dashes = 0;
    if (c == '<' && byteAt(at + 1) == '/' && TagNameAt(at + 2, "script")) {
      if (escape_ == TScriptEscape::Escaped) return at;
      escape_ = TScriptEscape::Escaped;
      at += 8;
      continue;
    }
    if (c == '<' && TagNameAt(at + 1, "script")) {
      escape_ = TScriptEscape::DoubleEscaped;
      at += 7;
      continue;
    }
    ++at;
  }
  return std::string_view::npos;
}

void RegisterHtmlEmbeddingScannerModule() { ScannerRegistry().Add(THTMLEmbeddingScanner::StaticClass()); }

}  // namespace varnel
