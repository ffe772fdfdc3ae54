// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/yaml_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::IsDigit;
using byte_class::IsHex;

constexpr bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }
constexpr bool IsFlowIndicator(unsigned char c) {
  return c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
}

// The bytes a plain scalar stops at to look around: blanks (a comment or a
// ": " may follow), ":" itself, and in flow collections their indicators.
constexpr auto MakeStops(bool flow) {
  std::array<bool, 256> table{};
  table[' '] = table['\t'] = table[':'] = true;
  if (flow) {
    for (const char c : {',', '[', ']', '{', '}'}) table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}
constexpr auto kBlockStops = MakeStops(false);
constexpr auto kFlowStops = MakeStops(true);

// The bytes a quoted scalar's text runs over without a look: all but the
// escape's backslash in double quotes, all but the quote in single ones.
constexpr auto MakeQuoted(unsigned char special) {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < 256; ++c) table[c] = c != special;
  return table;
}
constexpr auto kInDouble = MakeQuoted('\\');
constexpr auto kInSingle = MakeQuoted('\'');

// Where a scalar may start that could be of the core schema: a digit, a sign,
// ".", "~", or the first letter of null, true or false in any of their cases.
constexpr auto kCoreFirst = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = '0'; c <= '9'; ++c) table[c] = true;
  for (const char c : {'+', '-', '.', '~', 'n', 'N', 't', 'T', 'f', 'F'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

int Clamped(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, kYamlMaxIndent)); }

// The spaces that start `line`, eight bytes at a time: an indentation is
// mostly longer than the loop's branches are worth.
std::size_t LeadingSpaces(std::string_view line) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
    for (; i + 8 <= line.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, line.data() + i, sizeof word);
      word ^= kSpaces;
      if (word != 0) return i + static_cast<std::size_t>(std::countr_zero(word) / 8);
    }
  }
  while (i < line.size() && line[i] == ' ') ++i;
  return i;
}

inline bool IsDocumentMarker(std::string_view line) {
  if (line.size() < 3 || (line[0] != '-' && line[0] != '.')) return false;
  return line[1] == line[0] && line[2] == line[0] && (line.size() == 3 || IsBlank(static_cast<unsigned char>(line[3])));
}

// The core schema's null and booleans.
bool IsCoreLiteral(std::string_view text) {
  switch (text.size()) {
    case 1: return text[0] == '~';
    case 4: return text == "null" || text == "Null" || text == "NULL" || text == "true" || text == "True" || text == "TRUE";
    case 5: return text == "false" || text == "False" || text == "FALSE";
    default: return false;
  }
}

// The core schema's integers and floats:
//   [-+]?[0-9]+ | 0o[0-7]+ | 0x[0-9a-fA-F]+
//   [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)? | [-+]?\.(inf|Inf|INF) | \.(nan|NaN|NAN)
bool IsCoreNumber(std::string_view text) {
  const std::size_t size = text.size();
  const auto at = [&](std::size_t k) -> unsigned char {
    return k < size ? static_cast<unsigned char>(text[k]) : 0;
  };
  if (size > 2 && text[0] == '0' && (text[1] == 'o' || text[1] == 'x')) {
    const bool octal = text[1] == 'o';
    for (std::size_t k = 2; k < size; ++k) {
      const auto c = static_cast<unsigned char>(text[k]);
      if (octal ? c < '0' || c > '7' : !IsHex(c)) return false;
    }
    return true;
  }
  std::size_t i = at(0) == '+' || at(0) == '-' ? 1 : 0;
  if (at(i) == '.' && size - i == 4) {
    const std::string_view word = text.substr(i + 1);
    if (word == "inf" || word == "Inf" || word == "INF") return true;
    if (i == 0 && (word == "nan" || word == "NaN" || word == "NAN")) return true;
  }
  const auto digits = [&] {
    const std::size_t from = i;
    while (IsDigit(at(i))) ++i;
    return i - from;
  };
  std::size_t count = digits();
  if (at(i) == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) return false;
  if (at(i) == 'e' || at(i) == 'E') {
    ++i;
    if (at(i) == '+' || at(i) == '-') ++i;
    if (digits() == 0) return false;
  }
  return i == size;
}

