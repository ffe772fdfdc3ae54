// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/js_scanner.h"

#include <algorithm>
#include <array>
#include <string>

#include "scan/byte_classes.h"
#include "scan/interned_stacks.h"

namespace varnel {

// A keyword, and what may follow it (kKeywords below).
struct TJsKeyword {
  std::string_view word;
  TJsContext next;
};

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
constexpr TJsContext kExpr = TJsContext::Regex;
constexpr TJsContext kOperand = TJsContext::Divide;
constexpr TJsContext kBody = TJsContext::Statement;
constexpr TJsContext kHead = TJsContext::Control;
constexpr TJsKeyword kKeywords[] = {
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


// The frames' 36 bits:
//   bit  0      they are interned rather than kept here
//   bits 1-2    kept here: how many frames are open, 0 to kInlineFrames
//   bits 3-35   kept here: each frame in 11 bits, the outermost lowest: its
//               kind (4 bits), its braces (4) and its parentheses (3)
//   bits 1-35   interned: the id interned_stacks gave the frames
constexpr std::size_t kInlineFrames = 3;
constexpr std::uint64_t kInterned = 1;
constexpr std::uint64_t kIdMask = (std::uint64_t{1} << 35) - 1;

using Frames = TJsFrameEntry;

}  // namespace

std::uint64_t PackJsFrames(const std::vector<std::uint32_t>& frames) {
  bool fits = frames.size() <= kInlineFrames;
  for (const std::uint32_t entry : frames) fits = fits && Frames::Braces(entry) < 16 && Frames::Parens(entry) < 8 && Frames::Saved(entry) == 0;
  if (!fits) return kInterned | (interned_stacks::Intern(frames) & kIdMask) << 1;
  std::uint64_t bits = static_cast<std::uint64_t>(frames.size()) << 1;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::uint32_t entry = frames[i];
    const std::uint64_t packed = static_cast<std::uint64_t>(Frames::Frame(entry)) << 7 | Frames::Braces(entry) << 3 |
                                 Frames::Parens(entry);
    bits |= packed << (3 + 11 * i);
  }
  return bits;
}

void UnpackJsFrames(std::uint64_t bits, std::vector<std::uint32_t>& frames) {
  frames.clear();
  if (bits & kInterned) {
    frames = interned_stacks::Lookup((bits >> 1) & kIdMask);
    if (frames.size() > kJsFrameLimit) frames.resize(kJsFrameLimit);
    return;
  }
  const auto count = std::min<std::size_t>((bits >> 1) & 3, kInlineFrames);
  for (std::size_t i = 0; i < count; ++i) {
    const auto packed = static_cast<std::uint32_t>((bits >> (3 + 11 * i)) & 0x7FF);
    frames.push_back(Frames::With(static_cast<TJsFrame>(packed >> 7), (packed >> 3) & 15, packed & 7));
  }
  // Any frames fit any lex: template text lies between substitutions, and
  // needs none open only at the outermost template.
}

void ShowJsTernaries(const TJsState& state, std::string& out) {
  if (state.ternaries == 0) return;
  out += '?';
  out += std::to_string(state.ternaries);
}

void ShowJsAlias(const TJsState& state, std::string& out) {
  if (state.alias) out += "type=";
}

void ShowJsFrames(const TJsState& state, std::string& out) {
  static constexpr std::string_view kOpeners[] = {"${", "{", "if(", "for(", "",   "<{", "<T",
                                                  "<<T", "<T>", ":{", ":(", "?", "?", "?", "?", "?"};
  static constexpr std::string_view kPlaces[] = {"<", "<tag", "<>", "</", "</tag", "<?", "<?", "<?"};
  for (const std::uint32_t entry : state.frames) {
    out += kOpeners[static_cast<std::size_t>(Frames::Frame(entry))];
    if (Frames::Frame(entry) == TJsFrame::Element) {
      out += kPlaces[static_cast<std::size_t>(Frames::Place(entry))];
      continue;
    }
    if (Frames::Braces(entry) > 0 || Frames::Parens(entry) > 0) {
      out += '+';
      if (Frames::Braces(entry) > 0) out += std::to_string(Frames::Braces(entry)) + '{';
      if (Frames::Parens(entry) > 0) out += std::to_string(Frames::Parens(entry)) + '(';
    }
  }
}

// A frame opened keeps the conditions open before it, and starts with none.
template <class Language>
void TJsFamilyScanner<Language>::PushFrame(std::uint32_t entry) {
  state_.frames.push_back(entry | static_cast<std::uint32_t>(state_.ternaries) << 25);
  state_.ternaries = 0;
}

template <class Language>
void TJsFamilyScanner<Language>::PopFrame() {
  state_.ternaries = static_cast<std::uint8_t>(Frames::Saved(state_.frames.back()));
  state_.frames.pop_back();
}

template <class Language>
void TJsFamilyScanner<Language>::StartLine(std::string_view line, int /*lineNumber*/) {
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
      Emit(TKind::Comment, line_.size());
      return;
    }
  }
  this->NextToken();
}

