// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scanner contract: a scanner takes one line at a time, splits it into
// consecutive tokens and reports each token's text, position, kind and
// attribute, carrying an opaque range state from one line to the next.
//
// Callers drive it as: ClearRange (or RestoreRange with the state stored for
// the line above); StartLine; then, while LineDone is false, read the token and
// call NextToken. RangeState, taken when LineDone is true, resumes the next line.
//
// The range state is one 64-bit word, a value: equal states and equal text give
// equal tokens, so the editor and the export on several threads can rescan any
// line from the state stored for it. A scanner keeps its own state in the low
// 48 bits (kOwnRangeBits), leaving the top 16 free, so that a scanner that hands
// part of a text to another language (CSS inside an HTML page) can carry which
// language is active there and that language's own state beside its own.

#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/method_chain.h"
#include "scan/token_attributes.h"

namespace varnel {

using TCharSet = std::bitset<256>;

// Role indexes for RoleAttribute.
inline constexpr int RoleComment = 0;
inline constexpr int RoleIdentifier = 1;
inline constexpr int RoleKeyword = 2;
inline constexpr int RoleWhitespace = 4;
inline constexpr int RoleSymbol = 5;

class TCustomScanner;

static_assert(sizeof(std::intptr_t) == 8, "a range state is one 64-bit word");
// The bits of a range state a scanner may use for its own state.
inline constexpr int kOwnRangeBits = 48;

// A scanner kind: its class name, the kind it derives from, and how to make one;
// for a language users can choose, its name ("css"), the file name extensions
// that choose it by themselves, blank-separated without dots (an entry with a
// dot, ".babelrc", is a whole file name), and the name people write it with ("CSS").
struct TScannerClass {
  const char* Name;
  const TScannerClass* Parent;
  std::unique_ptr<TCustomScanner> (*Create)();
  const char* Language = "";
  const char* Extensions = "";
  const char* Title = "";

  bool InheritsFrom(const TScannerClass* other) const;
};

class TCustomScanner : public TPersistent {
 public:
  TCustomScanner();
  ~TCustomScanner() override;

  static const TScannerClass& StaticClass();
  virtual const TScannerClass& ClassType() const { return StaticClass(); }
  std::string_view ClassName() const override { return ClassType().Name; }

  // Attribute list, in ascending order of Name.
  virtual int AttributeCount() const;
  // None when the index is outside the list.
  virtual TTokenAttributes* AttributeAt(int index) const;
  virtual TTokenAttributes* RoleAttribute(int role) const = 0;
  virtual std::string DefaultFilterValue() const { return defaultFilter_; }
  virtual TCharSet IdentifierCharSet() const;
  virtual std::string SampleText() const { return {}; }
  virtual bool DefaultFilterStored() const { return true; }
  virtual void ChangeDefaultFilter(const std::string& filter) { defaultFilter_ = filter; }
  virtual bool LineDone() const = 0;
  virtual std::intptr_t RangeState() const { return 0; }
  // A fresh copy of the current token's characters.
  virtual std::string TokenText() const { return std::string(TokenView()); }
  // The current token's characters in the caller's line, without a copy; valid
  // while the line is.
  virtual std::string_view TokenView() const = 0;
  virtual TTokenAttributes* TokenAttribute() const = 0;
  virtual int TokenKind() const = 0;
  virtual int TokenStart() const = 0;
  virtual void NextToken() = 0;
  // The name of a token kind and of a range state, for token dumps and test
  // messages; a number where the scanner gives none.
  virtual std::string KindName(int kind) const { return "Kind" + std::to_string(kind); }
  virtual std::string RangeName(std::intptr_t range) const { return "Range" + std::to_string(range); }
  // Makes `line` current and reads its first token. The scanner may keep a view
  // of the text: the caller keeps it alive and unchanged until the next StartLine.
  virtual void StartLine(std::string_view line, int lineNumber) = 0;
  virtual void RestoreRange(std::intptr_t) {}
  virtual void ClearRange() {}

  // Copies attributes (matched by exact name), default filter and Enabled
  // from another scanner.
  void CopyFrom(const TPersistent* source) override;

  // Adds the attribute under its name and takes ownership. A name equal to a
  // registered one, letter case ignored, fails with "String list does not allow
  // duplicates" and leaves the list as it was (the attribute is destroyed).
  void RegisterAttribute(std::unique_ptr<TTokenAttributes> attribute);
  // Routes every attribute's changes to HandleAttributeChange and records the
  // present values as the initial ones.
  void BindAttributeChanges();
  void HandleAttributeChange(TPersistent* sender);
  void SubscribeToChanges(TNotifyEvent subscriber);
  void UnsubscribeFromChanges(TNotifyEvent subscriber);
  void ReleaseAttributes();

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);


  // Loading from stored settings: changes made meanwhile notify nobody;
  // AfterLoading ends the state and notifies once with no sender.
  void BeginLoading() { loading_ = true; }
  bool Loading() const { return loading_; }
  void AfterLoading();

 private:
  struct Entry {
    std::string key;  // the name lower-cased, for ordering
    std::unique_ptr<TTokenAttributes> attribute;
  };
  std::vector<Entry> attributeList_;
  TNotifyEventChain changeSubscribers_;
  bool enabled_ = true;
  bool loading_ = false;
  std::string defaultFilter_;
};

// The kinds of scanner the program knows, in the order they were added.
class TScannerList {
 public:
  // Adds a kind unless it is there already.
  void Add(const TScannerClass& kind);
  int Count() const { return static_cast<int>(kinds_.size()); }
  const TScannerClass* At(int index) const;
  // The kind whose language has this name, letter case ignored; none for an
  // unknown name or one no kind has.
  const TScannerClass* FindLanguage(std::string_view name) const;
  // The kind that lists the extension or the whole name of a file of this
  // name (letter case ignored); none for a name no kind claims.
  const TScannerClass* LanguageForFile(std::string_view fileName) const;
  // The languages' names, separated by ", ".
  std::string LanguageNames() const;

 private:
  std::vector<const TScannerClass*> kinds_;
};

TScannerList& ScannerRegistry();

// The extension of a file name's last part, without its dot; empty when it
// has none (".profile" has none).
std::string_view FileExtension(std::string_view fileName);

// The length of `line` up to its first NUL: nothing after one reaches the page.
// Lines are short and many: a word at a time here (a word holds a zero byte
// exactly when (w - 0x01..01) & ~w & 0x80..80 is not zero) costs less than a
// call to memchr for each.
inline std::size_t NulFreeLength(std::string_view line) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const auto holdsZero = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + at, sizeof word);
    return ((word - kOnes) & ~word & kHighs) != 0;
  };
  std::size_t i = 0;
  if (line.size() >= 8) {
    while (i + 8 <= line.size() && !holdsZero(i)) i += 8;
    // The last bytes as the line's last word, overlapping what was read.
    if (i + 8 > line.size() && (i == line.size() || !holdsZero(line.size() - 8))) return line.size();
  }
  while (i < line.size() && line[i] != '\0') ++i;
  return i;
}

}  // namespace varnel
