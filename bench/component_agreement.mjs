// SPDX-License-Identifier: GPL-3.0-or-later
// Compares the Vue and Svelte readings with the frameworks' own compilers'
// parsers, character by character:
//
//   node component_agreement.mjs [--modules DIR] [--diff FILE] [--show N] TOKEN_DUMP FILE|FOLDER...
//
// Folders are searched for .vue and .svelte files. Files a compiler reports
// errors in, and files not in UTF-8, are skipped and counted. Each side puts
// every character in one category: script (a <script> block's content), style
// (a <style> block's content), expression (an expression of the template: the
// inside of Vue's {{ }} and of a directive's value, Svelte's {...}, a block's
// expressions, an attribute's {...}) or markup (the rest). The compilers give
// the blocks' and the expressions' ranges: @vue/compiler-sfc's descriptor and
// template AST, svelte/compiler's modern AST. The scanner's side: its
// JavaScript-family tokens between a <script> tag and its end tag are script,
// elsewhere expression; its CSS tokens in a <style> block are style, and in a
// style attribute markup (a static attribute to both compilers). Blanks and
// line breaks are compared by neither side.
//
// Options:
//   --modules DIR  the node_modules folder holding the compilers
//   --diff FILE    compare FILE alone and print every differing run
//   --show N       list at most N files with differences (default 20)
//
// Exits 1 if any category's agreement is below 99 %, 2 on bad usage.

import {spawnSync} from "node:child_process";
import fs from "node:fs";
import {createRequire} from "node:module";
import path from "node:path";

const CATEGORIES = ["markup", "script", "style", "expression"];
const [MARKUP, SCRIPT, STYLE, EXPRESSION] = CATEGORIES.keys();
const UNCOMPARED = 255;
const THRESHOLD = 99;

function usage(message) {
  if (message) console.error(message);
  console.error("usage: node component_agreement.mjs [--modules DIR] [--diff FILE] [--show N] TOKEN_DUMP FILE|FOLDER...");
  process.exit(2);
}

function parseArguments(argv) {
  const options = {modules: null, diff: null, show: 20, positional: []};
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
    if (a === "--modules") options.modules = value();
    else if (a === "--diff") options.diff = value();
    else if (a === "--show") options.show = Number(value());
    else if (a.startsWith("--")) usage(`unknown option ${a}`);
    else options.positional.push(a);
  }
  const [dump, ...paths] = options.positional;
  if (!dump || (!paths.length && !options.diff)) usage();
  return {...options, dump, paths: options.diff ? [options.diff] : paths};
}

const isComponent = (name) => /\.(vue|svelte)$/.test(name);

function listFiles(paths) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true}).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile() && isComponent(entry.name)) found.push(full);
    }
  };
  for (const p of paths) {
    if (fs.statSync(p).isDirectory()) walk(p);
    else found.push(p);
  }
  return found;
}

// The UTF-8 byte offset of each UTF-16 index of `text`, and of its end.
function byteOffsets(text) {
  const offsets = new Uint32Array(text.length + 1);
  let byte = 0;
  for (let i = 0; i < text.length; ++i) {
    offsets[i] = byte;
    const c = text.charCodeAt(i);
    byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c >= 0xd800 && c < 0xe000 ? 2 : 3;
  }
  offsets[text.length] = byte;
  return offsets;
}

// Where each line starts, breaking at CR LF, a lone CR or a lone LF as the scanner does.
function lineStarts(bytes) {
  const starts = [0];
  for (let i = 0; i < bytes.length; ++i) {
    const b = bytes[i];
    if (b !== 0x0d && b !== 0x0a) continue;
    if (b === 0x0d && bytes[i + 1] === 0x0a) ++i;
    starts.push(i + 1);
  }
  return starts;
}

const uncompared = (b) => b === 0x20 || b === 0x09 || b === 0x0a || b === 0x0d;