TYamlTokenKind ValueKind(std::string_view text) {
  if (!kCoreFirst[static_cast<unsigned char>(text[0])]) return TYamlTokenKind::Plain;
  if (IsCoreLiteral(text)) return TYamlTokenKind::Literal;
  return IsCoreNumber(text) ? TYamlTokenKind::Number : TYamlTokenKind::Plain;
}

}  // namespace

template class TLanguageScanner<TYAMLScanner, TYamlLanguage>;

void TYamlLanguage::ShowIndents(const State& state, std::string& out) {
  if (state.lex != TYamlLex::Block && state.lex != TYamlLex::Plain) return;
  out += "n=";
  out += std::to_string(state.parent - 1);
  if (state.lex == TYamlLex::Block && state.indentKnown) {
    out += " indent=";
    out += std::to_string(state.indent);
  }
}

void TYamlLanguage::ShowFlow(const State& state, std::string& out) {
  for (int level = 0; level < state.depth && level < kYamlKeptFlowLevels; ++level) {
    out += (state.mappings >> level) & 1u ? '{' : '[';
  }
  if (state.depth > kYamlKeptFlowLevels) {
    out += '+';
    out += std::to_string(state.depth - kYamlKeptFlowLevels);
  }
  // After the ":" of the innermost collection's entry: its value is due.
  if (state.depth > 0 && state.flowValue) out += ':';
}

void TYAMLScanner::StartLine(std::string_view line, int /*lineNumber*/) {
  // Nothing after a NUL reaches the page.
  line_ = line.substr(0, NulFreeLength(line));
  pos_ = 0;
  mode_ = TLineMode::Code;
  textStart_ = 0;
  quoteLast_ = quoteEnd_ = 0;
  afterHeader_ = false;
  newEntry_ = false;
  explicitKey_ = false;
  const std::size_t size = line_.size();
  const std::size_t spaces = LeadingSpaces(line_);
  std::size_t text = spaces;
  while (text < size && IsBlank(static_cast<unsigned char>(line_[text]))) ++text;
  const bool blank = text == size;
  // A value on a line of its own belongs to a node indented less than it.
  atIndent_ = true;
  parent_ = Clamped(spaces) - 1;
  entryColumn_ = Clamped(spaces);

  if (IsDocumentMarker(line_)) {
    // A new document: nothing of the one before goes on.
    state_ = TYamlState{};
  } else if (state_.lex == TYamlLex::Block) {
    // Content lines are those indented to the content's indentation, which
    // the first one not empty sets, more than the parent; empty lines in
    // between are the block's too.
    const auto n = static_cast<long long>(state_.parent) - 1;
    if (!state_.indentKnown && !blank && static_cast<long long>(spaces) > n) {
      state_.indentKnown = true;
      state_.indent = Clamped(spaces);
    }
    const bool content = state_.indentKnown && spaces >= static_cast<std::size_t>(state_.indent);
    if (content || blank) {
      mode_ = TLineMode::BlockText;
      textStart_ = content ? static_cast<std::size_t>(state_.indent) : size;
      atIndent_ = false;
    } else {
      state_.lex = TYamlLex::Code;
      state_.indentKnown = false;
      state_.parent = state_.indent = 0;
    }
  } else if (state_.lex == TYamlLex::Single || state_.lex == TYamlLex::Double) {
    // A quoted scalar goes on from the line's start, white space and all.
    quoteDouble_ = state_.lex == TYamlLex::Double;
    pieceKind_ = TYamlTokenKind::String;
    const std::size_t close = ClosingQuote(0, quoteDouble_);
    if (close == std::string_view::npos) {
      quoteLast_ = quoteEnd_ = size;
    } else {
      quoteLast_ = close;
      quoteEnd_ = close + 1;
      state_.lex = TYamlLex::Code;
    }
    atIndent_ = false;
  } else if (state_.lex == TYamlLex::Plain) {
    // A plain value goes on over lines indented more than its parent, and
    // over empty lines; a comment ends it.
    const auto n = static_cast<long long>(state_.parent) - 1;
    if (!blank) {
      state_.lex = TYamlLex::Code;
      state_.parent = 0;
      if (line_[text] != '#' && static_cast<long long>(spaces) > n) {
        mode_ = TLineMode::PlainGoesOn;
        textStart_ = text;
        parent_ = static_cast<int>(n);
        atIndent_ = false;
      }
    }
  }
  if (mode_ == TLineMode::Code && quoteEnd_ == 0 && spaces > 0 && text == spaces) {
    // Most lines start with their indentation, spaces: it was counted.
    tokenPos_ = 0;
    Emit(TYamlTokenKind::Space, spaces);
    return;
  }
  NextToken();
}

