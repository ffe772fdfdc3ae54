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
// the literals and names that read as keywords, each with what may follow it.
// Contextual words (as, async, from, get, meta, of, set, target) stay names:
// telling where they are keywords takes a parser. Values ("operands") are
// followed by an operator, so "/" divides; after else, do, try, finally and
// class a statement or a body follows; after if, while, with and for, the
// parenthesised head; after the others an expression.
struct TKeyword {
  std::string_view word;
  TJsContext next;
};
constexpr TJsContext kExpr = TJsContext::Regex;
constexpr TJsContext kOperand = TJsContext::Divide;
constexpr TJsContext kBody = TJsContext::Statement;
constexpr TJsContext kHead = TJsContext::Control;
constexpr TKeyword kKeywords[] = {
    {"await", kExpr},      {"break", kExpr},      {"case", kExpr},     {"catch", kExpr},    {"class", kBody},
    {"const", kExpr},      {"continue", kExpr},   {"debugger", kExpr}, {"default", kExpr},  {"delete", kExpr},
    {"do", kBody},         {"else", kBody},       {"enum", kExpr},     {"export", kExpr},   {"extends", kExpr},
    {"false", kOperand},   {"finally", kBody},    {"for", TJsContext::For}, {"function", kExpr}, {"if", kHead},
    {"implements", kExpr}, {"import", kExpr},     {"in", kExpr},       {"instanceof", kExpr}, {"interface", kExpr},
    {"let", kExpr},        {"new", kExpr},        {"null", kOperand},  {"package", kExpr},  {"private", kExpr},
    {"protected", kExpr},  {"public", kExpr},     {"return", kExpr},   {"static", kExpr},   {"super", kOperand},
    {"switch", kExpr},     {"this", kOperand},    {"throw", kExpr},    {"true", kOperand},  {"try", kBody},
    {"typeof", kExpr},     {"undefined", kOperand}, {"var", kExpr},    {"void", kExpr},     {"while", kHead},
    {"with", kHead},       {"yield", kExpr},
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

// The frames' bits:
//   bit  0      they are interned rather than kept here
//   bits 1-2    kept here: how many frames are open, 0 to kInlineFrames
//   bits 3-38   kept here: each frame in 12 bits, the outermost lowest: its
//               kind (3 bits), its braces (6) and its parentheses (3)
//   bits 1-40   interned: the id interned_stacks gave the frames
constexpr std::size_t kInlineFrames = 3;
constexpr std::uint64_t kInterned = 1;
constexpr std::uint64_t kIdMask = (std::uint64_t{1} << (kOwnRangeBits - 8)) - 1;

using Frames = TJsFrameEntry;

}  // namespace

template class TLanguageScanner<TJSScanner, TJsLanguage>;

std::uint64_t TJsLanguage::PackFrames(const std::vector<std::uint32_t>& frames) {
  bool fits = frames.size() <= kInlineFrames;
  for (const std::uint32_t entry : frames) fits = fits && Frames::Braces(entry) < 64 && Frames::Parens(entry) < 8;
  if (!fits) return kInterned | (interned_stacks::Intern(frames) & kIdMask) << 1;
  std::uint64_t bits = static_cast<std::uint64_t>(frames.size()) << 1;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::uint32_t entry = frames[i];
    const std::uint64_t packed = static_cast<std::uint64_t>(Frames::Frame(entry)) << 9 | Frames::Braces(entry) << 3 |
                                 Frames::Parens(entry);
    bits |= packed << (3 + 12 * i);
  }
  return bits;
}

void TJsLanguage::UnpackFrames(std::uint64_t bits, std::vector<std::uint32_t>& frames) {
  frames.clear();
  if (bits & kInterned) {
    frames = interned_stacks::Lookup((bits >> 1) & kIdMask);
    if (frames.size() > kJsFrameLimit) frames.resize(kJsFrameLimit);
    return;
  }
  const auto count = std::min<std::size_t>((bits >> 1) & 3, kInlineFrames);
  for (std::size_t i = 0; i < count; ++i) {
    const auto packed = static_cast<std::uint32_t>((bits >> (3 + 12 * i)) & 0xFFF);
    frames.push_back(Frames::With(static_cast<TJsFrame>(packed >> 9), (packed >> 3) & 63, packed & 7));
  }
  // Any frames fit any lex: template text lies between substitutions, and
  // needs none open only at the outermost template.
}

