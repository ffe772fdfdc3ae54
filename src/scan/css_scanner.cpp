// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/css_scanner.h"

#include <string>

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::EqualsIgnoringCase;
using byte_class::IsDigit;
using byte_class::IsHex;
using byte_class::IsLineBreak;
using byte_class::IsSpace;

constexpr bool IsNameStart(unsigned char c) { return byte_class::Is(c, byte_class::kNameStart); }
constexpr bool IsNameChar(unsigned char c) { return byte_class::Is(c, byte_class::kName | byte_class::kDash); }

// A block's kind in RangeName: Rules, Declarations, Keyframes, Unknown.
constexpr char kBlockLetters[] = "RDKU";

// Without a vendor prefix: "-webkit-keyframes" is keyframes.
std::string_view Unprefixed(std::string_view name) {
  if (name.size() > 1 && name[0] == '-' && name[1] != '-') {
    const std::size_t dash = name.find('-', 1);
    if (dash != std::string_view::npos) name.remove_prefix(dash + 1);
  }
  return name;
}

// What the block of an at-rule holds, by its name without "@"; CSS Syntax
// Level 3 and the modules that define the rules. The rules that end at ";"
// hold nothing: they are taken to hold rules, should a "{" follow.
TCssBlock BlockOfAtRule(std::string_view name) {
  name = Unprefixed(name);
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
      {"import", TCssBlock::Rules},
      {"charset", TCssBlock::Rules},
      {"namespace", TCssBlock::Rules},
  };
  for (const TAtRule& rule : kAtRules) {
    if (EqualsIgnoringCase(name, rule.name)) return rule.block;
  }
  return TCssBlock::Unknown;
}

// SCSS's at-rules, after the Sass language reference: what their blocks hold
// (the body of a mixin or a function reads as a style rule's), and whether
// the at-keyword is a control directive's.
struct TScssAtRule {
  std::string_view name;
  TCssBlock block;
  bool control;
};
constexpr TScssAtRule kScssAtRules[] = {
    {"mixin", TCssBlock::Declarations, false},   {"include", TCssBlock::Declarations, false},
    {"function", TCssBlock::Declarations, false}, {"content", TCssBlock::Declarations, false},
    {"if", TCssBlock::Unknown, true},             {"else", TCssBlock::Unknown, true},
    {"each", TCssBlock::Unknown, true},           {"for", TCssBlock::Unknown, true},
    {"while", TCssBlock::Unknown, true},          {"return", TCssBlock::Rules, true},
    {"use", TCssBlock::Rules, false},             {"forward", TCssBlock::Rules, false},
    {"extend", TCssBlock::Rules, false},          {"debug", TCssBlock::Rules, false},
    {"warn", TCssBlock::Rules, false},            {"error", TCssBlock::Rules, false},
    {"at-root", TCssBlock::Unknown, false},
};

const TScssAtRule* FindScssAtRule(std::string_view name) {
  for (const TScssAtRule& rule : kScssAtRules) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

// The words of a control directive's head that read as its own.
bool IsControlWord(std::string_view word) {
  for (const std::string_view control : {"in", "from", "through", "to", "if", "and", "or", "not"}) {
    if (word == control) return true;
  }
  return false;
}

}  // namespace

template class TLanguageScanner<TCSSScanner, TCssLanguage>;
template class TLanguageScanner<TSCSSScanner, TScssLanguage>;
template class TLanguageScanner<TLessScanner, TLessLanguage>;

void ShowCssPending(const TCssState& state, std::string& out) {
  if (state.place == TCssPlace::AtRulePrelude) out += kBlockLetters[static_cast<std::size_t>(state.pending)];
}

