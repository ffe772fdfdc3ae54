// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/html_scanner.h"

#include <string>

#include "platform/wide_bytes.h"
#include "scan/byte_classes.h"
#include "scan/tag_names.h"

namespace varnel {
namespace {

constexpr std::array<std::string_view, CharRefNameCount> RefNames = {
    "&Alpha;", "&Beta;", "&Gamma;", "&Delta;", "&Epsilon;", "&Zeta;", "&Eta;", "&Theta;", "&Iota;",
    "&Kappa;", "&Lambda;", "&Mu;", "&Nu;", "&Xi;", "&Omicron;", "&Pi;", "&Rho;", "&Sigma;", "&Tau;",
    "&Upsilon;", "&Phi;", "&Chi;", "&Psi;", "&Omega;", "&alpha;", "&beta;", "&gamma;", "&delta;",
    "&epsilon;", "&zeta;", "&eta;", "&theta;", "&iota;", "&kappa;", "&lambda;", "&mu;", "&nu;",
    "&xi;", "&omicron;", "&pi;", "&rho;", "&sigmaf;", "&sigma;", "&tau;", "&upsilon;", "&phi;",
    "&chi;", "&psi;", "&omega;", "&thetasym;", "&upsih;", "&piv;", "&bull;", "&hellip;", "&prime;",
    "&Prime;", "&oline;", "&frasl;", "&weierp;", "&image;", "&real;", "&trade;", "&alefsym;",
    "&larr;", "&uarr;", "&rarr;", "&darr;", "&harr;", "&crarr;", "&lArr;", "&uArr;", "&rArr;",
    "&dArr;", "&hArr;", "&forall;", "&part;", "&exist;", "&empty;", "&nabla;", "&isin;", "&notin;",
    "&ni;", "&prod;", "&sum;", "&minus;", "&lowast;", "&radic;", "&prop;", "&infin;", "&ang;",
    "&and;", "&or;", "&cap;", "&cup;", "&int;", "&there4;", "&sim;", "&cong;", "&asymp;", "&ne;",
    "&equiv;", "&le;", "&ge;", "&sub;", "&sup;", "&nsub;", "&sube;", "&supe;", "&oplus;",
    "&otimes;", "&perp;", "&sdot;", "&lceil;", "&rceil;", "&lfloor;", "&rfloor;", "&lang;",
    "&rang;", "&loz;", "&spades;", "&clubs;", "&hearts;", "&diams;", "&lsquo;", "&rsquo;",
    "&sbquo;", "&ldquo;", "&rdquo;", "&bdquo;", "&dagger;", "&Dagger;", "&permil;", "&lsaquo;",
    "&rsaquo;", "&quot;", "&amp;", "&lt;", "&gt;", "&ndash;", "&mdash;", "&nbsp;", "&thinsp;",
    "&ensp;", "&emsp;", "&iexcl;", "&cent;", "&pound;", "&curren;", "&yen;", "&brvbar;", "&brkbar;",
    "&sect;", "&uml;", "&die;", "&copy;", "&ordf;", "&laquo;", "&not;", "&shy;", "&reg;", "&macr;",
    "&hibar;", "&deg;", "&plusmn;", "&sup2;", "&sup3;", "&acute;", "&micro;", "&para;", "&middot;",
    "&cedil;", "&sup1;", "&ordm;", "&raquo;", "&frac14;", "&frac12;", "&frac34;", "&iquest;",
    "&Agrave;", "&Aacute;", "&Acirc;", "&Atilde;", "&Auml;", "&Aring;", "&AElig;", "&Ccedil;",
    "&Egrave;", "&Eacute;", "&Ecirc;", "&Euml;", "&Igrave;", "&Iacute;", "&Icirc;", "&Iuml;",
    "&ETH;", "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;", "&Otilde;", "&Ouml;", "&times;",
    "&Oslash;", "&Ugrave;", "&Uacute;", "&Ucirc;", "&Uuml;", "&Yacute;", "&THORN;", "&szlig;",
    "&agrave;", "&aacute;", "&acirc;", "&atilde;", "&auml;", "&aring;", "&aelig;", "&ccedil;",
    "&egrave;", "&eacute;", "&ecirc;", "&euml;", "&igrave;", "&iacute;", "&icirc;", "&iuml;",
    "&eth;", "&ntilde;", "&ograve;", "&oacute;", "&ocirc;", "&otilde;", "&ouml;", "&divide;",
    "&oslash;", "&ugrave;", "&uacute;", "&ucirc;", "&uuml;", "&yacute;", "&thorn;", "&yuml;",
    "&euro;", "&OElig;", "&oelig;", "&scaron;", "&Scaron;", "&fnof;", "&circ;",
};

// Candidates for the reference at an "&", by the byte after it: Order lists
// table indexes grouped by that byte, each group in table order, so the first
// match in a group is the first match in the whole table.
struct TCharRefIndex {
  std::array<std::uint8_t, CharRefNameCount> Order{};
  std::array<std::uint16_t, 257> Start{};
};

constexpr TCharRefIndex BuildCharRefIndex() {
  TCharRefIndex index;
  for (std::string_view name : RefNames) ++index.Start[static_cast<unsigned char>(name[1]) + 1u];
  for (std::size_t c = 0; c < 256; ++c) {
    index.Start[c + 1] = static_cast<std::uint16_t>(index.Start[c + 1] + index.Start[c]);
  }
  std::array<std::uint16_t, 256> next{};
  for (std::size_t c = 0; c < 256; ++c) next[c] = index.Start[c];
  for (std::size_t i = 0; i < RefNames.size(); ++i) {
    index.Order[next[static_cast<unsigned char>(RefNames[i][1])]++] = static_cast<std::uint8_t>(i);
  }
  return index;
}

constexpr TCharRefIndex CharRefIndex = BuildCharRefIndex();

// What a byte starts in the tag states: the line's end, white space, a line
// break, one of the symbols, or something that depends on the state.
enum class TByteClass : std::uint8_t {
  LineEnd,         // NUL
  Space,           // other control characters and the blank
  LineFeed,        // LF
  CarriageReturn,  // CR
  TagOpen,         // <
  Equals,          // =
  TagClose,        // >
  Other,           // everything else: quotes, "&", words
};

constexpr auto N = TByteClass::LineEnd;
constexpr auto S = TByteClass::Space;
constexpr auto L = TByteClass::LineFeed;
constexpr auto R = TByteClass::CarriageReturn;
constexpr auto O = TByteClass::TagOpen;
constexpr auto E = TByteClass::Equals;
constexpr auto C = TByteClass::TagClose;
constexpr auto W = TByteClass::Other;

constexpr TByteClass ByteClass[256] = {
    N, S, S, S, S, S, S, S, S, S, L, S, S, R, S, S,  // 00-0F
    S, S, S, S, S, S, S, S, S, S, S, S, S, S, S, S,  // 10-1F
    S, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // 20-2F
    W, W, W, W, W, W, W, W, W, W, W, W, O, E, C, W,  // 30-3F  0-9 : ; < = > ?
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // 400-40F
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // 50-5F
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // 60-6F
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // 70-7F
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // 80-8F
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // 90-9F
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // A0-AF
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // B0-BF
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // C0-CF
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // D0-DF
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // E0-EF
    W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W,  // F0-FF
};

// Bytes that end a stretch of plain text: the controls (NUL, CR and LF among
// them), "<" and "&".
constexpr std::array<bool, 256> StopsText = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < 32; ++c) table[c] = true;
  table['<'] = true;
  table['&'] = true;
  return table;
}();