void TJsLanguage::ShowFrames(const State& state, std::string& out) {
  static constexpr std::string_view kOpeners[] = {"${", "{", "if(", "for(", "?", "?", "?", "?"};
  for (const std::uint32_t entry : state.frames) {
    out += kOpeners[static_cast<std::size_t>(Frames::Frame(entry))];
    if (Frames::Braces(entry) > 0 || Frames::Parens(entry) > 0) {
      out += '+';
      if (Frames::Braces(entry) > 0) out += std::to_string(Frames::Braces(entry)) + '{';
      if (Frames::Parens(entry) > 0) out += std::to_string(Frames::Parens(entry)) + '(';
    }
  }
}

void TJSScanner::StartLine(std::string_view line, int /*lineNumber*/) {
  // Nothing after a NUL reaches the page.
  line_ = line.substr(0, NulFreeLength(line));
  pos_ = 0;
  tokenPos_ = 0;
  regexFailedFrom_ = std::string_view::npos;
  lineStartLex_ = state_.lex;
  // A "#!" comment stands only at the very start of the text (ECMAScript 2023,
  // Hashbang Comments); past the first line the text has started.
  if (state_.context == TJsContext::Start && state_.lex == TJsLex::Code) {
    state_.context = TJsContext::Statement;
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
      if (At(pos_) == '$' && At(pos_ + 1) == '{' && state_.frames.size() < kJsFrameLimit) {
        state_.frames.push_back(Frames::Make(TJsFrame::Substitution));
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
    case '{': OpenBrace(); return;
    case '}': CloseBrace(); return;
    case '(': OpenParen(); return;
    case ')': CloseParen(); return;
    case ';':
      state_.context = TJsContext::Statement;
      Emit(TJsTokenKind::Punctuation, pos_ + 1);
      return;
    case '[':
    case ',':
      state_.context = TJsContext::Regex;
      Emit(TJsTokenKind::Punctuation, pos_ + 1);
      return;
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
    if (c == '$' && At(p + 1) == '{' && state_.frames.size() < kJsFrameLimit) break;
    p += c == '\\' ? 2u : 1u;
  }
  Emit(TJsTokenKind::Template, std::min(p, line_.size()));
}

// "//" and "/*" start comments; otherwise the context tells a regular
// expression from division, as ECMAScript 2023's two goal symbols do. A "/"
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
  if (state_.context != TJsContext::Divide && state_.context != TJsContext::AfterDot) {
    const std::size_t end = RegexEnd();
    if (end != std::string_view::npos) {
      state_.context = TJsContext::Divide;
      Emit(TJsTokenKind::Regex, end);
      return;
    }
  }
  state_.context = TJsContext::Regex;
  Emit(TJsTokenKind::Operator, pos_ + (next == '=' ? 2 : 1));
}

// Linear over a line however many "/" fail: once a reading from an earlier
// "/" has found no end, a reading from a later one (which starts on a
// character of its own, as the earlier one reads them) can differ from it only
// in being outside a class where the earlier was inside; the first "[" or "]"
// puts both in the same place, after which this one fails as that one did.
// Before that, it meets no "/" but the one that ends it.
std::size_t TJSScanner::RegexEnd() {
  const bool failedBefore = regexFailedFrom_ < pos_;
  bool inClass = false;
  for (std::size_t p = pos_ + 1; p < line_.size(); ++p) {
    const char c = line_[p];
    if (c == '\\') {
      ++p;
    } else if (c == '[' || c == ']') {
      if (failedBefore) break;
      inClass = c == '[';
    } else if (c == '/' && !inClass) {
      std::size_t end = p + 1;
      while (IsNameChar(At(end))) ++end;  // the flags
      return end;
    }
  }
  if (!failedBefore) regexFailedFrom_ = pos_;
  return std::string_view::npos;
}

// A "{" after an expression's start opens an object (or a pattern); after
// ":", one inside an object or parentheses, else a label's or a case's block;
// anywhere else, a block (a statement's, a function's or a class's body).
void TJSScanner::OpenBrace() {
  bool object = state_.context == TJsContext::Regex;
  std::uint32_t* top = state_.frames.empty() ? nullptr : &state_.frames.back();
  if (state_.context == TJsContext::Colon && top) {
    object = Frames::Parens(*top) > 0 || Frames::Braces(*top) == 0;
  }
  Emit(TJsTokenKind::Punctuation, pos_ + 1);
  if (object && state_.frames.size() < kJsFrameLimit) {
    state_.frames.push_back(Frames::Make(TJsFrame::Object));
    state_.context = TJsContext::Regex;
    return;
  }
  if (top && Frames::Braces(*top) < Frames::kMaxBraces) ++*top;
  state_.context = TJsContext::Statement;
}

