// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/html_embedding_scanner.h"

#include <cstring>
#include <memory>

#include "scan/byte_classes.h"

namespace varnel {
namespace {

using byte_class::EqualsIgnoringCase;

// ASCII white space as the HTML standard counts it.
constexpr bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The factory StaticClass registers. It builds the scanner with no argument, so it gets the
// constructor's default dialect.
std::unique_ptr<TCustomScanner> CreateEmbeddingScanner() { return std::make_unique<THTMLEmbeddingScanner>(); }

// The range state:
//   bits 0-47   the active scanner's own state: the HTML scanner's in Html
//               mode, the content's language's in the others, 0 in ScriptData
//               and RcData
//   bits 48-51  TEmbeddedMode
//   bits 52-54  in Html mode and in an attribute's value, the start tag being
//               read (TOpenTag); in RcData and ScriptData, the element whose
//               text it is
//   bits 55-58  in Html mode, where in an attribute (TTypeAttribute); in a
//               script, its escaped state (TScriptEscape, 2 bits); in an
//               attribute's value, bit 55: its quote is an apostrophe; in an
//               expression, bits 56-58: the braces open in it, up to 7
//   bits 59-62  in Html mode and in an attribute's value, the language the
//               open tag's content is read in; in a content, its language
//   bit  63     in a component, a TypeScript script was met
// A content always starts from its language's cleared state, and mark-up
// after a content from the HTML scanner's InText, so nothing else is needed.
constexpr int kModeShift = kOwnRangeBits;
// Bits 52-54 hold a TOpenTag: 3 bits, values 0 to 7.
constexpr int kTagShift = kOwnRangeBits + 4;
constexpr int kTypeShift = kOwnRangeBits + 7;
// The escape, the quote and the attribute position all share bit 55 and up. This works because
// each is stored only in modes where the others are not.
constexpr int kEscapeShift = kTypeShift;
constexpr int kQuoteShift = kTypeShift;
// Bits 56-58 hold the brace depth of an expression, which is why kDepthLimit is 7.
constexpr int kDepthShift = kTypeShift + 1;
// Bits 59-62 hold a TContentLanguage: 4 bits, values 0 to 15.
constexpr int kScriptShift = kOwnRangeBits + 11;
constexpr int kTypeScriptShift = 63;
// Masks out the lower kOwnRangeBits bits, the embedded scanner's own state.
constexpr std::uint64_t kOwnMask = (std::uint64_t{1} << kOwnRangeBits) - 1;
// The largest depth the 3-bit field at kDepthShift can store.
constexpr int kDepthLimit = 7;

// The modes inside a <script> element. Only these carry TScriptEscape in the range word.
constexpr bool IsScriptMode(TEmbeddedMode mode) {
  return mode == TEmbeddedMode::JavaScript || mode == TEmbeddedMode::ScriptData || mode == TEmbeddedMode::Json;
}

// A value whose attribute's quote ends it, and the tag goes on after.
constexpr bool IsAttributeMode(TEmbeddedMode mode) {
  // Each of these modes also stores the open tag and the quote, so that mark-up can resume inside
  // that tag once the value ends.
  return mode == TEmbeddedMode::StyleAttribute || mode == TEmbeddedMode::ScriptAttribute ||
         mode == TEmbeddedMode::ExpressionAttribute || mode == TEmbeddedMode::QuotedExpression;
}

// The modes that count braces in depth_ and end at a closing brace, or at "}}" in Vue.
constexpr bool IsExpressionMode(TEmbeddedMode mode) {
  return mode == TEmbeddedMode::Interpolation || mode == TEmbeddedMode::ExpressionAttribute ||
         mode == TEmbeddedMode::QuotedExpression;
}

// ASCII letters only. These letters make up a Svelte block keyword after "#", ":", "/" or "@".
constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The value of an attribute as the HTML scanner gives it, without its quotes
// and the white space around; empty where the line cut it short.
std::string_view Unquoted(std::string_view value) {
  // A value that opens with a quote must close with the same quote. Otherwise it was cut at the
  // end of the line and is treated as naming nothing. Example: "\"ts\"" gives "ts", while "\"ts"
  // and a lone "\"" give empty.
  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
    if (value.size() < 2 || value.back() != value.front()) return {};
    value = value.substr(1, value.size() - 2);
  }
  while (!value.empty() && IsHtmlSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsHtmlSpace(value.back())) value.remove_suffix(1);
  return value;
}

// What a component's "lang" names, for each of the tags that take one; any
// other name is read as plain text. A template's mark-up is "html" (stored as
// kMarkup: anything but None).
constexpr TContentLanguage kMarkup = TContentLanguage::JavaScript;
// One row of kLangNames. The `style` flag keeps the style names apart from the script and template
// names, so lang="css" on a <script> matches no row and gives None.
struct TLangName {
  std::string_view name;
  bool style;  // a style's, else a script's or a template's
  TContentLanguage language;
};
// Searched in order by LangLanguage, with letter case ignored.
constexpr TLangName kLangNames[] = {
    {"js", false, TContentLanguage::JavaScript},
    {"javascript", false, TContentLanguage::JavaScript},
    {"ts", false, TContentLanguage::TypeScript},
    {"typescript", false, TContentLanguage::TypeScript},
    {"jsx", false, TContentLanguage::Jsx},
    {"tsx", false, TContentLanguage::Tsx},
    {"html", false, kMarkup},
    {"css", true, TContentLanguage::Css},
    {"postcss", true, TContentLanguage::Css},
    // Read as CSS, which their comments, strings, numbers and declarations are.
    {"scss", true, TContentLanguage::Css},
    {"less", true, TContentLanguage::Css},
};

// The language `lang` names for a style (`style`) or a script or template.
TContentLanguage LangLanguage(std::string_view value, bool style) {
  // Quotes and surrounding white space are removed first, so lang=' TS ' matches the row "ts".
  value = Unquoted(value);
  for (const TLangName& lang : kLangNames) {
    if (lang.style == style && EqualsIgnoringCase(value, lang.name)) return lang.language;
  }
  return TContentLanguage::None;
}

// The CSS scanner's state inside a declaration block, where a style
// attribute's value starts.
const std::uint64_t kDeclarationsRange = [] {
  // A state one block deep whose innermost block is a declaration list. style="color: red" is then
  // read as declarations, not as a selector.
  TCssState state;
  state.depth = 1;
  state.levels = static_cast<std::uint32_t>(TCssBlock::Declarations);
  state.innermost = TCssBlock::Declarations;
  return TCssLanguage::kStateFields.Pack(state);
}();

}  // namespace