// The first byte at or after `pos` that ends a stretch of text, or the size.
std::size_t SkipText(std::string_view line, std::size_t pos) {
  while (line.size() - pos >= kWideBytes) {
    const TWideBytes bytes = LoadWide(line.data() + pos);
    const TWideBytes stops = reinterpret_cast<TWideBytes>(bytes < 32) | reinterpret_cast<TWideBytes>(bytes == '<') |
                             reinterpret_cast<TWideBytes>(bytes == '&');
    const std::size_t plain = FirstMarked(stops);
    if (plain < kWideBytes) return pos + plain;
    pos += kWideBytes;
  }
  while (pos < line.size() && !StopsText[static_cast<unsigned char>(line[pos])]) ++pos;
  return pos;
}

// Bytes a comment or a quoted value stops at to look: NUL, LF, CR, and ">"
// (comments) or the two quotes (values).
constexpr std::array<bool, 256> StopsComment = [] {
  std::array<bool, 256> table{};
  table[0] = table['\n'] = table['\r'] = table['>'] = true;
  return table;
}();
constexpr std::array<bool, 256> StopsQuoted = [] {
  std::array<bool, 256> table{};
  table[0] = table['\n'] = table['\r'] = table['"'] = table['\''] = true;
  return table;
}();

// A run of white space goes on over control characters and blanks, but not
// over TAB (each TAB starts a token of its own), LF, CR or NUL.
constexpr bool ContinuesSpace(unsigned char c) {
  return c != 0 && c <= 32 && c != '\t' && c != '\n' && c != '\r';
}

