// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/html_exporter.h"

#include <algorithm>
#include <array>

#include "export/fixed_runs.h"
#include "platform/clipboard.h"
#include "platform/code_page.h"
#include "platform/text_encoding.h"

namespace varnel {
namespace {

// One byte and the markup that SetEntity installs for it; the constructor and UseNumericReferences
// both walk kEntities to install these pairs.
struct TEntity {
  unsigned char byte;
  const char* text;
};

// Every byte without an entry here or among the controls below passes
// unchanged: the apostrophe, the tab, 0x81-0x98, 0x9A-0xA0, and 0xAC and 0xB6.
constexpr TEntity kEntities[] = {
    {0x22, "&quot;"}, {0x26, "&amp;"}, {0x3C, "&lt;"}, {0x3E, "&gt;"},
    {0x80, "&euro;"}, {0x99, "&trade;"},
    // 0xA1-0xAF (no 0xAC)
    {0xA1, "&iexcl;"}, {0xA2, "&cent;"}, {0xA3, "&pound;"}, {0xA4, "&curren;"}, {0xA5, "&yen;"},
    {0xA6, "&brvbar;"}, {0xA7, "&sect;"}, {0xA8, "&uml;"}, {0xA9, "&copy;"}, {0xAA, "&ordf;"},
    {0xAB, "&laquo;"}, {0xAD, "&shy;"}, {0xAE, "&reg;"}, {0xAF, "&macr;"},
    // 0xB0-0xBF (no 0xB6)
    {0xB0, "&deg;"}, {0xB1, "&plusmn;"}, {0xB2, "&sup2;"}, {0xB3, "&sup3;"}, {0xB4, "&acute;"},
    {0xB5, "&micro;"}, {0xB7, "&middot;"}, {0xB8, "&cedil;"}, {0xB9, "&sup1;"}, {0xBA, "&ordm;"},
    {0xBB, "&raquo;"}, {0xBC, "&frac14;"}, {0xBD, "&frac12;"}, {0xBE, "&frac34;"}, {0xBF, "&iquest;"},
    // 0xC0-0xCF
    {0xC0, "&Agrave;"}, {0xC1, "&Aacute;"}, {0xC2, "&Acirc;"}, {0xC3, "&Atilde;"},
    {0xC4, "&Auml;"}, {0xC5, "&Aring;"}, {0xC6, "&AElig;"}, {0xC7, "&Ccedil;"},
    {0xC8, "&Egrave;"}, {0xC9, "&Eacute;"}, {0xCA, "&Ecirc;"}, {0xCB, "&Euml;"},
    {0xCC, "&Igrave;"}, {0xCD, "&Iacute;"}, {0xCE, "&Icirc;"}, {0xCF, "&Iuml;"},
    // 0xD0-0xDF
    {0xD0, "&ETH;"}, {0xD1, "&Ntilde;"}, {0xD2, "&Ograve;"}, {0xD3, "&Oacute;"},
    {0xD4, "&Ocirc;"}, {0xD5, "&Otilde;"}, {0xD6, "&Ouml;"}, {0xD7, "&times;"},
    {0xD8, "&Oslash;"}, {0xD9, "&Ugrave;"}, {0xDA, "&Uacute;"}, {0xDB, "&Ucirc;"},
    {0xDC, "&Uuml;"}, {0xDD, "&Yacute;"}, {0xDE, "&THORN;"}, {0xDF, "&szlig;"},
    // 0xE0-0xEF
    {0xE0, "&agrave;"}, {0xE1, "&aacute;"}, {0xE2, "&acirc;"}, {0xE3, "&atilde;"},
    {0xE4, "&auml;"}, {0xE5, "&aring;"}, {0xE6, "&aelig;"}, {0xE7, "&ccedil;"},
    {0xE8, "&egrave;"}, {0xE9, "&eacute;"}, {0xEA, "&ecirc;"}, {0xEB, "&euml;"},
    {0xEC, "&igrave;"}, {0xED, "&iacute;"}, {0xEE, "&icirc;"}, {0xEF, "&iuml;"},
    // 0xF0-0xFF
    {0xF0, "&eth;"}, {0xF1, "&ntilde;"}, {0xF2, "&ograve;"}, {0xF3, "&oacute;"},
    {0xF4, "&ocirc;"}, {0xF5, "&otilde;"}, {0xF6, "&ouml;"}, {0xF7, "&divide;"},
    {0xF8, "&oslash;"}, {0xF9, "&ugrave;"}, {0xFA, "&uacute;"}, {0xFB, "&ucirc;"},
    {0xFC, "&uuml;"}, {0xFD, "&yacute;"}, {0xFE, "&thorn;"}, {0xFF, "&yuml;"},
};
// Guards the table's size: 4 ASCII entries, 2 for 0x80 and 0x99, 14 for 0xA1-0xAF, 15 for
// 0xB0-0xBF and 64 for 0xC0-0xFF make 99, so adding or dropping an entry must change this count
// too.
static_assert(std::size(kEntities) == 99);

// The line break that FixedMarkup reports and that the style rules end with.
constexpr std::string_view kCRLF = "\r\n";
// Opens the clipboard body; its length is counted into EndFragment and EndHTML by HeaderText, so
// its text can change without touching the offset arithmetic.
constexpr std::string_view kFragmentOpening = "<!--StartFragment--><pre><code>";
// Closes what kFragmentOpening opened; FooterText writes it and HeaderText counts its length
// before it is written.
constexpr std::string_view kFragmentClosing = "</code></pre><!--EndFragment-->";
// Closes the span, code and pre that PlainCodeOpening opens.
constexpr std::string_view kPlainClosing = "</span>\r\n</code></pre>\r\n";
// Written last by FooterText except for a plain-text fragment; its 16 bytes are the gap between
// EndFragment and EndHTML.
constexpr std::string_view kDocumentTail = "</body>\r\n</html>";
// "Version:0.9" and four ten-digit offsets, each line ending in CR LF.
constexpr size_t kDescriptionSize = 105;

// Ten digits with leading zeros, as far as the number fits.
std::string TenDigits(size_t value) {
  // With leading zeros, 4096 becomes "0000004096".
  std::string digits = std::to_string(value);
  if (digits.size() < 10) digits.insert(0, 10 - digits.size(), '0');
  return digits;
}

// Every field has a fixed width, so the text is always kDescriptionSize long: 13 + 22 + 20 + 26 +
// 24 = 105 bytes. HeaderText relies on that to compute offsets before the description exists.
std::string ClipboardDescription(size_t startHTML, size_t endHTML, size_t startFragment, size_t endFragment) {
  std::string text;
  text.reserve(kDescriptionSize);
  text += "Version:0.9\r\n";
  text += "StartHTML:" + TenDigits(startHTML) + "\r\n";
  text += "EndHTML:" + TenDigits(endHTML) + "\r\n";
  text += "StartFragment:" + TenDigits(startFragment) + "\r\n";
  text += "EndFragment:" + TenDigits(endFragment) + "\r\n";
  return text;
}

// The dark page's own colours; its token colours come from the attributes.
constexpr TColor kDarkText = RGB(0xD4, 0xD4, 0xD4);
// Used for the dark page instead of the font colour and Color(), in PageColours.
constexpr TColor kDarkBackground = RGB(0x1E, 0x1E, 0x1E);
// Line numbers, with a contrast of at least 4.5:1 on either page.
constexpr std::string_view kLightNumberColour = "#767676";
constexpr std::string_view kDarkNumberColour = "#8C8C8C";
// Keeps a line number plain whatever the code around it looks like, and leaves it out of a
// selection of the code.
constexpr std::string_view kNumberLook =
    "font-weight: normal; font-style: normal; text-decoration: none; -webkit-user-select: none; user-select: none;";

// PutCharacterReference returns how many bytes it wrote into the fixed buffer, and that count
// becomes the string's length.
std::string CharacterReference(char32_t ch) {
  std::array<char, fixed_runs::kLongestReference> reference;
  return std::string(reference.data(), fixed_runs::PutCharacterReference(reference.data(), ch));
}

// A character reference for every byte above 0x7F: the character the byte is
// in Windows-1252, so that the reference means what the byte shows in the
// page (0x93 is &#x201C;, not the C1 control U+0093).
std::string NumericReference(unsigned char byte) { return CharacterReference(Cp1252ToUnicode(byte)); }

// XML allows the controls other than tab, line feed and carriage return in no
// form, not even as references: they are written as the symbols Unicode keeps
// for them, U+2400 plus the byte, and DEL as U+2421. Lines hold no line
// breaks, so those two never reach the table.
struct TControlSymbols {
  // Indexed by control byte: texts[0x1B] holds the reference to U+241B.
  std::array<std::string, 0x20> texts;
  // DEL is outside the 0x00-0x1F run, so it has a field of its own.
  std::string del = CharacterReference(0x2421);
  TControlSymbols() {
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = CharacterReference(static_cast<char32_t>(0x2400 + i));
  }
};
// Built once, on first call, and kept until the program ends, so the c_str() pointers that the
// constructor hands to SetEntity point into an object that outlives every exporter.
const TControlSymbols& ControlSymbols() {
  static const TControlSymbols symbols;
  return symbols;
}
// texts[i] is the reference for byte 0x80 + i, for all 128 bytes from 0x80 to 0xFF.
struct TNumericReferences {
  std::array<std::string, 128> texts;
  TNumericReferences() {
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = NumericReference(static_cast<unsigned char>(0x80 + i));
  }
};
// Also built once and kept; UseNumericReferences passes c_str() pointers into it to SetEntity.
const TNumericReferences& NumericReferences() {
  static const TNumericReferences references;
  return references;
}

// The width of a line number in characters: 999 gives 3, 1000 gives 4.
size_t DecimalDigits(int value) { return std::to_string(value).size(); }

// Only A-Z are folded. The four-iterator std::equal also returns false when the lengths differ.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// Installs the named entities, then the control symbols. The two sets share no byte, so their
// order does not matter. Tab, line feed and carriage return keep no entity and pass through.
TExporterHTML::TExporterHTML() {
  SetClipFormat(RegisterClipboardFormat("HTML Format"));
  SetDefaultFilter("HTML Documents (*.htm;*.html)|*.htm;*.html");
  for (const TEntity& entity : kEntities) SetEntity(entity.byte, entity.text);
  const TControlSymbols& controls = ControlSymbols();
  for (size_t byte = 0; byte < controls.texts.size(); ++byte) {
    if (byte != '\t' && byte != '\n' && byte != '\r') SetEntity(static_cast<unsigned char>(byte), controls.texts[byte].c_str());
  }
  SetEntity(0x7F, controls.del.c_str());
}

// Calls `visit` for each attribute of the one scanner in index order, with a name such as
// "JSX1.Comment" for attribute Comment of TJSXScanner. A null scanner visits nothing, and `visit`
// returning false ends the walk.
void TExporterHTML::WalkAttributes(TCustomScanner* scanner, [[maybe_unused]] bool skipRepeats,
                                   const TAttributeVisitor& visit) {
  if (!scanner) return;
  // One scanner, visited once: nothing to skip, and it is the first of its class.
  const std::string prefix = ScannerPrefix(scanner->ClassName()) + "1.";
  for (int i = 0; i < scanner->AttributeCount(); ++i) {
    TTokenAttributes* attribute = scanner->AttributeAt(i);
    // The attribute name goes after the prefix, so StyleClassName later turns "JSX1.Comment" into
    // "jsx1-comment".
    if (!visit(*scanner, *attribute, prefix + attribute->Name())) return;
  }
}

// Removes one leading T or t, then a trailing "scanner" in any case: "TXmlScanner" gives "Xml" and
// "TJSXScanner" gives "JSX". A name without them is kept whole.
std::string TExporterHTML::ScannerPrefix(std::string_view className) {
  if (!className.empty() && (className.front() == 'T' || className.front() == 't')) className.remove_prefix(1);
  constexpr std::string_view kSuffix = "scanner";
  if (className.size() >= kSuffix.size() &&
      SameIgnoringAsciiCase(className.substr(className.size() - kSuffix.size()), kSuffix)) {
    className.remove_suffix(kSuffix.size());
  }
  return std::string(className);
}

// Lowers the letters, turns '.' and '_' into '-', and drops every other byte outside [a-z0-9-]:
// "JSX1.Reserved_Word" becomes "jsx1-reserved-word" and "C++1.Comment" becomes "c1-comment".
std::string TExporterHTML::StyleClassName(std::string_view generatedName) {
  std::string name;
  name.reserve(generatedName.size());
  for (char c : generatedName) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c == '.' || c == '_') {
      name += '-';
    } else if (c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      name += c;
    }
  }
  return name;
}

