// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/json_scanner.h"

#include <array>
#include <cstring>
#include <string>

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::IsDigit;
using byte_class::IsHex;

// JSON's white space; any other control character outside a string is an error.
constexpr bool IsJsonSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A word runs over letters, digits, "_", "$" and every byte beyond ASCII, so
// that it never ends inside a character; a number-like run takes "." too.
constexpr bool IsWordByte(unsigned char c) { return byte_class::Is(c, byte_class::kName | byte_class::kDollar); }

// Bytes a string's text runs over: not the quote, the backslash or a control character.
constexpr auto kPlainInString = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0x20; c < 256; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

// Whether `text` is a number as JSON writes it: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view text) {
  std::size_t i = 0;
  const auto at = [&](std::size_t k) -> unsigned char {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  const auto digits = [&] {
    const std::size_t from = i;
    while (IsDigit(at(i))) ++i;
    return i > from;
  };
  if (at(i) == '-') ++i;
  if (at(i) == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (at(i) == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (at(i) == 'e' || at(i) == 'E') {
    ++i;
    if (at(i) == '+' || at(i) == '-') ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

}  // namespace

template class TLanguageScanner<TJSONScanner, TJsonLanguage>;

void TJsonLanguage::ShowContainers(const State& state, std::string& out) {
  for (int level = 0; level < state.depth && level < kJsonKeptLevels; ++level) {
    out += (state.levels >> level) & 1u ? '[' : '{';
  }
  if (state.depth > kJsonKeptLevels) {
    out += '+';
    out += std::to_string(state.depth - kJsonKeptLevels);
    out += state.innermost == TJsonContainer::Forgotten ? '?' : state.innermost == TJsonContainer::Array ? '[' : '{';
  }
}

void TJSONScanner::StartLine(std::string_view line, int /*lineNumber*/) {
  // Nothing after a NUL reaches the page.
  line_ = line.substr(0, NulFreeLength(line));
  pos_ = 0;
  stringEnd_ = 0;
  NextToken();
}

void TJSONScanner::ScanToken() {
  if (pos_ >= line_.size()) {
    tokenKind_ = TJsonTokenKind::LineEnd;
    return;
  }
  ScanBlockComment(pos_);
}

void TJSONScanner::ScanBlockComment(std::size_t from) {
  const std::size_t end = from <= line_.size() ? line_.find("*/", from) : std::string_view::npos;
  if (end == std::string_view::npos) {
    state_.lex = TJsonLex::InComment;
    Emit(TJsonTokenKind::Comment, line_.size());
  } else {
    state_.lex = TJsonLex::Code;
    Emit(TJsonTokenKind::Comment, end + 2);
  }
}

namespace {

// Past the white space and the block comments closed on the line from `pos`:
// where the next token stands, or npos where the line (or a comment) runs on.
std::size_t NextSignificant(std::string_view line, std::size_t pos) {
  for (;;) {
    while (pos < line.size() && IsJsonSpace(static_cast<unsigned char>(line[pos]))) ++pos;
    if (pos >= line.size()) return std::string_view::npos;
    if (line[pos] != '/' || pos + 1 >= line.size()) return pos;
    if (line[pos + 1] == '/') return std::string_view::npos;
    if (line[pos + 1] != '*') return pos;
    const std::size_t end = line.find("*/", pos + 2);
    if (end == std::string_view::npos) return std::string_view::npos;
    pos = end + 2;
  }
}

}  // namespace

TJSONScanner::TSlot TJSONScanner::SlotHere() const {
  switch (state_.place) {
    case TJsonPlace::Value: return TSlot::Value;
    case TJsonPlace::First:
    case TJsonPlace::Next:
      if (state_.depth == 0) return TSlot::Value;
      return state_.innermost == TJsonContainer::Object ? TSlot::Key : TSlot::Value;
    case TJsonPlace::Colon:
    case TJsonPlace::After: break;
  }
  return TSlot::Misplaced;
}

void TJSONScanner::Took(TSlot slot) {
  switch (slot) {
    case TSlot::Key: state_.place = TJsonPlace::Colon; return;
    case TSlot::Value: state_.place = TJsonPlace::After; return;
    case TSlot::Misplaced:
      // Read as what a missing ":" or "," leaves it: after a key, the
      // member's value; after a member's value, the next key.
      if (state_.place == TJsonPlace::Colon) {
        state_.place = TJsonPlace::After;
      } else if (state_.depth > 0 && state_.innermost == TJsonContainer::Object) {
        state_.place = TJsonPlace::Colon;
      }
      return;
  }
}

void TJSONScanner::ScanCode(unsigned char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r': {
      std::size_t p = pos_ + 1;
      while (p < line_.size() && IsJsonSpace(static_cast<unsigned char>(line_[p]))) ++p;
      Emit(TJsonTokenKind::Space, p);
      return;
    }
    case '"': ScanString(); return;
    case '{': Open(TJsonContainer::Object); return;
    case '[': Open(TJsonContainer::Array); return;
    case '}': Close(TJsonContainer::Object); return;
    case ']': Close(TJsonContainer::Array); return;
    case ',': ScanComma(); return;
    case ':':
      if (state_.place == TJsonPlace::Colon) {
        state_.place = TJsonPlace::Value;
        Emit(TJsonTokenKind::Punctuation, pos_ + 1);
      } else {
        Emit(TJsonTokenKind::Error, pos_ + 1);
      }
      return;
    case '/':
      if (At(pos_ + 1) == '/') {
        Emit(TJsonTokenKind::Comment, line_.size());
      } else if (At(pos_ + 1) == '*') {
        ScanBlockComment(pos_ + 2);
      } else {
        Emit(TJsonTokenKind::Error, pos_ + 1);
      }
      return;
    case '\'': ScanSingleQuoted(); return;
    case '-':
    case '+':
    case '.': ScanNumber(); return;
    default: break;
  }
  if (IsDigit(c)) {
    ScanNumber();
  } else if (IsWordByte(c)) {
    ScanWord();
  } else {
    Emit(TJsonTokenKind::Error, pos_ + 1);
  }
}

void TJSONScanner::ScanString() {
  // The closing quote: the first with an even run of backslashes before it.
  // Each run is counted once, for the quote it stands before.
  const char* data = line_.data();
  std::size_t from = pos_ + 1;
  std::size_t close = std::string_view::npos;
  while (from < line_.size()) {
    const void* quote = std::memchr(data + from, '"', line_.size() - from);
    if (!quote) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(quote) - data);
    std::size_t backslashes = 0;
    while (at - backslashes > pos_ + 1 && data[at - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) {
      close = at;
      break;
    }
    from = at + 1;
  }
  const TSlot slot = SlotHere();
  if (close == std::string_view::npos) {
    // Strings end on their line: the rest of it is the error.
    Took(slot);
    Emit(TJsonTokenKind::Error, line_.size());
    return;
  }
  if (slot == TSlot::Misplaced) {
    Took(slot);
    Emit(TJsonTokenKind::Error, close + 1);
    return;
  }
  TSlot taken = slot;
  if (state_.depth > 0 && state_.innermost == TJsonContainer::Forgotten &&
      (state_.place == TJsonPlace::First || state_.place == TJsonPlace::Next)) {
    // A forgotten container tells no key from a value; the ":" after one does.
    const std::size_t next = NextSignificant(line_, close + 1);
    taken = next != std::string_view::npos && line_[next] == ':' ? TSlot::Key : TSlot::Value;
  }
  Took(taken);
  pieceKind_ = taken == TSlot::Key ? TJsonTokenKind::Key : TJsonTokenKind::String;
  stringEnd_ = close + 1;
  ScanStringPiece(pos_ + 1);
}

void TJSONScanner::ScanStringPiece(std::size_t from) {
  const std::size_t last = stringEnd_ - 1;  // the closing quote
  std::size_t p = from;
  while (p < last && kPlainInString[static_cast<unsigned char>(line_[p])]) ++p;
  if (p == last) {
    Emit(pieceKind_, stringEnd_);
    return;
  }
  if (p > tokenPos_) {
    Emit(pieceKind_, p);
    return;
  }
  // An escape or a control character at p. The closing quote has an even run
  // of backslashes before it, so the byte after a backslash lies before it.
  if (line_[p] != '\\') {
    while (p < last && static_cast<unsigned char>(line_[p]) < 0x20) ++p;
    Emit(TJsonTokenKind::Error, p);
    return;
  }
  const auto escaped = static_cast<unsigned char>(line_[p + 1]);
  switch (escaped) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't': Emit(TJsonTokenKind::Escape, p + 2); return;
    case 'u': {
      std::size_t hex = p + 2;
      while (hex < last && hex < p + 6 && IsHex(static_cast<unsigned char>(line_[hex]))) ++hex;
      Emit(hex == p + 6 ? TJsonTokenKind::Escape : TJsonTokenKind::Error, hex);
      return;
    }
    default: {
      // The whole character escaped, so that an error never ends inside one.
      std::size_t end = p + 2;
      if (escaped >= 0x80) {
        while (end < last && (static_cast<unsigned char>(line_[end]) & 0xC0) == 0x80) ++end;
      }
      Emit(TJsonTokenKind::Error, end);
      return;
    }
  }
}

