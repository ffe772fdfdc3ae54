// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/scanner_catalogue.h"

#include <mutex>

#include "export/fixed_runs.h"
#include "export/language_signs.h"
#include "platform/errors.h"
#include "scan/component_scanners.h"
#include "scan/css_scanner.h"
#include "scan/html_embedding_scanner.h"
#include "scan/html_scanner.h"
#include "scan/js_scanner.h"
#include "scan/json_scanner.h"
#include "scan/markdown_scanner.h"
#include "scan/shell_scanner.h"
#include "scan/xml_embedding_scanner.h"
#include "scan/xml_scanner.h"
#include "scan/yaml_scanner.h"

namespace varnel {
namespace {

// One row of kCatalogue: how a language's scanner class is reached, how it is registered, and how
// it is handed to an exporter under its own type.
struct TCatalogueEntry {
  // Returns the scanner class; UseScanner and WithEmbeddedLanguages compare the address it
  // returns, so class identity, not a name, picks the entry.
  const TScannerClass& (*kind)();
  // What registers the kind, where more than adding it to ScannerRegistry.
  void (*registerModule)();
  void (*useTyped)(TCustomExporter&, TCustomScanner&);
  // The kind that also reads the languages this one's texts embed, if any.
  const TScannerClass& (*embedding)() = nullptr;
};

// A static_cast, so the scanner must really be of class Scanner; UseScanner makes sure of it by
// matching ClassType against the entry's kind before calling.
template <class Scanner>
void UseTyped(TCustomExporter& exporter, TCustomScanner& scanner) {
  exporter.SetTypedHighlighter(static_cast<Scanner&>(scanner));
}

// Both hooks default to null: with no registerModule, RegisterScannerModules adds the class to the
// registry itself; with no embedding, WithEmbeddedLanguages returns the kind unchanged.
template <class Scanner>
constexpr TCatalogueEntry Entry(void (*registerModule)() = nullptr, const TScannerClass& (*embedding)() = nullptr) {
  return {&Scanner::StaticClass, registerModule, &UseTyped<Scanner>, embedding};
}

// The first entry is the language of every file no other claims.
constexpr TCatalogueEntry kCatalogue[] = {
    Entry<THTMLScanner>(&RegisterHtmlScannerModule, &THTMLEmbeddingScanner::StaticClass),
    Entry<TCSSScanner>(),
    Entry<TJSScanner>(),
    Entry<TJSXScanner>(),
    Entry<TTSScanner>(),
    Entry<TTSXScanner>(),
    Entry<TJSONScanner>(),
    Entry<THTMLEmbeddingScanner>(&RegisterHtmlEmbeddingScannerModule),
    Entry<TXMLScanner>(nullptr, &TXMLEmbeddingScanner::StaticClass),
    Entry<TXMLEmbeddingScanner>(),
    Entry<TMarkdownScanner>(),
    Entry<TYAMLScanner>(),
    Entry<TShellScanner>(),
    Entry<TSCSSScanner>(),
    Entry<TLessScanner>(),
    Entry<TVueScanner>(),
    Entry<TSvelteScanner>(),
};

}  // namespace

// call_once runs the registration once even when several threads call at the same moment, and
// makes the later callers wait until it has finished. An entry with a registerModule is not also
// added by kind: that function takes the place of the Add call.
void RegisterScannerModules() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const TCatalogueEntry& entry : kCatalogue) {
      if (entry.registerModule) {
        entry.registerModule();
      } else {
        ScannerRegistry().Add(entry.kind());
      }
    }
  });
}

// Registers first, so every lookup below sees all languages however early it is called.
const TScannerList& Languages() {
  RegisterScannerModules();
  return ScannerRegistry();
}

const TScannerClass* FindLanguage(std::string_view name) { return Languages().FindLanguage(name); }

namespace {

// Standard input has no name.
std::string_view NameOf(std::string_view fileName) { return fileName == "-" ? std::string_view() : fileName; }

// An empty choice and the exact word "auto" (letter case counts here) both mean choose
// automatically.
bool IsAuto(std::string_view choice) { return choice.empty() || choice == "auto"; }

// No extension, and no whole name a language claims: the text may tell.
bool NameSaysNothing(std::string_view fileName) {
  // Both tests are needed: a name without an extension may still be claimed whole by a language,
  // and then the text is not consulted.
  return FileExtension(fileName).empty() && !Languages().LanguageForFile(NameOf(fileName));
}

}  // namespace

// Falls back to the first catalogue entry when no language claims the name, which includes "-",
// since NameOf turns it into an empty name.
const TScannerClass& LanguageForFile(std::string_view fileName) {
  const TScannerClass* kind = Languages().LanguageForFile(NameOf(fileName));
  return kind ? *kind : kCatalogue[0].kind();
}