// Reads the bytes from lowest to highest as red, green, blue, so 0x00C08040 gives "#4080C0".
std::string TExporterHTML::HexColor(TColor color) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
  std::string text = "#";
  for (int shift = 0; shift <= 16; shift += 8) {  // red is the lowest byte
    const std::uint32_t component = (rgb >> shift) & 0xFFu;
    text += kDigits[component >> 4];
    text += kDigits[component & 0xFu];
  }
  return text;
}

// A dark foreground counts only when the attribute has a foreground at all; otherwise the page's
// own text colour applies. Without a dark colour, the light one is reused.
TColor TExporterHTML::DarkForeground(const TTokenAttributes& attribute) {
  if (attribute.Foreground() == clNone) return clNone;
  if (attribute.DarkForeground() != clNone) return attribute.DarkForeground();
  return attribute.Foreground();
}

// A style name set on the attribute wins and is used as it stands, without passing through
// StyleClassName.
std::string TExporterHTML::ClassOf(const TTokenAttributes& attribute, std::string_view generatedName) {
  if (!attribute.StyleName().empty()) return attribute.StyleName();
  return StyleClassName(generatedName);
}

TColor TExporterHTML::DarkPageText() { return kDarkText; }

TColor TExporterHTML::DarkPageBackground() { return kDarkBackground; }