// JSON has no single quotes: the string through its quote (or the line's
// end) is one error, read as the key or value it stands for.
void TJSONScanner::ScanSingleQuoted() {
  std::size_t p = pos_ + 1;
  while (p < line_.size() && line_[p] != '\'') p += line_[p] == '\\' ? 2u : 1u;
  Took(SlotHere());
  Emit(TJsonTokenKind::Error, p < line_.size() ? p + 1 : line_.size());
}

void TJSONScanner::ScanNumber() {
  // The whole number-like run, so that "01", "1.2.3" or "0x1F" is one token.
  std::size_t p = pos_ + 1;
  while (p < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[p]);
    if (IsWordByte(c) || c == '.') {
      ++p;
    } else if ((c == '+' || c == '-') && (line_[p - 1] == 'e' || line_[p - 1] == 'E')) {
      ++p;
    } else {
      break;
    }
  }
  const TSlot slot = SlotHere();
  const bool good = slot == TSlot::Value && IsJsonNumber(line_.substr(pos_, p - pos_));
  Took(slot);
  Emit(good ? TJsonTokenKind::Number : TJsonTokenKind::Error, p);
}

void TJSONScanner::ScanWord() {
  std::size_t p = pos_ + 1;
  while (p < line_.size() && IsWordByte(static_cast<unsigned char>(line_[p]))) ++p;
  const std::string_view word = line_.substr(pos_, p - pos_);
  const TSlot slot = SlotHere();
  const bool literal = slot == TSlot::Value && (word == "true" || word == "false" || word == "null");
  Took(slot);
  Emit(literal ? TJsonTokenKind::Literal : TJsonTokenKind::Error, p);
}