// Vue: the descriptor's blocks, and in the template's AST each
// interpolation's and each directive's expression (and a dynamic argument).
function vuePieces(compiler, text) {
  const {descriptor, errors} = compiler.parse(text, {sourceMap: false, ignoreEmpty: false});
  if (errors.length) return null;
  const pieces = [];
  const block = (b, category) => b && pieces.push([b.loc.start.offset, b.loc.end.offset, category]);
  block(descriptor.script, SCRIPT);
  block(descriptor.scriptSetup, SCRIPT);
  for (const style of descriptor.styles) block(style, STYLE);
  const expression = (node) => {
    if (node && node.loc && node.loc.source.length) pieces.push([node.loc.start.offset, node.loc.end.offset, EXPRESSION]);
  };
  const visit = (node) => {
    if (!node) return;
    if (node.type === 5) expression(node.content);  // an interpolation
    for (const prop of node.props ?? []) {
      if (prop.type !== 7) continue;  // a directive
      expression(prop.exp);
      if (prop.arg && !prop.arg.isStatic) expression(prop.arg);
    }
    for (const child of node.children ?? []) visit(child);
  };
  if (descriptor.template && descriptor.template.ast && !descriptor.template.lang) visit(descriptor.template.ast);
  return pieces;
}

// Svelte: the scripts' and the style sheet's contents, and every JavaScript
// node the template holds (a tag's, a block's, an attribute's or a
// directive's expression, an each block's context).
const SVELTE_NODES = new Set(["Root", "Fragment", "Text", "Comment", "RegularElement", "Component", "SlotElement",
  "TitleElement", "SvelteBody", "SvelteComponent", "SvelteDocument", "SvelteElement", "SvelteFragment",
  "SvelteBoundary", "SvelteHead", "SvelteOptions", "SvelteSelf", "SvelteWindow", "Attribute", "SpreadAttribute",
  "AnimateDirective", "BindDirective", "ClassDirective", "LetDirective", "OnDirective", "StyleDirective",
  "TransitionDirective", "UseDirective", "AttachTag", "ExpressionTag", "HtmlTag", "ConstTag", "DebugTag", "RenderTag",
  "IfBlock", "EachBlock", "AwaitBlock", "KeyBlock", "SnippetBlock"]);
function sveltePieces(compiler, text) {
  let ast;
  try {
    ast = compiler.parse(text, {modern: true});
  } catch {
    return null;
  }
  const pieces = [];
  for (const script of [ast.instance, ast.module]) {
    if (script) pieces.push([script.content.start, script.content.end, SCRIPT]);
  }
  if (ast.css) pieces.push([ast.css.content.start, ast.css.content.end, STYLE]);
  const visit = (node, inTemplate) => {
    if (Array.isArray(node)) {
      for (const n of node) visit(n, inTemplate);
      return;
    }
    if (!node || typeof node !== "object") return;
    if (typeof node.type === "string" && !SVELTE_NODES.has(node.type)) {
      if (inTemplate && Number.isInteger(node.start) && node.end > node.start) pieces.push([node.start, node.end, EXPRESSION]);
      return;
    }
    // "{...rest}": the spread is JavaScript too, inside the braces.
    if (node.type === "SpreadAttribute") {
      pieces.push([node.start + 1, node.end - 1, EXPRESSION]);
      return;
    }
    // "bind:value" stands for "bind:value={value}": its name is no expression written.
    if (typeof node.type === "string" && node.type.endsWith("Directive")) {
      const equals = text.indexOf("=", node.start);
      if (equals < 0 || equals >= node.end) return;
    }
    for (const [key, value] of Object.entries(node)) {
      if (key === "metadata" || key === "parent") continue;
      if (value && typeof value === "object") visit(value, true);
    }
  };
  visit(ast.fragment, true);
  visit(ast.options?.attributes ?? [], true);
  return pieces;
}