// The class record is built once, on first call, and the registry gets the same object each time.
const TScannerClass& THTMLEmbeddingScanner::StaticClass() {
  // No language name of its own: it is html with --embedded.
  static const TScannerClass kind{"THTMLEmbeddingScanner", &TCustomScanner::StaticClass(), &CreateEmbeddingScanner};
  return kind;
}

// contents_ is built knowing whether the dialect is a component's. The default filter is the HTML
// scanner's.
THTMLEmbeddingScanner::THTMLEmbeddingScanner(TComponentDialect dialect)
    : contents_(dialect != TComponentDialect::Html), dialect_(dialect) {
  ChangeDefaultFilter(html_.DefaultFilterValue());
}

// Maps the current mode to the language its content is read in. Expressions read as TypeScript
// once typeScript_ is set. Html, Token, ScriptData and RcData have no content language and give
// None.
TContentLanguage THTMLEmbeddingScanner::Language() const {
  switch (mode_) {
    case TEmbeddedMode::Css:
    case TEmbeddedMode::JavaScript: return content_;
    case TEmbeddedMode::Json: return TContentLanguage::Json;
    case TEmbeddedMode::StyleAttribute: return TContentLanguage::Css;
    case TEmbeddedMode::ScriptAttribute: return TContentLanguage::JavaScript;
    case TEmbeddedMode::Interpolation:
    case TEmbeddedMode::ExpressionAttribute:
    case TEmbeddedMode::QuotedExpression:
      return typeScript_ ? TContentLanguage::TypeScript : TContentLanguage::JavaScript;
    default: return TContentLanguage::None;
  }
}

// The HTML scanner's attributes come first, then the contents'. AttributeAt uses the same order.
int THTMLEmbeddingScanner::AttributeCount() const { return html_.AttributeCount() + contents_.AttributeCount(); }

// Example: index == html_.AttributeCount() is the contents' attribute 0.
TTokenAttributes* THTMLEmbeddingScanner::AttributeAt(int index) const {
  if (index < 0) return nullptr;
  if (index < html_.AttributeCount()) return html_.AttributeAt(index);
  return contents_.AttributeAt(index - html_.AttributeCount());
}

// A source of any other class falls back to the base copy. Otherwise the HTML scanner and the
// contents each copy their own attributes, then the filter and the enabled flag.
void THTMLEmbeddingScanner::CopyFrom(const TPersistent* source) {
  const auto* other = dynamic_cast<const THTMLEmbeddingScanner*>(source);
  if (!other) {
    TCustomScanner::CopyFrom(source);
    return;
  }
  // The languages share attribute names ("Comment"): each copies its own.
  html_.CopyFrom(&other->html_);
  contents_.CopyFrom(other->contents_);
  ChangeDefaultFilter(other->DefaultFilterValue());
  SetEnabled(other->Enabled());
}

// Kinds below kCssKinds are named by the HTML scanner, and the rest by the contents after
// subtracting kCssKinds. For plain HTML the range stops at kCssKinds + kTsKinds. Anything outside
// the range falls back to the base class's name.
std::string THTMLEmbeddingScanner::KindName(int kind) const {
  // Plain HTML's page reads no TypeScript, JSX or TSX: it has none of their kinds.
  const int count = dialect_ == TComponentDialect::Html ? kCssKinds + TEmbeddedLanguages::kTsKinds
                                                        : static_cast<int>(KindCount);
  if (kind < 0 || kind >= count) return TCustomScanner::KindName(kind);
  if (kind >= kCssKinds) return contents_.KindName(kind - kCssKinds);
  return html_.KindName(kind);
}

namespace {

// The language a content reads in, by the state word `bits` of a mode.
TContentLanguage LanguageInState(TEmbeddedMode mode, std::uint64_t bits) {
  // The 4-bit language field is read, and values past kContentLanguageCount become None. Each mode
  // then admits only the languages it can hold: Css mode only Css, and JavaScript mode anything
  // but Css and Json. A mismatched word therefore gives None, and RestoreRange turns None into
  // plain ScriptData.
  const auto stored = static_cast<std::uint8_t>((bits >> kScriptShift) & 15);
  const TContentLanguage content =
      stored < kContentLanguageCount ? static_cast<TContentLanguage>(stored) : TContentLanguage::None;
  switch (mode) {
    case TEmbeddedMode::Css: return content == TContentLanguage::Css ? content : TContentLanguage::None;
    case TEmbeddedMode::JavaScript:
      return content == TContentLanguage::Css || content == TContentLanguage::Json ? TContentLanguage::None : content;
    case TEmbeddedMode::Json: return TContentLanguage::Json;
    case TEmbeddedMode::StyleAttribute: return TContentLanguage::Css;
    case TEmbeddedMode::ScriptAttribute: return TContentLanguage::JavaScript;
    case TEmbeddedMode::Interpolation:
    case TEmbeddedMode::ExpressionAttribute:
    case TEmbeddedMode::QuotedExpression:
      return (bits >> kTypeScriptShift) & 1 ? TContentLanguage::TypeScript : TContentLanguage::JavaScript;
    default: return TContentLanguage::None;
  }
}

}  // namespace

