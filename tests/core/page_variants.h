// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every way the page writer can shape a page: fragment or page, classes or
// inline styles, each scheme, with and without line numbers.

#include <string>
#include <vector>

#include "export/html_exporter.h"

namespace varnel::testing {

struct TPageVariant {
  bool fragment = false;
  bool inlineStyles = false;
  TPageScheme scheme = TPageScheme::Light;
  bool lineNumbers = false;

  std::string Name() const {
    static constexpr const char* kSchemes[] = {"light", "dark", "auto"};
    return std::string(fragment ? "fragment" : "page") + (inlineStyles ? "_inline" : "_classes") + "_" +
           kSchemes[static_cast<int>(scheme)] + (lineNumbers ? "_numbered" : "");
  }
  // A fragment is ASCII only, as --fragment makes it.
  void ApplyTo(TExporterHTML& writer) const {
    writer.SetCreateHTMLFragment(fragment);
    writer.SetAsciiOnly(fragment);
    writer.SetInlineStyles(inlineStyles);
    writer.SetScheme(scheme);
    writer.SetLineNumbers(lineNumbers);
  }
};

inline std::vector<TPageVariant> AllPageVariants() {
  std::vector<TPageVariant> variants;
  for (const bool fragment : {false, true}) {
    for (const bool inlineStyles : {false, true}) {
      for (const TPageScheme scheme : {TPageScheme::Light, TPageScheme::Dark, TPageScheme::Auto}) {
        for (const bool lineNumbers : {false, true}) variants.push_back({fragment, inlineStyles, scheme, lineNumbers});
      }
    }
  }
  return variants;
}

}  // namespace varnel::testing
