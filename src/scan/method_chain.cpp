// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/method_chain.h"

namespace varnel {

void TMethodChain::AddEntry(TNotifyEvent entry) { entries_.push_back(entry); }

void TMethodChain::RemoveEntry(TNotifyEvent entry) {
  // Going from the end, an erase at i leaves the indices still to be checked unchanged.
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i] == entry) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TMethodChain::NotifyAll() {
  for (size_t index = 0; index < entries_.size();) {
    // The entry is copied and the index advanced before the call, so an entry that adds or removes
    // subscribers does not leave a dangling reference.
    const TNotifyEvent entry = entries_[index++];
    try {
      CallEntry(entry);
    } catch (...) {
      HandleEntryError(std::current_exception());
    }
  }
}

void TMethodChain::SetErrorHandler(TErrorHandler handler, void* context) {
  errorHandler_ = handler;
  errorContext_ = context;
}

void TMethodChain::HandleEntryError(std::exception_ptr error) {
  if (!errorHandler_) std::rethrow_exception(error);
  errorHandler_(errorContext_, error);
}

}  // namespace varnel