void TYAMLScanner::ScanLineStart() {
  if (pos_ < textStart_) {
    Emit(TYamlTokenKind::Space, textStart_);
  } else if (mode_ == TLineMode::BlockText) {
    Emit(TYamlTokenKind::BlockText, line_.size());
  } else {
    mode_ = TLineMode::Code;
    ScanPlain(true, false);
  }
}

bool TYAMLScanner::ValueColonAt(std::size_t at) const {
  return BlankOrEnd(at + 1) || (state_.depth > 0 && IsFlowIndicator(static_cast<unsigned char>(line_[at + 1])));
}

void TYAMLScanner::ScanBlanks() {
  const std::size_t size = line_.size();
  std::size_t p = pos_;
  std::size_t tab = std::string_view::npos;
  for (; p < size && IsBlank(static_cast<unsigned char>(line_[p])); ++p) {
    if (line_[p] == '\t' && tab == std::string_view::npos) tab = p;
  }
  if (tab != std::string_view::npos && atIndent_ && state_.depth == 0 && p < size && line_[p] != '#') {
    // Tabs are no indentation: from the first tab, the blanks before the
    // line's text are the error.
    if (tab > pos_) {
      Emit(TYamlTokenKind::Space, tab);
    } else {
      atIndent_ = false;
      Emit(TYamlTokenKind::Error, p);
    }
    return;
  }
  Emit(TYamlTokenKind::Space, p);
}

void TYAMLScanner::EmitIndicator() {
  std::size_t p = pos_ + 1;
  while (p < line_.size() && IsBlank(static_cast<unsigned char>(line_[p]))) ++p;
  Emit(TYamlTokenKind::Punctuation, p);
}

void TYAMLScanner::ScanCode(unsigned char c) {
  const std::size_t size = line_.size();
  if (IsBlank(c)) {
    ScanBlanks();
    return;
  }
  if (c == '#') {
    // After white space, or at the line's start; elsewhere ("a"#) no
    // comment, and nothing else either.
    Emit(pos_ == 0 || IsBlank(static_cast<unsigned char>(line_[pos_ - 1])) ? TYamlTokenKind::Comment
                                                                           : TYamlTokenKind::Error,
         pos_ == 0 || IsBlank(static_cast<unsigned char>(line_[pos_ - 1])) ? size : pos_ + 1);
    return;
  }
  atIndent_ = false;
  if (afterHeader_) {
    // Only blanks and a comment may follow a block scalar's header.
    std::size_t p = pos_ + 1;
    while (p < size && !IsBlank(static_cast<unsigned char>(line_[p]))) ++p;
    Emit(TYamlTokenKind::Error, p);
    return;
  }
  switch (c) {
    case '-':
    case '.':
      if (pos_ == 0 && IsDocumentMarker(line_)) {
        parent_ = -1;
        newEntry_ = true;
        Emit(TYamlTokenKind::DocumentMarker, 3);
        return;
      }
      if (c == '-' && BlankOrEnd(pos_ + 1)) {
        // A block sequence's entry; none inside a flow collection.
        if (state_.depth > 0) {
          Emit(TYamlTokenKind::Error, pos_ + 1);
          return;
        }
        parent_ = Clamped(pos_);
        newEntry_ = true;
        EmitIndicator();
        return;
      }
      break;
    case '?':
      if (BlankOrEnd(pos_ + 1)) {
        parent_ = Clamped(pos_);
        newEntry_ = true;
        explicitKey_ = true;
        EmitIndicator();
        return;
      }
      break;
    case ':': {
      // In a flow collection a quoted key or a collection may have its ":"
      // right after it, with anything after that.
      const unsigned char before = pos_ > 0 ? static_cast<unsigned char>(line_[pos_ - 1]) : 0;
      if (ValueColonAt(pos_) ||
          (state_.depth > 0 && (before == '"' || before == '\'' || before == ']' || before == '}'))) {
        // The value belongs to the mapping its key starts; a mapping may
        // start in it (after "? " and ": " at a line's start).
        if (state_.depth == 0) parent_ = entryColumn_;
        newEntry_ = true;
        explicitKey_ = false;
        state_.flowValue = state_.depth > 0;
        EmitIndicator();
        return;
      }
      break;
    }
    case ',':
      state_.flowValue = false;
      Emit(state_.depth > 0 ? TYamlTokenKind::Punctuation : TYamlTokenKind::Error, pos_ + 1);
      return;
    case '[': Open(false); return;
    case '{': Open(true); return;
    case ']': Close(false); return;
    case '}': Close(true); return;
    case '&': ScanProperty(TYamlTokenKind::Anchor); return;
    case '*': ScanProperty(TYamlTokenKind::Alias); return;
    case '!': ScanTag(); return;
    case '|':
    case '>':
      if (state_.depth > 0) {
        Emit(TYamlTokenKind::Error, pos_ + 1);
      } else {
        ScanBlockHeader();
      }
      return;
    case '\'': ScanQuoted(false); return;
    case '"': ScanQuoted(true); return;
    case '%':
      if (pos_ == 0 && state_.depth == 0) {
        // To a comment, without the blanks before it.
        std::size_t end = pos_ + 1;
        for (std::size_t p = end; p < size;) {
          if (!IsBlank(static_cast<unsigned char>(line_[p]))) {
            end = ++p;
            continue;
          }
          while (p < size && IsBlank(static_cast<unsigned char>(line_[p]))) ++p;
          if (p < size && line_[p] == '#') break;
        }
        Emit(TYamlTokenKind::Directive, end);
        return;
      }
      ScanPlain(false, true);
      return;
    case '@':
    case '`': ScanPlain(false, true); return;
    default: break;
  }
  ScanPlain(false, false);
}

