// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/css_scanner.h"

#include <array>
#include <memory>

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::EqualsIgnoringCase;
using byte_class::IsDigit;
using byte_class::IsLineBreak;
using byte_class::IsSpace;

constexpr bool IsNameStart(unsigned char c) { return byte_class::Is(c, byte_class::kNameStart); }
constexpr bool IsNameChar(unsigned char c) { return byte_class::Is(c, byte_class::kName | byte_class::kDash); }

// A kind's look on the page: its attribute's name, class, light and dark
// colours (each at least 4.5:1 against its page; none: the page's text colour)
// and style.
struct TKindLook {
  TCssTokenKind kind;
  const char* name;
  const char* styleName;
  TColor light;
  TColor dark;
  TFontStyles style;
};
constexpr TKindLook kLooks[] = {
    {TCssTokenKind::Space, "Space", "css-space", clNone, clNone, 0},
    {TCssTokenKind::Comment, "Comment", "css-comment", RGB(0x00, 0x80, 0x00), RGB(0x6A, 0x99, 0x55), fsItalic},
    {TCssTokenKind::AtRule, "At-Rule", "css-at-rule", RGB(0xAF, 0x00, 0xDB), RGB(0xD9, 0x8C, 0xF0), fsBold},
    {TCssTokenKind::Selector, "Selector", "css-selector", RGB(0x80, 0x00, 0x00), RGB(0xE8, 0xA0, 0xA0), 0},
    {TCssTokenKind::Class, "Class", "css-class", RGB(0xA0, 0x52, 0x2D), RGB(0xE0, 0xA0, 0x70), 0},
    {TCssTokenKind::Id, "Id", "css-id", RGB(0xB5, 0x17, 0x9E), RGB(0xF0, 0x8C, 0xD8), 0},
    {TCssTokenKind::PseudoClass, "Pseudo-Class", "css-pseudo-class", RGB(0x7A, 0x5C, 0x00), RGB(0xDC, 0xC4, 0x6E), 0},
    {TCssTokenKind::PseudoElement, "Pseudo-Element", "css-pseudo-element", RGB(0x7A, 0x5C, 0x00),
     RGB(0xDC, 0xC4, 0x6E), fsItalic},
    {TCssTokenKind::Attribute, "Attribute", "css-attribute", RGB(0xC2, 0x41, 0x0C), RGB(0xF4, 0xA2, 0x61), 0},
    {TCssTokenKind::Property, "Property", "css-property", RGB(0x04, 0x51, 0xA5), RGB(0x9C, 0xDC, 0xFE), 0},
    {TCssTokenKind::Value, "Value", "css-value", RGB(0x1F, 0x3F, 0x6F), RGB(0xC8, 0xD4, 0xE8), 0},
    {TCssTokenKind::Number, "Number", "css-number", RGB(0x09, 0x86, 0x58), RGB(0xB5, 0xCE, 0xA8), 0},
    {TCssTokenKind::Colour, "Colour", "css-colour", RGB(0x0E, 0x74, 0x90), RGB(0x5E, 0xD3, 0xE8), 0},
    {TCssTokenKind::String, "String", "css-string", RGB(0xA3, 0x15, 0x15), RGB(0xCE, 0x91, 0x78), 0},
    {TCssTokenKind::Url, "URL", "css-url", RGB(0x1D, 0x6F, 0x42), RGB(0x7F, 0xD4, 0x9A), fsUnderline},
    {TCssTokenKind::Function, "Function", "css-function", RGB(0x79, 0x5E, 0x26), RGB(0xDC, 0xDC, 0xAA), 0},
    {TCssTokenKind::Important, "Important", "css-important", RGB(0xC8, 0x10, 0x2E), RGB(0xFF, 0x7B, 0x7B), fsBold},
    // In the text's own colour, as white space is: the two share runs, which
    // keeps the page about half as large.
    {TCssTokenKind::Punctuation, "Punctuation", "css-punctuation", clNone, clNone, 0},
};
static_assert(std::size(kLooks) == TCSSScanner::KindCount - 1, "every kind but LineEnd has a look");

constexpr std::string_view kKindNames[] = {
    "LineEnd", "Space",     "Comment",  "AtRule", "Selector", "Class",     "Id",
    "PseudoClass", "PseudoElement", "Attribute", "Property", "Value", "Number", "Colour",
    "String", "Url", "Function", "Important", "Punctuation",
};
static_assert(std::size(kKindNames) == TCSSScanner::KindCount);

