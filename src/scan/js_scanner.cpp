// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/js_scanner.h"

#include <algorithm>
#include <array>
#include <string>

#include "scan/byte_classes.h"
#include "scan/interned_stacks.h"

namespace varnel {
namespace {

using byte_class::IsDigit;
using byte_class::IsHex;
using byte_class::IsSpace;

constexpr bool IsNameStart(unsigned char c) { return byte_class::Is(c, byte_class::kNameStart | byte_class::kDollar); }
constexpr bool IsNameChar(unsigned char c) { return byte_class::Is(c, byte_class::kName | byte_class::kDollar); }

// The reserved words of ECMAScript 2023, those reserved in strict code, and
// the literals and names that read as keywords. Contextual words (as, async,
// from, get, meta, of, set, target) stay names: telling where they are
// keywords takes a parser. "Operand" words are values, after which "/" divides;
// after the others an expression follows, so "/" starts a regular expression.
struct TKeyword {
  std::string_view word;
  bool operand;
};
constexpr TKeyword kKeywords[] = {
    {"await", false},      {"break", false},     {"case", false},     {"catch", false},     {"class", false},
    {"const", false},      {"continue", false},  {"debugger", false}, {"default", false},   {"delete", false},
    {"do", false},         {"else", false},      {"enum", false},     {"export", false},    {"extends", false},
    {"false", true},       {"finally", false},   {"for", false},      {"function", false},  {"if", false},
    {"implements", false}, {"import", false},    {"in", false},       {"instanceof", false}, {"interface", false},
    {"let", false},        {"new", false},       {"null", true},      {"package", false},   {"private", false},
    {"protected", false},  {"public", false},    {"return", false},   {"static", false},    {"super", true},
    {"switch", false},     {"this", true},       {"throw", false},    {"true", true},       {"try", false},
    {"typeof", false},     {"undefined", true},  {"var", false},      {"void", false},      {"while", false},
    {"with", false},       {"yield", false},
};

// Where the keywords of each first letter begin in kKeywords (which is in
// alphabetical order); those of letter c end where c + 1's begin.
constexpr std::array<std::uint8_t, 27> kKeywordStarts = [] {
  std::array<std::uint8_t, 27> starts{};
  std::size_t k = 0;
  for (std::size_t letter = 0; letter < 26; ++letter) {
    starts[letter] = static_cast<std::uint8_t>(k);
    while (k < std::size(kKeywords) && static_cast<std::size_t>(kKeywords[k].word[0] - 'a') == letter) ++k;
  }
  starts[26] = static_cast<std::uint8_t>(k);
  return starts;
}();
static_assert(kKeywordStarts[26] == std::size(kKeywords), "the keywords are in alphabetical order");

// The keyword a name is, or none: at most six candidates share a first letter.
const TKeyword* FindKeyword(std::string_view name) {
  if (name.size() < 2 || name.size() > 10) return nullptr;
  const auto first = static_cast<unsigned char>(name[0]);
  if (first < 'a' || first > 'z') return nullptr;
  const std::size_t letter = first - 'a';
  for (std::size_t k = kKeywordStarts[letter]; k < kKeywordStarts[letter + 1]; ++k) {
    const std::string_view word = kKeywords[k].word;
    if (word.size() != name.size()) continue;
    // Short words: a loop the compiler keeps inline beats a call to memcmp.
    std::size_t i = 1;
    while (i < word.size() && word[i] == name[i]) ++i;
    if (i == word.size()) return &kKeywords[k];
  }
  return nullptr;
}

// The substitutions' bits:
//   bit  0      they are interned rather than kept here
//   bits 1-3    kept here: how many substitutions are open, 0 to kInlineLevels
//   bits 4-35   kept here: the brace depth inside each, 8 bits, the outermost lowest
//   bits 1-42   interned: the id interned_stacks gave the depths
constexpr int kInlineLevels = 4;
constexpr std::uint64_t kInterned = 1;
constexpr std::uint64_t kIdMask = (std::uint64_t{1} << (kOwnRangeBits - 6)) - 1;

}  // namespace

template class TLanguageScanner<TJSScanner, TJsLanguage>;

std::uint64_t TJsLanguage::PackSubstitutions(const std::vector<std::uint32_t>& depths) {
  bool fits = depths.size() <= kInlineLevels;
  for (const std::uint32_t depth : depths) fits = fits && depth <= 0xFF;
  if (!fits) return kInterned | (interned_stacks::Intern(depths) & kIdMask) << 1;
  std::uint64_t bits = static_cast<std::uint64_t>(depths.size()) << 1;
  for (std::size_t i = 0; i < depths.size(); ++i) bits |= static_cast<std::uint64_t>(depths[i]) << (4 + 8 * i);
  return bits;
}

void TJsLanguage::UnpackSubstitutions(std::uint64_t bits, std::vector<std::uint32_t>& depths) {
  depths.clear();
  if (bits & kInterned) {
    depths = interned_stacks::Lookup((bits >> 1) & kIdMask);
    if (depths.size() > kJsTemplateLimit) depths.resize(kJsTemplateLimit);
    return;
  }
  const auto count = std::min<std::size_t>((bits >> 1) & 7, kInlineLevels);
  for (std::size_t i = 0; i < count; ++i) depths.push_back(static_cast<std::uint32_t>((bits >> (4 + 8 * i)) & 0xFF));
  // Template text lies between substitutions, so it needs none open only at
  // the outermost template; any lex fits any stack.
}

void TJsLanguage::ShowSubstitutions(const State& state, std::string& out) {
  out += "${";
  for (std::size_t i = 0; i < state.substitutions.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(state.substitutions[i]);
  }
  out += '}';
}

void TJSScanner::StartLine(std::string_view line, int /*lineNumber*/) {
  // Nothing after a NUL reaches the page.
  line_ = line.substr(0, NulFreeLength(line));
  pos_ = 0;
  tokenPos_ = 0;
  // A "#!" comment stands only at the very start of the text (ECMAScript 2023,
  // Hashbang Comments); past the first line the text has started.
  if (state_.context == TJsContext::Start && state_.lex == TJsLex::Code) {
    state_.context = TJsContext::Regex;
    if (line_.size() >= 2 && line_[0] == '#' && line_[1] == '!') {
      Emit(TJsTokenKind::Comment, line_.size());
      return;
    }
  }
  NextToken();
}

void TJSScanner::ScanToken() {
  if (pos_ >= line_.size()) {
    tokenKind_ = TJsTokenKind::LineEnd;
    return;
  }
  switch (state_.lex) {
    case TJsLex::InComment: ScanBlockComment(pos_, false); return;
    case TJsLex::InDocComment: ScanBlockComment(pos_, true); return;
    case TJsLex::InSingleQuoted: ScanString('\'', pos_); return;
    case TJsLex::InDoubleQuoted: ScanString('"', pos_); return;
    case TJsLex::InTemplate:
      if (At(pos_) == '$' && At(pos_ + 1) == '{' && state_.substitutions.size() < kJsTemplateLimit) {
        state_.substitutions.push_back(0);
        state_.lex = TJsLex::Code;
        state_.context = TJsContext::Regex;
        Emit(TJsTokenKind::Substitution, pos_ + 2);
      } else {
        ScanTemplateText(pos_);
      }
      return;
    case TJsLex::Code: break;
  }
  ScanCode(At(pos_));
}

// Comments, white space and line ends leave the context as it was: they are
// not significant tokens.
void TJSScanner::ScanCode(unsigned char c) {
  if (IsSpace(c)) {
    std::size_t end = pos_ + 1;
    while (end < line_.size() && IsSpace(static_cast<unsigned char>(line_[end]))) ++end;
    Emit(TJsTokenKind::Space, end);
    return;
  }
  if (IsNameStart(c) || c == '\\' || (c == '#' && (IsNameStart(At(pos_ + 1)) || At(pos_ + 1) == '\\'))) {
    ScanName();
    return;
  }
  if (IsDigit(c) || (c == '.' && IsDigit(At(pos_ + 1)))) {
    ScanNumber();
    return;
  }
  switch (c) {
    case '/': ScanSlash(); return;
    case '\'':
    case '"': ScanString(c, pos_ + 1); return;
    case '`':
      ScanTemplateText(pos_ + 1);
      return;
    case '{':
      if (!state_.substitutions.empty()) ++state_.substitutions.back();
      state_.context = TJsContext::Regex;
      Emit(TJsTokenKind::Punctuation, pos_ + 1);
      return;
    case '}':
      if (!state_.substitutions.empty()) {
        if (state_.substitutions.back() == 0) {
          // The "}" that matches "${": the template's text goes on.
          state_.substitutions.pop_back();
          state_.lex = TJsLex::InTemplate;
          Emit(TJsTokenKind::Substitution, pos_ + 1);
          return;
        }
        --state_.substitutions.back();
      }
      // A stray "}" closes nothing and is punctuation like any other.
      state_.context = TJsContext::Divide;
      Emit(TJsTokenKind::Punctuation, pos_ + 1);
      return;
    case '(':
    case '[':
    case ',':
    case ';':
      state_.context = TJsContext::Regex;
      Emit(TJsTokenKind::Punctuation, pos_ + 1);
      return;
    case ')':
    case ']':
      state_.context = TJsContext::Divide;
      Emit(TJsTokenKind::Punctuation, pos_ + 1);
      return;
    case '.':
      if (At(pos_ + 1) == '.' && At(pos_ + 2) == '.') {
        state_.context = TJsContext::Regex;
        Emit(TJsTokenKind::Punctuation, pos_ + 3);
      } else {
        state_.context = TJsContext::AfterDot;
        Emit(TJsTokenKind::Punctuation, pos_ + 1);
      }
      return;
    default: ScanOperator(c); return;
  }
}

void TJSScanner::ScanBlockComment(std::size_t from, bool doc) {
  const std::size_t end = from <= line_.size() ? line_.find("*/", from) : std::string_view::npos;
  const TJsTokenKind kind = doc ? TJsTokenKind::DocComment : TJsTokenKind::Comment;
  if (end == std::string_view::npos) {
    state_.lex = doc ? TJsLex::InDocComment : TJsLex::InComment;
    Emit(kind, line_.size());
  } else {
    state_.lex = TJsLex::Code;
    Emit(kind, end + 2);
  }
}

// A string through its closing quote. A "\" at the line's end continues it on
// the next line; without one the line's end ends it, as an error would, and
// the next line is code again.
void TJSScanner::ScanString(unsigned char quote, std::size_t from) {
  std::size_t p = from;
  state_.lex = TJsLex::Code;
  state_.context = TJsContext::Divide;
  while (p < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[p]);
    if (c == quote) {
      Emit(TJsTokenKind::String, p + 1);
      return;
    }
    if (c == '\\') {
      if (p + 1 == line_.size()) {
        state_.lex = quote == '"' ? TJsLex::InDoubleQuoted : TJsLex::InSingleQuoted;
        break;
      }
      ++p;
    }
    ++p;
  }
  Emit(TJsTokenKind::String, line_.size());
}

