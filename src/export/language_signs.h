// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signs by which a text names its own language, for a file whose name
// says nothing (no extension) and for standard input:
//   - an Emacs mode line, "-*- mode: NAME -*-" or "-*- NAME -*-", on the first
//     line, or on the second after a #! line;
//   - a Vim modeline, "vim: set ft=NAME:" or "vim: ft=NAME" (also after "vi:"
//     or "ex:", with filetype=, syntax= or syn=), in the first or last 5 lines;
//   - a #! line that runs node, deno or bun (directly or through env): javascript;
//     one that runs sh, bash, dash, ksh or zsh: shell;
//   - "<?xml" at the very start, after a UTF-8 byte order mark if any: xml.
// They count in that order. A text that is JavaScript (by its name or its #!
// line) and holds a JSX element is jsx. A mode line names a language by its name or an
// editor's alias of it ("js", "nxml", "svg", "sh"); a name the languages do not hold
// is no sign.

#include <string_view>

#include "scan/scanner_base.h"
#include "text/line_source.h"

namespace varnel {

// The language of `languages` that the signs in `text` name; none when they
// name none.
const TScannerClass* LanguageOfSigns(const TLineSource& text, const TScannerList& languages);

// Whether a JavaScript text holds a JSX element: React code often lives in .js
// files. Only a text with a "<" where an element could stand is read for it.
bool HoldsJsx(const TLineSource& text);

// Those signs in a few words, within 80 columns, for --list-languages.
std::string_view LanguageSignsNote();

}  // namespace varnel
