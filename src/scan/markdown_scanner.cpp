// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/markdown_scanner.h"

#include <cstring>
#include <memory>
#include <vector>

#include "scan/interned_stacks.h"

namespace varnel {
namespace {

// The static_assert keeps every packed Markdown field inside the low kMarkdownStateBits bits, so
// the bits above them stay free for the held language's state.
constexpr std::uint64_t kMarkdownMask = (std::uint64_t{1} << kMarkdownStateBits) - 1;
static_assert((TMarkdownLanguage::kStateFields.UsedBits() & ~kMarkdownMask) == 0);
constexpr int kInternedBit = kMarkdownStateBits;
constexpr int kInnerShift = kMarkdownStateBits + 1;
// With kMarkdownStateBits at 30, kInnerShift is 31 and kInnerLimit is 2^33: an inner state below
// it is stored in place, and any larger value, a negative intptr_t among them, is interned
// instead.
constexpr std::uint64_t kInnerLimit = std::uint64_t{1} << (64 - kInnerShift);

std::unique_ptr<TCustomScanner> CreateMarkdownScanner() { return std::make_unique<TMarkdownScanner>(); }

// The held language whose state the word carries, None for none. An HTML
// block's lines are HTML whatever the word says.
TFenceLanguage HeldLanguage(const TMarkdownState& state) {
  // Fence and FrontMatter blocks take the language stored in the state; a Normal line holds no
  // inner state.
  switch (state.block) {
    case TMarkdownBlock::Normal: return TFenceLanguage::None;
    case TMarkdownBlock::Html: return TFenceLanguage::Html;
    default: return state.language;
  }
}

// Undoes RangeState's packing: with bit 30 clear the field is the inner state itself; set, it is
// an interned id whose stack holds the low and high 32-bit halves, and a stack of any other length
// gives 0.
std::uint64_t InnerOf(std::uint64_t bits) {
  const std::uint64_t field = bits >> kInnerShift;
  if (((bits >> kInternedBit) & 1) == 0) return field;
  const std::vector<std::uint32_t> halves = interned_stacks::Lookup(field);
  return halves.size() == 2 ? std::uint64_t{halves[0]} | std::uint64_t{halves[1]} << 32 : 0;
}

}  // namespace

const TScannerClass& TMarkdownScanner::StaticClass() {
  static const TScannerClass kind{"TMarkdownScanner", &TCustomScanner::StaticClass(), &CreateMarkdownScanner,
                                  "markdown",         "md markdown mdown mkd",        "Markdown"};
  return kind;
}

// inner_ is built before clearedShell_, so this is the Shell scanner's state before it has read
// any line; StartLine compares the Console scanner's state with it.
TMarkdownScanner::TMarkdownScanner() : clearedShell_(inner_.Scanner(TFenceLanguage::Shell).RangeState()) {
  ChangeDefaultFilter(markdown_.DefaultFilterValue());
}

int TMarkdownScanner::AttributeCount() const { return markdown_.AttributeCount() + inner_.AttributeCount(); }

// Attribute indices run through Markdown's first, then the held languages' shifted down by
// Markdown's count; a negative index gives null.
TTokenAttributes* TMarkdownScanner::AttributeAt(int index) const {
  if (index < 0) return nullptr;
  if (index < markdown_.AttributeCount()) return markdown_.AttributeAt(index);
  return inner_.AttributeAt(index - markdown_.AttributeCount());
}

void TMarkdownScanner::CopyFrom(const TPersistent* source) {
  const auto* other = dynamic_cast<const TMarkdownScanner*>(source);
  // A source of another class is left to TCustomScanner::CopyFrom.
  if (!other) {
    TCustomScanner::CopyFrom(source);
    return;
  }
  markdown_.CopyFrom(&other->markdown_);
  inner_.CopyFrom(other->inner_);
  ChangeDefaultFilter(other->DefaultFilterValue());
  SetEnabled(other->Enabled());
}

std::string TMarkdownScanner::KindName(int kind) const {
  if (kind >= 0 && kind < kInnerKinds) return markdown_.KindName(kind);
  // Kinds from kInnerKinds on belong to the held languages in TFenceLanguages' numbering:
  // kInnerKinds + 5 is inner kind 5.
  if (kind >= kInnerKinds && kind < kInnerKinds + TFenceLanguages::KindCount()) {
    return inner_.KindName(kind - kInnerKinds);
  }
  return TCustomScanner::KindName(kind);
}

std::string TMarkdownScanner::RangeName(std::intptr_t range) const {
  const auto bits = static_cast<std::uint64_t>(range);
  std::string name = markdown_.RangeName(static_cast<std::intptr_t>(bits & kMarkdownMask));
  TMarkdownState state;
  TMarkdownLanguage::kStateFields.Unpack(bits & kMarkdownMask, state);
  const TFenceLanguage held = HeldLanguage(state);
  // The held language's name is added only while a block it reads is open, and only when it is not
  // empty.
  if (held != TFenceLanguage::None) {
    const std::string inner = inner_.RangeName(held, InnerOf(bits));
    if (!inner.empty()) name += " (" + inner + ")";
  }
  return name;
}

std::intptr_t TMarkdownScanner::RangeState() const {
  std::uint64_t bits = markdown_.PackedRange();
  const TFenceLanguage held = HeldLanguage(markdown_.State());
  if (held != TFenceLanguage::None) {
    const auto own = static_cast<std::uint64_t>(inner_.Scanner(held).RangeState());
    // Example: an inner state of 2^33 - 1 is shifted in directly; 2^33 does not fit and is
    // interned as the halves {0, 2}.
    if (own < kInnerLimit) {
      bits |= own << kInnerShift;
    } else {
      const std::uint64_t id = interned_stacks::Intern({static_cast<std::uint32_t>(own), static_cast<std::uint32_t>(own >> 32)});
      bits |= std::uint64_t{1} << kInternedBit | id << kInnerShift;
    }
  }
  return static_cast<std::intptr_t>(bits);
}

void TMarkdownScanner::RestoreRange(std::intptr_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  markdown_.UnpackRange(bits & kMarkdownMask);
  // The next line starts with Markdown reading; the held scanner is restored only when the state
  // holds an open block.
  reading_ = TFenceLanguage::None;
  const TFenceLanguage held = HeldLanguage(markdown_.State());
  if (held != TFenceLanguage::None) inner_.Scanner(held).RestoreRange(static_cast<std::intptr_t>(InnerOf(bits)));
}

void TMarkdownScanner::ClearRange() {
  // Only Markdown's state is cleared; a held scanner is cleared when a line opens its block.
  markdown_.ClearRange();
  reading_ = TFenceLanguage::None;
}

void TMarkdownScanner::StartLine(std::string_view line, int lineNumber) {
  // Nothing after a NUL reaches the page, whichever scanner reads the part.
  line = line.substr(0, NulFreeLength(line));
  line_ = line;
  lineNumber_ = lineNumber;
  lineDone_ = false;
  reading_ = TFenceLanguage::None;
  const TMarkdownState& state = markdown_.State();
  // This must be set before markdown_ reads the line, since it decides whether that line gets a
  // prompt; a Console state other than the cleared shell's means the last command was left open.
  markdown_.SetCommandGoesOn(state.block == TMarkdownBlock::Fence && state.language == TFenceLanguage::Console &&
                             inner_.Scanner(TFenceLanguage::Console).RangeState() != clearedShell_);
  markdown_.StartLine(line, lineNumber);
  // The opened block's scanner starts from a cleared state before Settle may hand it the rest of
  // this line.
  if (markdown_.Opened() != TFenceLanguage::None) inner_.Scanner(markdown_.Opened()).ClearRange();
  Settle();
}

void TMarkdownScanner::NextToken() {
  // Tokens come from whichever scanner holds the rest of the line, Markdown until Settle hands
  // over.
  if (lineDone_) return;
  if (reading_ == TFenceLanguage::None) {
    markdown_.NextToken();
    Settle();
  } else {
    inner_.Visit(reading_, [this](auto& scanner) {
      scanner.NextToken();
      SettleInner(scanner);
    });
  }
}

void TMarkdownScanner::Settle() {
  if (!markdown_.LineDone()) {
    tokenPos_ = static_cast<std::size_t>(markdown_.TokenStart());
    tokenEnd_ = markdown_.TokenEnd();
    kind_ = markdown_.TokenKind();
    attribute_ = markdown_.TokenAttribute();
    return;
  }
  const std::size_t start = markdown_.InnerStart();
  // With no inner part, or one no language reads, the line ends with Markdown's tokens.
  if (start == std::string_view::npos || markdown_.LineLanguage() == TFenceLanguage::None) {
    EndLine();
    return;
  }
  reading_ = markdown_.LineLanguage();
  inner_.Visit(reading_, [this, start](auto& scanner) {
    // The inner scanner reads only the part from start on, so its token positions count from
    // there.
    scanner.StartLine(line_.substr(start), lineNumber_);
    SettleInner(scanner);
  });
}

void TMarkdownScanner::EndLine() {
  lineDone_ = true;
  // The LineEnd token is empty and sits at the line's end.
  tokenPos_ = tokenEnd_ = line_.size();
  kind_ = static_cast<int>(TMarkdownTokenKind::LineEnd);
  attribute_ = nullptr;
}

template <class Inner>
void TMarkdownScanner::SettleInner(const Inner& scanner) {
  if (scanner.LineDone()) {
    EndLine();
    return;
  }
  const std::string_view view = scanner.TokenView();
  // The inner token's position in the whole line is found from the pointer difference, which takes
  // its view to lie within line_.
  tokenPos_ = static_cast<std::size_t>(view.data() - line_.data());
  tokenEnd_ = tokenPos_ + view.size();
  kind_ = kInnerKinds + TFenceLanguages::KindBase(reading_) + scanner.TokenKind();
  attribute_ = scanner.TokenAttribute();
}

}  // namespace varnel