void TJSScanner::ScanTemplateText(std::size_t from) {
  state_.lex = TJsLex::InTemplate;
  std::size_t p = from;
  while (p < line_.size()) {
    const char c = line_[p];
    if (c == '`') {
      state_.lex = TJsLex::Code;
      state_.context = TJsContext::Divide;
      Emit(TJsTokenKind::Template, p + 1);
      return;
    }
    // "${" ends the text before it; it is the next token.
    if (c == '$' && At(p + 1) == '{' && state_.substitutions.size() < kJsTemplateLimit) break;
    p += c == '\\' ? 2u : 1u;
  }
  Emit(TJsTokenKind::Template, std::min(p, line_.size()));
}

// "//" and "/*" start comments; otherwise the context tells a regular
// expression from division, as ECMAScript 2023's two goal symbols do. The
// previous significant token decides, which goes wrong in two places a parser
// would get right: after the ")" of "if (...)", "while (...)" or "for (...)"
// and after the "}" that ends a block, a "/" here divides though a statement
// starting with a regular expression could stand there. Both are rare. A "/"
// taken for a regular expression with no closing "/" on its line is division.
void TJSScanner::ScanSlash() {
  const unsigned char next = At(pos_ + 1);
  if (next == '/') {
    Emit(TJsTokenKind::Comment, line_.size());
    return;
  }
  if (next == '*') {
    const bool doc = At(pos_ + 2) == '*' && At(pos_ + 3) != '/';
    ScanBlockComment(pos_ + 2, doc);
    return;
  }
  if (state_.context == TJsContext::Start || state_.context == TJsContext::Regex) {
    bool inClass = false;
    for (std::size_t p = pos_ + 1; p < line_.size(); ++p) {
      const char c = line_[p];
      if (c == '\\') {
        ++p;
      } else if (c == '[') {
        inClass = true;
      } else if (c == ']') {
        inClass = false;
      } else if (c == '/' && !inClass) {
        std::size_t end = p + 1;
        while (IsNameChar(At(end))) ++end;  // the flags
        state_.context = TJsContext::Divide;
        Emit(TJsTokenKind::Regex, end);
        return;
      }
    }
  }
  state_.context = TJsContext::Regex;
  Emit(TJsTokenKind::Operator, pos_ + (next == '=' ? 2 : 1));
}