void TYAMLScanner::ScanPlain(bool goesOn, bool reserved) {
  if (!goesOn) StartNode();
  const std::size_t size = line_.size();
  const bool flow = state_.depth > 0;
  const std::array<bool, 256>& stops = flow ? kFlowStops : kBlockStops;
  const char* const data = line_.data();
  std::size_t p = pos_ + 1;
  std::size_t end = size;
  bool key = false;
  for (;;) {
    while (p < size && !stops[static_cast<unsigned char>(data[p])]) ++p;
    if (p >= size) break;
    const auto c = static_cast<unsigned char>(data[p]);
    if (c == ':') {
      if (ValueColonAt(p)) {
        end = p;
        key = true;
        break;
      }
      ++p;
      continue;
    }
    if (IsBlank(c)) {
      // Blanks inside the scalar are its own; before a comment, a ": ", a
      // flow indicator or the line's end they are not.
      std::size_t q = p + 1;
      while (q < size && IsBlank(static_cast<unsigned char>(line_[q]))) ++q;
      const unsigned char next = q < size ? static_cast<unsigned char>(line_[q]) : 0;
      if (q >= size || next == '#' || (flow && IsFlowIndicator(next))) {
        end = p;
        break;
      }
      if (next == ':' && ValueColonAt(q)) {
        end = p;
        key = true;
        break;
      }
      p = q;
      continue;
    }
    end = p;  // a flow indicator
    break;
  }
  TYamlTokenKind kind = TYamlTokenKind::Plain;
  if (reserved) {
    kind = TYamlTokenKind::Error;
  } else if (!goesOn && (key || TakesKey(end))) {
    kind = TYamlTokenKind::Key;
  } else if (!goesOn) {
    kind = ValueKind(line_.substr(pos_, end - pos_));
  }
  if (!key && !flow) {
    // A value that ends its line may go on over the lines below.
    std::size_t q = end;
    while (q < size && IsBlank(static_cast<unsigned char>(line_[q]))) ++q;
    if (q == size) {
      state_.lex = TYamlLex::Plain;
      state_.parent = std::min(parent_ + 1, kYamlMaxIndent);
    }
  }
  Emit(kind, end);
}