// Decodes a range word into a readable name, field by field, using the same layout as RangeState.
// Example: a plain ScriptData word of a <style> element reads "ScriptData <style".
std::string THTMLEmbeddingScanner::RangeName(std::intptr_t range) const {
  const auto bits = static_cast<std::uint64_t>(range);
  const std::uint64_t own = bits & kOwnMask;
  const auto mode = static_cast<TEmbeddedMode>((bits >> kModeShift) & 15);
  static constexpr std::string_view kTags[] = {"", " <style", " <script", " <textarea", " <title", "", " <template", ""};
  static constexpr std::string_view kEscapes[] = {"", " escaped", " double-escaped", " Escape3"};
  // The escape field is 2 bits. Its value 3 is never stored, and RestoreRange refuses it.
  const std::string_view escape = kEscapes[(bits >> kEscapeShift) & 3];
  const std::string typeScript =
      dialect_ != TComponentDialect::Html && (bits >> kTypeScriptShift) & 1 ? " (ts above)" : "";
  if (mode == TEmbeddedMode::ScriptData) {
    const auto tag = static_cast<TOpenTag>((bits >> kTagShift) & 7);
    const bool other = tag == TOpenTag::Style || tag == TOpenTag::Template;
    std::string name = "ScriptData";
    // ScriptData of a <style> or <template> (plain text in an unread language) names its tag. A
    // <script>'s ScriptData names its escape state instead.
    name += other ? kTags[static_cast<std::size_t>(tag)] : escape;
    name += typeScript;
    return name;
  }
  if (mode == TEmbeddedMode::RcData) {
    std::string name = "RcData";
    name += kTags[(bits >> kTagShift) & 7];
    name += typeScript;
    return name;
  }
  if (mode != TEmbeddedMode::Html) {
    const TContentLanguage language = LanguageInState(mode, bits);
    // A content mode whose language cannot be recovered is shown by its mode number.
    if (language == TContentLanguage::None) return "Mode" + std::to_string(static_cast<int>(mode));
    std::string name = contents_.RangeName(language, own);
    if (IsScriptMode(mode)) name += escape;
    if (IsExpressionMode(mode)) {
      name += " {";
      name += std::to_string((bits >> kDepthShift) & 7);
    }
    // A Svelte ExpressionAttribute is the unquoted {...} form, so no quote is named for it.
    if (IsAttributeMode(mode) && !(dialect_ == TComponentDialect::Svelte && mode == TEmbeddedMode::ExpressionAttribute)) {
      name += (bits >> kQuoteShift) & 1 ? " in '" : " in \"";
    }
    name += typeScript;
    return name;
  }
  static constexpr std::string_view kTypes[] = {"",        " type", " type=", " style", " style=", " on",
                                                " on=",    " lang", " lang=", " v-",    " v-=",   " Type11",
                                                " Type12", " Type13", " Type14", " Type15"};
  static constexpr std::string_view kScripts[] = {" (data)", " (Script1)", "", " (json)", " (ts)", " (jsx)", " (tsx)",
                                                  " (Script7)", " (Script8)", " (Script9)", " (Script10)", " (Script11)",
                                                  " (Script12)", " (Script13)", " (Script14)", " (Script15)"};
  // In Html mode the name gives the HTML scanner's state, then the open tag, then where in an
  // attribute the tag stands. For a <script>, the language its type or lang gave is added last.
  std::string name = html_.RangeName(static_cast<std::intptr_t>(own));
  name += kTags[(bits >> kTagShift) & 7];
  name += kTypes[(bits >> kTypeShift) & 15];
  if (((bits >> kTagShift) & 7) == static_cast<std::uint64_t>(TOpenTag::Script)) {
    name += kScripts[(bits >> kScriptShift) & 15];
  }
  name += typeScript;
  return name;
}

// Packs the whole state into the range word using the layout documented above. RestoreRange reads
// it back on the next line.
std::intptr_t THTMLEmbeddingScanner::RangeState() const {
  // A token of its own comes before more of the line: the mark-up's state holds.
  const TEmbeddedMode mode = mode_ == TEmbeddedMode::Token ? TEmbeddedMode::Html : mode_;
  std::uint64_t bits = static_cast<std::uint64_t>(mode) << kModeShift;
  // The language is stored only for <script>, <style> and <template>. For any other tag, bits
  // 59-62 stay 0.
  const auto openTag = [&] {
    if (tag_ == TOpenTag::None) return;
    const TContentLanguage script = tag_ == TOpenTag::Script || tag_ == TOpenTag::Style || tag_ == TOpenTag::Template
                                        ? script_
                                        : TContentLanguage::None;
    bits |= static_cast<std::uint64_t>(tag_) << kTagShift | static_cast<std::uint64_t>(script) << kScriptShift;
  };
  switch (mode) {
    case TEmbeddedMode::Html:
      // The HTML scanner's packed state, trimmed to the own bits so it cannot spill into the
      // fields above.
      bits |= html_.PackedRange() & kOwnMask;
      openTag();
      if (tag_ != TOpenTag::None) bits |= static_cast<std::uint64_t>(type_) << kTypeShift;
      break;
    case TEmbeddedMode::ScriptData:
    // ScriptData and RcData keep only the element whose text they are, in the tag field.
    case TEmbeddedMode::RcData: bits |= static_cast<std::uint64_t>(text_) << kTagShift; break;
    // Every content mode stores its language scanner's state.
    default: bits |= contents_.PackedRange(Language()) & kOwnMask; break;
  }
  // Css and JavaScript contents also store their language, because LanguageInState cannot infer it
  // from the mode.
  if (mode == TEmbeddedMode::Css || mode == TEmbeddedMode::JavaScript) {
    bits |= static_cast<std::uint64_t>(content_) << kScriptShift;
  }
  if (IsScriptMode(mode)) bits |= static_cast<std::uint64_t>(escape_) << kEscapeShift;
  if (IsAttributeMode(mode)) {
    openTag();
    if (quote_ == '\'') bits |= std::uint64_t{1} << kQuoteShift;
  }
  if (IsExpressionMode(mode)) bits |= static_cast<std::uint64_t>(depth_) << kDepthShift;
  // Stored in every mode, so later expressions still read as TypeScript on any line after the
  // script.
  if (typeScript_) bits |= std::uint64_t{1} << kTypeScriptShift;
  return static_cast<std::intptr_t>(bits);
}