// Each declaration ends in "; ", and ExportStarting depends on that trailing blank. A background
// is written only when UseBackground() is on, and an attribute with no colour and no style gives
// "".
std::string TExporterHTML::Declarations(const TTokenAttributes& attribute, bool dark) const {
  std::string text;
  if (UseBackground() && attribute.Background() != clNone) {
    text += "background-color: " + HexColor(attribute.Background()) + "; ";
  }
  const TColor foreground = dark ? DarkForeground(attribute) : attribute.Foreground();
  if (foreground != clNone) text += "color: " + HexColor(foreground) + "; ";
  const TFontStyles style = attribute.Style();
  if (style & fsBold) text += "font-weight: bold; ";
  if (style & fsItalic) text += "font-style: italic; ";
  if (style & fsUnderline) text += "text-decoration: underline; ";
  if (style & fsStrikeOut) text += "text-decoration: line-through; ";
  return text;
}

// For example ".jsx1-comment { color: #008000; font-style: italic; }": Declarations ends with a
// blank, so the brace follows it directly.
std::string TExporterHTML::StyleRule(const TTokenAttributes& attribute, std::string_view generatedName) const {
  // Appended piece by piece: "literal" + std::string trips GCC 12's -Wrestrict
  // false positive (GCC bug 105329) in optimised builds.
  std::string rule = ".";
  rule += ClassOf(attribute, generatedName);
  rule += " { ";
  // Only the Dark scheme uses dark colours here. Auto writes the light rules here and the dark
  // ones inside ExtraStyleRules' media query.
  rule += Declarations(attribute, scheme_ == TPageScheme::Dark);
  rule += "}";
  return rule;
}

