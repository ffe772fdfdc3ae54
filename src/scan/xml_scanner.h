// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The XML scanner: reads each line as part of an XML 1.0 document (SVG, RSS,
// XSLT and every other vocabulary alike: any element name is a name, and a
// namespace prefix is set apart from its local name). Comments, CDATA
// sections, processing instructions, the DOCTYPE with its internal subset,
// tags whose attributes run over lines and quoted values over lines continue
// through the range state. What XML does not allow (a stray "<" or "&" in
// text, an unquoted attribute value, "--" inside a comment, "]]>" in text)
// is an Error token, so that a reader sees it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/language_scanner.h"

namespace varnel {

// The kind of a token, as TokenKind reports it; each has an attribute of its
// own, whose page class is "xml-" and the kind in words.
enum class TXmlTokenKind : std::uint8_t {
  LineEnd = 0,       // the end of the line; empty
  Space = 1,         // white space in mark-up, and text that is only white space
  Text = 2,          // character data
  Punctuation = 3,   // "<", "</", ">", "/>", "=" in tags; "[", "]", ">", "(", "|"... in the DOCTYPE
  Prefix = 4,        // a namespace prefix with its colon: "svg:", "xlink:"
  Element = 5,       // an element's name, or its local name after a prefix
  Attribute = 6,     // an attribute's name, or its local name after a prefix
  Value = 7,         // an attribute value or a DOCTYPE literal, quotes included
  Reference = 8,     // "&amp;", "&#10;", "&#x1F;"; "%name;" in the DOCTYPE
  Comment = 9,       // "<!--" through "-->"
  CData = 10,        // "<![CDATA[" through "]]>"
  Instruction = 11,  // "<?target" through "?>", the XML declaration too
  Declaration = 12,  // "<!DOCTYPE", "<!ELEMENT", "<!ATTLIST"...; the DOCTYPE's keywords
  Name = 13,         // a name in the DOCTYPE and its declarations
  Error = 14,        // what XML does not allow
};

// What the scan is inside of at the start of a token: mark-up, or a construct
// carried over from the line above.
enum class TXmlLex : std::uint8_t {
  Code = 0,
  InComment = 1,
  InCData = 2,
  InInstruction = 3,
  InSingleQuoted = 4,  // an attribute value or a DOCTYPE literal
  InDoubleQuoted = 5,
};

// Where in the document the scan stands.
enum class TXmlPlace : std::uint8_t {
  Content = 0,        // text between tags
  StartName = 1,      // right after "<": the element's name
  StartTag = 2,       // in a start tag, after its name or a value
  AttributeName = 3,  // after an attribute's name: "=" comes
  ValueNext = 4,      // after "=": the quoted value comes
  EndName = 5,        // right after "</"
  EndTag = 6,         // in an end tag after its name: ">" comes
  Doctype = 7,        // in "<!DOCTYPE", outside its internal subset
  Subset = 8,         // in the internal subset, between declarations
  Declaration = 9,    // in "<!ELEMENT", "<!ATTLIST", "<!ENTITY" or "<!NOTATION"
};

// The state a line starts in.
struct TXmlState {
  TXmlLex lex = TXmlLex::Code;
  TXmlPlace place = TXmlPlace::Content;
  bool operator==(const TXmlState&) const = default;
};

// XML as data: its names, its kinds' looks (each colour at least 4.5:1
// against its page; none: the page's text colour) and its state's fields.
struct TXmlLanguage {
  using Kind = TXmlTokenKind;
  using State = TXmlState;

  static constexpr TLanguageInfo kInfo{
      "TXMLScanner", "xml", "XML",
      "xml svg xsl xslt xsd wsdl rss atom plist kml gpx xul rdf xlf xliff resx csproj vbproj fsproj vcxproj props "
      "targets nuspec",
      "XML Documents (*.xml;*.svg;*.xsl;*.xslt;*.xsd;*.rss;*.atom;*.plist)|"
      "*.xml;*.svg;*.xsl;*.xslt;*.xsd;*.rss;*.atom;*.plist"};