// Each field is checked before use, and any value out of its range leaves the field at its
// default. A word from another dialect or a damaged one therefore still yields a valid state.
void THTMLEmbeddingScanner::RestoreRange(std::intptr_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  const std::uint64_t own = bits & kOwnMask;
  const auto mode = static_cast<std::uint8_t>((bits >> kModeShift) & 15);
  const TEmbeddedMode last =
      dialect_ == TComponentDialect::Html ? TEmbeddedMode::ScriptAttribute : TEmbeddedMode::ExpressionAttribute;
  // A mode number past the dialect's last mode becomes Html. Plain HTML stops at ScriptAttribute,
  // so it never restores a component's expression modes.
  mode_ = mode <= static_cast<std::uint8_t>(last) ? static_cast<TEmbeddedMode>(mode) : TEmbeddedMode::Html;
  // Svelte alone also restores QuotedExpression.
  if (dialect_ == TComponentDialect::Svelte && mode == static_cast<std::uint8_t>(TEmbeddedMode::QuotedExpression)) {
    mode_ = TEmbeddedMode::QuotedExpression;
  }
  // Every field is reset first, so nothing from the line before survives unless the word stores
  // it.
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
  escape_ = TScriptEscape::None;
  quote_ = '"';
  text_ = TOpenTag::Textarea;
  depth_ = 0;
  // Only a component remembers that a TypeScript script was met.
  typeScript_ = dialect_ != TComponentDialect::Html && ((bits >> kTypeScriptShift) & 1) != 0;
  content_ = LanguageInState(mode_, bits);
  const auto tag = static_cast<std::uint8_t>((bits >> kTagShift) & 7);
  // Plain HTML reads none of the script dialects.
  const auto known = [&](TContentLanguage language) {
    return dialect_ != TComponentDialect::Html ||
           (language != TContentLanguage::TypeScript && language != TContentLanguage::Jsx &&
            language != TContentLanguage::Tsx);
  };
  // A plain HTML page never resumes a TypeScript, JSX or TSX content: such a language becomes None
  // and the content is read as plain text.
  if (!known(content_)) content_ = TContentLanguage::None;
  const auto readTag = [&] {
    const auto script = static_cast<std::uint8_t>((bits >> kScriptShift) & 15);
    // Open tags past Template are not valid and leave tag_ at None.
    if (tag <= static_cast<std::uint8_t>(TOpenTag::Template)) tag_ = static_cast<TOpenTag>(tag);
    if (script < kContentLanguageCount && known(static_cast<TContentLanguage>(script))) {
      script_ = static_cast<TContentLanguage>(script);
    }
  };
  switch (mode_) {
    case TEmbeddedMode::Html: {
      html_.UnpackRange(own);
      readTag();
      const auto type = static_cast<std::uint8_t>((bits >> kTypeShift) & 15);
      if (tag_ != TOpenTag::None && type <= static_cast<std::uint8_t>(TTypeAttribute::DirectiveEquals)) {
        type_ = static_cast<TTypeAttribute>(type);
      }
      break;
    }
    case TEmbeddedMode::ScriptData:
    case TEmbeddedMode::RcData:
      if (tag >= static_cast<std::uint8_t>(TOpenTag::Style) && tag <= static_cast<std::uint8_t>(TOpenTag::Template)) {
        text_ = static_cast<TOpenTag>(tag);
      }
      // text_ defaults to Textarea. A ScriptData word whose tag field held none of Style to
      // Template is therefore read as a <script>'s.
      if (mode_ == TEmbeddedMode::ScriptData && text_ == TOpenTag::Textarea) text_ = TOpenTag::Script;
      break;
    default:
      // A content mode holds a <style>'s text in Css mode, and a <script>'s text otherwise.
      text_ = mode_ == TEmbeddedMode::Css ? TOpenTag::Style : TOpenTag::Script;
      // A content whose language the word does not name is read as plain text.
      if (content_ == TContentLanguage::None) {
        // Its end is then sought as "</script" with no scanner run over it.
        mode_ = TEmbeddedMode::ScriptData;
        text_ = TOpenTag::Script;
      } else {
        contents_.UnpackRange(content_, own);
      }
      break;
  }
  // Only plain HTML keeps escape states, because only plain HTML's scripts end through ScriptEnd.
  if (IsScriptMode(mode_) && dialect_ == TComponentDialect::Html) {
    const auto escape = static_cast<std::uint8_t>((bits >> kEscapeShift) & 3);
    if (escape <= static_cast<std::uint8_t>(TScriptEscape::DoubleEscaped)) escape_ = static_cast<TScriptEscape>(escape);
  }
  // An attribute's value also restores the open tag it belongs to and its quote. The tag can then
  // resume once the value ends.
  if (IsAttributeMode(mode_)) {
    readTag();
    if ((bits >> kQuoteShift) & 1) quote_ = '\'';
  }
  if (IsExpressionMode(mode_)) depth_ = static_cast<int>((bits >> kDepthShift) & 7);
}

// Returns to top-level mark-up with no tag open. This is the state a document's first line starts
// from.
void THTMLEmbeddingScanner::ClearRange() {
  html_.ClearRange();
  mode_ = TEmbeddedMode::Html;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
  escape_ = TScriptEscape::None;
  typeScript_ = false;
  depth_ = 0;
}

// Each line starts by clearing the flags that belong to a single line. A Token mode left from the
// line before becomes Html, since an own token never spans lines.
void THTMLEmbeddingScanner::StartLine(std::string_view line, int lineNumber) {
  // Nothing after a NUL reaches the page, whichever scanner reads the part.
  if (const void* nul = line.empty() ? nullptr : std::memchr(line.data(), 0, line.size())) {
    line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
  }
  line_ = line;
  lineNumber_ = lineNumber;
  enterContent_ = false;
  atQuote_ = false;
  atLess_ = false;
  atCloser_ = false;
  keywordEnd_ = std::string_view::npos;
  pendingOpen_ = std::string_view::npos;
  if (mode_ == TEmbeddedMode::Token) mode_ = TEmbeddedMode::Html;
  // In mark-up, the HTML scanner reads the line from offset 0.
  if (mode_ == TEmbeddedMode::Html) {
    StartHtml(0);
    return;
  }
  // A content going on from the line above: its scanner's state runs on.
  StartPart(0, false);
  // Makes the first token current: the content's first token, or whatever follows if the content
  // ends at once.
  Settle();
}

// Advances to the next token, checking in priority order. First comes a content that the last ">"
// opened. Then comes what follows an opener or a quote token. Then come the follow-ups of an own
// token. Last comes the next token of the current content. Settle then makes a token current.
void THTMLEmbeddingScanner::NextContentToken() {
  if (enterContent_) {
    enterContent_ = false;
    const std::string_view close = html_.TokenView();
    // The content starts just after the ">" that closed its start tag.
    StartContent(static_cast<std::size_t>(close.data() - line_.data()) + close.size());
  } else if (atQuote_) {
    // Example: "{#if x}" gives "{", then "#if" as a reserved word. The expression then starts
    // after the keyword.
    if (keywordEnd_ != std::string_view::npos) {  // a Svelte block's keyword: "#if", ":else", "@html"
      tokenPos_ = tokenEnd_;
      tokenEnd_ = keywordEnd_;
      keywordEnd_ = std::string_view::npos;
      kind_ = static_cast<int>(THtmlTokenKind::ReservedWord);
      attribute_ = html_.KeyAttri();
      return;
    }
    atQuote_ = false;
    // The expression or value starts fresh, right after its opener or quote.
    StartPart(tokenEnd_, true);
  } else if (mode_ == TEmbeddedMode::Token) {
    if (atCloser_) {
      atCloser_ = false;
      // After an expression's closer, the HTML scanner resumes in the state saved in closerRange_:
      // in text, in the tag, or inside the quoted value.
      html_.RestoreRange(static_cast<std::intptr_t>(closerRange_));
      StartHtml(tokenEnd_);
    } else if (pendingOpen_ != std::string_view::npos) {
      const std::size_t at = pendingOpen_;
      pendingOpen_ = std::string_view::npos;
      // The text before a "{" has been given. The "{" itself comes next.
      OpenExpression(at, pendingMode_);
    } else {
      // An own token carved from the HTML scanner's current token, such as a component's name:
      // mark-up goes on with the HTML scanner's next token.
      mode_ = TEmbeddedMode::Html;
      const THtmlRange before = html_.Range();
      html_.NextToken();
      AfterHtmlToken(before);
    }
    return;
  } else {
    if (mode_ == TEmbeddedMode::Html || lineDone_) return;  // NextToken reads mark-up itself
    if (mode_ == TEmbeddedMode::ScriptData) {
      // A plain-text part is given as a single token. Once it is given, Settle moves on to where
      // the part ends.
      dataDone_ = true;
    } else if (mode_ == TEmbeddedMode::RcData) {
      // After a "<" that was given as text, the next text segment starts right after it.
      if (atLess_) {
        atLess_ = false;
        StartTextSegment(tokenEnd_);
      } else {
        html_.NextToken();
      }
    } else if (TakeContentToken(true)) {
      return;
    }
  }
  Settle();
}

