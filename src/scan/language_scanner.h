// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of the scanner of one language. A language is described by a class
// of constants, in one place (its scanner's header):
//
//   struct TCssLanguage {
//     using Kind = TCssTokenKind;    // the token kinds; LineEnd among them
//     using State = TCssState;       // the line state, a value
//     static constexpr TLanguageInfo kInfo{...};         // names, extensions
//     static constexpr TKindInfo<Kind> kKinds[] = {...};  // every kind, in order
//     static constexpr TRoleKinds<Kind> kRoles{...};
//     static constexpr auto kStateFields = TRangeFields(...);  // range_fields.h
//   };
//
// and its scanner, `class TCSSScanner final : public TLanguageScanner<TCSSScanner,
// TCssLanguage>`, writes only its scanning: StartLine, and Scan, which reads the
// token that starts at pos_ (tokenPos_ := pos_), then sets its kind and moves
// pos_ past it (Emit), changing state_ as it goes.
// The rest of the scanner contract comes from here: the attributes made and
// registered from the kinds' looks, the kind, class and role names, and the
// range state packed by the state's fields.
//
// NextToken and TokenAttribute are defined in the class and final, so that
// the export engine, compiled for the scanner's own type, takes them into its
// loop. The other members are instantiated once, in the scanner's own file
// (`template class TLanguageScanner<TCSSScanner, TCssLanguage>;`), which its
// header declares extern: the files that use a scanner compile no more of it
// than that loop needs, and keep their own code's inlining.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "scan/range_fields.h"
#include "scan/scanner_base.h"
#include "scan/token_attributes.h"

namespace varnel {

// A language's names: its scanner kind's class name ("TCSSScanner"), the name
// users choose it by ("css"), the name people write it with ("CSS"), the file
// name extensions that choose it (blank-separated, without dots), and the
// filter of the file dialogs; and whether a token may be empty (HTML's text
// before a character reference), where the scan's progress is then not
// checked token by token.
struct TLanguageInfo {
  const char* className;
  const char* name;
  const char* title;
  const char* extensions;
  const char* filter;
  bool emptyTokens = false;
};

// A kind of token: its name in token dumps, and how a page shows its tokens:
// the name of its attribute (none for the line's end, which shows nothing),
// the page's class for it (empty: the page writer makes one from the scanner's
// and the attribute's names), the foreground on a light page and on a dark one
// (clNone on a dark page: the light page's serves there too) and the style.
template <class Kind>
struct TKindInfo {
  Kind kind;
  std::string_view name;
  const char* attribute = nullptr;
  const char* styleName = "";
  TColor light = clNone;
  TColor dark = clNone;
  TFontStyles style = 0;
};

// The kinds whose attributes RoleAttribute gives for the roles.
template <class Kind>
struct TRoleKinds {
  Kind comment;
  Kind identifier;
  Kind keyword;
  Kind whitespace;
  Kind symbol;
};

template <class Scanner, class Language>
class TLanguageScanner : public TCustomScanner {
 public:
  using TKind = typename Language::Kind;
  using TState = typename Language::State;
  // Every kind is below this; a token's attribute follows from its kind alone.
  static constexpr std::size_t KindCount = std::size(Language::kKinds);

  TLanguageScanner();

  static const TScannerClass& StaticClass();
  const TScannerClass& ClassType() const final;

  // After the last token, LineEnd stays current without moving.
  void NextToken() final {
    static_cast<Scanner*>(this)->Scan();
    // Every token but the line's end moves on: a scan that did not would loop.
    assert(pos_ > tokenPos_ || tokenKind_ == TKind::LineEnd || Language::kInfo.emptyTokens);
  }
  bool LineDone() const final { return tokenKind_ == TKind::LineEnd; }
  std::string_view TokenView() const final { return line_.substr(tokenPos_, pos_ - tokenPos_); }
  int TokenStart() const final { return static_cast<int>(tokenPos_); }
  int TokenKind() const final { return static_cast<int>(tokenKind_); }
  TKind Kind() const { return tokenKind_; }
  // None for LineEnd. The bound is never reached; it tells GCC 12, which takes
  // the kind for any byte once this is inlined, that the read stays inside.
  TTokenAttributes* TokenAttribute() const final {
    const auto kind = static_cast<std::size_t>(tokenKind_);
    return kind < KindCount ? attributes_[kind] : nullptr;
  }
  TTokenAttributes* RoleAttribute(int role) const final;
  std::string KindName(int kind) const final;