// Names are short: a byte loop beats a call to the library's compare.
constexpr bool StartsWith(std::string_view text, std::string_view name) {
  if (name.size() > text.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (text[i] != name[i]) return false;
  }
  return true;
}

constexpr bool EndsLinePart(unsigned char c) { return c == 0 || c == '\n' || c == '\r'; }

constexpr bool IsControl(unsigned char c) { return c < 32; }

constexpr bool IsQuote(unsigned char c) { return c == '"' || c == '\''; }

// A word inside a tag ends at white space, a double quote, "=" or ">"; an
// unquoted value only at white space or ">".
constexpr bool EndsIdentifier(unsigned char c) { return c <= 32 || c == '"' || c == '=' || c == '>'; }

constexpr bool EndsUnquotedValue(unsigned char c) { return c <= 32 || c == '>'; }

// The first position at or after `pos` whose byte `ends` accepts, or the size.
template <class Predicate>
std::size_t SkipUntil(std::string_view line, std::size_t pos, Predicate ends) {
  while (pos < line.size() && !ends(static_cast<unsigned char>(line[pos]))) ++pos;
  return pos;
}

using byte_class::IsDigit;
using byte_class::IsHex;

}  // namespace

const std::array<std::string_view, CharRefNameCount> CharRefNames = RefNames;

template class TLanguageScanner<THTMLScanner, THtmlLanguage>;

void THTMLScanner::StartLine(std::string_view line, int lineNumber) {
  line_ = line;
  pos_ = 0;
  lineNumber_ = lineNumber;
  NextToken();
}

// One place per range state. Each reads the token at pos_: sets tokenKind_,
// moves pos_ past the token and may change the range.
void THTMLScanner::Scan() {
  tokenPos_ = pos_;
  const unsigned char c = At(pos_);
  switch (state_.range) {
    case THtmlRange::InText: ScanInText(c); break;
    case THtmlRange::InComment: ScanInComment(c); break;
    case THtmlRange::InSingleQuoted: ScanInQuoted(c, '\''); break;
    case THtmlRange::InDoubleQuoted: ScanInQuoted(c, '"'); break;
    case THtmlRange::TagNameNext: ScanTagNameNext(c); break;
    case THtmlRange::ValueNext: ScanValueNext(c); break;
    case THtmlRange::AtCharRef: ScanAtCharRef(c); break;
    default: ScanInTag(c); break;  // InTag, and the codes never produced
  }
}

