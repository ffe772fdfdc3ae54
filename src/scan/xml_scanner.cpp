// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/xml_scanner.h"

#include <array>

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::IsDigit;
using byte_class::IsHex;
using byte_class::IsSpace;

// What an ASCII byte may be in a name (XML 1.0, productions 4 and 4a). Bytes
// from 0x80 up are part of a character that is decoded and looked up: names
// beyond ASCII are rare, and ASCII ones cost one load a byte.
constexpr std::uint8_t kStart = 1;
constexpr std::uint8_t kChar = 2;
constexpr std::uint8_t kWide = 4;
constexpr std::array<std::uint8_t, 256> kNameBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t c = 'a'; c <= 'z'; ++c) table[c] = kStart | kChar;
  for (std::size_t c = 'A'; c <= 'Z'; ++c) table[c] = kStart | kChar;
  for (std::size_t c = '0'; c <= '9'; ++c) table[c] = kChar;
  for (std::size_t c = 0x80; c <= 0xFF; ++c) table[c] = kWide;
  table['_'] = kStart | kChar;
  table['-'] = kChar;
  table['.'] = kChar;
  table[':'] = kStart | kChar;
  return table;
}();

// Bytes that end a run of text: "<", "&", and "]" of a possible "]]>".
constexpr std::array<bool, 256> kTextStops = [] {
  std::array<bool, 256> table{};
  table['<'] = table['&'] = table[']'] = true;
  return table;
}();

// Bytes that end a run of an attribute value: either quote (the one that
// opened it is checked), a reference's "&" and a "<", which may not stand there.
constexpr std::array<bool, 256> kValueStops = [] {
  std::array<bool, 256> table{};
  table['"'] = table['\''] = table['&'] = table['<'] = true;
  return table;
}();

