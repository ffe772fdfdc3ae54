// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/persistent.h"

#include <string>

#include "platform/errors.h"

namespace varnel {

void TPersistent::CopyFrom(const TPersistent* source) {
  // A null source is named "nil"; every call throws EConvertError, so a class that copies must
  // override this.
  const std::string from = source ? std::string(source->ClassName()) : "nil";
  throw EConvertError("Cannot assign a " + from + " to a " + std::string(ClassName()));
}

}  // namespace varnel