// Outside tags: a line break, white space or "<" is a token of its own;
// anything else starts text.
void THTMLScanner::ScanInText(unsigned char c) {
  if (IsControl(c) || c == '<') {
    ScanSeparator(c);
  } else {
    ScanText();
  }
}

void THTMLScanner::ScanInComment(unsigned char c) {
  if (EndsLinePart(c)) {
    ScanSeparator(c);
  } else {
    ScanCommentText();
  }
}

void THTMLScanner::ScanInQuoted(unsigned char c, unsigned char closing) {
  if (EndsLinePart(c)) {
    ScanSeparator(c);
  } else {
    ScanQuotedText(closing);
  }
}

// After "<": the tag name, possibly empty; a lone "&" goes back to text.
void THTMLScanner::ScanTagNameNext(unsigned char c) {
  if (ScanSeparator(c)) return;
  if (c == '&') {
    ++pos_;
    state_.range = THtmlRange::InText;
    tokenKind_ = THtmlTokenKind::Text;
    return;
  }
  // May be empty ("<?x"): the same byte is then taken up again in InTag.
  state_.range = THtmlRange::InTag;
  const std::string_view rest = line_.substr(pos_);
  const std::size_t length = TagNameHash(rest).Length;
  tokenKind_ = KindOfTagName(rest, length);
  pos_ += length;
}

// After "=": a quoted value, or an unquoted one up to white space or ">".
void THTMLScanner::ScanValueNext(unsigned char c) {
  if (ScanSeparator(c)) return;
  if (IsQuote(c)) {
    state_.range = c == '"' ? THtmlRange::InDoubleQuoted : THtmlRange::InSingleQuoted;
    ++pos_;
    ScanQuotedText(c);
    return;
  }
  state_.range = THtmlRange::InTag;
  tokenKind_ = THtmlTokenKind::Value;
  pos_ = SkipUntil(line_, pos_ + 1, EndsUnquotedValue);
}

// A character reference found by the text before it starts here.
void THTMLScanner::ScanAtCharRef(unsigned char c) {
  if (ScanSeparator(c)) return;
  if (c == '&') {
    ScanCharRef();
  } else {
    ScanIdentifier();
  }
}

void THTMLScanner::ScanInTag(unsigned char c) {
  if (ScanSeparator(c)) return;
  ScanIdentifier();
}

// The tokens that mean the same in every state that takes them: the line's
// end, white space, line breaks and the symbols "<", "=" and ">". False, and
// nothing read, for any other byte.
bool THTMLScanner::ScanSeparator(unsigned char c) {
  switch (ByteClass[c]) {
    case TByteClass::LineEnd: tokenKind_ = THtmlTokenKind::LineEnd; return true;
    case TByteClass::Space: ScanSpace(); return true;
    case TByteClass::LineFeed: ScanLineFeed(); return true;
    case TByteClass::CarriageReturn: ScanCarriageReturn(); return true;
    case TByteClass::TagOpen: ScanTagOpen(); return true;
    case TByteClass::Equals: ScanSymbol(THtmlRange::ValueNext); return true;
    case TByteClass::TagClose: ScanSymbol(THtmlRange::InText); return true;
    case TByteClass::Other: break;
  }
  return false;
}

// Moves on by `count` bytes but never past the line's end or onto a NUL: a
// reference index left over from an abandoned line may be longer than what is
// left of this one.
void THTMLScanner::SkipAtMost(std::size_t count) {
  while (count > 0 && At(pos_) != 0) {
    ++pos_;
    --count;
  }
}

int THTMLScanner::MatchCharRef(std::size_t at) const {
  const std::string_view rest = line_.substr(at);
  const unsigned char next = At(at + 1);
  for (std::size_t k = CharRefIndex.Start[next]; k < CharRefIndex.Start[next + 1u]; ++k) {
    const std::uint8_t index = CharRefIndex.Order[k];
    if (StartsWith(rest, RefNames[index])) return index;
  }
  return -1;
}

