// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/token_attributes.h"

namespace varnel {

TTokenAttributes::TTokenAttributes(std::string name) : name_(std::move(name)) {}

void TTokenAttributes::SetBackground(TColor value) {
  // Returning on an equal value keeps the change handler from firing when nothing changed.
  if (background_ == value) return;
  background_ = value;
  NotifyChanged();
}

void TTokenAttributes::SetForeground(TColor value) {
  if (foreground_ == value) return;
  foreground_ = value;
  NotifyChanged();
}

void TTokenAttributes::SetStyle(TFontStyles value) {
  if (style_ == value) return;
  style_ = value;
  NotifyChanged();
}

void TTokenAttributes::CopyFrom(const TPersistent* source) {
  // Any source that is not an attribute, null included, goes to the base class's copy.
  const auto* attributes = dynamic_cast<const TTokenAttributes*>(source);
  if (!attributes) {
    TPersistent::CopyFrom(source);
    return;
  }
  // The name is copied without notice; only colour and style changes reach the handler.
  name_ = attributes->name_;
  CopyColoursAndStyle(*attributes);
}

void TTokenAttributes::CopyColoursAndStyle(const TTokenAttributes& source) {
  // Gathering the changes lets the handler run once however many of the three values differ.
  bool changed = false;
  if (background_ != source.background_) {
    background_ = source.background_;
    changed = true;
  }
  if (foreground_ != source.foreground_) {
    foreground_ = source.foreground_;
    changed = true;
  }
  if (style_ != source.style_) {
    style_ = source.style_;
    changed = true;
  }
  if (changed) NotifyChanged();
}

// Sets the baseline the Stored tests compare against; before any call the baselines are 0.
void TTokenAttributes::RecordInitialValues() {
  initialForeground_ = foreground_;
  initialBackground_ = background_;
  initialStyle_ = style_;
}

void TTokenAttributes::NotifyChanged() {
  if (changeHandler_) changeHandler_(this);
}

}  // namespace varnel