// With `next` false, it takes the token the language scanner already holds, the first after
// StartPart. Kinds are offset by kCssKinds and by the language's base. It returns false when the
// language scanner has finished its part.
bool THTMLEmbeddingScanner::TakeContentToken(bool next) {
  return contents_.Visit(Language(), [&](auto& inner, int kindBase) {
    if (next) inner.NextToken();
    if (inner.LineDone()) return false;
    const std::string_view view = inner.TokenView();
    tokenPos_ = static_cast<std::size_t>(view.data() - line_.data());
    tokenEnd_ = tokenPos_ + view.size();
    kind_ = kCssKinds + kindBase + inner.TokenKind();
    attribute_ = inner.TokenAttribute();
    return true;
  });
}

// The HTML scanner reads from `from` to the line's end. Its range before the first token goes to
// AfterHtmlToken, which can then tell what that token means.
void THTMLEmbeddingScanner::StartHtml(std::size_t from) {
  mode_ = TEmbeddedMode::Html;
  offset_ = from;
  const THtmlRange before = html_.Range();
  html_.StartLine(line_.substr(from), lineNumber_);
  AfterHtmlToken(before);
}

// Chooses the content mode from the tag and language that TrackTag gathered. A <style> not in CSS
// is read as plain text, as is a <template> whose lang named no language. <textarea> and <title>
// hold RcData. The open-tag fields are then cleared for the next tag.
void THTMLEmbeddingScanner::StartContent(std::size_t from) {
  text_ = tag_;
  content_ = script_;
  switch (tag_) {
    case TOpenTag::Style: mode_ = script_ == TContentLanguage::Css ? TEmbeddedMode::Css : TEmbeddedMode::ScriptData; break;
    case TOpenTag::Textarea:
    case TOpenTag::Title: mode_ = TEmbeddedMode::RcData; break;
    case TOpenTag::Template: mode_ = TEmbeddedMode::ScriptData; break;
    default:
      // A script whose language reads as CSS has no script reader and becomes plain text.
      if (script_ == TContentLanguage::Css) script_ = TContentLanguage::None;  // no script's language
      content_ = script_;
      mode_ = script_ == TContentLanguage::Json   ? TEmbeddedMode::Json
              : script_ == TContentLanguage::None ? TEmbeddedMode::ScriptData
                                                  : TEmbeddedMode::JavaScript;
      if (dialect_ != TComponentDialect::Html &&
          (script_ == TContentLanguage::TypeScript || script_ == TContentLanguage::Tsx)) {
        // Once set, this stays for the rest of the document's state, so later expressions read as
        // TypeScript.
        typeScript_ = true;
      }
      break;
  }
  escape_ = TScriptEscape::None;
  tag_ = TOpenTag::None;
  type_ = TTypeAttribute::Other;
  script_ = TContentLanguage::JavaScript;
  StartPart(from, true);
}

// Finds where this line's part of the content ends, then starts its reader on the slice up to
// there. RcData gets its first text segment instead, and ScriptData needs no reader. `fresh` is
// true where a content starts, and false where one goes on from the line above.
void THTMLEmbeddingScanner::StartPart(std::size_t from, bool fresh) {
  lineDone_ = false;
  dataDone_ = false;
  offset_ = from;
  contentEnd_ = ContentEnd(from);
  const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
  if (mode_ == TEmbeddedMode::RcData) {
    StartTextSegment(from);
  } else if (mode_ != TEmbeddedMode::ScriptData) {
    // A style attribute starts from the declarations state rather than a cleared one. `fresh` is
    // set false so that this state is kept.
    if (fresh && mode_ == TEmbeddedMode::StyleAttribute) {
      contents_.UnpackRange(TContentLanguage::Css, kDeclarationsRange);
      fresh = false;
    }
    contents_.StartPart(Language(), line_.substr(from, end - from), lineNumber_, fresh);
  }
}

// RcData's text runs from `from` to the next "<", and the HTML scanner reads it in InText.
// Example: "a<b</title>" gives contentEnd_ 3 and a first segment "a". Its "<" becomes a text
// token, and the segment "b" follows.
void THTMLEmbeddingScanner::StartTextSegment(std::size_t from) {
  const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
  const std::size_t less = line_.substr(0, end).find('<', from);
  segmentEnd_ = less == std::string_view::npos ? end : less;
  offset_ = from;
  html_.RestoreRange(static_cast<std::intptr_t>(THtmlRange::InText));
  html_.StartLine(line_.substr(from, segmentEnd_ - from), lineNumber_);
}

// The value token starts with its quote, which is given alone as a Value token. atQuote_ makes the
// next call start the value's content right after it.
void THTMLEmbeddingScanner::StartAttribute(TEmbeddedMode mode) {
  const std::string_view value = html_.TokenView();
  quote_ = value.front();
  mode_ = mode;
  atQuote_ = true;
  lineDone_ = false;
  depth_ = 0;
  tokenPos_ = static_cast<std::size_t>(value.data() - line_.data());
  tokenEnd_ = tokenPos_ + 1;
  kind_ = static_cast<int>(THtmlTokenKind::Value);
  attribute_ = html_.ValueAttri();
}