// What the block of an at-rule holds, by its name without "@" and without a
// vendor prefix ("-webkit-keyframes" is keyframes); CSS Syntax Level 3 and the
// modules that define the rules.
TCssBlock BlockOfAtRule(std::string_view name, TCssBlock unknown) {
  if (name.size() > 1 && name[0] == '-' && name[1] != '-') {
    const std::size_t dash = name.find('-', 1);
    if (dash != std::string_view::npos) name.remove_prefix(dash + 1);
  }
  struct TAtRule {
    std::string_view name;
    TCssBlock block;
  };
  static constexpr TAtRule kAtRules[] = {
      {"media", TCssBlock::Rules},
      {"supports", TCssBlock::Rules},
      {"container", TCssBlock::Rules},
      {"layer", TCssBlock::Rules},
      {"document", TCssBlock::Rules},
      {"scope", TCssBlock::Rules},
      {"starting-style", TCssBlock::Rules},
      {"font-face", TCssBlock::Declarations},
      {"page", TCssBlock::Declarations},
      {"property", TCssBlock::Declarations},
      {"counter-style", TCssBlock::Declarations},
      {"font-palette-values", TCssBlock::Declarations},
      {"viewport", TCssBlock::Declarations},
      {"keyframes", TCssBlock::Keyframes},
      {"import", TCssBlock::Statement},
      {"charset", TCssBlock::Statement},
      {"namespace", TCssBlock::Statement},
  };
  for (const TAtRule& rule : kAtRules) {
    if (EqualsIgnoringCase(name, rule.name)) return rule.block;
  }
  return unknown;
}

std::unique_ptr<TCustomScanner> CreateCssScanner() { return std::make_unique<TCSSScanner>(); }

}  // namespace

const TScannerClass& TCSSScanner::StaticClass() {
  static const TScannerClass kind{"TCSSScanner", &TCustomScanner::StaticClass(), &CreateCssScanner, "css", "css",
                                  "CSS"};
  return kind;
}

TCSSScanner::TCSSScanner() {
  for (const TKindLook& look : kLooks) {
    auto attribute = std::make_unique<TTokenAttributes>(look.name);
    attribute->SetForeground(look.light);
    attribute->SetDarkForeground(look.dark);
    attribute->SetStyle(look.style);
    attribute->SetStyleName(look.styleName);
    attributes_[static_cast<std::size_t>(look.kind)] = attribute.get();
    RegisterAttribute(std::move(attribute));
  }
  BindAttributeChanges();
  ChangeDefaultFilter("CSS Style Sheets (*.css)|*.css");
}

TTokenAttributes* TCSSScanner::RoleAttribute(int role) const {
  switch (role) {
    case RoleComment: return attributes_[static_cast<std::size_t>(TCssTokenKind::Comment)];
    case RoleIdentifier: return attributes_[static_cast<std::size_t>(TCssTokenKind::Value)];
    case RoleKeyword: return attributes_[static_cast<std::size_t>(TCssTokenKind::AtRule)];
    case RoleWhitespace: return attributes_[static_cast<std::size_t>(TCssTokenKind::Space)];
    case RoleSymbol: return attributes_[static_cast<std::size_t>(TCssTokenKind::Punctuation)];
    default: return nullptr;
  }
}

std::string TCSSScanner::KindName(int kind) const {
  if (kind >= 0 && kind < static_cast<int>(KindCount)) return std::string(kKindNames[kind]);
  return TCustomScanner::KindName(kind);
}

std::string TCSSScanner::RangeName(std::intptr_t range) const {
  static constexpr std::string_view kLexes[] = {"Code", "InComment", "InSingleQuoted", "InDoubleQuoted"};
  static constexpr std::string_view kPlaces[] = {"Start", "Selector", "AtRulePrelude", "AfterProperty",
                                                 "Value", "AttributeName", "AttributeValue", "Place7"};
  static constexpr char kBlocks[] = "RDKS";
  const auto bits = static_cast<std::uint64_t>(range);
  std::string name(kLexes[bits & 3]);
  name += ' ';
  name += kPlaces[(bits >> 2) & 7];
  if (((bits >> 2) & 7) == static_cast<std::uint64_t>(TCssPlace::AtRulePrelude)) {
    name += ' ';
    name += kBlocks[(bits >> 5) & 3];
  }
  const auto depth = static_cast<int>((bits >> 7) & 0xFF);
  name += " {";
  for (int level = 0; level < depth && level < kCssKeptLevels; ++level) name += kBlocks[(bits >> (15 + 2 * level)) & 3];
  if (depth > kCssKeptLevels) {
    // Appended piece by piece: "literal" + std::string trips GCC 12's -Wrestrict
    // false positive (GCC bug 105329) in optimised builds.
    name += '+';
    name += std::to_string(depth - kCssKeptLevels);
    name += kBlocks[(bits >> 45) & 3];
  }
  name += '}';
  return name;
}

