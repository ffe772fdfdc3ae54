// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/in_process_clipboard.h"

#include <cassert>

#include "platform/errors.h"

namespace varnel {

void TInProcessClipboard::Open() {
  // Opening twice without Close fails, as does any Open while unreachable.
  if (unreachable_ || open_) throw Exception("Cannot open clipboard");
  open_ = true;
}

void TInProcessClipboard::Close() { open_ = false; }

void TInProcessClipboard::Clear() {
  assert(open_);
  formats_.clear();
}

void TInProcessClipboard::SetData(TClipFormat format, TClipBytes bytes) {
  assert(open_);
  // The refusal comes before the store, so data set earlier stays as it was.
  if (refusesData_) throw Exception("The clipboard refused the data");
  // Setting a format again replaces its earlier bytes.
  formats_[format] = std::move(bytes);
}

// Neither query needs the clipboard open; while unreachable, stored data is kept but reported as
// absent.
bool TInProcessClipboard::HasFormat(TClipFormat format) {
  return !unreachable_ && formats_.count(format) != 0;
}

TClipBytes TInProcessClipboard::GetData(TClipFormat format) {
  if (unreachable_) return nullptr;
  auto it = formats_.find(format);
  return it == formats_.end() ? nullptr : it->second;
}

}  // namespace varnel