// A token the HTML scanner did not give as such. Token mode marks it, so the next call knows the
// HTML scanner still has to go on.
void THTMLEmbeddingScanner::OwnToken(std::size_t from, std::size_t end, THtmlTokenKind kind) {
  mode_ = TEmbeddedMode::Token;
  lineDone_ = false;
  tokenPos_ = from;
  tokenEnd_ = end;
  kind_ = static_cast<int>(kind);
  attribute_ = html_.AttributeOf(kind);
}

// Finds an interpolation opener in a text token. Example: text "ab{x}" at offset 10 gives Text
// 10..12, and then the "{" at 12 opens the interpolation. Its end is then sought over the line,
// not over this token.
void THTMLEmbeddingScanner::TrackText() {
  const std::string_view text = html_.TokenView();
  const std::size_t start = static_cast<std::size_t>(text.data() - line_.data());
  const std::size_t open = dialect_ == TComponentDialect::Vue ? text.find("{{") : text.find('{');
  if (open == std::string_view::npos) return;
  if (open == 0) {
    OpenExpression(start, TEmbeddedMode::Interpolation);
    return;
  }
  OwnToken(start, start + open, THtmlTokenKind::Text);
  pendingOpen_ = start + open;
  pendingMode_ = TEmbeddedMode::Interpolation;
}

// Gives the opener as a Symbol token: 2 bytes for Vue's "{{", and 1 otherwise. For a Svelte block,
// the keyword's end is noted. Example: "{#each" gives keywordEnd_ = at + 6. A sign with no letters
// after it gives no keyword.
void THTMLEmbeddingScanner::OpenExpression(std::size_t at, TEmbeddedMode mode) {
  const std::size_t length = dialect_ == TComponentDialect::Vue ? 2 : 1;
  OwnToken(at, at + length, THtmlTokenKind::Symbol);
  mode_ = mode;
  atQuote_ = true;
  depth_ = 0;
  keywordEnd_ = std::string_view::npos;
  if (dialect_ == TComponentDialect::Svelte && mode == TEmbeddedMode::Interpolation && at + 1 < line_.size()) {
    const char sign = line_[at + 1];
    if (sign == '#' || sign == ':' || sign == '/' || sign == '@') {
      std::size_t end = at + 2;
      while (end < line_.size() && IsLetter(line_[end])) ++end;
      if (end > at + 2) keywordEnd_ = end;
    }
  }
}

// Loops until a token is current. Each pass either finds one or hands the line back to the HTML
// scanner at the content's end. The loop goes on because the mark-up read there can open another
// content at once.
void THTMLEmbeddingScanner::Settle() {
  for (;;) {
    // The HTML scanner holds the token, or mark-up just read gave one of its own.
    if (mode_ == TEmbeddedMode::Html || mode_ == TEmbeddedMode::Token || atQuote_) return;
    if (mode_ == TEmbeddedMode::RcData) {
      if (!html_.LineDone()) {
        const std::string_view view = html_.TokenView();
        tokenPos_ = static_cast<std::size_t>(view.data() - line_.data());
        tokenEnd_ = tokenPos_ + view.size();
        kind_ = html_.TokenKind();
        attribute_ = html_.TokenAttribute();
        return;
      }
      const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
      if (segmentEnd_ < end) {  // a "<" that ends nothing is text
        atLess_ = true;
        tokenPos_ = segmentEnd_;
        tokenEnd_ = segmentEnd_ + 1;
        kind_ = static_cast<int>(THtmlTokenKind::Text);
        attribute_ = html_.TextAttri();
        return;
      }
    } else if (mode_ == TEmbeddedMode::ScriptData) {
      const std::size_t end = contentEnd_ == std::string_view::npos ? line_.size() : contentEnd_;
      // The rest of the part up to its end is one Text token. An empty part gives no token.
      if (!dataDone_ && end > offset_) {
        tokenPos_ = offset_;
        tokenEnd_ = end;
        kind_ = static_cast<int>(THtmlTokenKind::Text);
        attribute_ = html_.TextAttri();
        return;
      }
    } else if (TakeContentToken(false)) {
      return;
    }
    // This line's part of the content is over.
    if (contentEnd_ == std::string_view::npos) {
      // The content goes on to the next line: a LineEnd token is given, and the state carries
      // over.
      lineDone_ = true;
      kind_ = static_cast<int>(THtmlTokenKind::LineEnd);
      attribute_ = nullptr;
      tokenPos_ = tokenEnd_ = line_.size();
      return;
    }
    // Vue's quoted directives end at their quote. Svelte's quoted expressions end at their "}",
    // and any text after it is still the value's.
    if (IsExpressionMode(mode_) && !QuoteEnds()) {
      // Its "}}" or "}" is a token of its own; mark-up or the tag goes on after.
      const std::size_t length = dialect_ == TComponentDialect::Vue ? 2 : 1;
      // Where the HTML scanner resumes after the closer: in text, in the tag, or back inside the
      // double- or single-quoted value.
      closerRange_ = mode_ == TEmbeddedMode::Interpolation       ? THtmlRange::InText
                     : mode_ == TEmbeddedMode::ExpressionAttribute ? THtmlRange::InTag
                     : quote_ == '"'                               ? THtmlRange::InDoubleQuoted
                                                                   : THtmlRange::InSingleQuoted;
      // An interpolation stands outside any tag, so no start tag is open after it.
      if (mode_ == TEmbeddedMode::Interpolation) tag_ = TOpenTag::None;
      OwnToken(contentEnd_, contentEnd_ + length, THtmlTokenKind::Symbol);
      atCloser_ = true;
      return;
    }
    if (IsAttributeMode(mode_)) {
      // The HTML scanner reads the closing quote, and the tag goes on.
      html_.RestoreRange(static_cast<std::intptr_t>(quote_ == '"' ? THtmlRange::InDoubleQuoted
                                                                 : THtmlRange::InSingleQuoted));
      type_ = TTypeAttribute::Other;
    } else {
      html_.RestoreRange(static_cast<std::intptr_t>(THtmlRange::InText));
    }
    // The closing "</" tag or quote is read as mark-up. The loop then returns, unless that mark-up
    // opened something else.
    StartHtml(contentEnd_);
  }
}