std::intptr_t TCSSScanner::RangeState() const {
  const std::uint64_t bits = static_cast<std::uint64_t>(lex_) | static_cast<std::uint64_t>(place_) << 2 |
                             static_cast<std::uint64_t>(pending_) << 5 | static_cast<std::uint64_t>(depth_) << 7 |
                             static_cast<std::uint64_t>(levels_) << 15 |
                             static_cast<std::uint64_t>(innermost_) << 45;
  return static_cast<std::intptr_t>(bits);
}

void TCSSScanner::RestoreRange(std::intptr_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  lex_ = static_cast<TCssLex>(bits & 3);
  const auto place = static_cast<std::uint8_t>((bits >> 2) & 7);
  place_ = place <= static_cast<std::uint8_t>(TCssPlace::AttributeValue) ? static_cast<TCssPlace>(place)
                                                                          : TCssPlace::Start;
  pending_ = static_cast<TCssBlock>((bits >> 5) & 3);
  depth_ = static_cast<int>((bits >> 7) & 0xFF);
  levels_ = static_cast<std::uint32_t>((bits >> 15) & 0x3FFFFFFF);
  innermost_ = static_cast<TCssBlock>((bits >> 45) & 3);
}

void TCSSScanner::ClearRange() {
  lex_ = TCssLex::Code;
  place_ = TCssPlace::Start;
  pending_ = TCssBlock::Rules;
  depth_ = 0;
  levels_ = 0;
  innermost_ = TCssBlock::Rules;
}

TCssBlock TCSSScanner::BlockKind() const {
  const TCssBlock kind = depth_ == 0 ? TCssBlock::Rules : innermost_;
  return kind == TCssBlock::Statement ? TCssBlock::Rules : kind;
}

void TCSSScanner::OpenBlock(TCssBlock kind) {
  if (depth_ >= kCssDepthLimit) return;
  if (depth_ < kCssKeptLevels) {
    const int shift = 2 * depth_;
    levels_ = (levels_ & ~(3u << shift)) | static_cast<std::uint32_t>(kind) << shift;
  }
  ++depth_;
  innermost_ = kind;
}

// A "}" with no block open is ignored, as CSS Syntax Level 3 says.
void TCSSScanner::CloseBlock() {
  if (depth_ == 0) return;
  --depth_;
  // Kept kinds above the depth are cleared, so that one place has one state.
  if (depth_ < kCssKeptLevels) levels_ &= ~(3u << (2 * depth_));
  if (depth_ == 0) {
    innermost_ = TCssBlock::Rules;
  } else if (depth_ <= kCssKeptLevels) {
    innermost_ = static_cast<TCssBlock>((levels_ >> (2 * (depth_ - 1))) & 3);
  } else {
    innermost_ = TCssBlock::Rules;
  }
}

void TCSSScanner::StartLine(std::string_view line, int /*lineNumber*/) {
  // Nothing after a NUL reaches the page.
  line_ = line.substr(0, NulFreeLength(line));
  pos_ = 0;
  NextToken();
}

// A comment or string carried over from the line above, or the line's end.
void TCSSScanner::ScanToken() {
  if (pos_ >= line_.size()) {
    tokenKind_ = TCssTokenKind::LineEnd;
    return;
  }
  switch (lex_) {
    case TCssLex::InComment: ScanComment(pos_); return;
    case TCssLex::InSingleQuoted:
    case TCssLex::InDoubleQuoted:
      // A line break inside the line ends the continued string before any of
      // it: no empty string token, the break is read as code.
      if (IsLineBreak(At(pos_))) {
        lex_ = TCssLex::Code;
        ScanCode(At(pos_));
        return;
      }
      ScanString(lex_ == TCssLex::InSingleQuoted ? '\'' : '"', pos_);
      return;
    case TCssLex::Code: ScanCode(At(pos_)); return;
  }
}

