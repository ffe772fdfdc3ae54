// SPDX-License-Identifier: GPL-3.0-or-later
// A text whose name says nothing of its language names it itself: a #! line,
// an Emacs or Vim mode line, an XML declaration; anything else, and any name
// with an extension, leaves auto where the name puts it.

#include "export/language_signs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "export/scanner_catalogue.h"
#include "text/text_lines.h"

namespace varnel {
namespace {

// The language the signs of `text` name, "" for none.
std::string SignedLanguage(const std::string& text) {
  const TTextLines lines(text, TEncodingChoice::Auto, {});
  const TScannerClass* kind = LanguageOfSigns(lines, Languages());
  return kind ? kind->Language : "";
}

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

TEST(LanguageSigns, TheTextNamesItsLanguage) {
  struct Case {
    std::string text;
    std::string_view language;
  };
  const Case cases[] = {
      // #! lines that run a JavaScript interpreter, directly or through env.
      {"#!/usr/bin/node\nconsole.log(1);\n", "javascript"},
      {"#!/usr/bin/env node\r\nlet a;\r\n", "javascript"},
      {"#!/usr/bin/env -S deno run --allow-net\n", "javascript"},
      {"#! /usr/local/bin/bun --hot", "javascript"},
      {"#!/usr/bin/env NODE_ENV=production node\n", "javascript"},
      {"#!/usr/bin/env -u DEBUG node\n", "javascript"},
      {"#!/usr/bin/env -u node python3\n", ""},
      {"#!/bin/sh\nexec node \"$0\"\n", "shell"},
      // #! lines that run a shell, directly or through env's options.
      {"#!/bin/bash -e\n", "shell"},
      {"#! /bin/ksh\n", "shell"},
      {"#!/usr/bin/env bash\n", "shell"},
      {"#!/usr/bin/env -S bash -eu\n", "shell"},
      {"#!/usr/bin/env -Szsh -f\n", "shell"},
      {"#!/usr/bin/env --split-string=sh -x\n", "shell"},
      {"#!/usr/bin/env -u BASH_ENV dash\n", "shell"},
      {"#!/usr/bin/env -u sh python3\n", ""},
      {"#!/usr/bin/fish\n", ""},
      {"#!/bin/bashful\n", ""},
      {"#!python\n", ""},
      {"#!/usr/bin/env python3\n", ""},
      {"#!/usr/bin/env\n", ""},
      {"// #!/usr/bin/node\n", ""},
      // The XML declaration, only at the very start.
      {"<?xml version=\"1.0\"?>\n<a/>\n", "xml"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>", "xml"},
      {"<?xml\n  version=\"1.0\"?><a/>", "xml"},
      {"\n<?xml version=\"1.0\"?>\n", ""},
      {" <?xml version=\"1.0\"?>\n", ""},
      {"<!-- <?xml version=\"1.0\"?> -->\n", ""},
      // Emacs: the first line, or the second after #!; the mode alone or among settings.
      {"// -*- mode: js; indent-tabs-mode: nil -*-\n", "javascript"},
      {"/* -*- css -*- */\n", "css"},
      {"-*- Mode: JSON -*-\n", "json"},
      {"<!-- -*- nxml-mode -*- -->\n", "xml"},
      {"#!/bin/sh\n# -*- mode: html -*-\n", "html"},
      {"text\n-*- mode: css -*-\n", ""},
      {"-*- coding: utf-8 -*-\n", ""},
      {"-*- mode: css\n", ""},
      // Vim: at the line's start or after a blank, in the first or last 5 lines.
      {"<!-- vim: set ft=xml: -->\n", "xml"},
      {"// vim: ft=javascript ts=2\n", "javascript"},
      {"/* vi:set sw=2 syntax=css: */\n", "css"},
      {"ex: filetype=json\n", "json"},
      {"{{! vim: set ft=html.mustache : }}\n", "html"},
      {"vim: ft=svg\n", "xml"},
      {Lines(20, "x") + "// vim:ts=2:ft=js\n", "javascript"},
      {Lines(20, "x") + "// vim: ft=js\n" + Lines(4, "y"), "javascript"},
      {Lines(4, "x") + "// vim: ft=js\n" + Lines(20, "y"), "javascript"},
      {Lines(5, "x") + "// vim: ft=js\n" + Lines(5, "y"), ""},
      {"novim: ft=xml\n", ""},
      {"vim: set ts=2: ft=xml\n", ""},
      // A name that is no language of ours is no sign: the next one counts.
      {"# -*- mode: python -*-\n", ""},
      {"# vim: set ft=python:\n", ""},
      {"#!/usr/bin/env node\n// -*- mode: coffee -*-\n", "javascript"},
      {"// -*- mode: typescript -*-\n", "typescript"},
      {"// vim: ft=typescriptreact\n", "tsx"},
      {"// -*- rjsx -*-\n", "jsx"},
      {"# -*- mode: sh -*-\n", "shell"},
      {"# -*- shell-script -*-\n", "shell"},
      {"# vim: set ft=zsh:\n", "shell"},
      {"#!/usr/bin/env node\n# vim: ft=bash\n", "shell"},
      // Mode lines come before the #! line and the declaration.
      {"#!/usr/bin/env node\n// vim: ft=json\n", "json"},
      {"<?xml version=\"1.0\"?>\n<!-- vim: ft=html -->\n", "html"},
      // Nothing at all.
      {"", ""},
      {"plain text, a few words\n", ""},
      {"<!DOCTYPE html>\n<p>A page</p>\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SignedLanguage(c.text), c.language);
  }
}

// Only a name that says nothing goes by the text: one with no extension that
// no language claims as a whole name, and standard input; -l always wins.
TEST(LanguageSigns, OnlyANameThatSaysNothingGoesByTheText) {
  const TTextLines xml("<?xml version=\"1.0\"?>\n<a/>\n", TEncodingChoice::Auto, {});
  const TTextLines plain("<p>text</p>\n", TEncodingChoice::Auto, {});
  struct Case {
    std::string_view fileName;
    std::string_view choice;
    bool byText;
    std::string_view language;  // of the XML text
  };
  const Case cases[] = {
      {"-", "auto", true, "xml"},           {"", "auto", true, "xml"},
      {"/usr/bin/feed", "", true, "xml"},   {"dir.d/.hidden", "auto", true, "xml"},
      {"home/.profile", "auto", false, "shell"},
      {"notes.txt", "auto", false, "html"}, {"style.css", "auto", false, "css"},
      {".eslintrc", "auto", false, "json"}, {"-", "html", false, "html"},
      {"feed", "json", false, "json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fileName) + " -l " + std::string(c.choice));
    EXPECT_EQ(TextChoosesLanguage(c.choice, c.fileName), c.byText);
    EXPECT_EQ(std::string_view(ChooseLanguage(c.choice, LanguageForFile(c.fileName, xml)).Language), c.language);
    // Without signs the name decides, as it does without the text.
    EXPECT_EQ(&ChooseLanguage(c.choice, LanguageForFile(c.fileName, plain)), &ChooseLanguage(c.choice, c.fileName));
  }
}

// A JavaScript text, by its name or its #! line, that holds a JSX element is
// jsx; a "<" that compares, or an element in a comment, string or regular
// expression, is none.
TEST(LanguageSigns, JavaScriptWithAnElementIsJsx) {
  struct Case {
    std::string_view fileName;
    std::string text;
    std::string_view language;
  };
  const Case cases[] = {
      {"app.js", "const a = <App />;\n", "jsx"},
      {"app.js", "export default function A() {\n  return (\n    <div>\n", "jsx"},
      {"app.js", "f(x => <>{x}</>);\n", "jsx"},
      {"-", "#!/usr/bin/env node\nrender(<Main/>);\n", "jsx"},
      {"app.mjs", "for (let i=0;i<n;i++) if (a <b) c = d<e> f;\n", "javascript"},
      {"app.js", "// see (<b>)\nconst s = '(<b>)', r = /(<b>)/;\n/* x = <y> */\n", "javascript"},
      {"app.js", "x = `${a}(<b>)`;\n", "javascript"},
      {"app.ts", "const a = <T>(x: T) => x;\n", "typescript"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TTextLines lines(c.text, TEncodingChoice::Auto, {});
    EXPECT_EQ(std::string_view(LanguageForFile(c.fileName, lines).Language), c.language);
  }
  // So the text of a .js file chooses, unless -l does.
  EXPECT_TRUE(TextChoosesLanguage("auto", "app.js"));
  EXPECT_FALSE(TextChoosesLanguage("javascript", "app.js"));
  EXPECT_FALSE(TextChoosesLanguage("auto", "app.ts"));
}

// The list, long extension lists wrapped, and the note each fit 80 columns.
TEST(LanguageSigns, TheLanguageListEndsWithTheSigns) {
  const std::string list = LanguageList();
  const std::string note(LanguageSignsNote());
  ASSERT_GE(list.size(), note.size() + 2);
  EXPECT_EQ(list.substr(list.size() - note.size() - 2), "\n\n" + note);
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace varnel