  static constexpr TKindInfo<Kind> kKinds[] = {
      {Kind::LineEnd, "LineEnd"},
      {Kind::Space, "Space", "Space", "xml-space"},
      {Kind::Text, "Text", "Text", "xml-text"},
      // In the text's own colour, as white space and text are: the three share
      // runs, which keeps the page about half as large.
      {Kind::Punctuation, "Punctuation", "Punctuation", "xml-punctuation"},
      {Kind::Prefix, "Prefix", "Prefix", "xml-prefix", RGB(0xAF, 0x00, 0xDB), RGB(0xD9, 0x8C, 0xF0)},
      {Kind::Element, "Element", "Element", "xml-element", RGB(0x80, 0x00, 0x00), RGB(0xE8, 0xA0, 0xA0), fsBold},
      {Kind::Attribute, "Attribute", "Attribute", "xml-attribute", RGB(0xC2, 0x41, 0x0C), RGB(0xF4, 0xA2, 0x61)},
      {Kind::Value, "Value", "Value", "xml-value", RGB(0x04, 0x51, 0xA5), RGB(0x9C, 0xDC, 0xFE)},
      {Kind::Reference, "Reference", "Reference", "xml-reference", RGB(0x0E, 0x74, 0x90), RGB(0x5E, 0xD3, 0xE8),
       fsBold},
      {Kind::Comment, "Comment", "Comment", "xml-comment", RGB(0x00, 0x80, 0x00), RGB(0x6A, 0x99, 0x55), fsItalic},
      {Kind::CData, "CData", "CDATA", "xml-cdata", RGB(0x8A, 0x4B, 0x08), RGB(0xD7, 0xBA, 0x7D)},
      {Kind::Instruction, "Instruction", "Instruction", "xml-instruction", RGB(0x79, 0x5E, 0x26),
       RGB(0xDC, 0xDC, 0xAA)},
      {Kind::Declaration, "Declaration", "Declaration", "xml-declaration", RGB(0x00, 0x00, 0xFF),
       RGB(0x56, 0x9C, 0xD6), fsBold},
      {Kind::Name, "Name", "Name", "xml-name", RGB(0x1F, 0x3F, 0x6F), RGB(0xC8, 0xD4, 0xE8)},
      {Kind::Error, "Error", "Error", "xml-error", RGB(0xC8, 0x10, 0x2E), RGB(0xFF, 0x7B, 0x7B),
       fsBold | fsUnderline},
  };

  static constexpr TRoleKinds<Kind> kRoles{Kind::Comment, Kind::Attribute, Kind::Element, Kind::Space,
                                           Kind::Punctuation};

  static constexpr std::string_view kLexNames[] = {"Code",          "InComment",      "InCData",
                                                   "InInstruction", "InSingleQuoted", "InDoubleQuoted"};
  static constexpr std::string_view kPlaceNames[] = {"Content", "StartName", "StartTag", "AttributeName",
                                                     "ValueNext", "EndName",  "EndTag",   "Doctype",
                                                     "Subset",   "Declaration"};
  static constexpr auto kStateFields =
      TRangeFields(Field(&State::lex, 0, 3).Named(kLexNames), Field(&State::place, 3, 4).Named(kPlaceNames));
};

class TXMLScanner;
extern template class TLanguageScanner<TXMLScanner, TXmlLanguage>;

class TXMLScanner final : public TLanguageScanner<TXMLScanner, TXmlLanguage> {
 public:
  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;
  TXmlState State() const { return state_; }

 private:
  friend class TLanguageScanner<TXMLScanner, TXmlLanguage>;

  // The token at pos_, or the line's end.
  void Scan();
  void ScanContent(unsigned char c);
  // "<" and what it opens: a tag, a comment, a CDATA section, an instruction
  // or the DOCTYPE; a "<" that opens none of them is an error.
  void ScanMarkupOpen();
  void ScanTagName(TXmlPlace after);
  void ScanInTag(unsigned char c);
  void ScanEndTag(unsigned char c);
  void ScanDoctype(unsigned char c);
  void ScanSubset(unsigned char c);
  void ScanDeclaration(unsigned char c);
  // A construct's text from `from` up to its end or the line's end.
  void ScanComment(std::size_t from);
  void ScanCData(std::size_t from);
  void ScanInstruction(std::size_t from);
  void ScanQuoted(unsigned char quote, std::size_t from);
  // "&name;", "&#10;" or "&#x1F;" at pos_ (or "%name;" with `lead` "%"); an
  // error through what was read where it is none of them.
  void ScanReference(unsigned char lead);
  // A name's part at pos_: its prefix with the colon, or the (local) name.
  void ScanQualifiedName(TXmlTokenKind local);
  // A run of bytes that belong nowhere, up to a byte that starts a token.
  void ScanStray();
  void ScanSpace();
  // Where the name that starts at `pos` ends; `pos` where none starts there.
  // A name token (NameChar*) where `start` is false; up to its first colon
  // where `colons` is false.
  std::size_t SkipName(std::size_t pos, bool start, bool colons = true) const;
  // The length of the character at `pos` where it may start a name, else 0.
  std::size_t NameStartLength(std::size_t pos) const;
};

}  // namespace varnel