// "\"", "\\", "\t", "\r", "\n" and "\xHH" in the dump's quoted text, one byte each.
function unquote(quoted) {
  const out = [];
  for (let i = 1; i < quoted.length - 1; ++i) {
    const c = quoted[i];
    if (c !== "\\") {
      out.push(c.charCodeAt(0));
      continue;
    }
    const n = quoted[++i];
    if (n === "x") {
      out.push(parseInt(quoted.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      out.push({t: 9, r: 13, n: 10}[n] ?? n.charCodeAt(0));
    }
  }
  return Buffer.from(out);
}

const CODE_PREFIXES = ["JSON", "JSX", "TSX", "JS", "TS"];

// Runs the token dump on the files and fills each one's categories from the tokens.
function varnelReading(dump, files) {
  const run = spawnSync(dump, files.map((f) => f.path), {maxBuffer: 1 << 30});
  if (run.error) throw run.error;
  if (run.status !== 0) {
    process.stderr.write(run.stderr);
    console.error(`${dump} failed (status ${run.status})`);
    process.exit(2);
  }
  const byPath = new Map(files.map((f) => [f.path, f]));
  let file = files.length === 1 ? files[0] : null;
  let block = MARKUP;  // inside a <script> (SCRIPT) or <style> (STYLE) block
  for (const line of run.stdout.toString("latin1").split("\n")) {
    if (!line) continue;
    if (line.startsWith("== ")) {
      file = byPath.get(line.slice(3));
      block = MARKUP;
      continue;
    }
    const space = line.indexOf(" ");
    const space2 = line.indexOf(" ", space + 1);
    const kind = line.slice(space + 1, space2);
    if (kind === "LineEnd") continue;
    const colon = line.indexOf(":");
    const lineNo = Number(line.slice(0, colon));
    const column = Number(line.slice(colon + 1, space));
    const text = unquote(line.slice(space2 + 1));
    const start = file.lines[lineNo - 1] + column - 1;
    if (!text.equals(file.bytes.subarray(start, start + text.length))) {
      throw new Error(`${file.path}: token ${line} does not match the file's bytes`);
    }
    if (kind === "ReservedWord") {
      const name = text.toString("latin1").toLowerCase();
      if (name === "script") block = SCRIPT;
      else if (name === "style") block = STYLE;
      else if (name === "/script" || name === "/style") block = MARKUP;
    }
    let category = MARKUP;
    if (CODE_PREFIXES.some((p) => kind.startsWith(p) && kind.length > p.length && /[A-Z]/.test(kind[p.length]))) {
      category = block === SCRIPT ? SCRIPT : EXPRESSION;
    } else if (kind.startsWith("CSS")) {
      category = block === STYLE ? STYLE : MARKUP;
    } else if (kind === "Text" && block !== MARKUP) {
      category = block;  // a block in a language read as plain text
    }
    for (let i = start; i < start + text.length; ++i) {
      file.mine[i] = category;
      file.kinds[i] = kind;
    }
  }
}

function place(file, offset) {
  let lo = 0;
  let hi = file.lines.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (file.lines[mid] <= offset) lo = mid;
    else hi = mid - 1;
  }
  return {line: lo + 1, column: offset - file.lines[lo] + 1, lineStart: file.lines[lo]};
}

function excerpt(file, offset) {
  const {lineStart} = place(file, offset);
  let lineEnd = offset;
  while (lineEnd < file.bytes.length && file.bytes[lineEnd] !== 0x0a && file.bytes[lineEnd] !== 0x0d) ++lineEnd;
  const from = Math.max(lineStart, offset - 30);
  const to = Math.min(lineEnd, offset + 30);
  const show = (a, b) => JSON.stringify(file.bytes.subarray(a, b).toString("utf8"));
  return `${from > lineStart ? "..." : ""}${show(from, offset)} | ${show(offset, to)}${to < lineEnd ? "..." : ""}`;
}

function describe(file, at) {
  const {line, column} = place(file, at);
  return `${line}:${column} compiler ${CATEGORIES[file.reference[at]]}, scanner ${CATEGORIES[file.mine[at]]} ` +
    `(${file.kinds[at] ?? "no token"}): ${excerpt(file, at)}`;
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const require = createRequire(options.modules ? path.join(path.resolve(options.modules), "x.js") : import.meta.url);
  const vue = require("@vue/compiler-sfc");
  const svelte = require("svelte/compiler");
  const files = listFiles(options.paths);
  const skipped = {"not UTF-8": 0, "with errors to the compiler": 0};
  const decoder = new TextDecoder("utf-8", {fatal: true, ignoreBOM: true});
  const totals = {};
  const differing = [];
  const counts = {vue: 0, svelte: 0};
  let bytesCompared = 0;
  const totalsOf = (language) =>
    (totals[language] ??= CATEGORIES.map(() => ({reference: 0, mine: 0, both: 0})));

  const finish = (file) => {
    let first = -1;
    let count = 0;
    const t = totalsOf(file.language);
    for (let i = 0; i < file.reference.length; ++i) {
      const r = file.reference[i];
      if (r === UNCOMPARED) continue;
      const m = file.mine[i];
      t[r].reference++;
      t[m].mine++;
      if (r === m) {
        t[r].both++;
      } else {
        if (first < 0) first = i;
        ++count;
      }
    }
    if (count) differing.push({path: file.path, count, first: describe(file, first), file: options.diff ? file : null});
  };

  const batch = [];
  const flush = () => {
    if (!batch.length) return;
    varnelReading(options.dump, batch);
    for (const file of batch) finish(file);
    batch.length = 0;
  };

  for (const p of files) {
    const bytes = fs.readFileSync(p);
    let text;
    try {
      text = decoder.decode(bytes);
    } catch {
      skipped["not UTF-8"]++;
      continue;
    }
    const language = p.endsWith(".vue") ? "vue" : "svelte";
    const pieces = language === "vue" ? vuePieces(vue, text) : sveltePieces(svelte, text);
    if (!pieces) {
      skipped["with errors to the compiler"]++;
      continue;
    }
    const reference = new Uint8Array(bytes.length);
    const offsets = byteOffsets(text);
    // Blocks first, expressions over them.
    pieces.sort((a, b) => (a[2] === EXPRESSION) - (b[2] === EXPRESSION));
    for (const [start, end, category] of pieces) {
      for (let i = offsets[start]; i < offsets[end]; ++i) reference[i] = category;
    }
    for (let i = 0; i < bytes.length; ++i) if (uncompared(bytes[i])) reference[i] = UNCOMPARED;
    counts[language]++;
    bytesCompared += bytes.length;
    batch.push({path: p, language, bytes, lines: lineStarts(bytes), reference, mine: new Uint8Array(bytes.length), kinds: []});
    if (batch.length >= 200) flush();
  }
  flush();

  console.log(`reference: @vue/compiler-sfc ${require("@vue/compiler-sfc/package.json").version}, ` +
    `svelte ${require("svelte/package.json").version}`);
  console.log(`${files.length} files found, ${counts.vue} .vue and ${counts.svelte} .svelte compared ` +
    `(${bytesCompared} bytes); skipped: ` + Object.entries(skipped).map(([why, n]) => `${n} ${why}`).join(", "));
  let status = 0;
  for (const language of Object.keys(totals)) {
    console.log(`${language}: category  compiler chars  scanner chars   agreeing   agreement`);
    for (const c of [SCRIPT, STYLE, EXPRESSION, MARKUP]) {
      const t = totals[language][c];
      const most = Math.max(t.reference, t.mine);
      const percent = most === 0 ? null : (100 * t.both) / most;
      if (percent !== null && percent < THRESHOLD) status = 1;
      console.log(`  ${CATEGORIES[c].padEnd(10)} ${String(t.reference).padStart(14)} ${String(t.mine).padStart(14)} ` +
        `${String(t.both).padStart(10)}   ${percent === null ? "-" : percent.toFixed(3) + " %"}`);
    }
  }
  differing.sort((a, b) => b.count - a.count);
  if (differing.length) console.log(`${differing.length} files differ; ${options.diff ? "every run" : "the first difference of the most different"}:`);
  for (const d of differing.slice(0, options.diff ? differing.length : options.show)) {
    console.log(`  ${d.path}: ${d.count} characters`);
    if (!d.file) {
      console.log(`    ${d.first}`);
      continue;
    }
    const {reference, mine} = d.file;
    for (let i = 0; i < reference.length; ++i) {
      if (reference[i] === UNCOMPARED || reference[i] === mine[i]) continue;
      console.log(`    ${describe(d.file, i)}`);
      while (i + 1 < reference.length && (reference[i + 1] === UNCOMPARED || reference[i + 1] !== mine[i + 1])) ++i;
    }
  }
  process.exit(status);
}

main();
