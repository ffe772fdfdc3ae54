// SPDX-License-Identifier: GPL-3.0-or-later
// Scanning throughput of each language's scanner over corpus files, line by
// line as the export engine's fast path drives it (calls bound to the
// scanner's own type), reading every token through the no-copy TokenView.
// The corpus directory is $VARNEL_CORPUS_DIR, else the one configured at build time.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench_corpus.h"
#include "export/scanner_catalogue.h"
#include "scan/component_scanners.h"
#include "scan/css_scanner.h"
#include "scan/html_embedding_scanner.h"
#include "scan/html_scanner.h"
#include "scan/js_scanner.h"
#include "scan/json_scanner.h"
#include "scan/markdown_scanner.h"
#include "scan/shell_scanner.h"
#include "scan/xml_scanner.h"
#include "scan/yaml_scanner.h"

namespace {

using varnel::bench::CorpusPath;

// Views of the lines of `text`, split at CR LF, CR or LF.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

template <class Scanner>
void ScanText(benchmark::State& state, const std::string& text) {
  const std::vector<std::string_view> lines = SplitLines(text);

  varnel::RegisterScannerModules();
  Scanner scanner;
  std::size_t tokens = 0;
  for (auto _ : state) {
    scanner.ClearRange();
    int number = 0;
    for (std::string_view line : lines) {
      for (scanner.StartLine(line, ++number); !scanner.LineDone(); scanner.NextToken()) {
        benchmark::DoNotOptimize(scanner.TokenView());
        benchmark::DoNotOptimize(scanner.TokenAttribute());
        ++tokens;
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

template <class Scanner>
void Scan(benchmark::State& state, const char* file) {
  const auto read = varnel::bench::ReadCorpusFile(file);
  if (!read) {
    state.SkipWithError(("cannot open " + CorpusPath(file)).c_str());
    return;
  }
  ScanText<Scanner>(state, *read);
}

void ScanFile(benchmark::State& state, const char* file) { Scan<varnel::THTMLScanner>(state, file); }
void ScanCss(benchmark::State& state, const char* file) { Scan<varnel::TCSSScanner>(state, file); }
void ScanJs(benchmark::State& state, const char* file) { Scan<varnel::TJSScanner>(state, file); }
void ScanJson(benchmark::State& state, const char* file) { Scan<varnel::TJSONScanner>(state, file); }
void ScanXml(benchmark::State& state, const char* file) { Scan<varnel::TXMLScanner>(state, file); }
void ScanYaml(benchmark::State& state, const char* file) { Scan<varnel::TYAMLScanner>(state, file); }
void ScanTs(benchmark::State& state, const char* file) { Scan<varnel::TTSScanner>(state, file); }
void ScanTsx(benchmark::State& state, const char* file) { Scan<varnel::TTSXScanner>(state, file); }
void ScanJsx(benchmark::State& state, const char* file) { Scan<varnel::TJSXScanner>(state, file); }
void ScanMarkdown(benchmark::State& state, const char* file) { Scan<varnel::TMarkdownScanner>(state, file); }
void ScanShell(benchmark::State& state, const char* file) { Scan<varnel::TShellScanner>(state, file); }
void ScanScss(benchmark::State& state, const char* file) { Scan<varnel::TSCSSScanner>(state, file); }
void ScanLess(benchmark::State& state, const char* file) { Scan<varnel::TLessScanner>(state, file); }

// One line of "a=/[" repeated to `bytes`: each "/" could start a regular
// expression that no "/" on the line ends. Linear time keeps MB/s flat as the
// line grows tenfold.
void ScanJsBrokenLine(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += "a=/[";
  ScanText<varnel::TJSScanner>(state, text + "\n");
}
// HTML with its <style> and <script> contents read in their languages.
void ScanEmbedded(benchmark::State& state, const char* file) { Scan<varnel::THTMLEmbeddingScanner>(state, file); }
// Component files, always read with the languages inside them.
void ScanVue(benchmark::State& state, const char* file) { Scan<varnel::TVueScanner>(state, file); }
void ScanSvelte(benchmark::State& state, const char* file) { Scan<varnel::TSvelteScanner>(state, file); }

BENCHMARK_CAPTURE(ScanFile, html_source_4MB, "large-whatwg-html-source-2010.html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanFile, prose_3MB, "prose-war-and-peace-cp1252.txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanCss, css_bootstrap, "style-bootstrap-4.6.1.css")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanJs, js_jquery, "script-jquery-3.6.1.js")->Unit(benchmark::kMillisecond);
// Not in the corpus: bench/json.sh fetches the file and writes its indented copy.
BENCHMARK_CAPTURE(ScanJson, json_compat_data, "browser-compat-data.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanJson, json_compat_data_indented, "browser-compat-data-indented.json")
    ->Unit(benchmark::kMillisecond);
// Not in the corpus: bench/xml.sh copies Debian's shared MIME database there.
BENCHMARK_CAPTURE(ScanXml, xml_mime_database, "freedesktop.org.xml")->Unit(benchmark::kMillisecond);
// Not in the corpus: bench/yaml.sh copies them there from npm packages.
BENCHMARK_CAPTURE(ScanYaml, yaml_icon_families, "icon-families.yml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanYaml, yaml_openapi, "openapi.yaml")->Unit(benchmark::kMillisecond);
// Not in the corpus: bench/typescript.sh copies them there from npm packages.
BENCHMARK_CAPTURE(ScanTs, ts_lib_dom, "lib.dom.d.ts")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanTsx, tsx_components, "components.tsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanJsx, jsx_components, "components.jsx")->Unit(benchmark::kMillisecond);
// Not in the corpus: bench/markdown.sh joins Node.js's API documents there.
BENCHMARK_CAPTURE(ScanMarkdown, markdown_node_api, "node-api-docs.md")->Unit(benchmark::kMillisecond);
// Not in the corpus: bench/shell.sh joins the system's shell scripts there.
BENCHMARK_CAPTURE(ScanShell, shell_scripts, "shell-scripts.sh")->Unit(benchmark::kMillisecond);
// Not in the corpus: bench/scss.sh and bench/less.sh join npm packages' style sheets there.
BENCHMARK_CAPTURE(ScanScss, scss_frameworks, "frameworks.scss")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanLess, less_themes, "themes.less")->Unit(benchmark::kMillisecond);
BENCHMARK(ScanJsBrokenLine)->Arg(320 << 10)->Arg(3200 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanEmbedded, html_source_4MB, "large-whatwg-html-source-2010.html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanEmbedded, html_aria_medium, "medium-w3c-html-aria-index.html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanFile, html_aria_medium, "medium-w3c-html-aria-index.html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanVue, vue_components, "components.vue")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanSvelte, svelte_components, "components.svelte")->Unit(benchmark::kMillisecond);

}  // namespace
