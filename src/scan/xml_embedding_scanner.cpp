// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/xml_embedding_scanner.h"

#include <cstring>
#include <memory>

namespace varnel {
namespace {

constexpr std::string_view kCDataOpen = "<![CDATA[";
constexpr std::string_view kCDataClose = "]]>";

std::unique_ptr<TCustomScanner> CreateXmlEmbeddingScanner() { return std::make_unique<TXMLEmbeddingScanner>(); }

// The range state:
//   bits 0-47   the active scanner's own state: the XML scanner's in mark-up,
//               the content's language's in a content
//   bits 48-49  the content's language (TContentLanguage); 0 in mark-up
//   bit  50     in a content, whether inside a CDATA section
//   bits 51-52  in mark-up, the start tag being read (TOpenTag)
//   bits 53-54  in mark-up, where in its "type" attribute (TTypeAttribute)
//   bits 55-56  in mark-up, the language of the script read so far
// A content always starts from its language's cleared state, and mark-up
// after a content from the XML scanner's, so nothing else is needed.
constexpr int kContentShift = kOwnRangeBits;
constexpr int kCDataShift = kOwnRangeBits + 2;
constexpr int kTagShift = kOwnRangeBits + 3;
constexpr int kTypeShift = kOwnRangeBits + 5;
constexpr int kScriptShift = kOwnRangeBits + 7;
constexpr std::uint64_t kOwnMask = (std::uint64_t{1} << kOwnRangeBits) - 1;

}  // namespace

const TScannerClass& TXMLEmbeddingScanner::StaticClass() {
  // No language name of its own: it is xml with --embedded.
  static const TScannerClass kind{"TXMLEmbeddingScanner", &TCustomScanner::StaticClass(), &CreateXmlEmbeddingScanner};
  return kind;
}

TXMLEmbeddingScanner::TXMLEmbeddingScanner() { ChangeDefaultFilter(xml_.DefaultFilterValue()); }

int TXMLEmbeddingScanner::AttributeCount() const { return xml_.AttributeCount() + contents_.AttributeCount(); }

TTokenAttributes* TXMLEmbeddingScanner::AttributeAt(int index) const {
  if (index < 0) return nullptr;
  if (index < xml_.AttributeCount()) return xml_.AttributeAt(index);
  return contents_.AttributeAt(index - xml_.AttributeCount());
}

void TXMLEmbeddingScanner::CopyFrom(const TPersistent* source) {
  const auto* other = dynamic_cast<const TXMLEmbeddingScanner*>(source);
  if (!other) {
    TCustomScanner::CopyFrom(source);
    return;
  }
  xml_.CopyFrom(&other->xml_);
  contents_.CopyFrom(other->contents_);
  ChangeDefaultFilter(other->DefaultFilterValue());
  SetEnabled(other->Enabled());
}

std::string TXMLEmbeddingScanner::KindName(int kind) const {
  // An SVG's scripts are JavaScript or JSON: it has none of the dialects' kinds.
  if (kind < 0 || kind >= kContentKinds + TEmbeddedLanguages::kTsKinds) return TCustomScanner::KindName(kind);
  if (kind >= kContentKinds) return contents_.KindName(kind - kContentKinds);
  return xml_.KindName(kind);
}

std::string TXMLEmbeddingScanner::RangeName(std::intptr_t range) const {
  const auto bits = static_cast<std::uint64_t>(range);
  const std::uint64_t own = bits & kOwnMask;
  const auto content = static_cast<TContentLanguage>((bits >> kContentShift) & 3);
  if (content != TContentLanguage::None) {
    return contents_.RangeName(content, own) + (((bits >> kCDataShift) & 1) ? " CDATA" : "");
  }
  static constexpr std::string_view kTags[] = {"", " <style", " <script", " <Tag3"};
  static constexpr std::string_view kTypes[] = {"", " type", " type=", " Type3"};
  static constexpr std::string_view kScripts[] = {" (data)", " (Script1)", "", " (json)"};
  std::string name = xml_.RangeName(static_cast<std::intptr_t>(own));
  name += kTags[(bits >> kTagShift) & 3];
  name += kTypes[(bits >> kTypeShift) & 3];
  if (((bits >> kTagShift) & 3) == static_cast<std::uint64_t>(TOpenTag::Script)) {
    name += kScripts[(bits >> kScriptShift) & 3];
  }
  return name;
}

std::intptr_t TXMLEmbeddingScanner::RangeState() const {
  std::uint64_t bits = static_cast<std::uint64_t>(content_) << kContentShift;
  if (content_ != TContentLanguage::None) {
    bits |= (contents_.PackedRange(content_) & kOwnMask) | static_cast<std::uint64_t>(inCData_) << kCDataShift;
  } else {
    bits |= xml_.PackedRange() & kOwnMask;
    if (tag_ != TOpenTag::None) {
      const TContentLanguage script = tag_ == TOpenTag::Script ? script_ : TContentLanguage::None;
      bits |= static_cast<std::uint64_t>(tag_) << kTagShift | static_cast<std::uint64_t>(type_) << kTypeShift |
              static_cast<std::uint64_t>(script) << kScriptShift;
    }
  }
  return static_cast<std::intptr_t>(bits);
}

void TXMLEmbeddingScanner::RestoreRange(std::intptr_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  const std::uint64_t own = bits & kOwnMask;
  content_ = static_cast<TContentLanguage>((bits >> kContentShift) & 3);
  inCData_ = false;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
  if (content_ != TContentLanguage::None) {
    contents_.UnpackRange(content_, own);
    inCData_ = ((bits >> kCDataShift) & 1) != 0;
    return;
  }
  xml_.UnpackRange(own);
  const auto tag = static_cast<std::uint8_t>((bits >> kTagShift) & 3);
  const auto type = static_cast<std::uint8_t>((bits >> kTypeShift) & 3);
  const auto script = static_cast<TContentLanguage>((bits >> kScriptShift) & 3);
  if (tag <= static_cast<std::uint8_t>(TOpenTag::Script)) tag_ = static_cast<TOpenTag>(tag);
  if (tag_ != TOpenTag::None && type <= static_cast<std::uint8_t>(TTypeAttribute::Equals)) {
    type_ = static_cast<TTypeAttribute>(type);
  }
  if (tag_ == TOpenTag::Script && script != TContentLanguage::Css) script_ = script;
}

void TXMLEmbeddingScanner::ClearRange() {
  xml_.ClearRange();
  content_ = TContentLanguage::None;
  inCData_ = false;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
}

std::string_view TXMLEmbeddingScanner::TokenView() const {
  return content_ == TContentLanguage::None ? xml_.TokenView()
                                            : std::string_view(line_.data() + tokenPos_, tokenEnd_ - tokenPos_);
}

int TXMLEmbeddingScanner::TokenStart() const {
  return content_ == TContentLanguage::None ? static_cast<int>(offset_) + xml_.TokenStart()
                                            : static_cast<int>(tokenPos_);
}

void TXMLEmbeddingScanner::StartLine(std::string_view line, int lineNumber) {
  // Nothing after a NUL reaches the page, whichever scanner reads the part.
  if (const void* nul = line.empty() ? nullptr : std::memchr(line.data(), 0, line.size())) {
    line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
  }
  line_ = line;
  lineNumber_ = lineNumber;
  enterContent_ = false;
  atMarker_ = false;
  if (content_ == TContentLanguage::None) {
    StartXml(0);
    return;
  }
  // A content going on from the line above: its scanner's state runs on.
  StartPart(0, false);
  Settle();
}

void TXMLEmbeddingScanner::NextToken() {
  if (content_ == TContentLanguage::None) {
    if (enterContent_) {
      enterContent_ = false;
      content_ = tag_ == TOpenTag::Style ? TContentLanguage::Css : script_;
      tag_ = TOpenTag::None;
      type_ = TTypeAttribute::Other;
      script_ = TContentLanguage::JavaScript;
      inCData_ = false;
      const std::string_view close = xml_.TokenView();
      StartPart(static_cast<std::size_t>(close.data() - line_.data()) + close.size(), true);
      Settle();
      return;
    }
    const TXmlPlace before = xml_.State().place;
    xml_.NextToken();
    if (tag_ != TOpenTag::None || before == TXmlPlace::StartName) TrackTag(before);
    return;
  }
  if (lineDone_) return;
  if (atMarker_) {
    atMarker_ = false;
    StartPart(tokenEnd_, false);
  } else {
    contents_.Scanner(content_).NextToken();
  }
  Settle();
}

void TXMLEmbeddingScanner::StartXml(std::size_t from) {
  offset_ = from;
  const TXmlPlace before = xml_.State().place;
  xml_.StartLine(line_.substr(from), lineNumber_);
  if (tag_ != TOpenTag::None || before == TXmlPlace::StartName) TrackTag(before);
}

void TXMLEmbeddingScanner::StartPart(std::size_t from, bool fresh) {
  lineDone_ = false;
  offset_ = from;
  partEnd_ = inCData_ ? line_.find(kCDataClose, from) : line_.find('<', from);
  const std::size_t end = partEnd_ == std::string_view::npos ? line_.size() : partEnd_;
  contents_.StartPart(content_, line_.substr(from, end - from), lineNumber_, fresh);
}

void TXMLEmbeddingScanner::Current(std::size_t pos, std::size_t end, int kind, TTokenAttributes* attribute) {
  tokenPos_ = pos;
  tokenEnd_ = end;
  kind_ = kind;
  attribute_ = attribute;
}

void TXMLEmbeddingScanner::Settle() {
  const TCustomScanner& inner = contents_.Scanner(content_);
  if (!inner.LineDone()) {
    const std::string_view view = inner.TokenView();
    const auto pos = static_cast<std::size_t>(view.data() - line_.data());
    Current(pos, pos + view.size(), kContentKinds + TEmbeddedLanguages::KindBase(content_) + inner.TokenKind(),
            inner.TokenAttribute());
    return;
  }
  if (partEnd_ == std::string_view::npos) {
    lineDone_ = true;
    Current(line_.size(), line_.size(), static_cast<int>(TXmlTokenKind::LineEnd), nullptr);
    return;
  }
  const std::string_view rest = line_.substr(partEnd_);
  if (inCData_ || rest.starts_with(kCDataOpen)) {
    const std::size_t length = inCData_ ? kCDataClose.size() : kCDataOpen.size();
    inCData_ = !inCData_;
    atMarker_ = true;
    Current(partEnd_, partEnd_ + length, static_cast<int>(TXmlTokenKind::CData),
            xml_.AttributeOf(TXmlTokenKind::CData));
    return;
  }
  // The content is over: its end tag, read as mark-up.
  content_ = TContentLanguage::None;
  xml_.ClearRange();
  StartXml(partEnd_);
}

// Reads the XML token just made current, knowing the XML scanner's place
// before it: an element's (local) name right after "<" names the tag, "type"
// "=" value in a script's start tag tells its language, and the ">" that ends
// a <style> or <script> start tag opens the content.
void TXMLEmbeddingScanner::TrackTag(TXmlPlace before) {
  const TXmlTokenKind kind = xml_.Kind();
  if (kind == TXmlTokenKind::Space || kind == TXmlTokenKind::LineEnd) return;
  const std::string_view token = xml_.TokenView();
  if (before == TXmlPlace::StartName) {
    if (kind == TXmlTokenKind::Prefix) return;  // the local name comes next
    tag_ = kind != TXmlTokenKind::Element ? TOpenTag::None
           : token == "style"             ? TOpenTag::Style
           : token == "script"            ? TOpenTag::Script
                                          : TOpenTag::None;
    type_ = TTypeAttribute::Other;
    script_ = TContentLanguage::JavaScript;
    return;
  }
  if (tag_ == TOpenTag::None) return;
  const TTypeAttribute type = type_;
  type_ = TTypeAttribute::Other;
  switch (kind) {
    case TXmlTokenKind::Attribute: {
      // "type" itself, not another namespace's "x:type".
      const bool prefixed = token.data() > line_.data() && token.data()[-1] == ':';
      if (tag_ == TOpenTag::Script && token == "type" && !prefixed) type_ = TTypeAttribute::Name;
      break;
    }
    case TXmlTokenKind::Punctuation:
      if (token == "=") {
        if (type == TTypeAttribute::Name) type_ = TTypeAttribute::Equals;
      } else if (token == ">" && (tag_ == TOpenTag::Style || script_ != TContentLanguage::None)) {
        enterContent_ = true;
      } else {
        tag_ = TOpenTag::None;  // "/>", a plain-text script's ">", or "<": another tag starts
      }
      break;
    case TXmlTokenKind::Value:
      if (type == TTypeAttribute::Equals) script_ = ScriptLanguage(token);
      break;
    default: break;
  }
}

}  // namespace varnel