void ShowCssBlocks(const TCssState& state, std::string& out) {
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

template <class Language>
TCssBlock TCssFamilyScanner<Language>::BlockKind() const {
  return state_.depth == 0 ? TCssBlock::Rules : state_.innermost;
}

template <class Language>
void TCssFamilyScanner<Language>::OpenBlock(TCssBlock kind) {
  if (state_.depth >= kCssDepthLimit) return;
  if (state_.depth < kCssKeptLevels) {
    const int shift = 2 * state_.depth;
    state_.levels = (state_.levels & ~(3u << shift)) | static_cast<std::uint32_t>(kind) << shift;
  }
  ++state_.depth;
  state_.innermost = kind;
}

// A "}" with no block open is ignored, as CSS Syntax Level 3 says.
template <class Language>
void TCssFamilyScanner<Language>::CloseBlock() {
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

template <class Language>
void TCssFamilyScanner<Language>::StartLine(std::string_view line, int /*lineNumber*/) {
  // Nothing after a NUL reaches the page.
  line_ = line.substr(0, NulFreeLength(line));
  pos_ = 0;
  if constexpr (kFamily) {
    interpolationEnd_ = std::string_view::npos;
    mixinNameNext_ = false;
    controlHead_ = false;
    lessParens_ = 0;
  }
  this->NextToken();
}

// A comment or string carried over from the line above, or the line's end.
template <class Language>
void TCssFamilyScanner<Language>::ScanToken() {
  if (pos_ >= line_.size()) {
    if constexpr (Language::kScss) {
      // An interpolation a comment ran past goes back to where it stood.
      if (interpolationEnd_ != std::string_view::npos) {
        interpolationEnd_ = std::string_view::npos;
        state_.lex = interpolatedLex_;
        state_.place = interpolatedPlace_;
      }
    }
    tokenKind_ = K::LineEnd;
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
template <class Language>
void TCssFamilyScanner<Language>::ScanCode(unsigned char c) {
  if constexpr (Language::kScss) {
    if (interpolationEnd_ != std::string_view::npos) {
      ScanInterpolated(c);
      return;
    }
  }
  if (ScanCommon(c)) return;
  switch (state_.place) {
    case TCssPlace::Start: ScanStart(c); break;
    case TCssPlace::Selector: ScanSelector(c); break;
    case TCssPlace::AtRulePrelude: ScanAtRulePrelude(c); break;
    case TCssPlace::AfterProperty: ScanAfterProperty(c); break;
    case TCssPlace::Value: ScanValue(c); break;
    case TCssPlace::AttributeName: ScanAttributeName(c); break;
    case TCssPlace::AttributeValue: ScanAttributeValue(c); break;
    case TCssPlace::MixinCall:
      if constexpr (Language::kLess) {
        ScanMixinCall(c);
      } else {
        ScanValue(c);
      }
      break;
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

// Past the escape whose "\" is at `pos`: up to 6 hex digits and one white
// space after them ("\31 0" is "10"), or the one character escaped. A byte
// beyond ASCII is taken alone; the rest of its character are name characters.
std::size_t SkipEscape(std::string_view line, std::size_t pos) {
  std::size_t p = pos + 1;
  if (!IsHex(ByteAt(line, p))) return p + 1;
  const std::size_t digits = p;
  while (p < digits + 6 && IsHex(ByteAt(line, p))) ++p;
  const unsigned char after = ByteAt(line, p);
  if (after == '\r' && ByteAt(line, p + 1) == '\n') return p + 2;
  if (after == ' ' || after == '\t' || after == '\n' || after == '\r' || after == '\f') ++p;
  return p;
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
      pos = SkipEscape(line, pos);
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

// Past the "}" that closes a "#{" or "@{" whose "{" is before `pos`, braces
// inside counted and strings skipped; npos where the line has none.
std::size_t InterpolationClose(std::string_view line, std::size_t pos) {
  int depth = 1;
  while (pos < line.size()) {
    const char c = line[pos];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) return pos;
    } else if (c == '"' || c == '\'') {
      ++pos;
      while (pos < line.size() && line[pos] != c) pos += line[pos] == '\\' ? 2u : 1u;
      if (pos >= line.size()) return std::string_view::npos;
    }
    ++pos;
  }
  return std::string_view::npos;
}

// The first "{", ";" or "}" at or after `pos` on the line, outside strings,
// comments and (in SCSS and Less, `family`) interpolations; 0 for none.
char StatementEndAhead(std::string_view line, std::size_t pos, bool family) {
  while (pos < line.size()) {
    const char c = line[pos];
    if (c == '{') return '{';
    if (c == ';' || c == '}') return c;
    if (c == '"' || c == '\'') {
      ++pos;
      while (pos < line.size() && line[pos] != c) pos += line[pos] == '\\' ? 2u : 1u;
    } else if (c == '/' && ByteAt(line, pos + 1) == '*') {
      const std::size_t end = line.find("*/", pos + 2);
      if (end == std::string_view::npos) return 0;
      pos = end + 1;
    } else if (family && (c == '#' || c == '@') && ByteAt(line, pos + 1) == '{') {
      const std::size_t close = InterpolationClose(line, pos + 2);
      if (close == std::string_view::npos) return 0;
      pos = close;
    } else if (family && c == '/' && ByteAt(line, pos + 1) == '/') {
      return 0;
    }
    ++pos;
  }
  return 0;
}

}  // namespace

template <class Language>
bool TCssFamilyScanner<Language>::ScanCommon(unsigned char c) {
  if (IsSpace(c)) {
    Emit(K::Space, SkipSpace(line_, pos_ + 1));
    return true;
  }
  switch (c) {
    case '/':
      if constexpr (kFamily) {
        if (At(pos_ + 1) == '/') {
          Emit(K::Comment, line_.size());
          return true;
        }
      }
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
        OpenBlock(state_.pending);
      }
      break;
    case '}': CloseBlock(); break;
    case ';':
      if constexpr (Language::kLess) {
        // Between a mixin's parentheses, ";" parts its arguments.
        if (lessParens_ > 0) {
          Emit(K::Punctuation, pos_ + 1);
          return true;
        }
      }
      break;
    default: return false;
  }
  if constexpr (Language::kLess) lessParens_ = 0;
  // "{", "}" and ";" each end what stood before them: the next token starts a
  // rule or declaration.
  state_.place = TCssPlace::Start;
  state_.pending = TCssBlock::Rules;
  if constexpr (kFamily) {
    mixinNameNext_ = false;
    controlHead_ = false;
  }
  Emit(K::Punctuation, pos_ + 1);
  return true;
}

template <class Language>
void TCssFamilyScanner<Language>::ScanComment(std::size_t from) {
  const std::size_t end = from <= line_.size() ? line_.find("*/", from) : std::string_view::npos;
  if (end == std::string_view::npos) {
    state_.lex = TCssLex::InComment;
    Emit(K::Comment, line_.size());
  } else {
    state_.lex = TCssLex::Code;
    Emit(K::Comment, end + 2);
  }
}

// A string through its closing quote. A "\" at the line's end continues it on
// the next line; without one, the line's end ends it (a bad string, which the
// scan gets over at once, as CSS Syntax Level 3 does). In SCSS and Less, an
// interpolation inside it is a token of its own, after which the string goes on.
template <class Language>
void TCssFamilyScanner<Language>::ScanString(unsigned char quote, std::size_t from) {
  const TCssLex inString = quote == '"' ? TCssLex::InDoubleQuoted : TCssLex::InSingleQuoted;
  std::size_t p = from;
  state_.lex = TCssLex::Code;
  while (p < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[p]);
    if (c == quote) {
      Emit(K::String, p + 1);
      return;
    }
    if (IsLineBreak(c)) break;
    if constexpr (Language::kScss) {
      if (c == '#' && At(p + 1) == '{' && interpolationEnd_ == std::string_view::npos &&
          InterpolationClose(line_, p + 2) != std::string_view::npos) {
        state_.lex = inString;
        if (p > tokenPos_) {
          Emit(K::String, p);
        } else {
          OpenInterpolation();
        }
        return;
      }
    }
    if constexpr (Language::kLess) {
      if (c == '@' && At(p + 1) == '{') {
        if (const std::size_t end = LessInterpolationEnd(p); end > p) {
          state_.lex = inString;
          Emit(p > tokenPos_ ? K::String : K::Interpolation, p > tokenPos_ ? p : end);
          return;
        }
      }
    }
    if (c == '\\') {
      if (p + 1 == line_.size()) {
        state_.lex = inString;
        p = line_.size();
        break;
      }
      ++p;
    }
    ++p;
  }
  Emit(K::String, p);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanStart(unsigned char c) {
  if constexpr (kFamily) {
    if (ScanFamilyStart(c)) return;
  }
  if (c == '@') {
    ScanAtRule();
    return;
  }
  // CDO and CDC are skipped at the top level, as CSS Syntax Level 3 says.
  if (state_.depth == 0) {
    if (c == '<' && line_.substr(pos_, 4) == "<!--") {
      Emit(K::Punctuation, pos_ + 4);
      return;
    }
    if (c == '-' && line_.substr(pos_, 3) == "-->") {
      Emit(K::Punctuation, pos_ + 3);
      return;
    }
  }
  const TCssBlock block = BlockKind();
  if (block == TCssBlock::Declarations || block == TCssBlock::Unknown) {
    // "*zoom: 1", the old hack that only some browsers read, is a declaration.
    const std::size_t name = c == '*' && StartsName(line_, pos_ + 1) ? pos_ + 1 : pos_;
    if (StartsName(line_, name)) {
      const std::size_t end = SkipName(line_, name);
      const bool custom = c == '-' && At(pos_ + 1) == '-';
      bool declaration;
      if (block == TCssBlock::Declarations) {
        // A declaration unless a "{" shows it to be a nested rule (CSS
        // Nesting). A custom property is always one, and so is a name
        // followed by ":" and a blank, which no selector is: the common case
        // needs no look further along the line.
        declaration = custom || (At(end) == ':' && IsSpace(At(end + 1))) ||
                      StatementEndAhead(line_, end, kFamily) != '{';
      } else {
        // An unknown at-rule's block: "name:" and a value that ";" or "}"
        // ends, or runs on past the line after a blank.
        const std::size_t colon = SkipSpace(line_, end);
        const char ahead = At(colon) == ':' ? StatementEndAhead(line_, colon + 1, kFamily) : '{';
        declaration = custom || ahead == ';' || ahead == '}' || (ahead == 0 && IsSpace(At(colon + 1)));
      }
      if (declaration) {
        state_.place = TCssPlace::AfterProperty;
        Emit(K::Property, end);
        return;
      }
    }
  }
  // Rules, keyframe selectors, and nested rules in a declaration block.
  state_.place = TCssPlace::Selector;
  ScanSelector(c);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanAtRule() {
  const std::size_t end = StartsName(line_, pos_ + 1) ? SkipName(line_, pos_ + 1) : pos_ + 1;
  const std::string_view name = line_.substr(pos_ + 1, end - pos_ - 1);
  const TCssBlock here = BlockKind();
  TCssBlock block = BlockOfAtRule(name);
  K kind = end > pos_ + 1 ? K::AtRule : K::Punctuation;
  state_.place = TCssPlace::AtRulePrelude;
  if constexpr (Language::kScss) {
    if (const TScssAtRule* rule = FindScssAtRule(name)) {
      block = rule->block;
      if (rule->control) kind = K::Directive;
      controlHead_ = rule->control;
      mixinNameNext_ = name == "mixin" || name == "include";
      // Their heads are selectors.
      if (name == "extend" || name == "at-root") state_.place = TCssPlace::Selector;
    }
  }
  // Inside a style rule, a conditional rule's block holds declarations and
  // nested rules, as the style rule's does (CSS Nesting).
  if (here == TCssBlock::Declarations && (block == TCssBlock::Rules || block == TCssBlock::Unknown)) {
    block = TCssBlock::Declarations;
  }
  state_.pending = block;
  Emit(kind, end);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanSelector(unsigned char c) {
  if constexpr (kFamily) {
    if (ScanFamilyToken(c)) return;
  }
  if (StartsName(line_, pos_)) {
    const std::size_t end = SkipName(line_, pos_);
    if constexpr (Language::kLess) {
      // A guard: "when (...)" before the block, read as a prelude is.
      if (line_.substr(pos_, end - pos_) == "when") {
        state_.place = TCssPlace::AtRulePrelude;
        state_.pending = TCssBlock::Declarations;
        Emit(K::Directive, end);
        return;
      }
    }
    Emit(K::Selector, end);
    return;
  }
  if (const std::size_t number = SkipNumber(line_, pos_); number > pos_) {
    Emit(K::Number, At(number) == '%' ? number + 1 : SkipName(line_, number));
    return;
  }
  switch (c) {
    case '.':
      if (StartsName(line_, pos_ + 1)) {
        const std::size_t end = SkipName(line_, pos_ + 1);
        if constexpr (Language::kLess) {
          // A mixin's definition: ".m(@a) {".
          if (At(end) == '(') {
            Emit(K::Mixin, end);
            return;
          }
        }
        Emit(K::Class, end);
        return;
      }
      break;
    case '#':
      if (IsNameChar(At(pos_ + 1)) || IsEscape(line_, pos_ + 1)) {
        Emit(K::Id, SkipName(line_, pos_ + 1));
        return;
      }
      break;
    case ':':
      if (At(pos_ + 1) == ':' && StartsName(line_, pos_ + 2)) {
        Emit(K::PseudoElement, SkipName(line_, pos_ + 2));
        return;
      }
      if (StartsName(line_, pos_ + 1)) {
        Emit(K::PseudoClass, SkipName(line_, pos_ + 1));
        return;
      }
      break;
    case '[':
      state_.place = TCssPlace::AttributeName;
      break;
    case '*':  // the universal selector
      Emit(K::Selector, pos_ + 1);
      return;
    default: break;
  }
  Emit(K::Punctuation, pos_ + 1);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanAtRulePrelude(unsigned char c) {
  // A media feature or a supports condition's property: a name before ":".
  if (StartsName(line_, pos_)) {
    const std::size_t end = SkipName(line_, pos_);
    if constexpr (kFamily) {
      if (mixinNameNext_) {
        // "@include name", "@include module.name".
        mixinNameNext_ = false;
        const std::size_t qualified = At(end) == '.' && StartsName(line_, end + 1) ? SkipName(line_, end + 1) : end;
        Emit(K::Mixin, qualified);
        return;
      }
    }
    if (At(SkipSpace(line_, end)) == ':') {
      Emit(K::Property, end);
      return;
    }
  }
  ScanValue(c);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanAfterProperty(unsigned char c) {
  if constexpr (kFamily) {
    // The rest of a property's name around an interpolation: "#{$side}-width".
    if (StartsName(line_, pos_)) {
      Emit(K::Property, SkipName(line_, pos_));
      return;
    }
    if ((c == '#' || c == '@') && At(pos_ + 1) == '{' && ScanFamilyToken(c)) return;
  }
  state_.place = TCssPlace::Value;
  if (c == ':') {
    Emit(K::Punctuation, pos_ + 1);
    return;
  }
  ScanValue(c);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanValue(unsigned char c) {
  if constexpr (kFamily) {
    if (ScanFamilyToken(c)) return;
  }
  if (const std::size_t number = SkipNumber(line_, pos_); number > pos_) {
    Emit(K::Number, At(number) == '%' ? number + 1 : SkipName(line_, number));
    return;
  }
  if (StartsName(line_, pos_)) {
    ScanWordInValue(K::Value);
    return;
  }
  switch (c) {
    case '#':
      if (IsNameChar(At(pos_ + 1)) || IsEscape(line_, pos_ + 1)) {
        Emit(K::Colour, SkipName(line_, pos_ + 1));
        return;
      }
      break;
    case '!': ScanBang(); return;
    default: break;
  }
  Emit(K::Punctuation, pos_ + 1);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanWordInValue(K word) {
  const std::size_t end = SkipName(line_, pos_);
  if constexpr (kFamily) {
    const std::string_view name = line_.substr(pos_, end - pos_);
    if constexpr (Language::kScss) {
      if (controlHead_ && IsControlWord(name)) {
        Emit(K::Directive, end);
        return;
      }
      // A module's member: "math.div(", "math.$pi".
      if (At(end) == '.' && At(end + 1) == '$' && StartsName(line_, end + 2)) {
        Emit(K::Variable, SkipName(line_, end + 2));
        return;
      }
      if (At(end) == '.' && StartsName(line_, end + 1)) {
        const std::size_t member = SkipName(line_, end + 1);
        if (At(member) == '(') {
          Emit(K::Function, member + 1);
          return;
        }
      }
    }
    if constexpr (Language::kLess) {
      if (name == "when" && state_.place != TCssPlace::AtRulePrelude) {
        state_.place = TCssPlace::AtRulePrelude;
        state_.pending = TCssBlock::Declarations;
        Emit(K::Directive, end);
        return;
      }
    }
    // A map's key, or a named argument: "(key: value)".
    if (At(SkipSpace(line_, end)) == ':' && At(SkipSpace(line_, end) + 1) != ':' && !name.empty()) {
      Emit(K::Property, end);
      return;
    }
  }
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
    Emit(K::Url, p < line_.size() ? p + 1 : line_.size());
    return;
  }
  Emit(K::Function, open);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanBang() {
  const std::size_t word = SkipSpace(line_, pos_ + 1);
  if (StartsName(line_, word)) {
    const std::size_t end = SkipName(line_, word);
    const std::string_view name = line_.substr(word, end - word);
    if (EqualsIgnoringCase(name, "important")) {
      Emit(K::Important, end);
      return;
    }
    if constexpr (Language::kScss) {
      if (name == "default" || name == "global" || name == "optional") {
        Emit(K::Flag, end);
        return;
      }
    }
  }
  Emit(K::Punctuation, pos_ + 1);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanAttributeName(unsigned char c) {
  if (StartsName(line_, pos_)) {
    Emit(K::Attribute, SkipName(line_, pos_));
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
  Emit(K::Punctuation, end);
}

template <class Language>
void TCssFamilyScanner<Language>::ScanAttributeValue(unsigned char c) {
  if (StartsName(line_, pos_)) {
    Emit(K::Value, SkipName(line_, pos_));
    return;
  }
  if (c == ']') state_.place = TCssPlace::Selector;
  Emit(K::Punctuation, pos_ + 1);
}

// ---- SCSS and Less ----

template <class Language>
std::size_t TCssFamilyScanner<Language>::LessInterpolationEnd(std::size_t pos) const {
  if (At(pos) != '@' || At(pos + 1) != '{' || !StartsName(line_, pos + 2)) return pos;
  const std::size_t end = SkipName(line_, pos + 2);
  return At(end) == '}' ? end + 1 : pos;
}

template <class Language>
bool TCssFamilyScanner<Language>::ScanFamilyStart(unsigned char c) {
  const TCssBlock block = BlockKind();
  if constexpr (Language::kScss) {
    // "$name: value" wherever a statement starts.
    if (c == '$' && StartsName(line_, pos_ + 1)) {
      state_.place = TCssPlace::AfterProperty;
      Emit(K::Variable, SkipName(line_, pos_ + 1));
      return true;
    }
  }
  if constexpr (Language::kLess) {
    if (c == '@' && StartsName(line_, pos_ + 1)) {
      const std::size_t end = SkipName(line_, pos_ + 1);
      // "@name: value", "@detached: { }" (not "@page :first"), and the call
      // of a detached ruleset, "@detached();".
      const std::size_t colon = SkipSpace(line_, end);
      if (At(colon) == ':' && !(colon > end && StartsName(line_, colon + 1))) {
        state_.place = TCssPlace::AfterProperty;
        Emit(K::Variable, end);
        return true;
      }
      if (At(end) == '(') {
        state_.place = TCssPlace::MixinCall;
        Emit(K::Variable, end);
        return true;
      }
      return false;
    }
    // A mixin call: ".m();", "#ns > .m();", ".m;", a statement that ";" or "}" ends.
    if (c == '.' || c == '#') {
      const char ahead = StatementEndAhead(line_, pos_, true);
      if (ahead == ';' || ahead == '}') {
        state_.place = TCssPlace::MixinCall;
        ScanMixinCall(c);
        return true;
      }
    }
  }
  // A property's name that starts with an interpolation, "#{$side}-width: 0",
  // where a declaration may stand.
  if ((c == '#' || c == '@') && At(pos_ + 1) == '{' &&
      (block == TCssBlock::Declarations || block == TCssBlock::Unknown) &&
      InterpolationClose(line_, pos_ + 2) != std::string_view::npos) {
    const std::size_t close = InterpolationClose(line_, pos_ + 2);
    const char ahead = StatementEndAhead(line_, close + 1, true);
    if (ahead != '{' && (ahead != 0 || block == TCssBlock::Declarations)) {
      state_.place = TCssPlace::AfterProperty;
      return ScanFamilyToken(c);
    }
  }
  // A selector that starts with Less's interpolation, which no at-rule is.
  if constexpr (Language::kLess) {
    if (c == '@' && At(pos_ + 1) == '{') {
      state_.place = TCssPlace::Selector;
      ScanSelector(c);
      return true;
    }
  }
  return false;
}

template <class Language>
bool TCssFamilyScanner<Language>::ScanFamilyToken(unsigned char c) {
  if constexpr (Language::kLess) {
    if (c == '(' || c == ')') {
      if (state_.place == TCssPlace::Selector || state_.place == TCssPlace::MixinCall) {
        if (c == '(') {
          ++lessParens_;
        } else if (lessParens_ > 0) {
          --lessParens_;
        }
      }
      Emit(K::Punctuation, pos_ + 1);
      return true;
    }
  }
  switch (c) {
    case '$':
      if constexpr (Language::kScss) {
        if (StartsName(line_, pos_ + 1)) {
          Emit(K::Variable, SkipName(line_, pos_ + 1));
          return true;
        }
      }
      return false;
    case '#':
      if constexpr (Language::kScss) {
        if (At(pos_ + 1) == '{') return OpenInterpolation();
      }
      return false;
    case '%':
      if constexpr (Language::kScss) {
        if (StartsName(line_, pos_ + 1)) {
          Emit(K::Placeholder, SkipName(line_, pos_ + 1));
          return true;
        }
      }
      if constexpr (Language::kLess) {
        // Less's format function, "%(".
        if (At(pos_ + 1) == '(' && state_.place != TCssPlace::Selector) {
          Emit(K::Function, pos_ + 2);
          return true;
        }
      }
      return false;
    case '@':
      if constexpr (Language::kLess) {
        if (const std::size_t end = LessInterpolationEnd(pos_); end > pos_) {
          Emit(K::Interpolation, end);
          return true;
        }
        // "@name", and "@@name", the variable a variable names.
        const std::size_t name = At(pos_ + 1) == '@' ? pos_ + 2 : pos_ + 1;
        if (StartsName(line_, name)) {
          Emit(K::Variable, SkipName(line_, name));
          return true;
        }
      }
      return false;
    case '~':
      if constexpr (Language::kLess) {
        if ((At(pos_ + 1) == '"' || At(pos_ + 1) == '\'') && state_.place != TCssPlace::Selector) {
          Emit(K::Escape, pos_ + 1);
          return true;
        }
      }
      return false;
    case '&':
      // The parent selector, with a suffix that makes a name of it: "&-item".
      if (state_.place == TCssPlace::Selector) {
        std::size_t end = pos_ + 1;
        while (IsNameChar(At(end))) ++end;
        Emit(K::Selector, end);
        return true;
      }
      return false;
    default: return false;
  }
}

template <class Language>
bool TCssFamilyScanner<Language>::OpenInterpolation() {
  if (interpolationEnd_ != std::string_view::npos) return false;
  const std::size_t close = InterpolationClose(line_, pos_ + 2);
  if (close == std::string_view::npos) return false;
  interpolationEnd_ = close;
  interpolatedLex_ = state_.lex;
  interpolatedPlace_ = state_.place;
  state_.lex = TCssLex::Code;
  state_.place = TCssPlace::Value;
  Emit(K::Interpolation, pos_ + 2);
  return true;
}

// Inside "#{...}": a value's tokens, whose brackets and ";" open and close
// nothing, through the "}" that goes back to the string, selector, property
// or value around it.
template <class Language>
void TCssFamilyScanner<Language>::ScanInterpolated(unsigned char c) {
  if (pos_ >= interpolationEnd_) {
    state_.lex = interpolatedLex_;
    state_.place = interpolatedPlace_;
    interpolationEnd_ = std::string_view::npos;
    Emit(K::Interpolation, pos_ + 1);
    return;
  }
  if (IsSpace(c)) {
    Emit(K::Space, std::min(SkipSpace(line_, pos_ + 1), interpolationEnd_));
    return;
  }
  if (c == '"' || c == '\'') {
    ScanString(c, pos_ + 1);
    return;
  }
  if (c == '/' && At(pos_ + 1) == '*') {
    ScanComment(pos_ + 2);
    return;
  }
  if (c == '{' || c == '}' || c == ';' || c == '/') {
    Emit(K::Punctuation, pos_ + 1);
    return;
  }
  ScanValue(c);
  // A token never runs past the closing "}".
  if (pos_ > interpolationEnd_) pos_ = interpolationEnd_;
}

template <class Language>
void TCssFamilyScanner<Language>::ScanMixinCall(unsigned char c) {
  if ((c == '.' || c == '#') && StartsName(line_, pos_ + 1)) {
    Emit(K::Mixin, SkipName(line_, pos_ + 1));
    return;
  }
  ScanValue(c);
}

// What other files call: the line's start, and the scans the inline Scan calls.
#define VARNEL_CSS_FAMILY_MEMBERS(Language)                                     \
  template void TCssFamilyScanner<Language>::StartLine(std::string_view, int); \
  template void TCssFamilyScanner<Language>::ScanToken();                      \
  template void TCssFamilyScanner<Language>::ScanCode(unsigned char);
VARNEL_CSS_FAMILY_MEMBERS(TCssLanguage)
VARNEL_CSS_FAMILY_MEMBERS(TScssLanguage)
VARNEL_CSS_FAMILY_MEMBERS(TLessLanguage)
#undef VARNEL_CSS_FAMILY_MEMBERS

}  // namespace varnel