void TJSONScanner::Open(TJsonContainer kind) {
  const TSlot slot = SlotHere();
  if (state_.depth >= kJsonDepthLimit) {
    Emit(TJsonTokenKind::Error, pos_ + 1);
    return;
  }
  if (state_.depth < kJsonKeptLevels) {
    const std::uint32_t bit = std::uint32_t{1} << state_.depth;
    state_.levels = kind == TJsonContainer::Array ? state_.levels | bit : state_.levels & ~bit;
  }
  ++state_.depth;
  state_.innermost = kind;
  state_.place = TJsonPlace::First;
  // Opened where no value may stand, it still nests: its closer closes it.
  Emit(slot == TSlot::Value ? TJsonTokenKind::Punctuation : TJsonTokenKind::Error, pos_ + 1);
}

void TJSONScanner::Close(TJsonContainer kind) {
  if (state_.depth == 0 || (state_.innermost != kind && state_.innermost != TJsonContainer::Forgotten)) {
    // Closes nothing: what it would close is left open.
    Emit(TJsonTokenKind::Error, pos_ + 1);
    return;
  }
  // After a "," (a trailing comma), a key or a ":", a value was due.
  const bool due = state_.place != TJsonPlace::First && state_.place != TJsonPlace::After;
  --state_.depth;
  // Kept kinds above the depth are cleared, so that one place has one state.
  if (state_.depth < kJsonKeptLevels) state_.levels &= ~(std::uint32_t{1} << state_.depth);
  if (state_.depth == 0) {
    state_.innermost = TJsonContainer::Object;
  } else if (state_.depth <= kJsonKeptLevels) {
    state_.innermost = (state_.levels >> (state_.depth - 1)) & 1u ? TJsonContainer::Array : TJsonContainer::Object;
  } else {
    state_.innermost = TJsonContainer::Forgotten;
  }
  state_.place = TJsonPlace::After;
  Emit(due ? TJsonTokenKind::Error : TJsonTokenKind::Punctuation, pos_ + 1);
}

void TJSONScanner::ScanComma() {
  if (state_.depth == 0 || state_.place != TJsonPlace::After) {
    Emit(TJsonTokenKind::Error, pos_ + 1);
    return;
  }
  // A closer next on the line makes this a trailing comma, the error; the
  // closer then stands after a value. On a later line, the closer is the error.
  const std::size_t next = NextSignificant(line_, pos_ + 1);
  if (next != std::string_view::npos && (line_[next] == '}' || line_[next] == ']')) {
    Emit(TJsonTokenKind::Error, pos_ + 1);
    return;
  }
  state_.place = TJsonPlace::Next;
  Emit(TJsonTokenKind::Punctuation, pos_ + 1);
}

}  // namespace varnel