template <class Language>
void TJsFamilyScanner<Language>::ScanToken() {
  if (pos_ >= line_.size()) {
    tokenKind_ = TKind::LineEnd;
    return;
  }
  switch (state_.lex) {
    case TJsLex::InComment: ScanBlockComment(pos_, false); return;
    case TJsLex::InDocComment: ScanBlockComment(pos_, true); return;
    case TJsLex::InSingleQuoted: ScanString('\'', pos_); return;
    case TJsLex::InDoubleQuoted: ScanString('"', pos_); return;
    case TJsLex::InTemplate:
      if (At(pos_) == '$' && At(pos_ + 1) == '{' && state_.frames.size() < kJsFrameLimit) {
        PushFrame(Frames::Make(TJsFrame::Substitution));
        state_.lex = TJsLex::Code;
        state_.context = TJsContext::Regex;
        Emit(TKind::Substitution, pos_ + 2);
      } else {
        ScanTemplateText(pos_);
      }
      return;
    case TJsLex::InJsx:
    case TJsLex::InJsxSingleQuoted:
    case TJsLex::InJsxDoubleQuoted:
      if constexpr (Language::kJsx) {
        if (state_.lex == TJsLex::InJsxSingleQuoted || state_.lex == TJsLex::InJsxDoubleQuoted) {
          ScanJsxString(state_.lex == TJsLex::InJsxDoubleQuoted ? '"' : '\'', pos_);
          return;
        }
        if (!state_.frames.empty() && Frames::Frame(state_.frames.back()) == TJsFrame::Element) {
          ScanJsx(state_.frames.back());
          return;
        }
      }
      state_.lex = TJsLex::Code;  // a state that no text of this language gives
      break;
    case TJsLex::Code: break;
  }
  ScanCode(At(pos_));
}

