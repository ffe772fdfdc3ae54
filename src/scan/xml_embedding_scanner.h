// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// XML with the languages an SVG document embeds: reads a document as the XML
// scanner does, and hands the content of a <style> element to the CSS scanner
// and the content of a JavaScript or JSON <script> to the JavaScript or JSON
// scanner, whatever the elements' namespace prefix. The tags, and everything
// outside those contents, give the XML scanner's tokens exactly.
//
// In XML a content is mark-up too: it ends at its first "<" that does not
// open a CDATA section (its end tag, and in a well-formed document nothing
// else). A CDATA section's "<![CDATA[" and "]]>" are the XML scanner's CData
// tokens, and the text between them goes on in the content's language, whose
// state runs on across them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scan/embedded_languages.h"
#include "scan/scanner_base.h"
#include "scan/xml_scanner.h"

namespace varnel {

class TXMLEmbeddingScanner final : public TCustomScanner {
 public:
  // Token kinds: the XML scanner's own, then the embedded languages' from
  // kContentKinds (TEmbeddedLanguages' numbering), each its kind added.
  static constexpr int kContentKinds = static_cast<int>(TXMLScanner::KindCount);
  static constexpr std::size_t KindCount = kContentKinds + TEmbeddedLanguages::KindCount;

  TXMLEmbeddingScanner();

  static const TScannerClass& StaticClass();
  const TScannerClass& ClassType() const override { return StaticClass(); }
  // Its page classes are plain XML's, beside each embedded language's own.
  std::string_view ClassName() const override { return TXMLScanner::StaticClass().Name; }

  // XML's attributes, then the embedded languages'.
  int AttributeCount() const override;
  TTokenAttributes* AttributeAt(int index) const override;
  TTokenAttributes* RoleAttribute(int role) const override { return xml_.RoleAttribute(role); }
  void CopyFrom(const TPersistent* source) override;

  void StartLine(std::string_view line, int lineNumber) override;
  void NextToken() override;
  bool LineDone() const override { return content_ == TContentLanguage::None ? xml_.LineDone() : lineDone_; }
  std::string_view TokenView() const override;
  int TokenStart() const override;
  int TokenKind() const override { return content_ == TContentLanguage::None ? xml_.TokenKind() : kind_; }
  TTokenAttributes* TokenAttribute() const override {
    return content_ == TContentLanguage::None ? xml_.TokenAttribute() : attribute_;
  }
  std::string KindName(int kind) const override;
  std::string RangeName(std::intptr_t range) const override;

  // The layout is in xml_embedding_scanner.cpp.
  std::intptr_t RangeState() const override;
  void RestoreRange(std::intptr_t value) override;
  void ClearRange() override;

 private:
  // Which start tag the scan is inside, and where in reading its "type".
  enum class TOpenTag : std::uint8_t { None = 0, Style = 1, Script = 2 };
  enum class TTypeAttribute : std::uint8_t { Other = 0, Name = 1, Equals = 2 };

  void StartXml(std::size_t from);
  // Notes the element names, "type" attributes and ">" that open a content,
  // knowing the XML scanner's place before the token just read.
  void TrackTag(TXmlPlace before);
  // Reads the content's part of the line from `from` up to the next "<" or
  // "]]>" that the content's reading stops at.
  void StartPart(std::size_t from, bool fresh);
  // Makes the content's current token the current one, or what follows where
  // the part is over: a CDATA marker, the line's end, or mark-up again.
  void Settle();
  void Current(std::size_t pos, std::size_t end, int kind, TTokenAttributes* attribute);

  TXMLScanner xml_;
  TEmbeddedLanguages contents_;
  std::string_view line_;
  int lineNumber_ = 0;
  std::size_t offset_ = 0;   // where the part the active scanner reads starts
  std::size_t partEnd_ = 0;  // where the content's part ends on this line, or npos
  // The current token in a content (in mark-up the XML scanner holds it).
  std::size_t tokenPos_ = 0;
  std::size_t tokenEnd_ = 0;
  int kind_ = static_cast<int>(TXmlTokenKind::LineEnd);
  TTokenAttributes* attribute_ = nullptr;
  bool lineDone_ = true;
  bool atMarker_ = false;      // the current token is a CDATA section's "<![CDATA[" or "]]>"
  bool enterContent_ = false;  // the current token is the ">" before a content
  // The language of the content being read; None: mark-up.
  TContentLanguage content_ = TContentLanguage::None;
  bool inCData_ = false;  // in a content, inside a CDATA section
  TOpenTag tag_ = TOpenTag::None;
  TTypeAttribute type_ = TTypeAttribute::Other;
  TContentLanguage script_ = TContentLanguage::JavaScript;
};

}  // namespace varnel
