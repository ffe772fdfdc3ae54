// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the tokens of each line of the given files, for writing and reviewing
// golden token files:
//   varnel_token_dump [--embedded] [-l LANGUAGE] FILE...
// Each file is scanned as one document, from a fresh state, in the language
// given or else the one auto chooses (by its name, or by its text where the
// name says nothing); with --embedded, together with the languages that one
// embeds (CSS, JavaScript and JSON inside HTML and SVG).

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "export/scanner_catalogue.h"
#include "text/text_lines.h"
#include "token_trace.h"

int main(int argc, char** argv) {
  int first = 1;
  std::string language = "auto";
  bool embedded = false;
  for (;;) {
    const std::string option = first < argc ? argv[first] : "";
    if (option == "--embedded") {
      embedded = true;
      ++first;
    } else if (option == "-l" && first + 1 < argc) {
      language = argv[first + 1];
      first += 2;
    } else {
      break;
    }
  }
  if (first >= argc) {
    std::cerr << "usage: " << argv[0] << " [--embedded] [-l LANGUAGE] FILE...\n";
    return 2;
  }
  if (language != "auto" && !varnel::FindLanguage(language)) {
    std::cerr << varnel::UnknownLanguageMessage(language) << '\n';
    return 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << argv[i] << ": cannot open\n";
      status = 1;
      continue;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const varnel::TTextLines lines(text, varnel::TEncodingChoice::Auto, {});
    const varnel::TScannerClass& chosen = varnel::ChooseLanguage(language, varnel::LanguageForFile(argv[i], lines));
    const auto scanner = varnel::MakeScanner(embedded ? varnel::WithEmbeddedLanguages(chosen) : chosen);
    if (argc - first > 1) std::cout << "== " << argv[i] << '\n';
    std::cout << varnel::trace::TraceTokens(*scanner, varnel::trace::SplitLines(text));
  }
  return status;
}