// The light page takes the font colour and the exporter's Color(), which TakeWhitespaceBackground
// may have set from the whitespace attribute.
std::string TExporterHTML::PageColours(bool dark) const {
  return "color: " + HexColor(dark ? kDarkText : Font().Color) +
         "; background-color: " + HexColor(dark ? kDarkBackground : Color()) + ";";
}

// Matches by pointer against CurrentAttribute() and stops at the first match. With no scanner or
// no match, it returns "".
std::string TExporterHTML::ClassOfAttribute() const {
  std::string className;
  WalkAttributes(Highlighter(), false, [&](TCustomScanner&, TTokenAttributes& attribute, const std::string& name) {
    if (&attribute != CurrentAttribute()) return true;
    className = ClassOf(attribute, name);
    return false;
  });
  return className;
}

// Setting the same scanner again returns at once, so the page colour is not taken again.
void TExporterHTML::SetHighlighter(TCustomScanner* scanner) {
  if (scanner == Highlighter()) return;
  TCustomExporter::SetHighlighter(scanner);
  // Runs after the base call so that Highlighter() already returns the new scanner.
  TakeWhitespaceBackground();
}

void TExporterHTML::SetUseBackground(bool value) {
  TCustomExporter::SetUseBackground(value);
  // Turning backgrounds on takes the whitespace background at once; turning them off leaves
  // Color() as it was.
  TakeWhitespaceBackground();
}

