// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue of the languages Varnel reads. Each has one entry, in
// scanner_catalogue.cpp: its scanner's module, registered in ScannerRegistry,
// and the export's fast path compiled for that scanner's own type. Everything
// else finds scanners here, by language name or file name, and never names a
// scanner's class.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/scanner_base.h"
#include "text/line_source.h"

namespace varnel {

class TCustomExporter;

// Registers every language's scanner (and fills the tables they read). Safe to
// call more than once and from several threads.
void RegisterScannerModules();

// The registry, every language registered.
const TScannerList& Languages();

// The language named (letter case ignored); none for an unknown name.
const TScannerClass* FindLanguage(std::string_view name);
// The language of a file by its name's extension; html for any other name and
// for standard input ("-").
const TScannerClass& LanguageForFile(std::string_view fileName);
// The same, but a name that says nothing (no extension, and no whole name a
// language claims; standard input) goes by the signs in its text
// (language_signs.h) before it is html; and JavaScript that holds a JSX element
// is jsx.
const TScannerClass& LanguageForFile(std::string_view fileName, const TLineSource& text);
// Whether auto, with `choice`, needs the text of a file of this name: the
// page's head waits for it.
bool TextChoosesLanguage(std::string_view choice, std::string_view fileName);
// The language `choice` names, or for "auto" the one of the file (or
// `automatic`); with `embedded`, WithEmbeddedLanguages of it. An unknown name
// fails with "unknown language "NAME": use auto, html, css, javascript".
const TScannerClass& ChooseLanguage(std::string_view choice, std::string_view fileName, bool embedded = false);
const TScannerClass& ChooseLanguage(std::string_view choice, const TScannerClass& automatic, bool embedded = false);
// The message of that failure.
std::string UnknownLanguageMessage(std::string_view name);

// The kind that reads `language` together with the languages its texts embed
// (html and xml: the CSS of <style>, the JavaScript or JSON of <script>);
// `language` itself when it embeds none.
const TScannerClass& WithEmbeddedLanguages(const TScannerClass& language);

// A new scanner of the language.
std::unique_ptr<TCustomScanner> MakeScanner(const TScannerClass& language);

// Makes `scanner` the exporter's highlighter, through the fast path compiled
// for its type when the catalogue has one.
void UseScanner(TCustomExporter& exporter, TCustomScanner& scanner);

// The names of the files auto reads in `language`, as a file dialog's
// patterns: "*.md" for an extension, a whole name (".bashrc") as it is.
std::vector<std::string> FileNamePatterns(const TScannerClass& language);

// One line per language: its name and the extensions that choose it (a long
// list goes on in lines of its own, indented, within 80 columns), then what a
// name with none goes by, as `varnel --list-languages` prints them.
std::string LanguageList();

}  // namespace varnel