bool TYAMLScanner::TakesKey(std::size_t end) {
  if (explicitKey_) {
    explicitKey_ = false;
    return true;
  }
  // In a flow mapping, an entry with no ":" is a key with no value.
  if (state_.depth == 0 || state_.depth > kYamlKeptFlowLevels || state_.flowValue ||
      ((static_cast<unsigned>(state_.mappings) >> (state_.depth - 1)) & 1u) == 0) {
    return false;
  }
  while (end < line_.size() && IsBlank(static_cast<unsigned char>(line_[end]))) ++end;
  return end < line_.size() && (line_[end] == ',' || line_[end] == '}');
}

std::size_t TYAMLScanner::ClosingQuote(std::size_t from, bool doubleQuoted) const {
  const std::size_t size = line_.size();
  std::size_t p = from;
  if (doubleQuoted) {
    while (p < size) {
      const char c = line_[p];
      if (c == '"') return p;
      p += c == '\\' ? 2 : 1;
    }
  } else {
    while (p < size) {
      const void* quote = std::memchr(line_.data() + p, '\'', size - p);
      if (!quote) break;
      p = static_cast<std::size_t>(static_cast<const char*>(quote) - line_.data());
      if (p + 1 >= size || line_[p + 1] != '\'') return p;
      p += 2;
    }
  }
  return std::string_view::npos;
}

void TYAMLScanner::ScanQuoted(bool doubleQuoted) {
  StartNode();
  const std::size_t size = line_.size();
  quoteDouble_ = doubleQuoted;
  pieceKind_ = TYamlTokenKind::String;
  const std::size_t close = ClosingQuote(pos_ + 1, doubleQuoted);
  if (close == std::string_view::npos) {
    // Open to the line's end: it goes on below, a value (keys are on one line).
    quoteLast_ = quoteEnd_ = size;
    state_.lex = doubleQuoted ? TYamlLex::Double : TYamlLex::Single;
  } else {
    quoteLast_ = close;
    quoteEnd_ = close + 1;
    std::size_t q = quoteEnd_;
    while (q < size && IsBlank(static_cast<unsigned char>(line_[q]))) ++q;
    if ((q < size && line_[q] == ':' && (state_.depth > 0 || BlankOrEnd(q + 1))) || TakesKey(quoteEnd_)) {
      pieceKind_ = TYamlTokenKind::Key;
    }
  }
  ScanQuotePiece(pos_ + 1);
}

void TYAMLScanner::ScanQuotePiece(std::size_t from) {
  const std::size_t last = quoteLast_;
  const std::array<bool, 256>& plain = quoteDouble_ ? kInDouble : kInSingle;
  std::size_t p = from;
  while (p < last && plain[static_cast<unsigned char>(line_[p])]) ++p;
  if (p == last) {
    Emit(pieceKind_, quoteEnd_);
  } else if (p > tokenPos_) {
    Emit(pieceKind_, p);
  } else if (!quoteDouble_) {
    // "''": a quote that is not the closing one has its pair after it.
    Emit(TYamlTokenKind::Escape, p + 2);
  } else {
    ScanDoubleEscape(p);
  }
}

void TYAMLScanner::ScanDoubleEscape(std::size_t at) {
  const std::size_t last = quoteLast_;
  // A backslash that ends the line escapes the line break. One before a
  // closing quote would have escaped it: this is the line's end.
  if (at + 1 >= last) {
    Emit(TYamlTokenKind::Escape, at + 1);
    return;
  }
  const auto escaped = static_cast<unsigned char>(line_[at + 1]);
  std::size_t digits = 0;
  switch (escaped) {
    case '0':
    case 'a':
    case 'b':
    case 't':
    case '\t':
    case 'n':
    case 'v':
    case 'f':
    case 'r':
    case 'e':
    case ' ':
    case '"':
    case '/':
    case '\\':
    case 'N':
    case '_':
    case 'L':
    case 'P': Emit(TYamlTokenKind::Escape, at + 2); return;
    case 'x': digits = 2; break;
    case 'u': digits = 4; break;
    case 'U': digits = 8; break;
    default: {
      // The whole character escaped, so that an error never ends inside one.
      std::size_t end = at + 2;
      if (escaped >= 0x80) {
        while (end < last && (static_cast<unsigned char>(line_[end]) & 0xC0) == 0x80) ++end;
      }
      Emit(TYamlTokenKind::Error, end);
      return;
    }
  }
  std::size_t hex = at + 2;
  while (hex < last && hex < at + 2 + digits && IsHex(static_cast<unsigned char>(line_[hex]))) ++hex;
  Emit(hex == at + 2 + digits ? TYamlTokenKind::Escape : TYamlTokenKind::Error, hex);
}