// A name: letters, digits, "_", "$", "\u" escapes and every byte beyond ASCII
// (so a name never ends inside a character), with a "#" first for a private
// one. U+2028 and U+2029 end lines for ECMAScript but not for Varnel, which
// breaks lines at CR and LF only: here they are bytes of a name like others.
void TJSScanner::ScanName() {
  const std::size_t size = line_.size();
  std::size_t end = pos_ + 1;
  for (;;) {
    while (end < size && IsNameChar(static_cast<unsigned char>(line_[end]))) ++end;
    if (end + 1 < size && line_[end] == '\\') {
      end += 2;
    } else {
      break;
    }
  }
  if (state_.context == TJsContext::AfterDot) {
    state_.context = TJsContext::Divide;
    Emit(TJsTokenKind::Property, end);
    return;
  }
  if (const TKeyword* keyword = FindKeyword(line_.substr(pos_, end - pos_))) {
    state_.context = keyword->operand ? TJsContext::Divide : TJsContext::Regex;
    Emit(TJsTokenKind::Keyword, end);
    return;
  }
  state_.context = TJsContext::Divide;
  Emit(TJsTokenKind::Identifier, end);
}

void TJSScanner::ScanNumber() {
  std::size_t p = pos_;
  const auto second = static_cast<unsigned char>(At(p + 1) | 0x20);
  if (At(p) == '0' && (second == 'x' || second == 'o' || second == 'b')) {
    p += 2;
    while (IsHex(At(p)) || At(p) == '_') ++p;
  } else {
    while (IsDigit(At(p)) || At(p) == '_') ++p;
    if (At(p) == '.') {
      ++p;
      while (IsDigit(At(p)) || At(p) == '_') ++p;
    }
    if ((At(p) | 0x20) == 'e') {
      std::size_t q = p + 1;
      if (At(q) == '+' || At(q) == '-') ++q;
      if (IsDigit(At(q))) {
        while (IsDigit(At(q)) || At(q) == '_') ++q;
        p = q;
      }
    }
  }
  if (At(p) == 'n') ++p;  // BigInt
  state_.context = TJsContext::Divide;
  Emit(TJsTokenKind::Number, p);
}