// For example, "app.js" gives TJSScanner by its name, and if HoldsJsx finds a JSX element the
// result is TJSXScanner. A name that says nothing goes by LanguageOfSigns, and when that finds
// nothing, by the first entry.
const TScannerClass& LanguageForFile(std::string_view fileName, const TLineSource& text) {
  const TScannerClass* kind = NameSaysNothing(fileName) ? LanguageOfSigns(text, Languages()) : &LanguageForFile(fileName);
  if (!kind) return kCatalogue[0].kind();
  if (kind == &TJSScanner::StaticClass() && HoldsJsx(text)) return TJSXScanner::StaticClass();
  return *kind;
}

// True only in the two cases where the text can change the answer of the name-only
// LanguageForFile: a name that says nothing, and a JavaScript name that may turn out to be JSX. An
// explicit choice never needs the text.
bool TextChoosesLanguage(std::string_view choice, std::string_view fileName) {
  return IsAuto(choice) && (NameSaysNothing(fileName) || &LanguageForFile(fileName) == &TJSScanner::StaticClass());
}

const TScannerClass& ChooseLanguage(std::string_view choice, std::string_view fileName, bool embedded) {
  return ChooseLanguage(choice, LanguageForFile(fileName), embedded);
}

// An explicit name overrides `automatic`, and an unknown one throws before any embedding is looked
// at.
const TScannerClass& ChooseLanguage(std::string_view choice, const TScannerClass& automatic, bool embedded) {
  const TScannerClass* kind = &automatic;
  if (!IsAuto(choice)) {
    kind = FindLanguage(choice);
    if (!kind) throw Exception(UnknownLanguageMessage(choice));
  }
  return embedded ? WithEmbeddedLanguages(*kind) : *kind;
}

std::string UnknownLanguageMessage(std::string_view name) {
  return "unknown language \"" + std::string(name) + "\": use auto, " + Languages().LanguageNames();
}

// A linear search by class identity. An embedding kind has no embedding of its own, so passing one
// in returns it unchanged.
const TScannerClass& WithEmbeddedLanguages(const TScannerClass& language) {
  for (const TCatalogueEntry& entry : kCatalogue) {
    if (&entry.kind() == &language && entry.embedding) return entry.embedding();
  }
  return language;
}

std::unique_ptr<TCustomScanner> MakeScanner(const TScannerClass& language) { return language.Create(); }

// A class that is not in the catalogue still works, through SetHighlighter and the base type.
void UseScanner(TCustomExporter& exporter, TCustomScanner& scanner) {
  for (const TCatalogueEntry& entry : kCatalogue) {
    if (&scanner.ClassType() == &entry.kind()) {
      entry.useTyped(exporter, scanner);
      return;
    }
  }
  exporter.SetHighlighter(&scanner);
}

namespace {

// Each file name the kind's extensions name, with its dot: ".md", ".bashrc".
template <class F>
void ForEachFileName(const TScannerClass& kind, F&& f) {
  // Walks the space-separated list one word at a time. A word without a leading dot is an
  // extension and gets a dot; a word starting with a dot is a whole name, passed with `whole`
  // true. For example, "md .bashrc" gives (".md", false), then (".bashrc", true).
  std::string_view extensions = kind.Extensions;
  while (!extensions.empty()) {
    const size_t blank = extensions.find(' ');
    // A whole file name is listed with its own leading dot.
    std::string name(extensions[0] != '.' ? "." : "");
    name += extensions.substr(0, blank);
    f(name, extensions[0] == '.');
    extensions = blank == std::string_view::npos ? std::string_view() : extensions.substr(blank + 1);
  }
}

}  // namespace

std::vector<std::string> FileNamePatterns(const TScannerClass& language) {
  std::vector<std::string> patterns;
  ForEachFileName(language, [&](const std::string& name, bool whole) {
    std::string pattern(whole ? "" : "*");
    pattern += name;
    patterns.push_back(std::move(pattern));
  });
  return patterns;
}

// Each line starts with the language's name padded to column 12, or followed by two spaces when
// the name is longer: "css" becomes "css" plus 9 spaces. File names follow, one space apart.
std::string LanguageList() {
  constexpr size_t kIndent = 12;
  constexpr size_t kColumns = 80;
  std::string list;
  const TScannerList& languages = Languages();
  for (int i = 0; i < languages.Count(); ++i) {
    const TScannerClass& kind = *languages.At(i);
    // A kind with an empty Language name is left out of the list.
    if (!*kind.Language) continue;
    std::string line = kind.Language;
    line.resize(std::max<size_t>(line.size() + 2, kIndent), ' ');
    bool first = true;
    ForEachFileName(kind, [&](const std::string& name, bool) {
      // A name that would pass column 80 starts a new line of 12 spaces. The first name is always
      // kept on the name's line.
      if (!first && line.size() + 1 + name.size() > kColumns) {
        // A long list goes on under itself, within the terminal's width.
        list += line + '\n';
        line.assign(kIndent, ' ');
      } else if (!first) {
        line += ' ';
      }
      line += name;
      first = false;
    });
    // The first catalogue entry is the fallback for any unclaimed name, so its line says so.
    if (&kind == &kCatalogue[0].kind()) line += ", and every other file";
    list += line + '\n';
  }
  return list + '\n' + std::string(LanguageSignsNote());
}

}  // namespace varnel