// One place per state: the place in the rule.
void TCSSScanner::ScanCode(unsigned char c) {
  if (ScanCommon(c)) return;
  switch (place_) {
    case TCssPlace::Start: ScanStart(c); break;
    case TCssPlace::Selector: ScanSelector(c); break;
    case TCssPlace::AtRulePrelude: ScanAtRulePrelude(c); break;
    case TCssPlace::AfterProperty: ScanAfterProperty(c); break;
    case TCssPlace::Value: ScanValue(c); break;
    case TCssPlace::AttributeName: ScanAttributeName(c); break;
    case TCssPlace::AttributeValue: ScanAttributeValue(c); break;
  }
}

namespace {

// A "\" that escapes the byte after it; one before the line's end does not.
bool IsEscape(std::string_view line, std::size_t pos) {
  return pos + 1 < line.size() && line[pos] == '\\' && !IsLineBreak(static_cast<unsigned char>(line[pos + 1]));
}

unsigned char ByteAt(std::string_view line, std::size_t pos) {
  return pos < line.size() ? static_cast<unsigned char>(line[pos]) : 0;
}

// An identifier starts at `pos`: a name start, an escape, or "-" before either
// or before another "-" (a custom property).
bool StartsName(std::string_view line, std::size_t pos) {
  const unsigned char c = ByteAt(line, pos);
  if (IsNameStart(c)) return true;
  if (c == '\\') return IsEscape(line, pos);
  if (c != '-') return false;
  const unsigned char next = ByteAt(line, pos + 1);
  return IsNameStart(next) || next == '-' || (next == '\\' && IsEscape(line, pos + 1));
}

// Past the name's characters and escapes from `pos`. Every byte beyond ASCII
// is a name character, so a name never ends inside a character.
std::size_t SkipName(std::string_view line, std::size_t pos) {
  for (;;) {
    const unsigned char c = ByteAt(line, pos);
    if (IsNameChar(c)) {
      ++pos;
    } else if (c == '\\' && IsEscape(line, pos)) {
      pos += 2;
    } else {
      return pos;
    }
  }
}

std::size_t SkipSpace(std::string_view line, std::size_t pos) {
  while (IsSpace(ByteAt(line, pos))) ++pos;
  return pos;
}

// Where a number starting at `pos` ends (sign, digits, fraction, exponent),
// or `pos` when none starts there.
std::size_t SkipNumber(std::string_view line, std::size_t pos) {
  std::size_t p = pos;
  if (ByteAt(line, p) == '+' || ByteAt(line, p) == '-') ++p;
  const std::size_t digits = p;
  while (IsDigit(ByteAt(line, p))) ++p;
  if (ByteAt(line, p) == '.' && IsDigit(ByteAt(line, p + 1))) {
    p += 2;
    while (IsDigit(ByteAt(line, p))) ++p;
  }
  if (p == digits) return pos;
  const unsigned char e = ByteAt(line, p);
  if (e == 'e' || e == 'E') {
    std::size_t q = p + 1;
    if (ByteAt(line, q) == '+' || ByteAt(line, q) == '-') ++q;
    if (IsDigit(ByteAt(line, q))) {
      while (IsDigit(ByteAt(line, q))) ++q;
      p = q;
    }
  }
  return p;
}

// In a declaration block, whether the statement at `pos` is a nested rule: the
// first "{", ";" or "}" after it on the line, outside strings and comments, is
// a "{". A declaration that runs on past the line counts as a declaration.
bool NestedRuleAhead(std::string_view line, std::size_t pos) {
  while (pos < line.size()) {
    const char c = line[pos];
    if (c == '{') return true;
    if (c == ';' || c == '}') return false;
    if (c == '"' || c == '\'') {
      ++pos;
      while (pos < line.size() && line[pos] != c) pos += line[pos] == '\\' ? 2u : 1u;
    } else if (c == '/' && ByteAt(line, pos + 1) == '*') {
      const std::size_t end = line.find("*/", pos + 2);
      if (end == std::string_view::npos) return false;
      pos = end + 1;
    }
    ++pos;
  }
  return false;
}

}  // namespace