// Comments, white space and line ends leave the context as it was: they are
// not significant tokens.
template <class Language>
void TJsFamilyScanner<Language>::ScanCode(unsigned char c) {
  if (IsSpace(c)) {
    std::size_t end = pos_ + 1;
    while (end < line_.size() && IsSpace(static_cast<unsigned char>(line_[end]))) ++end;
    Emit(TKind::Space, end);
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
  if constexpr (Language::kTypes) {
    if (ScanTypeSyntax(c)) return;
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
      Emit(TKind::Punctuation, pos_ + 1);
      return;
    case '[':
    case ',':
      state_.context = TJsContext::Regex;
      Emit(TKind::Punctuation, pos_ + 1);
      return;
    case ']':
      state_.context = AfterOperand();
      Emit(TKind::Punctuation, pos_ + 1);
      return;
    case '.':
      if (At(pos_ + 1) == '.' && At(pos_ + 2) == '.') {
        state_.context = TJsContext::Regex;
        Emit(TKind::Punctuation, pos_ + 3);
      } else {
        state_.context = TJsContext::AfterDot;
        Emit(TKind::Punctuation, pos_ + 1);
      }
      return;
    default: ScanOperator(c); return;
  }
}

template <class Language>
void TJsFamilyScanner<Language>::ScanBlockComment(std::size_t from, bool doc) {
  const std::size_t end = from <= line_.size() ? line_.find("*/", from) : std::string_view::npos;
  const TKind kind = doc ? TKind::DocComment : TKind::Comment;
  if (end == std::string_view::npos) {
    state_.lex = doc ? TJsLex::InDocComment : TJsLex::InComment;
    Emit(kind, line_.size());
  } else {
    state_.lex = FrameLex();
    Emit(kind, end + 2);
  }
}

// A string through its closing quote. A "\" at the line's end continues it on
// the next line; without one the line's end ends it, as an error would, and
// the next line is code again.
template <class Language>
void TJsFamilyScanner<Language>::ScanString(unsigned char quote, std::size_t from) {
  std::size_t p = from;
  state_.lex = TJsLex::Code;
  state_.context = AfterOperand();
  while (p < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[p]);
    if (c == quote) {
      Emit(TKind::String, p + 1);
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
  Emit(TKind::String, line_.size());
}

template <class Language>
void TJsFamilyScanner<Language>::ScanTemplateText(std::size_t from) {
  state_.lex = TJsLex::InTemplate;
  std::size_t p = from;
  while (p < line_.size()) {
    const char c = line_[p];
    if (c == '`') {
      state_.lex = TJsLex::Code;
      state_.context = AfterOperand();
      Emit(TKind::Template, p + 1);
      return;
    }
    // "${" ends the text before it; it is the next token.
    if (c == '$' && At(p + 1) == '{' && state_.frames.size() < kJsFrameLimit) break;
    p += c == '\\' ? 2u : 1u;
  }
  Emit(TKind::Template, std::min(p, line_.size()));
}

// "//" and "/*" start comments; otherwise the context tells a regular
// expression from division, as ECMAScript 2023's two goal symbols do. A "/"
// taken for a regular expression with no closing "/" on its line is division.
template <class Language>
void TJsFamilyScanner<Language>::ScanSlash() {
  const unsigned char next = At(pos_ + 1);
  if (next == '/') {
    Emit(TKind::Comment, line_.size());
    return;
  }
  if (next == '*') {
    const bool doc = At(pos_ + 2) == '*' && At(pos_ + 3) != '/';
    ScanBlockComment(pos_ + 2, doc);
    return;
  }
  if (state_.context != TJsContext::Divide && state_.context != TJsContext::AfterDot &&
      state_.context != TJsContext::TypeAfter) {
    const std::size_t end = RegexEnd();
    if (end != std::string_view::npos) {
      state_.context = TJsContext::Divide;
      Emit(TKind::Regex, end);
      return;
    }
  }
  state_.context = TJsContext::Regex;
  Emit(TKind::Operator, pos_ + (next == '=' ? 2 : 1));
}

// Linear over a line however many "/" fail: once a reading from an earlier
// "/" has found no end, a reading from a later one (which starts on a
// character of its own, as the earlier one reads them) can differ from it only
// in being outside a class where the earlier was inside; the first "[" or "]"
// puts both in the same place, after which this one fails as that one did.
// Before that, it meets no "/" but the one that ends it.
template <class Language>
std::size_t TJsFamilyScanner<Language>::RegexEnd() {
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
template <class Language>
void TJsFamilyScanner<Language>::OpenBrace() {
  bool object = state_.context == TJsContext::Regex;
  std::uint32_t* top = state_.frames.empty() ? nullptr : &state_.frames.back();
  if (state_.context == TJsContext::Colon && top) {
    object = Frames::Parens(*top) > 0 || Frames::Braces(*top) == 0;
  }
  Emit(TKind::Punctuation, pos_ + 1);
  if (object && state_.frames.size() < kJsFrameLimit) {
    PushFrame(Frames::Make(TJsFrame::Object));
    state_.context = TJsContext::Regex;
    return;
  }
  if (top && Frames::Braces(*top) < Frames::kMaxBraces) ++*top;
  state_.context = TJsContext::Statement;
}

// A "}" ends the innermost frame where no brace is counted in it (a stray one
// in parentheses closes nothing), else a block.
template <class Language>
void TJsFamilyScanner<Language>::CloseBrace() {
  Emit(TKind::Punctuation, pos_ + 1);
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
      PopFrame();
      state_.lex = TJsLex::InTemplate;
      tokenKind_ = TKind::Substitution;
      return;
    case TJsFrame::Object:
      PopFrame();
      state_.context = TJsContext::Divide;
      return;
    case TJsFrame::Container:
      // Back in the element's tag or text.
      PopFrame();
      state_.lex = FrameLex();
      return;
    default: return;
  }
}

template <class Language>
void TJsFamilyScanner<Language>::OpenParen() {
  Emit(TKind::Punctuation, pos_ + 1);
  const TJsContext head = state_.context;
  state_.context = TJsContext::Regex;
  if ((head == TJsContext::Control || head == TJsContext::For) && state_.frames.size() < kJsFrameLimit) {
    PushFrame(Frames::Make(head == TJsContext::For ? TJsFrame::For : TJsFrame::Control));
  } else if (!state_.frames.empty() && Frames::Parens(state_.frames.back()) < Frames::kMaxParens) {
    state_.frames.back() += 1u << 16;
  }
}

// The ")" that ends the head of if, while, with or for is followed by a
// statement; any other ends an operand.
template <class Language>
void TJsFamilyScanner<Language>::CloseParen() {
  Emit(TKind::Punctuation, pos_ + 1);
  state_.context = TJsContext::Divide;
  if (state_.frames.empty()) return;
  std::uint32_t& top = state_.frames.back();
  if (Frames::Parens(top) > 0) {
    top -= 1u << 16;
  } else if (Frames::Frame(top) == TJsFrame::Control || Frames::Frame(top) == TJsFrame::For) {
    PopFrame();
    state_.context = TJsContext::Statement;
  }
}

// Annex B's "-->" comment stands first on its line, after blanks and comments
// only (the end of one begun on a line above among them).
template <class Language>
bool TJsFamilyScanner<Language>::StartsLine() const {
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

// The keyword a name is, or none: at most six candidates share a first letter.
template <class Language>
const TJsKeyword* TJsFamilyScanner<Language>::FindKeyword(std::string_view name) {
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

// A name: letters, digits, "_", "$", "\u" escapes and every byte beyond ASCII
// (so a name never ends inside a character), with a "#" first for a private
// one. U+2028 and U+2029 end lines for ECMAScript but not for Varnel, which
// breaks lines at CR and LF only: here they are bytes of a name like others.
template <class Language>
void TJsFamilyScanner<Language>::ScanName() {
  const std::size_t size = line_.size();
  // "#" or a first byte of the name; a "\" is an escape's, read below.
  std::size_t end = line_[pos_] == '\\' ? pos_ : pos_ + 1;
  for (;;) {
    while (end < size && IsNameChar(static_cast<unsigned char>(line_[end]))) ++end;
    if (end + 1 < size && line_[end] == '\\') {
      end += 2;
      // "\u{1EE00}": the braces and hex digits are the name's too.
      if (line_[end - 1] == 'u' && At(end) == '{') {
        std::size_t close = end + 1;
        while (IsHex(At(close))) ++close;
        if (At(close) == '}') end = close + 1;
      }
    } else {
      break;
    }
  }
  if (end == pos_) end = pos_ + 1;  // a "\" at the line's end
  if (state_.context == TJsContext::AfterDot) {
    state_.context = TJsContext::Divide;
    Emit(TKind::Property, end);
    return;
  }
  const std::string_view name = line_.substr(pos_, end - pos_);
  const TJsKeyword* keyword = FindKeyword(name);
  if constexpr (Language::kTypes) {
    if (ScanTypeName(name, end, keyword)) return;
  }
  if (keyword) {
    // "for await (" is a for's head too.
    if (state_.context != TJsContext::For || name != "await") state_.context = keyword->next;
    Emit(TKind::Keyword, end);
    return;
  }
  // "of" after the name or pattern a for's head binds is followed by an
  // expression; anywhere else it is a name like others.
  const bool of = name == "of" && state_.context == TJsContext::Divide && !state_.frames.empty() &&
                  state_.frames.back() == Frames::Make(TJsFrame::For);
  state_.context = of ? TJsContext::Regex : TJsContext::Divide;
  Emit(TKind::Identifier, end);
}

template <class Language>
void TJsFamilyScanner<Language>::ScanNumber() {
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
  state_.context = AfterOperand();
  Emit(TKind::Number, p);
}

// The longest punctuator of ECMAScript 2023 that starts here.
template <class Language>
void TJsFamilyScanner<Language>::ScanOperator(unsigned char c) {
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
        Emit(TKind::Operator, pos_ + 2);
        return;
      }
      break;
    case '!':  // ! != !==
      if (next == '=') length = third == '=' ? 3 : 2;
      break;
    case '<':  // < << <= <<=, and Annex B's "<!--" comment; or a JSX element
      if constexpr (Language::kJsx) {
        if (StartsElement()) {
          OpenElement();
          return;
        }
      }
      if (Language::kHtmlComments && next == '!' && third == '-' && At(pos_ + 3) == '-') {
        Emit(TKind::Comment, line_.size());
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
        Emit(TKind::Operator, pos_ + 2);
        return;
      }
      break;
    case '+':  // + ++ +=
    case '-':  // - -- -=, and Annex B's "-->" comment first on a line
      if (Language::kHtmlComments && c == '-' && next == '-' && third == '>' && StartsLine()) {
        Emit(TKind::Comment, line_.size());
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
      Emit(TKind::Operator, pos_ + 1);
      return;
    default: break;
  }
  // "++" and "--" keep the context: after an operand they are postfix and a
  // "/" divides; before one they are prefix and a regular expression may come.
  if (!step) state_.context = TJsContext::Regex;
  Emit(TKind::Operator, pos_ + length);
}

// JSX elements start where an expression may, with "<" before a name or ">".
// In TSX, "<T,>" and "<T extends U>" start a generic arrow function instead.
template <class Language>
bool TJsFamilyScanner<Language>::StartsElement() const
  requires Language::kJsx
{
  const TJsContext context = state_.context;
  if (context == TJsContext::Divide || context == TJsContext::AfterDot || context == TJsContext::Control ||
      context == TJsContext::For || context == TJsContext::Type || context == TJsContext::TypeAfter ||
      state_.frames.size() >= kJsFrameLimit) {
    return false;
  }
  const unsigned char next = At(pos_ + 1);
  if (next == '>') return true;
  if (!IsNameStart(next)) return false;
  if constexpr (Language::kTypes) {
    std::size_t p = pos_ + 2;
    while (IsNameChar(At(p))) ++p;
    while (IsSpace(At(p))) ++p;
    if (At(p) == ',') return false;
    if (line_.substr(p, 8) == "extends " || line_.substr(p, 8) == "extends\t") return false;
  }
  return true;
}

template <class Language>
void TJsFamilyScanner<Language>::OpenElement()
  requires Language::kJsx
{
  state_.lex = TJsLex::InJsx;
  if (At(pos_ + 1) == '>') {
    PushFrame(Frames::Element(TJsElementPlace::Text));
    Emit(TKind::JsxFragment, pos_ + 2);
  } else {
    PushFrame(Frames::Element(TJsElementPlace::Name));
    Emit(TKind::Punctuation, pos_ + 1);
  }
}

template <class Language>
bool TJsFamilyScanner<Language>::OpenContainer()
  requires Language::kJsx
{
  if (state_.frames.size() >= kJsFrameLimit) return false;
  PushFrame(Frames::Make(TJsFrame::Container));
  state_.lex = TJsLex::Code;
  state_.context = TJsContext::Regex;
  Emit(TKind::Punctuation, pos_ + 1);
  return true;
}

template <class Language>
TJsLex TJsFamilyScanner<Language>::FrameLex() const {
  const bool inElement = !state_.frames.empty() && Frames::Frame(state_.frames.back()) == TJsFrame::Element;
  return inElement ? TJsLex::InJsx : TJsLex::Code;
}

template <class Language>
void TJsFamilyScanner<Language>::EndElement()
  requires Language::kJsx
{
  if (!state_.frames.empty() && Frames::Frame(state_.frames.back()) == TJsFrame::Element) PopFrame();
  state_.lex = FrameLex();
  state_.context = TJsContext::Divide;
}

// Inside a tag, blanks and comments may stand between the names; among the
// children, text runs up to a tag, a "{" or a character reference.
template <class Language>
void TJsFamilyScanner<Language>::ScanJsx(std::uint32_t& entry)
  requires Language::kJsx
{
  const unsigned char c = At(pos_);
  const TJsElementPlace place = Frames::Place(entry);
  if (place == TJsElementPlace::Text) {
    ScanJsxText();
    return;
  }
  if (IsSpace(c)) {
    std::size_t end = pos_ + 1;
    while (IsSpace(At(end))) ++end;
    Emit(TKind::Space, end);
    return;
  }
  if (c == '/' && (At(pos_ + 1) == '*' || At(pos_ + 1) == '/')) {
    if (At(pos_ + 1) == '/') {
      Emit(TKind::Comment, line_.size());
    } else {
      ScanBlockComment(pos_ + 2, At(pos_ + 2) == '*' && At(pos_ + 3) != '/');
    }
    return;
  }
  if (IsNameStart(c) && place != TJsElementPlace::Closing) {
    ScanJsxName(entry);
    return;
  }
  switch (c) {
    case '"':
    case '\'': ScanJsxString(c, pos_ + 1); return;
    case '{':
      // An attribute's value or a spread, as code.
      if (OpenContainer()) return;
      break;
    case '=': Emit(TKind::Operator, pos_ + 1); return;
    case '<':
      // TSX: a component's type arguments, "<Select<Item> items={...}>".
      if constexpr (Language::kTypes) {
        if (place == TJsElementPlace::Attributes && state_.frames.size() < kJsFrameLimit) {
          PushFrame(Frames::Make(TJsFrame::TypeNested));
          state_.lex = TJsLex::Code;
          state_.context = TJsContext::Type;
          Emit(TKind::Punctuation, pos_ + 1);
          return;
        }
      }
      break;
    case '>':
      Emit(TKind::Punctuation, pos_ + 1);
      if (place == TJsElementPlace::Closing || place == TJsElementPlace::ClosingName) {
        EndElement();
      } else {
        entry = Frames::Placed(entry, TJsElementPlace::Text);
      }
      return;
    case '/':
      if (At(pos_ + 1) == '>') {
        Emit(TKind::Punctuation, pos_ + 2);
        EndElement();
        return;
      }
      break;
    default: break;
  }
  Emit(TKind::Punctuation, pos_ + 1);
}

// A tag's or an attribute's name: JSX names take "-" too, and a tag's may be
// dotted ("ui.Menu.Item") or, like an attribute's, namespaced ("svg:rect").
template <class Language>
void TJsFamilyScanner<Language>::ScanJsxName(std::uint32_t& entry)
  requires Language::kJsx
{
  std::size_t end = pos_ + 1;
  bool dotted = false;
  for (;;) {
    while (IsNameChar(At(end)) || At(end) == '-') ++end;
    const unsigned char joint = At(end);
    if ((joint == '.' || joint == ':') && IsNameStart(At(end + 1))) {
      dotted = dotted || joint == '.';
      end += 2;
    } else {
      break;
    }
  }
  const TJsElementPlace place = Frames::Place(entry);
  if (place == TJsElementPlace::Name || place == TJsElementPlace::ClosingName) {
    const unsigned char first = At(pos_);
    const bool intrinsic = first >= 'a' && first <= 'z' && !dotted;
    entry = Frames::Placed(entry, place == TJsElementPlace::Name ? TJsElementPlace::Attributes : TJsElementPlace::Closing);
    Emit(intrinsic ? TKind::JsxTag : TKind::JsxComponent, end);
    return;
  }
  Emit(TKind::JsxAttribute, end);
}

template <class Language>
void TJsFamilyScanner<Language>::ScanJsxText()
  requires Language::kJsx
{
  const unsigned char c = At(pos_);
  if (pos_ >= line_.size()) {
    tokenKind_ = TKind::LineEnd;
    return;
  }
  if (c == '{' && OpenContainer()) return;
  if (c == '<' && state_.frames.size() < kJsFrameLimit) {
    const unsigned char next = At(pos_ + 1);
    if (next == '/') {
      if (At(pos_ + 2) == '>') {
        Emit(TKind::JsxFragment, pos_ + 3);
        EndElement();
      } else {
        state_.frames.back() = Frames::Placed(state_.frames.back(), TJsElementPlace::ClosingName);
        Emit(TKind::Punctuation, pos_ + 2);
      }
      return;
    }
    if (next == '>' || IsNameStart(next)) {
      OpenElement();
      return;
    }
  }
  if (c == '&') {
    std::size_t end = pos_ + 1;
    if (At(end) == '#') {
      ++end;
      const bool hex = (At(end) | 0x20) == 'x';
      if (hex) ++end;
      const std::size_t digits = end;
      while (hex ? IsHex(At(end)) : IsDigit(At(end))) ++end;
      if (end > digits && At(end) == ';') {
        Emit(TKind::JsxReference, end + 1);
        return;
      }
    } else if (byte_class::Is(At(end), byte_class::kNameStart) && At(end) < 0x80) {
      while (At(end) < 0x80 && byte_class::Is(At(end), byte_class::kName)) ++end;
      if (At(end) == ';') {
        Emit(TKind::JsxReference, end + 1);
        return;
      }
    }
  }
  std::size_t end = pos_ + 1;
  while (end < line_.size() && line_[end] != '<' && line_[end] != '{' && line_[end] != '&') ++end;
  Emit(TKind::JsxText, end);
}

// An attribute's string: no escapes, and it may go on over lines.
template <class Language>
void TJsFamilyScanner<Language>::ScanJsxString(unsigned char quote, std::size_t from)
  requires Language::kJsx
{
  const std::size_t close = from <= line_.size() ? line_.find(static_cast<char>(quote), from) : std::string_view::npos;
  if (close == std::string_view::npos) {
    state_.lex = quote == '"' ? TJsLex::InJsxDoubleQuoted : TJsLex::InJsxSingleQuoted;
    Emit(TKind::JsxString, line_.size());
  } else {
    state_.lex = TJsLex::InJsx;
    Emit(TKind::JsxString, close + 1);
  }
}

// TypeScript's additions: what a name, and some punctuators, are in and around
// types. A type is not parsed: the context says whether one is coming or has
// just been read, and the frames hold its angle brackets and object braces.

// The words TypeScript adds, which are names wherever they are not followed by
// what they introduce, and the context after them.
struct TTypeWord {
  std::string_view word;
  TJsContext next;
  bool afterOperand;  // "x as T": the word follows an operand
};
constexpr TTypeWord kTypeWords[] = {
    {"abstract", TJsContext::Regex, false}, {"accessor", TJsContext::Regex, false},
    {"as", TJsContext::Type, true},         {"class", TJsContext::Type, false},
    {"declare", TJsContext::Regex, false},  {"enum", TJsContext::Type, false},
    {"implements", TJsContext::Type, false}, {"interface", TJsContext::Type, false},
    {"is", TJsContext::Type, true},         {"module", TJsContext::Regex, false},
    {"namespace", TJsContext::Regex, false}, {"override", TJsContext::Regex, false},
    {"readonly", TJsContext::Regex, false}, {"satisfies", TJsContext::Type, true},
    {"type", TJsContext::Type, false},
};

constexpr std::uint32_t kTypeWordLetters = [] {
  std::uint32_t letters = 0;
  for (const TTypeWord& word : kTypeWords) letters |= std::uint32_t{1} << (word.word[0] - 'a');
  return letters;
}();

// Words that stand inside a type before another: "keyof T", "typeof x".
constexpr std::string_view kTypeOperators[] = {"abstract", "asserts", "infer", "keyof",
                                               "new",      "readonly", "typeof", "unique"};
// Words that go on after a type: "T extends U ? X : Y", "x is T", "C implements I".
constexpr std::string_view kTypeJoints[] = {"as", "extends", "implements", "is", "satisfies"};
// Keywords that are a whole type.
constexpr std::string_view kTypeKeywords[] = {"false", "this", "true"};

template <class Words>
bool Holds(const Words& words, std::string_view name) {
  return std::find(std::begin(words), std::end(words), name) != std::end(words);
}

template <class Language>
bool TJsFamilyScanner<Language>::InType() const {
  return state_.context == TJsContext::Type || state_.context == TJsContext::TypeAfter;
}

template <class Language>
TJsContext TJsFamilyScanner<Language>::AfterOperand() const {
  if constexpr (Language::kTypes) {
    if (InType()) return TJsContext::TypeAfter;
  }
  return TJsContext::Divide;
}

// The byte after the blanks that follow `from` on the line, 0 at its end.
template <class Language>
unsigned char TJsFamilyScanner<Language>::NextAfterBlanks(std::size_t from) const {
  while (IsSpace(At(from))) ++from;
  return At(from);
}

template <class Language>
bool TJsFamilyScanner<Language>::ScanTypeName(std::string_view name, std::size_t end, const TJsKeyword* keyword)
  requires Language::kTypes
{
  // A case's ":" is no type's.
  if (keyword && (name == "case" || (name == "default" && NextAfterBlanks(end) == ':')) && state_.ternaries < 7) {
    ++state_.ternaries;
  }
  if (state_.context == TJsContext::Type) {
    if (Holds(kTypeOperators, name)) {
      Emit(TKind::Keyword, end);
      return true;
    }
    if (keyword && Holds(kTypeKeywords, name)) {
      state_.context = TJsContext::TypeAfter;
      Emit(TKind::Keyword, end);
      return true;
    }
    // null, undefined and void are built-in types like string and unknown;
    // any other keyword ends the type.
    if (keyword && name != "null" && name != "undefined" && name != "void") return false;
    state_.context = TJsContext::TypeAfter;
    Emit(TKind::Type, end);
    return true;
  }
  if (state_.context == TJsContext::TypeAfter) {
    if (!Holds(kTypeJoints, name)) return false;
    state_.context = TJsContext::Type;
    Emit(TKind::Keyword, end);
    return true;
  }
  // Most names start with a letter none of the words does.
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (first < 'a' || first > 'z' || !(kTypeWordLetters >> (first - 'a') & 1)) return false;
  const TTypeWord* word = nullptr;
  for (const TTypeWord& candidate : kTypeWords) {
    if (candidate.word == name) word = &candidate;
  }
  if (!word || word->afterOperand != (state_.context == TJsContext::Divide)) return false;
  // A word that introduces nothing is a name: "type = 1", "x.as".
  const unsigned char next = NextAfterBlanks(end);
  const bool introduces = IsNameStart(next) || (word->afterOperand && (next == '{' || next == '[' || next == '(')) ||
                          ((name == "module" || name == "declare") && (next == '\'' || next == '"')) ||
                          (name == "type" && next == '{');
  if (!introduces) return false;
  state_.context = word->next;
  if (name == "type") {
    // "type X = ...": the "=" comes before a type; "import type {": it does not.
    state_.alias = next != '{';
    if (next == '{') state_.context = TJsContext::Regex;
  }
  Emit(TKind::Keyword, end);
  return true;
}

// "<" after a name (or ")"), as in "f<T>(x)" or "new Map<K, V>()", opens type
// arguments when a matching ">" follows on the line with only what a type
// holds between, and a "(", "`", "{", "=" or a heading's word after it: as
// TypeScript does, it is else a comparison.
template <class Language>
bool TJsFamilyScanner<Language>::TypeArgumentsFollow() const
  requires Language::kTypes
{
  int depth = 0;
  for (std::size_t p = pos_; p < line_.size(); ++p) {
    const unsigned char c = At(p);
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      if (--depth > 0) continue;
      const unsigned char next = NextAfterBlanks(p + 1);
      if (next == '(' || next == '`' || next == '{') return true;
      if (next == '=') {
        std::size_t q = p + 1;
        while (IsSpace(At(q))) ++q;
        return At(q + 1) != '=' && At(q + 1) != '>';
      }
      std::size_t q = p + 1;
      while (IsSpace(At(q))) ++q;
      return line_.substr(q, 8) == "extends " || line_.substr(q, 11) == "implements ";
    } else if (c == '\'' || c == '"') {
      const std::size_t close = line_.find(static_cast<char>(c), p + 1);
      if (close == std::string_view::npos) return false;
      p = close;
    } else if ((c == '&' || c == '|') && At(p + 1) == c) {
      return false;  // "a < b && c > d"
    } else if (c == '=' && At(p + 1) != '>') {
      return false;
    } else if (!(IsNameChar(c) || IsSpace(c) || c == ',' || c == '.' || c == '[' || c == ']' || c == '|' ||
                 c == '&' || c == '(' || c == ')' || c == '{' || c == '}' || c == ':' || c == '?' || c == ';' ||
                 c == '=' || c == '-')) {
      return false;
    }
  }
  return false;
}

// The punctuators that read differently in and around types; false for any
// other, which JavaScript's rules read.
template <class Language>
bool TJsFamilyScanner<Language>::ScanTypeSyntax(unsigned char c)
  requires Language::kTypes
{
  // Most punctuators in code read as in JavaScript: tell them first, cheaply.
  const bool inType = InType();
  const bool typeFrame = !state_.frames.empty() && Frames::Frame(state_.frames.back()) >= TJsFrame::TypeArguments;
  switch (c) {
    case ':':
    case '?':
    case ';':
    case '<':
    case '@': break;
    case '(':
    case '{':
      if (state_.context != TJsContext::Type) return false;
      break;
    case '.':
      if (state_.context != TJsContext::TypeAfter) return false;
      break;
    case '[':
    case ']':
    case '|':
    case '&':
      if (!inType) return false;
      break;
    case ')':
    case '}':
    case ',':
    case '>':
      if (!typeFrame) return false;
      break;
    case '=':
      if (!typeFrame && !state_.alias) return false;
      break;
    default: return false;
  }
  const unsigned char next = At(pos_ + 1);
  std::uint32_t* top = state_.frames.empty() ? nullptr : &state_.frames.back();
  const bool topAtRest = top && Frames::Braces(*top) == 0 && Frames::Parens(*top) == 0;
  const TJsFrame frame = top ? Frames::Frame(*top) : TJsFrame::Substitution;
  const bool inAngles =
      topAtRest && (frame == TJsFrame::TypeArguments || frame == TJsFrame::TypeNested || frame == TJsFrame::TypeCast);
  const auto punctuation = [&](TJsContext context, std::size_t length = 1) {
    state_.context = context;
    Emit(TKind::Punctuation, pos_ + length);
    return true;
  };
  switch (c) {
    case ':': {
      // A type follows, unless the ":" is a condition's or a case's, or an
      // object's property's in code.
      if (inType) return punctuation(TJsContext::Type);
      if (state_.ternaries > 0) {
        --state_.ternaries;
        Emit(TKind::Operator, pos_ + 1);
        state_.context = TJsContext::Regex;  // a condition's: an expression follows
        return true;
      }
      const bool value = topAtRest && (frame == TJsFrame::Object || frame == TJsFrame::Substitution ||
                                       frame == TJsFrame::Container);
      if (value) return false;
      return punctuation(TJsContext::Type);
    }
    case '?':
      if (next == '.' || next == '?') return false;
      if (state_.context == TJsContext::TypeAfter) return punctuation(TJsContext::Type);
      {
        // "a?: T", "(a?) =>", "(a?, b)": an optional member, no condition.
        const unsigned char after = NextAfterBlanks(pos_ + 1);
        if (after == ':' || after == ')' || after == ',') {
          Emit(TKind::Operator, pos_ + 1);
          return true;
        }
      }
      if (state_.ternaries < 7) ++state_.ternaries;
      return false;
    case '|':
    case '&':
      if (!inType || next == c || next == '=') return false;
      state_.context = TJsContext::Type;
      Emit(TKind::Operator, pos_ + 1);
      return true;
    case '=':
      // A type alias's "=", and a type parameter's default, precede types.
      if (next == '>' || next == '=' || !(state_.alias || inAngles)) return false;
      if (!inAngles) state_.alias = false;
      state_.context = TJsContext::Type;
      Emit(TKind::Operator, pos_ + 1);
      return true;
    case ';':
      state_.ternaries = 0;
      state_.alias = false;
      return false;
    case '<': {
      if (state_.frames.size() >= kJsFrameLimit) return false;
      if constexpr (Language::kJsx) {
        if (StartsElement()) return false;
      }
      TJsFrame opened;
      if (inType) {
        opened = TJsFrame::TypeNested;
      } else if (state_.context == TJsContext::Divide) {
        const unsigned char before = pos_ > 0 ? At(pos_ - 1) : 0;
        if (!(IsNameChar(before) || before == ')') || !TypeArgumentsFollow()) return false;
        opened = TJsFrame::TypeArguments;
      } else if (state_.context != TJsContext::AfterDot && IsNameStart(next)) {
        opened = TJsFrame::TypeCast;  // "<T>x", or a generic arrow function
      } else {
        return false;
      }
      PushFrame(Frames::Make(opened));
      return punctuation(TJsContext::Type);
    }
    case '>':
      if (!inAngles) return false;
      PopFrame();
      state_.lex = FrameLex();  // back in a JSX tag, after its type arguments
      return punctuation(frame == TJsFrame::TypeNested  ? TJsContext::TypeAfter
                         : frame == TJsFrame::TypeCast ? TJsContext::Regex
                                                       : TJsContext::Divide);
    case ',':
      if (!inAngles && !(topAtRest && frame == TJsFrame::TypeParen)) return false;
      return punctuation(TJsContext::Type);
    case '(':
      // A function type's parameters, or a type in parentheses.
      if (state_.context != TJsContext::Type || state_.frames.size() >= kJsFrameLimit) return false;
      PushFrame(Frames::Make(TJsFrame::TypeParen));
      return punctuation(TJsContext::Type);
    case ')':
      if (!topAtRest || frame != TJsFrame::TypeParen) return false;
      PopFrame();
      return punctuation(TJsContext::TypeAfter);
    case '[':
      // "T[]", "T[K]", "[A, B]".
      if (!inType) return false;
      return punctuation(TJsContext::Type);
    case ']':
      if (!inType) return false;
      return punctuation(TJsContext::TypeAfter);
    case '.':
      if (state_.context != TJsContext::TypeAfter || next == '.') return false;
      return punctuation(TJsContext::Type);  // "ns.Type"
    case '{':
      // An object type; after a type, the body it is the type of.
      if (state_.context != TJsContext::Type || state_.frames.size() >= kJsFrameLimit) return false;
      PushFrame(Frames::Make(TJsFrame::TypeObject));
      return punctuation(TJsContext::Statement);
    case '}':
      if (!topAtRest || frame != TJsFrame::TypeObject) return false;
      PopFrame();
      return punctuation(TJsContext::TypeAfter);
    case '@': {
      // A decorator: "@name", "@ns.name".
      if (!IsNameStart(next)) return false;
      std::size_t end = pos_ + 1;
      while (IsNameChar(At(end)) || (At(end) == '.' && IsNameStart(At(end + 1)))) ++end;
      state_.context = TJsContext::Divide;
      Emit(TKind::Decorator, end);
      return true;
    }
    default: return false;
  }
}

template class TLanguageScanner<TJSScanner, TJsLanguage>;
template class TLanguageScanner<TJSXScanner, TJsxLanguage>;
template class TLanguageScanner<TTSScanner, TTsLanguage>;
template class TLanguageScanner<TTSXScanner, TTsxLanguage>;
// What other files call: the line's start, and the scans the inline Scan
// calls. Each language's own members (JSX's, TypeScript's) come with them,
// and only in the languages that have them.
#define VARNEL_JS_FAMILY_MEMBERS(Language)                                          \
  template void TJsFamilyScanner<Language>::StartLine(std::string_view, int); \
  template void TJsFamilyScanner<Language>::ScanToken();                      \
  template void TJsFamilyScanner<Language>::ScanCode(unsigned char);
VARNEL_JS_FAMILY_MEMBERS(TJsLanguage)
VARNEL_JS_FAMILY_MEMBERS(TJsxLanguage)
VARNEL_JS_FAMILY_MEMBERS(TTsLanguage)
VARNEL_JS_FAMILY_MEMBERS(TTsxLanguage)
#undef VARNEL_JS_FAMILY_MEMBERS

}  // namespace varnel
