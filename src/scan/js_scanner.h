// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scanner of the JavaScript family (js_languages.h): reads each line as its
// language's source. Block comments, strings continued with "\" at the line
// end, template literals with their "${ }" substitutions nested to any depth,
// and whether a "/" would divide or start a regular expression run over lines
// through the range state. So do the brackets that decide that: which open
// braces are objects rather than blocks, and which parentheses hold the head
// of an if, while, with or for; and JSX elements nested in expressions nested
// in elements, to any depth.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan/js_languages.h"
#include "scan/language_scanner.h"

namespace varnel {

template <class Language>
class TJsFamilyScanner;
struct TJsKeyword;

using TJSScanner = TJsFamilyScanner<TJsLanguage>;
using TJSXScanner = TJsFamilyScanner<TJsxLanguage>;
using TTSScanner = TJsFamilyScanner<TTsLanguage>;
using TTSXScanner = TJsFamilyScanner<TTsxLanguage>;

extern template class TLanguageScanner<TJSScanner, TJsLanguage>;
extern template class TLanguageScanner<TJSXScanner, TJsxLanguage>;
extern template class TLanguageScanner<TTSScanner, TTsLanguage>;
extern template class TLanguageScanner<TTSXScanner, TTsxLanguage>;

template <class Language>
class TJsFamilyScanner final : public TLanguageScanner<TJsFamilyScanner<Language>, Language> {
  using Base = TLanguageScanner<TJsFamilyScanner<Language>, Language>;
  using typename Base::TKind;

 public:
  // Reads `line` in place, to its end or its first NUL; the range is not reset.
  void StartLine(std::string_view line, int lineNumber) override;

 private:
  friend Base;
  using Base::At;
  using Base::Emit;
  using Base::line_;
  using Base::pos_;
  using Base::state_;
  using Base::tokenKind_;
  using Base::tokenPos_;

  // The token at pos_. Code comes first, here where the caller's loop can take
  // it in: nearly every token is code.
  void Scan() {
    tokenPos_ = pos_;
    if (pos_ < line_.size() && state_.lex == TJsLex::Code) {
      ScanCode(static_cast<unsigned char>(line_[pos_]));
    } else {
      ScanToken();
    }
  }
  // The token at pos_ outside code, or the line's end.
  void ScanToken();
  void ScanCode(unsigned char c);
  void ScanBlockComment(std::size_t from, bool doc);
  void ScanString(unsigned char quote, std::size_t from);
  // Template text from `from` up to "${", the closing backquote or the line end.
  void ScanTemplateText(std::size_t from);
  void ScanSlash();
  // The end of the regular expression whose "/" is at pos_, or npos.
  std::size_t RegexEnd();
  void PushFrame(std::uint32_t entry);
  void PopFrame();
  void OpenBrace();
  void CloseBrace();
  void OpenParen();
  void CloseParen();
  // Whether "-->" at pos_ has only blanks and comments before it on its line.
  bool StartsLine() const;
  void ScanName();
  // The keyword a name is, or none; each language's own copy, which its one
  // caller takes in.
  static const TJsKeyword* FindKeyword(std::string_view name);
  void ScanNumber();
  void ScanOperator(unsigned char c);

  // JSX, in the languages that have it. Whether a "<" at pos_ starts an
  // element (or a fragment).
  bool StartsElement() const requires Language::kJsx;
  // "<" and what follows it: a fragment's "<>", or "<" before a name.
  void OpenElement() requires Language::kJsx;
  // The token at pos_ inside an element, where `entry` says.
  void ScanJsx(std::uint32_t& entry) requires Language::kJsx;
  void ScanJsxName(std::uint32_t& entry) requires Language::kJsx;
  void ScanJsxText() requires Language::kJsx;
  void ScanJsxString(unsigned char quote, std::size_t from) requires Language::kJsx;
  // An expression container's "{", where the frames leave room for one.
  bool OpenContainer() requires Language::kJsx;
  // What follows an element's end: the enclosing element, or code after an operand.
  void EndElement() requires Language::kJsx;
  // The lex that the innermost frame leaves the scan in outside a comment or string.
  TJsLex FrameLex() const;

  // TypeScript, in the languages that have it.
  bool InType() const;
  // The context after an operand: in a type, after a type.
  TJsContext AfterOperand() const;
  unsigned char NextAfterBlanks(std::size_t from) const;
  // `keyword`: the keyword the name is, if any.
  bool ScanTypeName(std::string_view name, std::size_t end, const TJsKeyword* keyword) requires Language::kTypes;
  bool ScanTypeSyntax(unsigned char c) requires Language::kTypes;
  bool TypeArgumentsFollow() const requires Language::kTypes;

  // A "/" from here on found no closing "/" on this line (npos: none did).
  std::size_t regexFailedFrom_ = 0;
  TJsLex lineStartLex_ = TJsLex::Code;
};

}  // namespace varnel