// Reads the HTML token just made current, knowing the HTML scanner's state
// before it: a tag name right after "<" names the tag, "type" "=" value in a
// script's start tag tells its language, and the ">" that ends a <style> or
// <script> start tag opens the content.
void THTMLEmbeddingScanner::TrackTag(THtmlRange before) {
  // Space tokens are skipped, so "type = x" is tracked the same as "type=x".
  const THtmlTokenKind kind = html_.Kind();
  if (kind == THtmlTokenKind::Space || kind == THtmlTokenKind::LineEnd) return;
  // The token right after "<" is the tag's name, or "/name" for an end tag.
  if (before == THtmlRange::TagNameNext && kind != THtmlTokenKind::Symbol) {
    // The name must end where the HTML standard ends a tag name: "<script-x>"
    // is another element.
    // A "/" after the name is the self-closing flag, which these tags ignore.
    std::string_view name = html_.TokenView();
    const auto end = static_cast<std::size_t>(name.data() - line_.data()) + name.size();
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    // The name must be followed by the line's end, white space, "/" or ">". Example: "<scripts>"
    // fails this test and gives Other.
    const bool whole = end == line_.size() || IsHtmlSpace(line_[end]) || line_[end] == '/' || line_[end] == '>';
    // A component's <textarea> and <title> hold its expressions: mark-up.
    const bool component = dialect_ != TComponentDialect::Html;
    tag_ = !whole                                               ? TOpenTag::Other
           : EqualsIgnoringCase(name, "style")                  ? TOpenTag::Style
           : EqualsIgnoringCase(name, "script")                 ? TOpenTag::Script
           : !component && EqualsIgnoringCase(name, "textarea") ? TOpenTag::Textarea
           : !component && EqualsIgnoringCase(name, "title")    ? TOpenTag::Title
           : component && EqualsIgnoringCase(name, "template")  ? TOpenTag::Template
                                                                : TOpenTag::Other;
    type_ = TTypeAttribute::Other;
    // Without a type or lang, a style is read as CSS and anything else as JavaScript.
    script_ = tag_ == TOpenTag::Style ? TContentLanguage::Css : TContentLanguage::JavaScript;
    // A component's name: "<Button", "</Layout.Header".
    const std::string_view bare = name.starts_with('/') ? name.substr(1) : name;
    // A capitalized name is given as an Identifier own token, not as the HTML scanner's tag name.
    if (component && !bare.empty() && bare.front() >= 'A' && bare.front() <= 'Z') {
      OwnToken(end - html_.TokenView().size(), end, THtmlTokenKind::Identifier);
    } else if (component && ((whole && EqualsIgnoringCase(bare, "template")) ||
                             (dialect_ == TComponentDialect::Svelte && end < line_.size() && line_[end] == ':' &&
                              bare == "svelte"))) {
      // A component's own block, and Svelte's own elements ("svelte:head"),
      // whichever tags the HTML scanner knows.
      OwnToken(end - html_.TokenView().size(), end, THtmlTokenKind::ReservedWord);
    }
    return;
  }
  // The attribute tracking below applies only while a start tag is open.
  if (tag_ == TOpenTag::None) return;
  const TTypeAttribute type = type_;
  // type_ lasts for one token. An attribute name must therefore be followed by "=", and then by
  // its value, with only space tokens between them.
  type_ = TTypeAttribute::Other;
  switch (kind) {
    case THtmlTokenKind::Identifier: {
      if (before != THtmlRange::InTag) break;
      const std::string_view name = html_.TokenView();
      if (dialect_ == TComponentDialect::Svelte && name.front() == '{') {
        // "{name}" or "{...rest}" stands for an attribute.
        OpenExpression(static_cast<std::size_t>(name.data() - line_.data()), TEmbeddedMode::ExpressionAttribute);
      } else if (dialect_ != TComponentDialect::Html && EqualsIgnoringCase(name, "lang") &&
                 (tag_ == TOpenTag::Script || tag_ == TOpenTag::Style || tag_ == TOpenTag::Template)) {
        type_ = TTypeAttribute::LangName;
      } else if (dialect_ == TComponentDialect::Vue &&
                 (name.starts_with("v-") || name.front() == ':' || name.front() == '@' || name.front() == '#')) {
        type_ = TTypeAttribute::DirectiveName;
      } else if (tag_ == TOpenTag::Script && EqualsIgnoringCase(name, "type")) {
        type_ = TTypeAttribute::Name;
      } else if (EqualsIgnoringCase(name, "style")) {
        type_ = TTypeAttribute::StyleName;
      } else if (name.size() > 2 && EqualsIgnoringCase(name.substr(0, 2), "on")) {
        type_ = TTypeAttribute::EventName;
      }
      break;
    }
    case THtmlTokenKind::Symbol:
      if (html_.TokenView() == "=") {
        if (type == TTypeAttribute::Name || type == TTypeAttribute::StyleName || type == TTypeAttribute::EventName ||
            type == TTypeAttribute::LangName || type == TTypeAttribute::DirectiveName) {
          // Each name state is followed in TTypeAttribute by its "=" state: Name then Equals,
          // StyleName then StyleEquals, and so on.
          type_ = static_cast<TTypeAttribute>(static_cast<std::uint8_t>(type) + 1);
        }
      } else if (html_.TokenView() == ">") {
        // A template opens a content only in another language than HTML.
        if (tag_ == TOpenTag::Other || (tag_ == TOpenTag::Template && script_ != TContentLanguage::None)) {
          tag_ = TOpenTag::None;
        } else {
          enterContent_ = true;
        }
      } else {
        // Any other symbol, such as "<", means another tag starts.
        tag_ = TOpenTag::None;  // "<": another tag starts
      }
      break;
    case THtmlTokenKind::Value: {
      const std::string_view value = html_.TokenView();
      // A quoted value begins with its quote, right after "=".
      const bool quoted = before == THtmlRange::ValueNext && (value.front() == '"' || value.front() == '\'');
      const bool inQuotes = before == THtmlRange::InDoubleQuoted || before == THtmlRange::InSingleQuoted;
      const std::size_t start = static_cast<std::size_t>(value.data() - line_.data());
      // In Svelte, a quoted value is searched for "{" from after its quote.
      const std::size_t brace = dialect_ == TComponentDialect::Svelte && (quoted || inQuotes)
                                    ? value.find('{', quoted ? 1 : 0)
                                    : std::string_view::npos;
      // Example: on:click={handler}. The value itself opens the expression.
      if (dialect_ == TComponentDialect::Svelte && before == THtmlRange::ValueNext && value.front() == '{') {
        OpenExpression(start, TEmbeddedMode::ExpressionAttribute);
      } else if (brace != std::string_view::npos) {
        // "a {b} c": the value's text, then each expression in it.
        quote_ = quoted ? value.front() : before == THtmlRange::InDoubleQuoted ? '"' : '\'';
        if (brace == 0) {
          OpenExpression(start, TEmbeddedMode::QuotedExpression);
        } else {
          OwnToken(start, start + brace, THtmlTokenKind::Value);
          pendingOpen_ = start + brace;
          pendingMode_ = TEmbeddedMode::QuotedExpression;
        }
      } else if (type == TTypeAttribute::Equals) {
        // type="..." sets the script's language.
        script_ = ScriptLanguage(value);
      } else if (type == TTypeAttribute::LangEquals) {
        script_ = LangLanguage(value, tag_ == TOpenTag::Style);
      } else if (quoted && type == TTypeAttribute::DirectiveEquals) {
        // A Vue directive's value is read as an expression only when it is quoted.
        StartAttribute(TEmbeddedMode::ExpressionAttribute);
      } else if (quoted && (type == TTypeAttribute::StyleEquals || type == TTypeAttribute::EventEquals)) {
        StartAttribute(type == TTypeAttribute::StyleEquals ? TEmbeddedMode::StyleAttribute
                                                           : TEmbeddedMode::ScriptAttribute);
      }
      break;
    }
    default: break;
  }
}

