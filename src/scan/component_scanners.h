// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The single-file components of two frameworks, read as HTML with the
// languages they embed, always: a .vue file's template, script and style
// blocks, and a .svelte file's markup, script and style. The reading is the
// embedding scanner's, in the framework's dialect (html_embedding_scanner.h).

#include "scan/html_embedding_scanner.h"

namespace varnel {

class TVueScanner final : public THTMLEmbeddingScanner {
 public:
  TVueScanner();
  static const TScannerClass& StaticClass();
  const TScannerClass& ClassType() const override { return StaticClass(); }
};

class TSvelteScanner final : public THTMLEmbeddingScanner {
 public:
  TSvelteScanner();
  static const TScannerClass& StaticClass();
  const TScannerClass& ClassType() const override { return StaticClass(); }
};

}  // namespace varnel
