// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clipboard.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace varnel {
namespace {

// The name at index i of RegisteredNames has the id kFirstRegisteredFormat + i.
constexpr TClipFormat kFirstRegisteredFormat = 0xC000;

std::vector<std::string>& RegisteredNames() {
  static std::vector<std::string> names;
  return names;
}

// Writers made on several threads at once register their formats together.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Folds only ASCII A to Z, by adding 32; every other byte must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

// The search and the append happen under one lock, so two threads registering the same name get
// one id. Names are only ever appended, so an id once given never changes.
TClipFormat RegisterClipboardFormat(std::string_view name) {
  const std::lock_guard lock(RegistryMutex());
  auto& names = RegisteredNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameNameIgnoringCase(names[i], name)) return kFirstRegisteredFormat + static_cast<TClipFormat>(i);
  }
  names.emplace_back(name);
  return kFirstRegisteredFormat + static_cast<TClipFormat>(names.size() - 1);
}

std::string ClipboardFormatName(TClipFormat format) {
  const std::lock_guard lock(RegistryMutex());
  const auto& names = RegisteredNames();
  // An id below the first registered one, or past the last name, gives an empty string.
  if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= names.size()) return {};
  return names[format - kFirstRegisteredFormat];
}

void ReplaceClipboard(TClipboard& clipboard, TClipFormat format, TClipBytes bytes) {
  // The opener closes the clipboard again even when Clear or SetData throws.
  TClipboardOpener open(clipboard);
  clipboard.Clear();
  clipboard.SetData(format, std::move(bytes));
}

}  // namespace varnel