bool TCSSScanner::ScanCommon(unsigned char c) {
  if (IsSpace(c)) {
    Emit(TCssTokenKind::Space, SkipSpace(line_, pos_ + 1));
    return true;
  }
  switch (c) {
    case '/':
      if (At(pos_ + 1) != '*') return false;
      ScanComment(pos_ + 2);
      return true;
    case '"':
    case '\'':
      ScanString(c, pos_ + 1);
      return true;
    case '{':
      OpenBlock(place_ == TCssPlace::AtRulePrelude ? (pending_ == TCssBlock::Statement ? TCssBlock::Rules : pending_)
                                                   : TCssBlock::Declarations);
      break;
    case '}': CloseBlock(); break;
    case ';': break;
    default: return false;
  }
  // "{", "}" and ";" each end what stood before them: the next token starts a
  // rule or declaration.
  place_ = TCssPlace::Start;
  pending_ = TCssBlock::Rules;
  Emit(TCssTokenKind::Punctuation, pos_ + 1);
  return true;
}

void TCSSScanner::ScanComment(std::size_t from) {
  const std::size_t end = from <= line_.size() ? line_.find("*/", from) : std::string_view::npos;
  if (end == std::string_view::npos) {
    lex_ = TCssLex::InComment;
    Emit(TCssTokenKind::Comment, line_.size());
  } else {
    lex_ = TCssLex::Code;
    Emit(TCssTokenKind::Comment, end + 2);
  }
}

// A string through its closing quote. A "\" at the line's end continues it on
// the next line; without one, the line's end ends it (a bad string, which the
// scan gets over at once, as CSS Syntax Level 3 does).
void TCSSScanner::ScanString(unsigned char quote, std::size_t from) {
  std::size_t p = from;
  lex_ = TCssLex::Code;
  while (p < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[p]);
    if (c == quote) {
      Emit(TCssTokenKind::String, p + 1);
      return;
    }
    if (IsLineBreak(c)) break;
    if (c == '\\') {
      if (p + 1 == line_.size()) {
        lex_ = quote == '"' ? TCssLex::InDoubleQuoted : TCssLex::InSingleQuoted;
        p = line_.size();
        break;
      }
      ++p;
    }
    ++p;
  }
  Emit(TCssTokenKind::String, p);
}

void TCSSScanner::ScanStart(unsigned char c) {
  if (c == '@') {
    ScanAtRule();
    return;
  }
  // A declaration block's statement is a declaration unless a "{" shows it
  // to be a nested rule (CSS Nesting). A custom property is always one, and
  // so is a name followed by ":" and a blank, which no selector is: the
  // common case needs no look further along the line.
  if (BlockKind() == TCssBlock::Declarations && StartsName(line_, pos_)) {
    const std::size_t end = SkipName(line_, pos_);
    const bool plainDeclaration = (c == '-' && At(pos_ + 1) == '-') || (At(end) == ':' && IsSpace(At(end + 1)));
    if (plainDeclaration || !NestedRuleAhead(line_, end)) {
      place_ = TCssPlace::AfterProperty;
      Emit(TCssTokenKind::Property, end);
      return;
    }
  }
  // Rules, keyframe selectors, and nested rules in a declaration block.
  place_ = TCssPlace::Selector;
  ScanSelector(c);
}

void TCSSScanner::ScanAtRule() {
  const std::size_t end = StartsName(line_, pos_ + 1) ? SkipName(line_, pos_ + 1) : pos_ + 1;
  const std::string_view name = line_.substr(pos_ + 1, end - pos_ - 1);
  const TCssBlock here = BlockKind();
  pending_ = BlockOfAtRule(name, here == TCssBlock::Declarations ? TCssBlock::Declarations : TCssBlock::Rules);
  place_ = TCssPlace::AtRulePrelude;
  Emit(end > pos_ + 1 ? TCssTokenKind::AtRule : TCssTokenKind::Punctuation, end);
}

void TCSSScanner::ScanSelector(unsigned char c) {
  if (StartsName(line_, pos_)) {
    Emit(TCssTokenKind::Selector, SkipName(line_, pos_));
    return;
  }
  if (const std::size_t number = SkipNumber(line_, pos_); number > pos_) {
    Emit(TCssTokenKind::Number, At(number) == '%' ? number + 1 : SkipName(line_, number));
    return;
  }
  switch (c) {
    case '.':
      if (StartsName(line_, pos_ + 1)) {
        Emit(TCssTokenKind::Class, SkipName(line_, pos_ + 1));
        return;
      }
      break;
    case '#':
      if (IsNameChar(At(pos_ + 1)) || IsEscape(line_, pos_ + 1)) {
        Emit(TCssTokenKind::Id, SkipName(line_, pos_ + 1));
        return;
      }
      break;
    case ':':
      if (At(pos_ + 1) == ':' && StartsName(line_, pos_ + 2)) {
        Emit(TCssTokenKind::PseudoElement, SkipName(line_, pos_ + 2));
        return;
      }
      if (StartsName(line_, pos_ + 1)) {
        Emit(TCssTokenKind::PseudoClass, SkipName(line_, pos_ + 1));
        return;
      }
      break;
    case '[':
      place_ = TCssPlace::AttributeName;
      break;
    case '*':  // the universal selector
      Emit(TCssTokenKind::Selector, pos_ + 1);
      return;
    default: break;
  }
  Emit(TCssTokenKind::Punctuation, pos_ + 1);
}