THTMLScanner::TNumericRef THTMLScanner::ReadNumericRef(std::size_t pos) const {
  if (At(pos) == 'x' || At(pos) == 'X') {
    ++pos;
    while (IsHex(At(pos))) ++pos;
  } else {
    while (IsDigit(At(pos))) ++pos;
  }
  if (At(pos) == ';') return {pos + 1, true};
  return {pos, false};
}

void THTMLScanner::ScanSpace() {
  tokenKind_ = THtmlTokenKind::Space;
  pos_ = SkipUntil(line_, pos_ + 1, [](unsigned char c) { return !ContinuesSpace(c); });
}

void THTMLScanner::ScanLineFeed() {
  tokenKind_ = THtmlTokenKind::Space;
  ++pos_;
}

void THTMLScanner::ScanCarriageReturn() {
  tokenKind_ = THtmlTokenKind::Space;
  ++pos_;
  if (At(pos_) == '\n') ++pos_;
}

// "<", or "<!--" that opens a comment.
void THTMLScanner::ScanTagOpen() {
  if (At(pos_ + 1) == '!' && At(pos_ + 2) == '-' && At(pos_ + 3) == '-') {
    state_.range = THtmlRange::InComment;
    tokenKind_ = THtmlTokenKind::Comment;
    pos_ += 4;
  } else {
    ScanSymbol(THtmlRange::TagNameNext);
  }
}

void THTMLScanner::ScanSymbol(THtmlRange next) {
  state_.range = next;
  tokenKind_ = THtmlTokenKind::Symbol;
  ++pos_;
}

void THTMLScanner::ScanIdentifier() {
  tokenKind_ = THtmlTokenKind::Identifier;
  pos_ = SkipUntil(line_, pos_ + 1, EndsIdentifier);
}

THtmlTokenKind THTMLScanner::KindOfTagName(std::string_view text, std::size_t length) {
  constexpr std::size_t kMemoLength = 8;  // names that fit one 64-bit key
  if (length == 0 || length > kMemoLength) return ClassifyTagName(text).Kind;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < length; ++i) bytes |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  // Fibonacci hashing: the top six bits of the product pick the entry.
  TTagNameMemo& memo = tagNameMemo_[(bytes * 0x9E3779B97F4A7C15u) >> 58];
  if (memo.length == length && memo.bytes == bytes) return memo.kind;
  const THtmlTokenKind kind = ClassifyTagName(text).Kind;
  memo = TTagNameMemo{bytes, length, kind};
  return kind;
}

// A quoted value from pos_ through its closing quote; without one on this line
// the value goes on in the next one.
void THTMLScanner::ScanQuotedText(unsigned char closing) {
  tokenKind_ = THtmlTokenKind::Value;
  const std::string_view line = line_;
  std::size_t pos = pos_;
  while (pos < line.size()) {
    const auto c = static_cast<unsigned char>(line[pos]);
    if (!StopsQuoted[c]) {
      ++pos;
      continue;
    }
    if (EndsLinePart(c)) break;
    ++pos;
    if (c == closing) {
      state_.range = THtmlRange::InTag;
      break;
    }
  }
  pos_ = pos;
}

// The reference the text before it found: a named one by its index, else "&#"
// and digits, which is text when no ";" closes it.
void THTMLScanner::ScanCharRef() {
  if (charRefIndex_ >= 0 && charRefIndex_ < static_cast<std::int32_t>(CharRefNameCount)) {
    tokenKind_ = THtmlTokenKind::EscapeAmpersand;
    SkipAtMost(RefNames[static_cast<std::size_t>(charRefIndex_)].size());
  } else {
    SkipAtMost(2);  // "&#"
    const TNumericRef ref = ReadNumericRef(pos_);
    pos_ = ref.end;
    tokenKind_ = ref.closed ? THtmlTokenKind::EscapeAmpersand : THtmlTokenKind::Text;
  }
  charRefIndex_ = -1;
  state_.range = THtmlRange::InText;
}