// The longest punctuator of ECMAScript 2023 that starts here.
void TJSScanner::ScanOperator(unsigned char c) {
  const unsigned char next = At(pos_ + 1);
  const unsigned char third = At(pos_ + 2);
  std::size_t length = 1;
  bool step = false;  // "++" or "--"
  switch (c) {
    case '=':  // = == === =>
      if (next == '=') length = third == '=' ? 3 : 2;
      if (next == '>') length = 2;
      break;
    case '!':  // ! != !==
      if (next == '=') length = third == '=' ? 3 : 2;
      break;
    case '<':  // < << <= <<=
      if (next == '<') length = third == '=' ? 3 : 2;
      if (next == '=') length = 2;
      break;
    case '>':  // > >> >>> >= >>= >>>=
      if (next == '>') {
        length = third == '>' ? (At(pos_ + 3) == '=' ? 4 : 3) : (third == '=' ? 3 : 2);
      } else if (next == '=') {
        length = 2;
      }
      break;
    case '&':  // & && &= &&=
    case '|':  // | || |= ||=
    case '*':  // * ** *= **=
      if (next == c) length = third == '=' ? 3 : 2;
      if (next == '=') length = 2;
      break;
    case '?':  // ? ?? ??= ?.
      if (next == '?') length = third == '=' ? 3 : 2;
      // "?." reads a property, unless a digit follows: "a?.5:b" is a condition.
      if (next == '.' && !IsDigit(third)) {
        state_.context = TJsContext::AfterDot;
        Emit(TJsTokenKind::Operator, pos_ + 2);
        return;
      }
      break;
    case '+':  // + ++ +=
    case '-':  // - -- -=
      if (next == c) {
        length = 2;
        step = true;
      } else if (next == '=') {
        length = 2;
      }
      break;
    case '%':
    case '^':
      if (next == '=') length = 2;
      break;
    default: break;
  }
  // "++" and "--" keep the context: after an operand they are postfix and a
  // "/" divides; before one they are prefix and a regular expression may come.
  if (!step) state_.context = TJsContext::Regex;
  Emit(TJsTokenKind::Operator, pos_ + length);
}

}  // namespace varnel