  // The state packed by the language's state fields into the low
  // kOwnRangeBits bits; RestoreRange reads only those bits, and any word
  // restores to some state.
  std::intptr_t RangeState() const final;
  void RestoreRange(std::intptr_t value) final;
  // The same for a caller that knows the scanner's type (a scanner that
  // embeds this one), which takes them in.
  std::uint64_t PackedRange() const { return Language::kStateFields.Pack(state_); }
  void UnpackRange(std::uint64_t bits) { Language::kStateFields.Unpack(bits, state_); }
  void ClearRange() final;
  std::string RangeName(std::intptr_t range) const final;
  // The attribute of a kind's tokens; none for LineEnd.
  TTokenAttributes* AttributeOf(TKind kind) const { return attributes_[static_cast<std::size_t>(kind)]; }

 protected:
  // The byte at `index`, 0 past the line's end.
  unsigned char At(std::size_t index) const {
    return index < line_.size() ? static_cast<unsigned char>(line_[index]) : 0;
  }
  // A token of the kind through `end`.
  void Emit(TKind kind, std::size_t end) {
    tokenKind_ = kind;
    pos_ = end;
  }

  std::string_view line_;
  std::size_t pos_ = 0;
  std::size_t tokenPos_ = 0;
  TKind tokenKind_ = TKind::LineEnd;
  TState state_{};

 private:
  static constexpr bool KindsInOrder() {
    for (std::size_t i = 0; i < KindCount; ++i) {
      if (static_cast<std::size_t>(Language::kKinds[i].kind) != i) return false;
      if ((Language::kKinds[i].kind == TKind::LineEnd) != (Language::kKinds[i].attribute == nullptr)) return false;
    }
    return true;
  }
  static std::unique_ptr<TCustomScanner> Create() { return std::make_unique<Scanner>(); }

  TTokenAttributes* attributes_[KindCount] = {};
};

template <class Scanner, class Language>
TLanguageScanner<Scanner, Language>::TLanguageScanner() {
  static_assert(KindsInOrder(), "kKinds lists every kind in order, and all but LineEnd have an attribute");
  static_assert(Language::kStateFields.Fits(), "the state's fields fit the range state and do not overlap");
  for (const TKindInfo<TKind>& info : Language::kKinds) {
    if (!info.attribute) continue;
    auto attribute = std::make_unique<TTokenAttributes>(info.attribute);
    attribute->SetForeground(info.light);
    attribute->SetDarkForeground(info.dark);
    attribute->SetStyle(info.style);
    attribute->SetStyleName(info.styleName);
    attributes_[static_cast<std::size_t>(info.kind)] = attribute.get();
    RegisterAttribute(std::move(attribute));
  }
  BindAttributeChanges();
  ChangeDefaultFilter(Language::kInfo.filter);
}

template <class Scanner, class Language>
const TScannerClass& TLanguageScanner<Scanner, Language>::StaticClass() {
  static const TScannerClass kind{Language::kInfo.className, &TCustomScanner::StaticClass(), &Create,
                                  Language::kInfo.name,      Language::kInfo.extensions,     Language::kInfo.title};
  return kind;
}

template <class Scanner, class Language>
const TScannerClass& TLanguageScanner<Scanner, Language>::ClassType() const {
  return StaticClass();
}

template <class Scanner, class Language>
TTokenAttributes* TLanguageScanner<Scanner, Language>::RoleAttribute(int role) const {
  const TRoleKinds<TKind>& roles = Language::kRoles;
  switch (role) {
    case RoleComment: return AttributeOf(roles.comment);
    case RoleIdentifier: return AttributeOf(roles.identifier);
    case RoleKeyword: return AttributeOf(roles.keyword);
    case RoleWhitespace: return AttributeOf(roles.whitespace);
    case RoleSymbol: return AttributeOf(roles.symbol);
    default: return nullptr;
  }
}

template <class Scanner, class Language>
std::string TLanguageScanner<Scanner, Language>::KindName(int kind) const {
  if (kind >= 0 && kind < static_cast<int>(KindCount)) return std::string(Language::kKinds[static_cast<std::size_t>(kind)].name);
  return TCustomScanner::KindName(kind);
}

template <class Scanner, class Language>
std::intptr_t TLanguageScanner<Scanner, Language>::RangeState() const {
  return static_cast<std::intptr_t>(PackedRange());
}

template <class Scanner, class Language>
void TLanguageScanner<Scanner, Language>::RestoreRange(std::intptr_t value) {
  UnpackRange(static_cast<std::uint64_t>(value));
}

template <class Scanner, class Language>
void TLanguageScanner<Scanner, Language>::ClearRange() {
  state_ = TState{};
}

template <class Scanner, class Language>
std::string TLanguageScanner<Scanner, Language>::RangeName(std::intptr_t range) const {
  return Language::kStateFields.Name(static_cast<std::uint64_t>(range));
}

}  // namespace varnel