void TExporterHTML::SetTitle(const std::string& value) {
  if (value == Title()) return;
  // An empty title is stored as "Untitled".
  TCustomExporter::SetTitle(value.empty() ? "Untitled" : value);
}

// Bytes below 32 become blanks, so the title element gets no line breaks or control symbols. The
// title is then escaped for the encoding chosen for it.
std::string TExporterHTML::TitleContent() const {
  std::string title = Title();
  for (char& c : title) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return MakeSafe(title, ChooseEncoding(title, TEncodingChoice::Auto));
}

void TExporterHTML::ExportText(const TLineSource* lines) {
  // A null source exports no lines. For a null source lastLine stays 0, so the later tests never
  // read `lines`.
  int lastLine = lines ? lines->LineCount() : 0;
  // With line numbers, the empty line left by a final line break would get a number: "a\nb\n"
  // gives lines "a", "b", "" and exports two. A text of one empty line keeps it.
  if (lineNumbers_ && lastLine > 1 && lines->LineAt(lastLine - 1).empty()) --lastLine;
  // A byte-order mark alone is the mark of an empty text, as for UTF-16, whose
  // mark is gone once it is read.
  if (lastLine == 1 && lines->Encoding() == TTextEncoding::Utf8 && lines->LineAt(0) == kUtf8ByteOrderMark) {
    // A text holding only the mark exports no lines at all.
    lastLine = 0;
  }
  ExportWholeLines(lines, lastLine);
}

// Needs both a scanner and backgrounds on. The whitespace role's background becomes the page
// colour; a scanner without that role leaves Color() unchanged.
void TExporterHTML::TakeWhitespaceBackground() {
  if (!Highlighter() || !UseBackground()) return;
  if (const TTokenAttributes* space = Highlighter()->RoleAttribute(RoleWhitespace)) SetColor(space->Background());
}

// The flags and styles are ignored: every run is one span, and its look comes from RunOpening.
void TExporterHTML::CloseRun(bool, bool, TFontStyles) { AppendText("</span>"); }

void TExporterHTML::OpenRun(bool, bool, TFontStyles) { OpenSpan(); }

void TExporterHTML::CloseLastRun() { AppendText("</span>"); }

// Like OpenRun, the first run opens a span for CurrentAttribute().
void TExporterHTML::OpenFirstRun(bool, bool, TFontStyles) { OpenSpan(); }

void TExporterHTML::OpenSpan() { AppendText(RunOpening(CurrentAttribute())); }

// A linear search of the openings that ExportStarting built. Before ExportStarting runs, the list
// is empty and every attribute gets the fallback.
std::string TExporterHTML::RunOpening(const TTokenAttributes* attribute) const {
  for (const auto& [listed, opening] : runOpenings_) {
    if (listed == attribute) return opening;
  }
  // Not one of the Highlighter's attributes: no class, no look of its own.
  if (!inlineStyles_) return "<span class=\"\">";
  return "<span>";
}

// CRLF, matching kCRLF in FixedMarkup.
void TExporterHTML::EmitLineBreak() { AppendLineBreak(); }

// Each numbered line starts with an anchor "L<line>" that links to itself. With a style sheet, the
// anchor is empty and the CSS counter from ExtraStyleRules draws the number.
void TExporterHTML::LineStarting(int line, int lastLine) {
  if (!lineNumbers_) return;
  const std::string number = std::to_string(line);
  std::string anchor = "<a id=\"L" + number + "\" href=\"#L" + number + "\"";
  if (!inlineStyles_) {
    anchor += " class=\"line-number\"></a>";
  } else {
    // No style sheet to generate the number: it is text, padded to the width of
    // the last line's number.
    anchor += " style=\"color: ";
    anchor += InlineDark() ? kDarkNumberColour : kLightNumberColour;
    anchor += "; ";
    anchor += kNumberLook;
    anchor += "\">";
    anchor.append(DecimalDigits(lastLine) - std::min(DecimalDigits(lastLine), number.size()), ' ');
    anchor += number + " </a>";
  }
  AppendText(anchor);
}

const TCustomExporter::TFixedMarkup* TExporterHTML::FixedMarkup() const {
  // Line numbers need the hook at every line's start.
  if (lineNumbers_) return nullptr;
  // What CloseRun, CloseLastRun and EmitLineBreak write; both openings are OpenSpan.
  static constexpr TFixedMarkup kMarkup{"</span>", kCRLF};
  // The markup is static, so the pointer stays valid after the call.
  return &kMarkup;
}

