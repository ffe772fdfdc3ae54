// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/scanner_base.h"

#include <algorithm>

#include "platform/errors.h"

namespace varnel {
namespace {

// Names order letter by letter ignoring case, a blank before any letter and a
// name before every longer name it begins; comparing the ASCII-lower-cased
// bytes does exactly that.
std::string SortKey(std::string_view name) {
  // Lower-cases only ASCII A to Z and leaves every other byte as it is, so "CSS" and "Css" give
  // the same key "css".
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return key;
}

// Compares bytes as unsigned, so a byte of 0x80 or above sorts after every ASCII byte; with signed
// chars it would sort before them.
bool KeyLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// Matches TNotifyEvent's plain function signature; the context is the scanner that
// BindAttributeChanges passed in.
void AttributeChanged(void* context, TPersistent* sender) {
  static_cast<TCustomScanner*>(context)->HandleAttributeChange(sender);
}

}  // namespace

bool TScannerClass::InheritsFrom(const TScannerClass* other) const {
  // The walk starts at this kind itself, so every kind inherits from itself. It stops at the first
  // null Parent.
  for (const TScannerClass* kind = this; kind; kind = kind->Parent) {
    if (kind == other) return true;
  }
  return false;
}

const TScannerClass& TCustomScanner::StaticClass() {
  // The base kind has no parent, no Create function and no Language, so FindLanguage and
  // LanguageForFile never return it.
  static const TScannerClass kind{"TCustomScanner", nullptr, nullptr};
  return kind;
}

TCustomScanner::TCustomScanner() : changeSubscribers_(this) {}

TCustomScanner::~TCustomScanner() { ReleaseAttributes(); }

int TCustomScanner::AttributeCount() const { return static_cast<int>(attributeList_.size()); }

TTokenAttributes* TCustomScanner::AttributeAt(int index) const {
  if (index < 0 || index >= AttributeCount()) return nullptr;
  return attributeList_[static_cast<size_t>(index)].attribute.get();
}

TCharSet TCustomScanner::IdentifierCharSet() const {
  TCharSet set;
  // Every byte from 33 up counts as part of an identifier. The blank and the control bytes 0 to 32
  // do not.
  for (size_t c = 33; c < 256; ++c) set.set(c);
  return set;
}

void TCustomScanner::CopyFrom(const TPersistent* source) {
  const auto* scanner = dynamic_cast<const TCustomScanner*>(source);
  if (!scanner) {
    TPersistent::CopyFrom(source);
    return;
  }
  // Each attribute of this scanner takes the values of the first source attribute with exactly the
  // same name. An attribute with no such match keeps its values.
  for (int i = 0; i < AttributeCount(); ++i) {
    TTokenAttributes* mine = AttributeAt(i);
    for (int j = 0; j < scanner->AttributeCount(); ++j) {
      TTokenAttributes* theirs = scanner->AttributeAt(j);
      if (theirs->Name() == mine->Name()) {
        mine->CopyFrom(theirs);
        break;
      }
    }
  }
  // Runs even when no attribute matched. SetEnabled notifies only when the value actually changes.
  ChangeDefaultFilter(scanner->DefaultFilterValue());
  SetEnabled(scanner->Enabled());
}

void TCustomScanner::RegisterAttribute(std::unique_ptr<TTokenAttributes> attribute) {
  std::string key = SortKey(attribute->Name());
  // Binary search over the keys, which stay sorted. For example, "Keyword" (key "keyword") goes
  // after "identifier" and before "string".
  auto place = std::lower_bound(attributeList_.begin(), attributeList_.end(), key,
                                [](const Entry& entry, const std::string& k) { return KeyLess(entry.key, k); });
  // "String" registered after "string" gives an equal key, so the call throws before anything is
  // inserted.
  if (place != attributeList_.end() && place->key == key) {
    throw EStringListError("String list does not allow duplicates");
  }
  attributeList_.insert(place, Entry{std::move(key), std::move(attribute)});
}

void TCustomScanner::BindAttributeChanges() {
  for (int i = AttributeCount() - 1; i >= 0; --i) {
    TTokenAttributes* attribute = AttributeAt(i);
    // Every attribute gets the same handler, with this scanner as its context.
    attribute->SetChangeHandler(TNotifyEvent{&AttributeChanged, this});
    attribute->RecordInitialValues();
  }
}

void TCustomScanner::HandleAttributeChange(TPersistent* sender) {
  if (loading_) return;
  // The sender is set first so that subscribers called by NotifyAll can read it. It is nullptr for
  // a scanner-wide change such as SetEnabled or AfterLoading.
  changeSubscribers_.SetCurrentSender(sender);
  changeSubscribers_.NotifyAll();
}

void TCustomScanner::SubscribeToChanges(TNotifyEvent subscriber) { changeSubscribers_.AddEntry(subscriber); }

void TCustomScanner::UnsubscribeFromChanges(TNotifyEvent subscriber) {
  changeSubscribers_.RemoveEntry(subscriber);
}

void TCustomScanner::ReleaseAttributes() {
  while (!attributeList_.empty()) attributeList_.pop_back();
}

void TCustomScanner::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  HandleAttributeChange(nullptr);
}