// Letter case is ignored. The name must be followed by the line's end, white space, "/" or ">".
bool THTMLEmbeddingScanner::TagNameAt(std::size_t at, std::string_view name) const {
  const std::size_t after = at + name.size();
  return after <= line_.size() && EqualsIgnoringCase(line_.substr(at, name.size()), name) &&
         (after == line_.size() || IsHtmlSpace(line_[after]) || line_[after] == '/' || line_[after] == '>');
}

// Only non-expression attribute values end at their quote: style, event and Vue directive values.
// Svelte expression modes end at "}" instead.
bool THTMLEmbeddingScanner::QuoteEnds() const {
  return IsAttributeMode(mode_) && !(dialect_ == TComponentDialect::Svelte && IsExpressionMode(mode_));
}

// Finds where the current part ends on this line, or npos if it goes on. Attribute values end at
// their quote. Expressions end at their closer. Plain HTML scripts end through the escape states.
// Anything else ends at the first "</" followed by the element's whole name.
std::size_t THTMLEmbeddingScanner::ContentEnd(std::size_t from) {
  if (QuoteEnds()) return line_.find(quote_, from);
  // Vue's "}}" is the first one found: braces are not counted.
  if (IsExpressionMode(mode_)) return dialect_ == TComponentDialect::Vue ? line_.find("}}", from) : BraceEnd(from);
  if (IsScriptMode(mode_) && text_ == TOpenTag::Script && dialect_ == TComponentDialect::Html) return ScriptEnd(from);
  const std::string_view name = mode_ == TEmbeddedMode::Css     ? "style"
                                : text_ == TOpenTag::Title      ? "title"
                                : text_ == TOpenTag::Textarea   ? "textarea"
                                : text_ == TOpenTag::Style      ? "style"
                                : text_ == TOpenTag::Template   ? "template"
                                                                : "script";
  std::size_t at = from;
  while ((at = line_.find("</", at)) != std::string_view::npos) {
    if (TagNameAt(at + 2, name)) return at;
    // Example: "</scripts>" fails TagNameAt, so the search goes on past it.
    at += 2;
  }
  return std::string_view::npos;
}

// Quoted strings are skipped, with backslash escapes honoured, so a brace inside a string is not
// counted. A string still open at the end of the line returns npos. depth_ carries the count
// across lines. Example: from inside "{", "a: {b}}" gives depth 1, then 0, and stops at the last
// "}".
std::size_t THTMLEmbeddingScanner::BraceEnd(std::size_t from) {
  for (std::size_t at = from; at < line_.size(); ++at) {
    const char c = line_[at];
    if (c == '"' || c == '\'' || c == '`') {
      ++at;
      while (at < line_.size() && line_[at] != c) at += line_[at] == '\\' ? std::size_t{2} : std::size_t{1};
      if (at >= line_.size()) return std::string_view::npos;
    } else if (c == '{') {
      // Counted as far as the line's state keeps the count, the same on any line.
      if (depth_ < kDepthLimit) ++depth_;
    } else if (c == '}') {
      if (depth_ == 0) return at;
      --depth_;
    }
  }
  return std::string_view::npos;
}

// The tokenizer's script data states, escaped and double-escaped: "<!--"
// escapes, "-->" ends either escape, and in an escaped script "<script"
// escapes again, up to its "</script", while only an escaped or plain one
// ends at "</script".
std::size_t THTMLEmbeddingScanner::ScriptEnd(std::size_t from) {
  // Reads past the end as '\0'. StartLine cut every NUL, so this never matches a real byte and
  // lookahead needs no bounds checks.
  const auto byteAt = [this](std::size_t at) { return at < line_.size() ? line_[at] : '\0'; };
  std::size_t at = from;
  // Starting at 2 after "<!--" lets "<!-->" end the escape at once.
  int dashes = 0;  // the "-" just before, as the dash states count them
  while (at < line_.size()) {
    if (escape_ == TScriptEscape::None) {
      at = line_.find('<', at);
      if (at == std::string_view::npos) return at;
      // An unescaped script ends at "</script".
      if (byteAt(at + 1) == '/' && TagNameAt(at + 2, "script")) return at;
      if (line_.substr(at, 4) == "<!--") {
        escape_ = TScriptEscape::Escaped;
        at += 4;
        dashes = 2;
      } else {
        ++at;
      }
      continue;
    }
    const char c = line_[at];
    if (c == '-') {
      ++dashes;
      ++at;
      continue;
    }
    // Two or more dashes followed by ">" end either escape.
    if (c == '>' && dashes >= 2) {
      escape_ = TScriptEscape::None;
      dashes = 0;
      ++at;
      continue;
    }
    dashes = 0;
    // In an escaped script, "</script" ends it. In a double-escaped script, "</script" only
    // returns it to escaped. The 8 bytes of "</script" are skipped.
    if (c == '<' && byteAt(at + 1) == '/' && TagNameAt(at + 2, "script")) {
      if (escape_ == TScriptEscape::Escaped) return at;
      escape_ = TScriptEscape::Escaped;
      at += 8;
      continue;
    }
    // "<script" inside an escape double-escapes it. Its 7 bytes are skipped.
    if (c == '<' && TagNameAt(at + 1, "script")) {
      escape_ = TScriptEscape::DoubleEscaped;
      at += 7;
      continue;
    }
    ++at;
  }
  return std::string_view::npos;
}

// Adds the class record to the registry, so the scanner can then be created through
// CreateEmbeddingScanner.
void RegisterHtmlEmbeddingScannerModule() { ScannerRegistry().Add(THTMLEmbeddingScanner::StaticClass()); }

}  // namespace varnel