void TYAMLScanner::ScanBlockHeader() {
  StartNode();
  explicitKey_ = false;
  const std::size_t size = line_.size();
  std::size_t p = pos_ + 1;
  int digit = 0;
  bool chomping = false;
  for (int i = 0; i < 2; ++i) {
    const unsigned char c = At(p);
    if (digit == 0 && c >= '1' && c <= '9') {
      digit = c - '0';
    } else if (!chomping && (c == '+' || c == '-')) {
      chomping = true;
    } else {
      break;
    }
    ++p;
  }
  if (!BlankOrEnd(p)) {
    while (p < size && !IsBlank(static_cast<unsigned char>(line_[p]))) ++p;
    Emit(TYamlTokenKind::Error, p);
    return;
  }
  afterHeader_ = true;
  state_.lex = TYamlLex::Block;
  state_.parent = std::min(parent_ + 1, kYamlMaxIndent);
  state_.indentKnown = digit > 0;
  state_.indent = digit > 0 ? std::clamp(parent_ + digit, 0, kYamlMaxIndent) : 0;
  Emit(TYamlTokenKind::BlockHeader, p);
}

void TYAMLScanner::ScanProperty(TYamlTokenKind kind) {
  StartNode();
  // An alias is the whole node; an anchor comes before one.
  if (kind == TYamlTokenKind::Alias) explicitKey_ = false;
  const std::size_t size = line_.size();
  std::size_t p = pos_ + 1;
  while (p < size && !IsBlank(static_cast<unsigned char>(line_[p])) &&
         !IsFlowIndicator(static_cast<unsigned char>(line_[p]))) {
    ++p;
  }
  Emit(p > pos_ + 1 ? kind : TYamlTokenKind::Error, p);
}

void TYAMLScanner::ScanTag() {
  StartNode();
  const std::size_t size = line_.size();
  std::size_t p = pos_ + 1;
  if (At(p) == '<') {
    // A verbatim tag, to its ">"; a blank before one ends it unclosed.
    while (p < size && line_[p] != '>' && !IsBlank(static_cast<unsigned char>(line_[p]))) ++p;
    if (p < size && line_[p] == '>') {
      Emit(TYamlTokenKind::Tag, p + 1);
    } else {
      Emit(TYamlTokenKind::Error, p);
    }
    return;
  }
  while (p < size && !IsBlank(static_cast<unsigned char>(line_[p])) &&
         !IsFlowIndicator(static_cast<unsigned char>(line_[p]))) {
    ++p;
  }
  Emit(TYamlTokenKind::Tag, p);
}

void TYAMLScanner::Open(bool mapping) {
  StartNode();
  explicitKey_ = false;
  if (state_.depth >= kYamlFlowDepthLimit) {
    Emit(TYamlTokenKind::Error, pos_ + 1);
    return;
  }
  if (state_.depth < kYamlKeptFlowLevels) {
    const auto bit = static_cast<std::uint16_t>(1u << state_.depth);
    state_.mappings = static_cast<std::uint16_t>(mapping ? state_.mappings | bit : state_.mappings & ~bit);
  }
  ++state_.depth;
  state_.flowValue = false;
  Emit(TYamlTokenKind::Punctuation, pos_ + 1);
}

void TYAMLScanner::Close(bool mapping) {
  const bool kept = state_.depth > 0 && state_.depth <= kYamlKeptFlowLevels;
  if (state_.depth == 0 || (kept && (((static_cast<unsigned>(state_.mappings) >> (state_.depth - 1)) & 1u) != 0) != mapping)) {
    // Closes nothing: what it would close is left open.
    Emit(TYamlTokenKind::Error, pos_ + 1);
    return;
  }
  --state_.depth;
  // Kept kinds above the depth are cleared, so that one place has one state.
  if (state_.depth < kYamlKeptFlowLevels) {
    state_.mappings = static_cast<std::uint16_t>(state_.mappings & ~(1u << state_.depth));
  }
  state_.flowValue = false;
  Emit(TYamlTokenKind::Punctuation, pos_ + 1);
}

}  // namespace varnel