void TCSSScanner::ScanAtRulePrelude(unsigned char c) {
  // A media feature or a supports condition's property: a name before ":".
  if (StartsName(line_, pos_)) {
    const std::size_t end = SkipName(line_, pos_);
    if (At(SkipSpace(line_, end)) == ':') {
      Emit(TCssTokenKind::Property, end);
      return;
    }
  }
  ScanValue(c);
}

void TCSSScanner::ScanAfterProperty(unsigned char c) {
  place_ = TCssPlace::Value;
  if (c == ':') {
    Emit(TCssTokenKind::Punctuation, pos_ + 1);
    return;
  }
  ScanValue(c);
}

void TCSSScanner::ScanValue(unsigned char c) {
  if (const std::size_t number = SkipNumber(line_, pos_); number > pos_) {
    Emit(TCssTokenKind::Number, At(number) == '%' ? number + 1 : SkipName(line_, number));
    return;
  }
  if (StartsName(line_, pos_)) {
    ScanWordInValue(TCssTokenKind::Value);
    return;
  }
  switch (c) {
    case '#':
      if (IsNameChar(At(pos_ + 1)) || IsEscape(line_, pos_ + 1)) {
        Emit(TCssTokenKind::Colour, SkipName(line_, pos_ + 1));
        return;
      }
      break;
    case '!': ScanBang(); return;
    default: break;
  }
  Emit(TCssTokenKind::Punctuation, pos_ + 1);
}

void TCSSScanner::ScanWordInValue(TCssTokenKind word) {
  const std::size_t end = SkipName(line_, pos_);
  if (At(end) != '(') {
    Emit(word, end);
    return;
  }
  // url( with an address not in quotes is one token through ")"; a quoted
  // one is a function and a string (CSS Syntax Level 3, "consume an ident-like token").
  const std::size_t open = end + 1;
  const std::size_t address = SkipSpace(line_, open);
  if (EqualsIgnoringCase(line_.substr(pos_, end - pos_), "url") && At(address) != '"' && At(address) != '\'') {
    std::size_t p = address;
    while (p < line_.size() && line_[p] != ')') p += IsEscape(line_, p) ? 2u : 1u;
    Emit(TCssTokenKind::Url, p < line_.size() ? p + 1 : line_.size());
    return;
  }
  Emit(TCssTokenKind::Function, open);
}

void TCSSScanner::ScanBang() {
  const std::size_t word = SkipSpace(line_, pos_ + 1);
  if (StartsName(line_, word)) {
    const std::size_t end = SkipName(line_, word);
    if (EqualsIgnoringCase(line_.substr(word, end - word), "important")) {
      Emit(TCssTokenKind::Important, end);
      return;
    }
  }
  Emit(TCssTokenKind::Punctuation, pos_ + 1);
}

void TCSSScanner::ScanAttributeName(unsigned char c) {
  if (StartsName(line_, pos_)) {
    Emit(TCssTokenKind::Attribute, SkipName(line_, pos_));
    return;
  }
  std::size_t end = pos_ + 1;
  if (c == '=') {
    place_ = TCssPlace::AttributeValue;
  } else if ((c == '~' || c == '|' || c == '^' || c == '$' || c == '*') && At(pos_ + 1) == '=') {
    place_ = TCssPlace::AttributeValue;
    end = pos_ + 2;
  } else if (c == ']') {
    place_ = TCssPlace::Selector;
  }
  Emit(TCssTokenKind::Punctuation, end);
}

void TCSSScanner::ScanAttributeValue(unsigned char c) {
  if (StartsName(line_, pos_)) {
    Emit(TCssTokenKind::Value, SkipName(line_, pos_));
    return;
  }
  if (c == ']') place_ = TCssPlace::Selector;
  Emit(TCssTokenKind::Punctuation, pos_ + 1);
}

void RegisterCssScannerModule() { ScannerRegistry().Add(TCSSScanner::StaticClass()); }

}  // namespace varnel
