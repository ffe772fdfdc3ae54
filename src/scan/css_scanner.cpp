// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/css_scanner.h"

#include <string>

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::EqualsIgnoringCase;
using byte_class::IsDigit;
using byte_class::IsLineBreak;
using byte_class::IsSpace;

constexpr bool IsNameStart(unsigned char c) { return byte_class::Is(c, byte_class::kNameStart); }
constexpr bool IsNameChar(unsigned char c) { return byte_class::Is(c, byte_class::kName | byte_class::kDash); }

// A block's kind in RangeName: Rules, Declarations, Keyframes, Statement.
constexpr char kBlockLetters[] = "RDKS";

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

}  // namespace

template class TLanguageScanner<TCSSScanner, TCssLanguage>;

void TCssLanguage::ShowPending(const State& state, std::string& out) {
  if (state.place == TCssPlace::AtRulePrelude) out += kBlockLetters[static_cast<std::size_t>(state.pending)];
}

void TCssLanguage::ShowBlocks(const State& state, std::string& out) {
  out += '{';
  for (int level = 0; level < state.depth && level < kCssKeptLevels; ++level) {
    out += kBlockLetters[(state.levels >> (2 * level)) & 3];
  }
  if (state.depth > kCssKeptLevels) {
    // Appended piece by piece: "literal" + std::string trips GCC 12's -Wrestrict
    // false positive (GCC bug 105329) in optimised builds.
    out += '+';
    out += std::to_string(state.depth - kCssKeptLevels);
    out += kBlockLetters[static_cast<std::size_t>(state.innermost)];
  }
  out += '}';
}

TCssBlock TCSSScanner::BlockKind() const {
  const TCssBlock kind = state_.depth == 0 ? TCssBlock::Rules : state_.innermost;
  return kind == TCssBlock::Statement ? TCssBlock::Rules : kind;
}

void TCSSScanner::OpenBlock(TCssBlock kind) {
  if (state_.depth >= kCssDepthLimit) return;
  if (state_.depth < kCssKeptLevels) {
    const int shift = 2 * state_.depth;
    state_.levels = (state_.levels & ~(3u << shift)) | static_cast<std::uint32_t>(kind) << shift;
  }
  ++state_.depth;
  state_.innermost = kind;
}

// A "}" with no block open is ignored, as CSS Syntax Level 3 says.
void TCSSScanner::CloseBlock() {
  if (state_.depth == 0) return;
  --state_.depth;
  // Kept kinds above the depth are cleared, so that one place has one state.
  if (state_.depth < kCssKeptLevels) state_.levels &= ~(3u << (2 * state_.depth));
  if (state_.depth == 0) {
    state_.innermost = TCssBlock::Rules;
  } else if (state_.depth <= kCssKeptLevels) {
    state_.innermost = static_cast<TCssBlock>((state_.levels >> (2 * (state_.depth - 1))) & 3);
  } else {
    state_.innermost = TCssBlock::Rules;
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
  switch (state_.lex) {
    case TCssLex::InComment: ScanComment(pos_); return;
    case TCssLex::InSingleQuoted:
    case TCssLex::InDoubleQuoted:
      // A line break inside the line ends the continued string before any of
      // it: no empty string token, the break is read as code.
      if (IsLineBreak(At(pos_))) {
        state_.lex = TCssLex::Code;
        ScanCode(At(pos_));
        return;
      }
      ScanString(state_.lex == TCssLex::InSingleQuoted ? '\'' : '"', pos_);
      return;
    case TCssLex::Code: ScanCode(At(pos_)); return;
  }
}

// One place per state: the place in the rule.
void TCSSScanner::ScanCode(unsigned char c) {
  if (ScanCommon(c)) return;
  switch (state_.place) {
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
      if (state_.place != TCssPlace::AtRulePrelude) {
        OpenBlock(TCssBlock::Declarations);
      } else {
        OpenBlock(state_.pending == TCssBlock::Statement ? TCssBlock::Rules : state_.pending);
      }
      break;
    case '}': CloseBlock(); break;
    case ';': break;
    default: return false;
  }
  // "{", "}" and ";" each end what stood before them: the next token starts a
  // rule or declaration.
  state_.place = TCssPlace::Start;
  state_.pending = TCssBlock::Rules;
  Emit(TCssTokenKind::Punctuation, pos_ + 1);
  return true;
}

void TCSSScanner::ScanComment(std::size_t from) {
  const std::size_t end = from <= line_.size() ? line_.find("*/", from) : std::string_view::npos;
  if (end == std::string_view::npos) {
    state_.lex = TCssLex::InComment;
    Emit(TCssTokenKind::Comment, line_.size());
  } else {
    state_.lex = TCssLex::Code;
    Emit(TCssTokenKind::Comment, end + 2);
  }
}

// A string through its closing quote. A "\" at the line's end continues it on
// the next line; without one, the line's end ends it (a bad string, which the
// scan gets over at once, as CSS Syntax Level 3 does).
void TCSSScanner::ScanString(unsigned char quote, std::size_t from) {
  std::size_t p = from;
  state_.lex = TCssLex::Code;
  while (p < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[p]);
    if (c == quote) {
      Emit(TCssTokenKind::String, p + 1);
      return;
    }
    if (IsLineBreak(c)) break;
    if (c == '\\') {
      if (p + 1 == line_.size()) {
        state_.lex = quote == '"' ? TCssLex::InDoubleQuoted : TCssLex::InSingleQuoted;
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
      state_.place = TCssPlace::AfterProperty;
      Emit(TCssTokenKind::Property, end);
      return;
    }
  }
  // Rules, keyframe selectors, and nested rules in a declaration block.
  state_.place = TCssPlace::Selector;
  ScanSelector(c);
}

void TCSSScanner::ScanAtRule() {
  const std::size_t end = StartsName(line_, pos_ + 1) ? SkipName(line_, pos_ + 1) : pos_ + 1;
  const std::string_view name = line_.substr(pos_ + 1, end - pos_ - 1);
  const TCssBlock here = BlockKind();
  state_.pending = BlockOfAtRule(name, here == TCssBlock::Declarations ? TCssBlock::Declarations : TCssBlock::Rules);
  state_.place = TCssPlace::AtRulePrelude;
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
      state_.place = TCssPlace::AttributeName;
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
  state_.place = TCssPlace::Value;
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
    state_.place = TCssPlace::AttributeValue;
  } else if ((c == '~' || c == '|' || c == '^' || c == '$' || c == '*') && At(pos_ + 1) == '=') {
    state_.place = TCssPlace::AttributeValue;
    end = pos_ + 2;
  } else if (c == ']') {
    state_.place = TCssPlace::Selector;
  }
  Emit(TCssTokenKind::Punctuation, end);
}

void TCSSScanner::ScanAttributeValue(unsigned char c) {
  if (StartsName(line_, pos_)) {
    Emit(TCssTokenKind::Value, SkipName(line_, pos_));
    return;
  }
  if (c == ']') state_.place = TCssPlace::Selector;
  Emit(TCssTokenKind::Punctuation, pos_ + 1);
}

}  // namespace varnel