// Only for plain text without line numbers. ExportStarting(1, 1) sets the openings, line range and
// entity table that HeaderText reads; other cases return nullopt.
std::optional<std::string> TExporterHTML::HeaderOfAnyText() {
  if (!AsPlainText() || lineNumbers_) return std::nullopt;
  ExportStarting(1, 1);
  return HeaderText();
}

// Rebuilds runOpenings_ for every attribute, in walk order. With a style sheet, a run names its
// class. Inline, a run carries its declarations, or nothing when it has none.
void TExporterHTML::ExportStarting(int firstLine, int lastLine) {
  runOpenings_.clear();
  WalkAttributes(Highlighter(), false, [&](TCustomScanner&, TTokenAttributes& attribute, const std::string& name) {
    std::string opening;
    if (!inlineStyles_) {
      opening = "<span class=\"" + ClassOf(attribute, name) + "\">";
    } else if (std::string look = Declarations(attribute, InlineDark()); look.empty()) {
      opening = "<span>";
    } else {
      // For example "color: #FF0000; font-weight: bold; " becomes style="color: #FF0000;
      // font-weight: bold;".
      look.pop_back();  // the blank after the last declaration
      opening = "<span style=\"" + look + "\">";
    }
    runOpenings_.emplace_back(&attribute, std::move(opening));
    return true;
  });
  // Known now, so that the header is what it will be after the body.
  firstLine_ = firstLine;
  // An empty text is treated as one line, so the number column stays at least one character wide.
  lastLine_ = std::max(lastLine, 1);
  // Applied last, so the entity table for bytes 0x80-0xFF matches asciiOnly_ for this export.
  UseNumericReferences(asciiOnly_);
}

// Does nothing when the mode is unchanged. Numeric mode replaces all 128 upper bytes with
// references; leaving it restores only the named entities.
void TExporterHTML::UseNumericReferences(bool numeric) {
  if (numeric == numericReferences_) return;
  numericReferences_ = numeric;
  if (numeric) {
    const TNumericReferences& references = NumericReferences();
    for (size_t i = 0; i < references.texts.size(); ++i) {
      SetEntity(static_cast<unsigned char>(0x80 + i), references.texts[i].c_str());
    }
    return;
  }
  // All are cleared first because bytes such as 0x81 have a numeric reference but no named entity
  // that would overwrite it, so they pass unchanged again.
  for (int byte = 0x80; byte <= 0xFF; ++byte) SetEntity(static_cast<unsigned char>(byte), nullptr);
  for (const TEntity& entity : kEntities) SetEntity(entity.byte, entity.text);
}

std::string TExporterHTML::FormatDescription() const { return "HTML"; }

std::string TExporterHTML::ExtraStyleRules() const {
  std::string rules;
  if (lineNumbers_) {
    // The counter starts at firstLine - 1 because each ::before increments it before showing it:
    // with firstLine_ 10 the counter is reset to 9 and the first number shown is 10.
    rules += "code { counter-reset: line " + std::to_string(std::max(firstLine_, 1) - 1) + "; }\r\n";
    rules += ".line-number { display: inline-block; width: " + std::to_string(DecimalDigits(lastLine_)) +
             "ch; margin-right: 1ch; text-align: right; color: ";
    rules += scheme_ == TPageScheme::Dark ? kDarkNumberColour : kLightNumberColour;
    rules += "; ";
    rules += kNumberLook;
    rules += " }\r\n";
    rules += ".line-number::before { counter-increment: line; content: counter(line); }\r\n";
  }
  // Auto keeps the light rules from DocumentHead and overrides the page, each class and the
  // numbers inside a dark-preference media query.
  if (scheme_ == TPageScheme::Auto) {
    rules += "@media (prefers-color-scheme: dark) {\r\n";
    rules += "body { " + PageColours(true) + " }\r\n";
    WalkAttributes(Highlighter(), true, [&](TCustomScanner&, TTokenAttributes& attribute, const std::string& name) {
      rules += '.';  // appended, not "." + ...: GCC bug 105329, as in StyleRule
      rules += ClassOf(attribute, name);
      rules += " { ";
      rules += Declarations(attribute, true);
      rules += "}\r\n";
      return true;
    });
    // Inside the media query, only the colour of the earlier .line-number rule changes.
    if (lineNumbers_) rules += ".line-number { color: " + std::string(kDarkNumberColour) + "; }\r\n";
    rules += "}\r\n";
  }
  return rules;
}