// Whether a character beyond ASCII may start a name, or stand in one
// (NameStartChar and NameChar of XML 1.0, Fifth Edition).
constexpr bool IsWideNameStart(std::uint32_t c) {
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
constexpr bool IsWideNameChar(std::uint32_t c) {
  return IsWideNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The length of the UTF-8 character at `pos` when it may stand in a name
// (start one, where `start`), else 0. A byte that starts no well-formed
// character is none.
std::size_t WideNameCharLength(std::string_view line, std::size_t pos, bool start) {
  const auto lead = static_cast<unsigned char>(line[pos]);
  std::size_t length;
  std::uint32_t c;
  std::uint32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (pos + length > line.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(line[pos + i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = c << 6 | (next & 0x3Fu);
  }
  if (c < least) return 0;
  return (start ? IsWideNameStart(c) : IsWideNameChar(c)) ? length : 0;
}

// The keywords of the DOCTYPE and its declarations that are not names.
bool IsDeclarationKeyword(std::string_view word) {
  static constexpr std::string_view kKeywords[] = {
      "SYSTEM", "PUBLIC",   "EMPTY",   "ANY",      "CDATA",    "ID",       "IDREF",    "IDREFS",
      "ENTITY", "ENTITIES", "NMTOKEN", "NMTOKENS", "NOTATION", "NDATA",    "#PCDATA",  "#REQUIRED",
      "#IMPLIED", "#FIXED",
  };
  for (const std::string_view keyword : kKeywords) {
    if (word == keyword) return true;
  }
  return false;
}

bool StartsWith(std::string_view line, std::size_t pos, std::string_view prefix) {
  return line.size() - pos >= prefix.size() && line.compare(pos, prefix.size(), prefix) == 0;
}

}  // namespace

template class TLanguageScanner<TXMLScanner, TXmlLanguage>;

void TXMLScanner::StartLine(std::string_view line, int /*lineNumber*/) {
  // Nothing after a NUL reaches the page.
  line_ = line.substr(0, NulFreeLength(line));
  pos_ = 0;
  NextToken();
}

std::size_t TXMLScanner::NameStartLength(std::size_t pos) const {
  if (pos >= line_.size()) return 0;
  const std::uint8_t flags = kNameBytes[static_cast<unsigned char>(line_[pos])];
  if (flags & kWide) return WideNameCharLength(line_, pos, true);
  return (flags & kStart) ? 1 : 0;
}

std::size_t TXMLScanner::SkipName(std::size_t pos, bool start, bool colons) const {
  std::size_t p = pos;
  while (p < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[p]);
    const std::uint8_t flags = kNameBytes[c];
    const bool first = p == pos && start;
    if (flags & kWide) {
      const std::size_t length = WideNameCharLength(line_, p, first);
      if (length == 0) break;
      p += length;
    } else if ((flags & (first ? kStart : kChar)) && (colons || c != ':')) {
      ++p;
    } else {
      break;
    }
  }
  return p;
}

void TXMLScanner::Scan() {
  tokenPos_ = pos_;
  if (pos_ >= line_.size()) {
    tokenKind_ = TXmlTokenKind::LineEnd;
    return;
  }
  switch (state_.lex) {
    case TXmlLex::Code: break;
    case TXmlLex::InComment: ScanComment(pos_); return;
    case TXmlLex::InCData: ScanCData(pos_); return;
    case TXmlLex::InInstruction: ScanInstruction(pos_); return;
    case TXmlLex::InSingleQuoted: ScanQuoted('\'', pos_); return;
    case TXmlLex::InDoubleQuoted: ScanQuoted('"', pos_); return;
  }
  const auto c = static_cast<unsigned char>(line_[pos_]);
  switch (state_.place) {
    case TXmlPlace::Content: ScanContent(c); return;
    case TXmlPlace::StartName: ScanTagName(TXmlPlace::StartTag); return;
    case TXmlPlace::StartTag:
    case TXmlPlace::AttributeName:
    case TXmlPlace::ValueNext: ScanInTag(c); return;
    case TXmlPlace::EndName: ScanTagName(TXmlPlace::EndTag); return;
    case TXmlPlace::EndTag: ScanEndTag(c); return;
    case TXmlPlace::Doctype: ScanDoctype(c); return;
    case TXmlPlace::Subset: ScanSubset(c); return;
    case TXmlPlace::Declaration: ScanDeclaration(c); return;
  }
  // A place no state names (a restored word): read as text.
  state_.place = TXmlPlace::Content;
  ScanContent(c);
}

void TXMLScanner::ScanSpace() {
  std::size_t p = pos_ + 1;
  while (p < line_.size() && IsSpace(static_cast<unsigned char>(line_[p]))) ++p;
  Emit(TXmlTokenKind::Space, p);
}

void TXMLScanner::ScanContent(unsigned char c) {
  if (c == '<') {
    ScanMarkupOpen();
    return;
  }
  if (c == '&') {
    ScanReference('&');
    return;
  }
  if (IsSpace(c)) {
    ScanSpace();
    return;
  }
  // Text runs to the next "<", "&" or "]]>": the sequence that ends a CDATA
  // section may not stand in text.
  std::size_t p = pos_;
  for (;;) {
    while (p < line_.size() && !kTextStops[static_cast<unsigned char>(line_[p])]) ++p;
    if (p < line_.size() && line_[p] == ']' && !StartsWith(line_, p, "]]>")) {
      ++p;
      continue;
    }
    break;
  }
  if (p == pos_) {
    Emit(TXmlTokenKind::Error, pos_ + 3);  // "]]>"
    return;
  }
  Emit(TXmlTokenKind::Text, p);
}

void TXMLScanner::ScanMarkupOpen() {
  const unsigned char next = At(pos_ + 1);
  if (next == '/') {
    if (NameStartLength(pos_ + 2) > 0) {
      state_.place = TXmlPlace::EndName;
      Emit(TXmlTokenKind::Punctuation, pos_ + 2);
    } else {
      Emit(TXmlTokenKind::Error, pos_ + 2);
    }
    return;
  }
  if (next == '?') {
    // An instruction's target is a name; without one the "<?" is an error,
    // and what follows is still read as the instruction it was meant to be.
    state_.lex = TXmlLex::InInstruction;
    if (NameStartLength(pos_ + 2) == 0) {
      Emit(TXmlTokenKind::Error, pos_ + 2);
      return;
    }
    ScanInstruction(pos_ + 2);
    return;
  }
  if (next == '!') {
    if (StartsWith(line_, pos_, "<!--")) {
      ScanComment(pos_ + 4);
    } else if (StartsWith(line_, pos_, "<![CDATA[")) {
      ScanCData(pos_ + 9);
    } else if (StartsWith(line_, pos_, "<!DOCTYPE")) {
      state_.place = TXmlPlace::Doctype;
      Emit(TXmlTokenKind::Declaration, pos_ + 9);
    } else {
      Emit(TXmlTokenKind::Error, pos_ + 2);
    }
    return;
  }
  if (NameStartLength(pos_ + 1) > 0) {
    state_.place = TXmlPlace::StartName;
    Emit(TXmlTokenKind::Punctuation, pos_ + 1);
    return;
  }
  // A "<" that opens nothing: XML has no stray "<" in text.
  Emit(TXmlTokenKind::Error, pos_ + 1);
}

void TXMLScanner::ScanQualifiedName(TXmlTokenKind local) {
  // The prefix is the part before the first colon, where a name starts after
  // it (Namespaces in XML 1.0); a name that cannot be split is read whole.
  const std::size_t colon = SkipName(pos_, true, false);
  if (colon > pos_ && At(colon) == ':' && NameStartLength(colon + 1) > 0) {
    Emit(TXmlTokenKind::Prefix, colon + 1);
    return;
  }
  Emit(local, colon > pos_ ? SkipName(colon, false) : SkipName(pos_, true));
}

void TXMLScanner::ScanTagName(TXmlPlace after) {
  if (NameStartLength(pos_) == 0) {
    // Only a restored state stands here without a name.
    state_.place = after;
    if (after == TXmlPlace::StartTag) {
      ScanInTag(At(pos_));
    } else {
      ScanEndTag(At(pos_));
    }
    return;
  }
  ScanQualifiedName(TXmlTokenKind::Element);
  if (tokenKind_ == TXmlTokenKind::Element) state_.place = after;
}

void TXMLScanner::ScanInTag(unsigned char c) {
  if (IsSpace(c)) {
    ScanSpace();
    return;
  }
  const TXmlPlace place = state_.place;
  state_.place = TXmlPlace::StartTag;
  switch (c) {
    case '>':
      state_.place = TXmlPlace::Content;
      Emit(TXmlTokenKind::Punctuation, pos_ + 1);
      return;
    case '/':
      if (At(pos_ + 1) == '>') {
        state_.place = TXmlPlace::Content;
        Emit(TXmlTokenKind::Punctuation, pos_ + 2);
        return;
      }
      break;
    case '=':
      if (place == TXmlPlace::AttributeName) {
        state_.place = TXmlPlace::ValueNext;
        Emit(TXmlTokenKind::Punctuation, pos_ + 1);
        return;
      }
      break;
    case '"':
    case '\'':
      // A value; one with no "=" before it is still read to its quote, so
      // that a ">" inside it ends no tag.
      if (place == TXmlPlace::ValueNext) {
        ScanQuoted(c, pos_ + 1);
        return;
      }
      state_.lex = c == '"' ? TXmlLex::InDoubleQuoted : TXmlLex::InSingleQuoted;
      Emit(TXmlTokenKind::Error, pos_ + 1);
      return;
    case '<':
      // The tag was never closed: the "<" starts the next one.
      state_.place = TXmlPlace::Content;
      ScanMarkupOpen();
      return;
    default: break;
  }
  if (place == TXmlPlace::ValueNext) {
    // An unquoted value: an error through the next blank or end of the tag.
    std::size_t p = pos_ + 1;
    while (p < line_.size()) {
      const auto b = static_cast<unsigned char>(line_[p]);
      if (IsSpace(b) || b == '>' || b == '<' || (b == '/' && At(p + 1) == '>')) break;
      ++p;
    }
    Emit(TXmlTokenKind::Error, p);
    return;
  }
  if (NameStartLength(pos_) > 0) {
    ScanQualifiedName(TXmlTokenKind::Attribute);
    if (tokenKind_ != TXmlTokenKind::Attribute) return;
    // XML has no attribute without a value: a name that something other than
    // "=" follows on its line is an error. The blanks looked over here are
    // read once more as the next token, so each byte at most twice.
    std::size_t next = pos_;
    while (next < line_.size() && IsSpace(static_cast<unsigned char>(line_[next]))) ++next;
    if (next < line_.size() && line_[next] != '=') {
      tokenKind_ = TXmlTokenKind::Error;
      return;
    }
    state_.place = TXmlPlace::AttributeName;
    return;
  }
  ScanStray();
}

void TXMLScanner::ScanEndTag(unsigned char c) {
  if (IsSpace(c)) {
    ScanSpace();
    return;
  }
  if (c == '>') {
    state_.place = TXmlPlace::Content;
    Emit(TXmlTokenKind::Punctuation, pos_ + 1);
    return;
  }
  if (c == '<') {
    state_.place = TXmlPlace::Content;
    ScanMarkupOpen();
    return;
  }
  ScanStray();
}

// The run never stops inside a character: a byte from 0x80 up that may start
// a name is a lead byte.
void TXMLScanner::ScanStray() {
  std::size_t p = pos_ + 1;
  while (p < line_.size()) {
    const auto b = static_cast<unsigned char>(line_[p]);
    if (IsSpace(b) || b == '>' || b == '<' || b == '/' || b == '=' || b == '"' || b == '\'' || b == '[' ||
        b == ']' || b == '%' || b == '&' || (kNameBytes[b] != 0 && (b < 0x80 || b >= 0xC0))) {
      break;
    }
    ++p;
  }
  Emit(TXmlTokenKind::Error, p);
}

void TXMLScanner::ScanDoctype(unsigned char c) {
  if (IsSpace(c)) {
    ScanSpace();
    return;
  }
  switch (c) {
    case '[':
      state_.place = TXmlPlace::Subset;
      Emit(TXmlTokenKind::Punctuation, pos_ + 1);
      return;
    case '>':
      state_.place = TXmlPlace::Content;
      Emit(TXmlTokenKind::Punctuation, pos_ + 1);
      return;
    case '"':
    case '\'': ScanQuoted(c, pos_ + 1); return;
    default: break;
  }
  if (const std::size_t end = SkipName(pos_, true); end > pos_) {
    const std::string_view word = line_.substr(pos_, end - pos_);
    Emit(IsDeclarationKeyword(word) ? TXmlTokenKind::Declaration : TXmlTokenKind::Name, end);
    return;
  }
  ScanStray();
}

void TXMLScanner::ScanSubset(unsigned char c) {
  if (IsSpace(c)) {
    ScanSpace();
    return;
  }
  switch (c) {
    case '<':
      for (const std::string_view opener : {"<!ELEMENT", "<!ATTLIST", "<!ENTITY", "<!NOTATION"}) {
        if (StartsWith(line_, pos_, opener)) {
          state_.place = TXmlPlace::Declaration;
          Emit(TXmlTokenKind::Declaration, pos_ + opener.size());
          return;
        }
      }
      // A comment or an instruction stays in the subset: its place is kept.
      if (StartsWith(line_, pos_, "<!--")) {
        ScanComment(pos_ + 4);
      } else if (StartsWith(line_, pos_, "<?") && NameStartLength(pos_ + 2) > 0) {
        state_.lex = TXmlLex::InInstruction;
        ScanInstruction(pos_ + 2);
      } else {
        Emit(TXmlTokenKind::Error, pos_ + 1);
      }
      return;
    case '%': ScanReference('%'); return;
    case ']':
      state_.place = TXmlPlace::Doctype;
      Emit(TXmlTokenKind::Punctuation, pos_ + 1);
      return;
    default: ScanStray(); return;
  }
}

void TXMLScanner::ScanDeclaration(unsigned char c) {
  if (IsSpace(c)) {
    ScanSpace();
    return;
  }
  switch (c) {
    case '>':
      state_.place = TXmlPlace::Subset;
      Emit(TXmlTokenKind::Punctuation, pos_ + 1);
      return;
    case '"':
    case '\'': ScanQuoted(c, pos_ + 1); return;
    case '%':
      // "%" and a blank declare a parameter entity; "%name;" refers to one.
      if (IsSpace(At(pos_ + 1))) {
        Emit(TXmlTokenKind::Punctuation, pos_ + 1);
      } else {
        ScanReference('%');
      }
      return;
    case '#': {
      const std::size_t end = SkipName(pos_ + 1, true);
      Emit(IsDeclarationKeyword(line_.substr(pos_, end - pos_)) ? TXmlTokenKind::Declaration : TXmlTokenKind::Error,
           end);
      return;
    }
    case '(':
    case ')':
    case '|':
    case ',':
    case '*':
    case '+':
    case '?':
      Emit(TXmlTokenKind::Punctuation, pos_ + 1);
      return;
    case '<':
      // The declaration was never closed: the "<" starts the next one.
      state_.place = TXmlPlace::Subset;
      ScanSubset(c);
      return;
    default: break;
  }
  // A name, or a name token in an enumeration ("(1|2)").
  if (const std::size_t end = SkipName(pos_, false); end > pos_) {
    const std::string_view word = line_.substr(pos_, end - pos_);
    Emit(IsDeclarationKeyword(word) ? TXmlTokenKind::Declaration : TXmlTokenKind::Name, end);
    return;
  }
  ScanStray();
}

// "--" may not stand in a comment but in the "-->" that ends it: each run of
// dashes that does not end it is an error token of its own.
void TXMLScanner::ScanComment(std::size_t from) {
  state_.lex = TXmlLex::InComment;
  const std::size_t dashes = from <= line_.size() ? line_.find("--", from) : std::string_view::npos;
  if (dashes == std::string_view::npos) {
    Emit(TXmlTokenKind::Comment, line_.size());
    return;
  }
  std::size_t end = dashes;
  while (At(end) == '-') ++end;
  const bool closes = At(end) == '>';
  const std::size_t wrong = closes ? end - 2 : end;
  if (wrong > dashes) {
    Emit(dashes > pos_ ? TXmlTokenKind::Comment : TXmlTokenKind::Error, dashes > pos_ ? dashes : wrong);
    return;
  }
  state_.lex = TXmlLex::Code;
  Emit(TXmlTokenKind::Comment, end + 1);
}

void TXMLScanner::ScanCData(std::size_t from) {
  const std::size_t end = from <= line_.size() ? line_.find("]]>", from) : std::string_view::npos;
  if (end == std::string_view::npos) {
    state_.lex = TXmlLex::InCData;
    Emit(TXmlTokenKind::CData, line_.size());
    return;
  }
  state_.lex = TXmlLex::Code;
  Emit(TXmlTokenKind::CData, end + 3);
}

void TXMLScanner::ScanInstruction(std::size_t from) {
  const std::size_t end = from <= line_.size() ? line_.find("?>", from) : std::string_view::npos;
  if (end == std::string_view::npos) {
    state_.lex = TXmlLex::InInstruction;
    Emit(TXmlTokenKind::Instruction, line_.size());
    return;
  }
  state_.lex = TXmlLex::Code;
  Emit(TXmlTokenKind::Instruction, end + 2);
}

// In a tag, a value stops before "&" (a reference, read as a token of its
// own) and "<" (an error); a literal of the DOCTYPE runs to its quote, as a
// system literal's "&" and "%" are no references.
void TXMLScanner::ScanQuoted(unsigned char quote, std::size_t from) {
  const bool inTag = state_.place < TXmlPlace::Doctype;
  state_.lex = quote == '"' ? TXmlLex::InDoubleQuoted : TXmlLex::InSingleQuoted;
  std::size_t p = from;
  while (p < line_.size()) {
    const auto c = static_cast<unsigned char>(line_[p]);
    if (!kValueStops[c]) {
      ++p;
      continue;
    }
    if (c == quote) {
      state_.lex = TXmlLex::Code;
      if (inTag) state_.place = TXmlPlace::StartTag;
      Emit(TXmlTokenKind::Value, p + 1);
      return;
    }
    if (inTag && (c == '&' || c == '<')) break;
    ++p;
  }
  if (p > pos_) {
    Emit(TXmlTokenKind::Value, p);
  } else if (line_[p] == '&') {
    ScanReference('&');
  } else {
    Emit(TXmlTokenKind::Error, p + 1);  // "<" in a value
  }
}

void TXMLScanner::ScanReference(unsigned char lead) {
  std::size_t p = pos_ + 1;
  if (lead == '&' && At(p) == '#') {
    ++p;
    const bool hex = At(p) == 'x';
    if (hex) ++p;
    const std::size_t digits = p;
    while (hex ? IsHex(At(p)) : IsDigit(At(p))) ++p;
    if (p > digits && At(p) == ';') {
      Emit(TXmlTokenKind::Reference, p + 1);
      return;
    }
  } else {
    const std::size_t end = SkipName(p, true);
    if (end > p && At(end) == ';') {
      Emit(TXmlTokenKind::Reference, end + 1);
      return;
    }
    p = end;
  }
  // Not a reference: the "&" and what was read of it are an error.
  Emit(TXmlTokenKind::Error, p);
}

}  // namespace varnel