void TCustomScanner::AfterLoading() {
  loading_ = false;
  HandleAttributeChange(nullptr);
}

void TScannerList::Add(const TScannerClass& kind) {
  // Kinds are compared by address: adding one twice keeps it once, at its first position.
  if (std::find(kinds_.begin(), kinds_.end(), &kind) == kinds_.end()) kinds_.push_back(&kind);
}

const TScannerClass* TScannerList::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return kinds_[static_cast<size_t>(index)];
}

const TScannerClass* TScannerList::FindLanguage(std::string_view name) const {
  const std::string key = SortKey(name);
  for (const TScannerClass* kind : kinds_) {
    // A kind with an empty Language is skipped. The key is lower-cased, but Language is compared
    // exactly as it is stored.
    if (*kind->Language && key == kind->Language) return kind;
  }
  return nullptr;
}

std::string_view FileExtension(std::string_view fileName) {
  // When the name has no '/', npos + 1 wraps to 0 and the whole name is used. For example,
  // "src/a.tar.gz" gives the base "a.tar.gz" and the extension "gz".
  const std::string_view base = fileName.substr(fileName.find_last_of('/') + 1);
  const size_t dot = base.find_last_of('.');
  // A name that only starts with a dot (".profile") has no extension.
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : base.substr(dot + 1);
}

const TScannerClass* TScannerList::LanguageForFile(std::string_view fileName) const {
  const std::string extension = SortKey(FileExtension(fileName));
  // For "src/Makefile.AM", extension is "am" and wholeName is "makefile.am".
  const std::string wholeName = SortKey(fileName.substr(fileName.find_last_of('/') + 1));
  for (const TScannerClass* kind : kinds_) {
    if (!*kind->Language) continue;
    std::string_view listed = kind->Extensions;
    while (!listed.empty()) {
      const size_t blank = listed.find(' ');
      const std::string_view entry = listed.substr(0, blank);
      // An entry starting with a dot is matched against the whole name, any other entry against
      // the extension. An empty extension never matches. The first kind in list order that matches
      // wins.
      if (entry[0] == '.' ? entry == wholeName : !extension.empty() && entry == extension) return kind;
      listed = blank == std::string_view::npos ? std::string_view() : listed.substr(blank + 1);
    }
  }
  return nullptr;
}

std::string TScannerList::LanguageNames() const {
  std::string names;
  for (const TScannerClass* kind : kinds_) {
    if (!*kind->Language) continue;
    if (!names.empty()) names += ", ";
    names += kind->Language;
  }
  return names;
}

TScannerList& ScannerRegistry() {
  static TScannerList registry;
  return registry;
}

}  // namespace varnel