// The page is XHTML 1.0 Strict declared as iso-8859-1. Inline styles put the page colours on body
// and write no style element, so the generated rules go unused. Otherwise the rules sit inside the
// style element.
std::string TExporterHTML::DocumentHead() const {
  std::string styles;
  WalkAttributes(Highlighter(), true, [&](TCustomScanner&, TTokenAttributes& attribute, const std::string& name) {
    styles += StyleRule(attribute, name);
    styles += kCRLF;
    return true;
  });
  styles += ExtraStyleRules();

  // Title, colours and styles are spliced in, the title escaped: user text
  // never passes through a format string.
  std::string head;
  head += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";
  head += "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n";
  head += "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n";
  head += "<head>\r\n";
  // TitleContent escapes the title, so the title cannot add markup to the page.
  head += "<title>" + TitleContent() + "</title>\r\n";
  head += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />\r\n";
  head += "<meta name=\"generator\" content=\"Varnel HTML exporter\" />\r\n";
  if (inlineStyles_) {
    head += "</head>\r\n";
    head += "<body style=\"" + PageColours(InlineDark()) + "\">\r\n";
    return head;
  }
  head += "<style type=\"text/css\">\r\n";
  head += "<!--\r\n";
  // The light page unless the scheme is Dark; under Auto, ExtraStyleRules adds the dark override.
  head += "body { " + PageColours(scheme_ == TPageScheme::Dark) + " }\r\n";
  head += styles + "-->\r\n";
  head += "</style>\r\n";
  head += "</head>\r\n";
  head += "<body>\r\n";
  return head;
}

// With size 10 and font "Courier New", the style-sheet case writes "font: 10pt Courier New;" and
// the inline case writes "font: 10pt 'Courier New', monospace;" on a pre that also carries the
// page colours. kPlainClosing closes both.
std::string TExporterHTML::PlainCodeOpening() const {
  const std::string size = std::to_string(Font().Size) + "pt ";
  if (!inlineStyles_) return "<pre>\r\n<code><span style=\"font: " + size + Font().Name + ";\">";
  // The block carries what the style sheet would give it; the generic family
  // keeps it fixed-width where the named font is missing.
  return "<pre style=\"" + PageColours(InlineDark()) + "\">\r\n<code><span style=\"font: " + size + "'" +
         Font().Name + "', monospace;\">";
}

// Plain text gets only the code opening as a fragment, or the head and the opening as a document.
// Otherwise the clipboard description comes first, and its offsets treat OutputSize() as the
// body's length.
std::string TExporterHTML::HeaderText() {
  if (AsPlainText()) {
    if (CreateHTMLFragment()) return PlainCodeOpening();
    return DocumentHead() + PlainCodeOpening();
  }
  const std::string head = DocumentHead();
  const size_t body = OutputSize();
  // StartHTML is 105, right after the description, and the fragment starts where the head ends, at
  // kFragmentOpening.
  const size_t startFragment = kDescriptionSize + head.size();
  const size_t endFragment = startFragment + kFragmentOpening.size() + body + kFragmentClosing.size();
  // With a head of 900 bytes and a body of 5000, StartFragment is 1005, EndFragment is 1005 + 31 +
  // 5000 + 31 = 6067, and EndHTML is 6067 + 16 = 6083.
  const size_t endHTML = endFragment + kDocumentTail.size();
  std::string header = ClipboardDescription(kDescriptionSize, endHTML, startFragment, endFragment);
  header += head;
  header += kFragmentOpening;
  return header;
}

// Plain-text fragment: kPlainClosing alone. Plain-text document: kPlainClosing plus the tail.
// Clipboard: kFragmentClosing plus the tail, whose length HeaderText already counted.
std::string TExporterHTML::FooterText() {
  std::string footer(AsPlainText() ? kPlainClosing : kFragmentClosing);
  if (!(AsPlainText() && CreateHTMLFragment())) footer += kDocumentTail;
  return footer;
}

}  // namespace varnel