// A "}" ends the innermost frame where no brace is counted in it (a stray one
// in parentheses closes nothing), else a block.
void TJSScanner::CloseBrace() {
  Emit(TJsTokenKind::Punctuation, pos_ + 1);
  state_.context = TJsContext::Statement;
  if (state_.frames.empty()) return;
  std::uint32_t& top = state_.frames.back();
  if (Frames::Braces(top) > 0) {
    --top;
    return;
  }
  switch (Frames::Frame(top)) {
    case TJsFrame::Substitution:
      // The "}" that matches "${": the template's text goes on.
      state_.frames.pop_back();
      state_.lex = TJsLex::InTemplate;
      tokenKind_ = TJsTokenKind::Substitution;
      return;
    case TJsFrame::Object:
      state_.frames.pop_back();
      state_.context = TJsContext::Divide;
      return;
    default: return;
  }
}

void TJSScanner::OpenParen() {
  Emit(TJsTokenKind::Punctuation, pos_ + 1);
  const TJsContext head = state_.context;
  state_.context = TJsContext::Regex;
  if ((head == TJsContext::Control || head == TJsContext::For) && state_.frames.size() < kJsFrameLimit) {
    state_.frames.push_back(Frames::Make(head == TJsContext::For ? TJsFrame::For : TJsFrame::Control));
  } else if (!state_.frames.empty() && Frames::Parens(state_.frames.back()) < Frames::kMaxParens) {
    state_.frames.back() += 1u << 16;
  }
}

// The ")" that ends the head of if, while, with or for is followed by a
// statement; any other ends an operand.
void TJSScanner::CloseParen() {
  Emit(TJsTokenKind::Punctuation, pos_ + 1);
  state_.context = TJsContext::Divide;
  if (state_.frames.empty()) return;
  std::uint32_t& top = state_.frames.back();
  if (Frames::Parens(top) > 0) {
    top -= 1u << 16;
  } else if (Frames::Frame(top) == TJsFrame::Control || Frames::Frame(top) == TJsFrame::For) {
    state_.frames.pop_back();
    state_.context = TJsContext::Statement;
  }
}

// Annex B's "-->" comment stands first on its line, after blanks and comments
// only (the end of one begun on a line above among them).
bool TJSScanner::StartsLine() const {
  std::size_t p = 0;
  if (lineStartLex_ == TJsLex::InComment || lineStartLex_ == TJsLex::InDocComment) {
    p = line_.find("*/");
    if (p == std::string_view::npos) return false;
    p += 2;
  }
  while (p < pos_) {
    if (IsSpace(At(p))) {
      ++p;
    } else if (At(p) == '/' && At(p + 1) == '*') {
      const std::size_t end = line_.find("*/", p + 2);
      if (end == std::string_view::npos) return false;
      p = end + 2;
    } else {
      return false;
    }
  }
  return p == pos_;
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
  const std::string_view name = line_.substr(pos_, end - pos_);
  if (const TKeyword* keyword = FindKeyword(name)) {
    // "for await (" is a for's head too.
    if (state_.context != TJsContext::For || name != "await") state_.context = keyword->next;
    Emit(TJsTokenKind::Keyword, end);
    return;
  }
  // "of" after the name or pattern a for's head binds is followed by an
  // expression; anywhere else it is a name like others.
  const bool of = name == "of" && state_.context == TJsContext::Divide && !state_.frames.empty() &&
                  state_.frames.back() == Frames::Make(TJsFrame::For);
  state_.context = of ? TJsContext::Regex : TJsContext::Divide;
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
      if (next == '>') {
        // An arrow function's body: a block, or an expression.
        state_.context = TJsContext::Statement;
        Emit(TJsTokenKind::Operator, pos_ + 2);
        return;
      }
      break;
    case '!':  // ! != !==
      if (next == '=') length = third == '=' ? 3 : 2;
      break;
    case '<':  // < << <= <<=, and Annex B's "<!--" comment
      if (next == '!' && third == '-' && At(pos_ + 3) == '-') {
        Emit(TJsTokenKind::Comment, line_.size());
        return;
      }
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
    case '-':  // - -- -=, and Annex B's "-->" comment first on a line
      if (c == '-' && next == '-' && third == '>' && StartsLine()) {
        Emit(TJsTokenKind::Comment, line_.size());
        return;
      }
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
    case ':':
      state_.context = TJsContext::Colon;
      Emit(TJsTokenKind::Operator, pos_ + 1);
      return;
    default: break;
  }
  // "++" and "--" keep the context: after an operand they are postfix and a
  // "/" divides; before one they are prefix and a regular expression may come.
  if (!step) state_.context = TJsContext::Regex;
  Emit(TJsTokenKind::Operator, pos_ + length);
}

}  // namespace varnel