void THTMLScanner::ScanCommentText() {
  tokenKind_ = THtmlTokenKind::Comment;
  const std::string_view line = line_;
  std::size_t pos = pos_;
  while (pos < line.size()) {
    const auto c = static_cast<unsigned char>(line[pos]);
    if (!StopsComment[c]) {
      ++pos;
      continue;
    }
    if (EndsLinePart(c)) break;
    ++pos;
    // Only this line's bytes count for the "--", so a ">" at the start of a
    // continued comment does not close it.
    if (pos >= 3 && line[pos - 2] == '-' && line[pos - 3] == '-') {
      state_.range = THtmlRange::InText;
      break;
    }
  }
  pos_ = pos;
}

// Text up to a control character, "<" or a character reference; a reference
// is left for the next token (AtCharRef), an "&" that starts none stays text.
void THTMLScanner::ScanText() {
  tokenKind_ = THtmlTokenKind::Text;
  const std::string_view line = line_;
  for (;;) {
    pos_ = SkipText(line, pos_);
    if (pos_ == line.size() || line[pos_] != '&') return;
    if (At(pos_ + 1) == '#') {
      const TNumericRef ref = ReadNumericRef(pos_ + 2);
      if (ref.closed) {
        charRefIndex_ = -1;
        state_.range = THtmlRange::AtCharRef;
      } else {  // unterminated, "&#" and its digits stay in this text token
        pos_ = ref.end;
      }
      return;
    }
    const int index = MatchCharRef(pos_);
    if (index >= 0) {
      charRefIndex_ = index;
      state_.range = THtmlRange::AtCharRef;
      return;
    }
    ++pos_;
  }
}

TCharSet THTMLScanner::IdentifierCharSet() const {
  TCharSet set;
  auto addRange = [&set](std::size_t first, std::size_t last) {
    for (std::size_t c = first; c <= last; ++c) set.set(c);
  };
  addRange('0', '9');
  addRange('A', 'Z');
  addRange('_', '_');
  addRange('a', 'z');
  addRange(192, 214);
  addRange(216, 246);
  addRange(248, 255);
  return set;
}

void THtmlLanguage::ShowRange(const State& state, std::string& out) {
  switch (state.range) {
    case THtmlRange::AtCharRef: out += "AtCharRef"; return;
    case THtmlRange::InComment: out += "InComment"; return;
    case THtmlRange::TagNameNext: out += "TagNameNext"; return;
    case THtmlRange::InTag: out += "InTag"; return;
    case THtmlRange::InText: out += "InText"; return;
    case THtmlRange::ValueNext: out += "ValueNext"; return;
    case THtmlRange::InSingleQuoted: out += "InSingleQuoted"; return;
    case THtmlRange::InDoubleQuoted: out += "InDoubleQuoted"; return;
  }
  out += "Range";
  out += std::to_string(static_cast<int>(state.range));
}

std::string THTMLScanner::SampleText() const {
  return "<!-- Syntax highlighting -->\r\n"
         "\r\n"
         "<html>\r\n"
         "<body bgcolor=\"red\">\r\n"
         "  <form name=\"frmLogin\" action=\"doSomething.asp\">\r\n"
         "    <input name=\"user\" value='any\r\n"
         "      value'>\r\n"
         "  </form>\r\n"
         "  <invalid>Sample HTML code &copy; 2001</invalid>\r\n"
         "</body>\r\n"
         "</html>";
}

bool THTMLScanner::DefaultFilterStored() const { return DefaultFilterValue() != THtmlLanguage::kInfo.filter; }

void RegisterHtmlScannerModule() {
  ScannerRegistry().Add(THTMLScanner::StaticClass());
}

}  // namespace varnel
