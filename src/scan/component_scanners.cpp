// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/component_scanners.h"

#include <memory>

namespace varnel {
namespace {

// Default-constructs the scanner type and hands it back as a TCustomScanner; each class record
// below holds a pointer to one instantiation of it.
template <class Scanner>
std::unique_ptr<TCustomScanner> Create() {
  return std::make_unique<Scanner>();
}

}  // namespace

// The dialect given here is all that sets this scanner's reading apart from the embedding
// scanner's.
TVueScanner::TVueScanner() : THTMLEmbeddingScanner(TComponentDialect::Vue) {
  ChangeDefaultFilter("Vue Components (*.vue)|*.vue");
}

const TScannerClass& TVueScanner::StaticClass() {
  // A function-local static, built once on first call, so StaticClass and ClassType always return
  // this one record, whose parent is the embedding scanner's.
  static const TScannerClass kind{"TVueScanner", &THTMLEmbeddingScanner::StaticClass(), &Create<TVueScanner>, "vue",
                                  "vue", "Vue"};
  return kind;
}

TSvelteScanner::TSvelteScanner() : THTMLEmbeddingScanner(TComponentDialect::Svelte) {
  ChangeDefaultFilter("Svelte Components (*.svelte)|*.svelte");
}

const TScannerClass& TSvelteScanner::StaticClass() {
  static const TScannerClass kind{"TSvelteScanner", &THTMLEmbeddingScanner::StaticClass(), &Create<TSvelteScanner>,
                                  "svelte", "svelte", "Svelte"};
  return kind;
}

}  // namespace varnel
