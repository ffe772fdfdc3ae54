// SPDX-License-Identifier: GPL-3.0-or-later
// Compares the JavaScript scanner's reading of real files with real parsers,
// character by character:
//
//   node js_agreement.mjs [OPTIONS] TOKEN_DUMP LANGUAGE FILE|FOLDER...
//
// LANGUAGE is javascript, jsx, typescript or tsx. Folders are searched for
// the language's files (javascript: .js .mjs .cjs; jsx: .jsx; typescript:
// .ts .mts .cts, declaration files too; tsx: .tsx). The reference is acorn
// (with acorn-jsx for jsx), or the typescript package's parser for typescript
// and tsx; files the parser rejects, and files not in UTF-8, are skipped and
// counted. Every byte of a file is put in one category by each side
// (comment, string, template, regex, number, jsx-tag, jsx-text or other);
// line breaks are left out, since the scanner reads line by line and gives
// them no token.
//
// Options:
//   --modules DIR     the node_modules folder holding acorn, acorn-jsx and
//                     typescript (else node's own resolution)
//   --reference-only  read the files with the parser alone and print its
//                     categories (for a language the scanner lacks)
//   --diff FILE       compare FILE alone and print every difference (with
//                     --reference-only: every piece the parser finds in it)
//   --show N          list at most N files with differences (default 20)
//
// Exits 1 if any category's agreement is below 99.9 %, 2 on bad usage.

import {spawnSync} from "node:child_process";
import fs from "node:fs";
import {createRequire} from "node:module";
import path from "node:path";
import {pathToFileURL} from "node:url";

// The scanner's kinds, by category. A kind not named here is "other".
const VARNEL_CATEGORIES = {
  Comment: "comment",
  DocComment: "comment",
  String: "string",
  JsxString: "string",
  Template: "template",
  Substitution: "template",
  Regex: "regex",
  Number: "number",
  JsxTag: "jsx-tag",
  JsxComponent: "jsx-tag",
  JsxText: "jsx-text",
  JsxReference: "jsx-text",
};

const CATEGORIES = ["other", "comment", "string", "template", "regex", "number", "jsx-tag", "jsx-text"];
const [OTHER, COMMENT, STRING, TEMPLATE, REGEX, NUMBER, JSX_TAG, JSX_TEXT] = CATEGORIES.keys();
// A line break's byte, compared by neither side.
const BREAK = 255;
const THRESHOLD = 99.9;

const EXTENSIONS = {
  javascript: [".js", ".mjs", ".cjs"],
  jsx: [".jsx"],
  typescript: [".ts", ".mts", ".cts"],
  tsx: [".tsx"],
};

function usage(message) {
  if (message) console.error(message);
  console.error("usage: node js_agreement.mjs [--modules DIR] [--reference-only] [--diff FILE] [--show N]");
  console.error("         TOKEN_DUMP javascript|jsx|typescript|tsx FILE|FOLDER...");
  process.exit(2);
}

function parseArguments(argv) {
  const options = {modules: null, referenceOnly: false, diff: null, show: 20, positional: []};
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
    if (a === "--modules") options.modules = value();
    else if (a === "--reference-only") options.referenceOnly = true;
    else if (a === "--diff") options.diff = value();
    else if (a === "--show") options.show = Number(value());
    else if (a.startsWith("--")) usage(`unknown option ${a}`);
    else options.positional.push(a);
  }
  if (options.positional.length < 2 || (options.positional.length < 3 && !options.diff)) usage();
  const [dump, language, ...paths] = options.positional;
  if (!EXTENSIONS[language]) usage(`unknown language ${language}`);
  return {...options, dump, language, paths: options.diff ? [options.diff] : paths};
}

// The files to read: those named, and the language's files under each folder, sorted.
function listFiles(paths, language) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true}).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile() && EXTENSIONS[language].some((e) => entry.name.endsWith(e))) found.push(full);
    }
  };
  for (const p of paths) {
    if (fs.statSync(p).isDirectory()) walk(p);
    else found.push(p);
  }
  return found;
}

// The UTF-8 byte offset of each UTF-16 index of `text`, and of its end.
export function byteOffsets(text) {
  const offsets = new Uint32Array(text.length + 1);
  let byte = 0;
  for (let i = 0; i < text.length; ++i) {
    offsets[i] = byte;
    const c = text.charCodeAt(i);
    // A surrogate pair's four bytes go two to each half: no piece ends between them.
    byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c >= 0xd800 && c < 0xe000 ? 2 : 3;
  }
  offsets[text.length] = byte;
  return offsets;
}

// Where each line starts, breaking at CR LF, a lone CR or a lone LF as the
// scanner does; and the bytes of the breaks themselves marked.
function lineStarts(bytes, categories) {
  const starts = [0];
  for (let i = 0; i < bytes.length; ++i) {
    const b = bytes[i];
    if (b !== 0x0d && b !== 0x0a) continue;
    categories[i] = BREAK;
    if (b === 0x0d && bytes[i + 1] === 0x0a) categories[++i] = BREAK;
    starts.push(i + 1);
  }
  return starts;
}

// Calls `visit` on every node of an ESTree tree.
function walkTree(node, visit) {
  if (Array.isArray(node)) {
    for (const n of node) walkTree(n, visit);
    return;
  }
  if (!node || typeof node.type !== "string") return;
  visit(node);
  for (const key in node) {
    const value = node[key];
    if (value && typeof value === "object" && key !== "loc") walkTree(value, visit);
  }
}

// The reference's pieces of `text` as [start, end, category] in UTF-16
// indices, or null where the parser rejects it. Templates come from the tree,
// since a token alone does not tell a substitution's "}" from a block's.
export function acornPieces(parser, tt, text) {
  for (const sourceType of ["script", "module"]) {
    const pieces = [];
    const onToken = (t) => {
      if (t.type === tt.string) pieces.push([t.start, t.end, STRING]);
      else if (t.type === tt.num) pieces.push([t.start, t.end, NUMBER]);
      else if (t.type === tt.regexp) pieces.push([t.start, t.end, REGEX]);
    };
    const onComment = (block, body, start, end) => pieces.push([start, end, COMMENT]);
    let tree;
    try {
      tree = parser.parse(text, {
        ecmaVersion: "latest",
        sourceType,
        allowHashBang: true,
        // CommonJS files may return from the top level.
        allowReturnOutsideFunction: sourceType === "script",
        onToken,
        onComment,
      });
    } catch (error) {
      if (error instanceof SyntaxError) continue;
      throw error;
    }
    walkTree(tree, (node) => {
      if (node.type === "TemplateLiteral") {
        const quasis = node.quasis;
        pieces.push([node.start, node.start + 1, TEMPLATE], [node.end - 1, node.end, TEMPLATE]);
        quasis.forEach((q, i) => {
          pieces.push([q.start, q.end, TEMPLATE]);
          if (i > 0) pieces.push([q.start - 1, q.start, TEMPLATE]);
          if (i + 1 < quasis.length) pieces.push([q.end, q.end + 2, TEMPLATE]);
        });
      } else if (node.type === "JSXText") {
        pieces.push([node.start, node.end, JSX_TEXT]);
      } else if ((node.type === "JSXOpeningElement" || node.type === "JSXClosingElement") && node.name) {
        pieces.push([node.name.start, node.name.end, JSX_TAG]);
      }
    });
    return {pieces, how: sourceType};
  }
  return null;
}

export function typescriptPieces(ts, text, fileName, language) {
  const SK = ts.SyntaxKind;
  const source = ts.createSourceFile(
    fileName,
    text,
    {languageVersion: ts.ScriptTarget.Latest, jsDocParsingMode: ts.JSDocParsingMode.ParseNone},
    false,
    language === "tsx" ? ts.ScriptKind.TSX : ts.ScriptKind.TS,
  );
  if (source.parseDiagnostics.length) return null;
  const pieces = [];
  const seen = new Set();
  const comment = (range) => {
    if (seen.has(range.pos)) return;
    seen.add(range.pos);
    pieces.push([range.pos, range.end, COMMENT]);
  };
  // The parser passes over a "#!" line as trivia; acorn and the scanner call it a comment.
  if (text.startsWith("#!")) {
    const end = text.search(/[\r\n\u2028\u2029]|$/);
    pieces.push([0, end, COMMENT]);
  }
  const tagName = (node) => pieces.push([node.tagName.getStart(source), node.tagName.end, JSX_TAG]);
  const visit = (node) => {
    const kind = node.kind;
    if (kind >= SK.FirstJSDocNode && kind <= SK.LastJSDocNode) return;
    switch (kind) {
      case SK.StringLiteral:
        pieces.push([node.getStart(source), node.end, STRING]);
        break;
      case SK.NoSubstitutionTemplateLiteral:
      case SK.TemplateHead:
      case SK.TemplateMiddle:
      case SK.TemplateTail:
        pieces.push([node.getStart(source), node.end, TEMPLATE]);
        break;
      case SK.RegularExpressionLiteral:
        pieces.push([node.getStart(source), node.end, REGEX]);
        break;
      case SK.NumericLiteral:
      case SK.BigIntLiteral:
        pieces.push([node.getStart(source), node.end, NUMBER]);
        break;
      // Its text has no trivia: it starts where the token before it ends,
      // and a "//" in it is text.
      case SK.JsxText:
        pieces.push([node.pos, node.end, JSX_TEXT]);
        return;
      case SK.JsxOpeningElement:
      case SK.JsxSelfClosingElement:
      case SK.JsxClosingElement:
        tagName(node);
        break;
    }
    const children = node.getChildren(source);
    if (children.length === 0) {
      // A comment is trivia before some token: on the line the token before
      // it ends ("trailing") or on later ones ("leading").
      for (const r of ts.getLeadingCommentRanges(text, node.pos) || []) comment(r);
      for (const r of ts.getTrailingCommentRanges(text, node.pos) || []) comment(r);
    }
    for (const child of children) visit(child);
  };
  visit(source);
  visit(source.endOfFileToken);
  return {pieces, how: language};
}

function unquotedLength(quoted) {
  let n = 0;
  for (let i = 1; i < quoted.length - 1; ++i) {
    if (quoted[i] === "\\") i += quoted[i + 1] === "x" ? 3 : 1;
    ++n;
  }
  return n;
}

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

// Runs the token dump on the files and fills each one's categories (and its
// kinds, for the messages) from the tokens.
function varnelReading(dump, language, files) {
  const paths = files.map((f) => f.path);
  const run = spawnSync(dump, ["-l", language, ...paths], {maxBuffer: 1 << 30});
  if (run.error) throw run.error;
  if (run.status !== 0) {
    process.stderr.write(run.stderr);
    console.error(`${dump} -l ${language} failed (status ${run.status})`);
    process.exit(2);
  }
  const byPath = new Map(files.map((f) => [f.path, f]));
  let file = files.length === 1 ? files[0] : null;
  const kindIds = new Map();
  const kindNames = [];
  for (const line of run.stdout.toString("latin1").split("\n")) {
    if (!line) continue;
    if (line.startsWith("== ")) {
      file = byPath.get(line.slice(3));
      continue;
    }
    const space = line.indexOf(" ");
    const space2 = line.indexOf(" ", space + 1);
    const kind = line.slice(space + 1, space2);
    if (kind === "LineEnd") continue;
    const colon = line.indexOf(":");
    const lineNo = Number(line.slice(0, colon));
    const column = Number(line.slice(colon + 1, space));
    const quoted = line.slice(space2 + 1);
    const start = file.lines[lineNo - 1] + column - 1;
    const end = start + unquotedLength(quoted);
    if (!file.checked) {
      // The first token of each file checks that both sides count bytes alike.
      file.checked = true;
      if (!unquote(quoted).equals(file.bytes.subarray(start, end))) {
        throw new Error(`${file.path}: token ${line} does not match the file's bytes`);
      }
    }
    let id = kindIds.get(kind);
    if (id === undefined) {
      id = kindNames.length;
      kindIds.set(kind, id);
      kindNames.push(kind);
    }
    const category = CATEGORIES.indexOf(VARNEL_CATEGORIES[kind] ?? "other");
    for (let i = start; i < end; ++i) {
      if (file.mine[i] === BREAK) throw new Error(`${file.path}: token ${line} runs over its line's end`);
      file.mine[i] = category;
      file.kinds[i] = id;
    }
  }
  return kindNames;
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

// Quoted, with the line and paragraph separators and the invisible blanks escaped.
function shown(text) {
  return JSON.stringify(text).replace(/[\u00a0\u2000-\u200f\u2028\u2029\ufeff]/g,
    (c) => "\\u" + c.charCodeAt(0).toString(16).padStart(4, "0"));
}

function excerpt(file, offset) {
  const {lineStart} = place(file, offset);
  let lineEnd = offset;
  while (lineEnd < file.bytes.length && file.reference[lineEnd] !== BREAK) ++lineEnd;
  const from = Math.max(lineStart, offset - 30);
  const to = Math.min(lineEnd, offset + 30);
  const show = (a, b) => shown(file.bytes.subarray(a, b).toString("utf8"));
  return `${from > lineStart ? "..." : ""}${show(from, offset)} | ${show(offset, to)}${to < lineEnd ? "..." : ""}`;
}

function percent(both, reference, mine) {
  const most = Math.max(reference, mine);
  return most === 0 ? null : (100 * both) / most;
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const require = createRequire(options.modules ? path.join(path.resolve(options.modules), "x.js") : import.meta.url);
  const typescript = options.language === "typescript" || options.language === "tsx";
  let read;
  if (typescript) {
    const ts = require("typescript");
    read = (text, file) => typescriptPieces(ts, text, file, options.language);
  } else {
    const acorn = require("acorn");
    const parser = options.language === "jsx" ? acorn.Parser.extend(require("acorn-jsx")()) : acorn.Parser;
    read = (text) => acornPieces(parser, acorn.tokTypes, text);
  }
  const referenceName = typescript ? `typescript ${require("typescript/package.json").version}` :
    `acorn ${require("acorn/package.json").version}` +
    (options.language === "jsx" ? ` with acorn-jsx ${require("acorn-jsx/package.json").version}` : "");

  const files = listFiles(options.paths, options.language);
  const skipped = {"not UTF-8": 0, "rejected by the parser": 0};
  const readAs = {};
  const byExtension = {};
  const decoder = new TextDecoder("utf-8", {fatal: true, ignoreBOM: true});
  const totals = CATEGORIES.map(() => ({reference: 0, mine: 0, both: 0, pieces: 0}));
  const differing = [];
  let compared = 0;

  const finish = (file) => {
    const {reference, mine} = file;
    let first = -1;
    let count = 0;
    for (let i = 0; i < reference.length; ++i) {
      const r = reference[i];
      if (r === BREAK) continue;
      const m = mine[i];
      totals[r].reference++;
      totals[m].mine++;
      if (r === m) totals[r].both++;
      else {
        if (first < 0) first = i;
        ++count;
      }
    }
    if (count) differing.push({path: file.path, first, count, file: differing.length < options.show || options.diff ? file : null});
  };

  const batch = [];
  let batchBytes = 0;
  const flush = () => {
    if (!batch.length) return;
    const kindNames = varnelReading(options.dump, options.language, batch);
    for (const file of batch) {
      file.kindNames = kindNames;
      finish(file);
      // Only the files whose differences are shown keep their bytes.
      if (!differing.length || differing.at(-1).file !== file) file.bytes = file.reference = file.mine = file.kinds = null;
    }
    batch.length = 0;
    batchBytes = 0;
  };

  for (const p of files) {
    const extension = (p.match(/\.d\.[mc]?ts$/) || [path.extname(p) || "(none)"])[0];
    const counts = (byExtension[extension] ??= {found: 0, read: 0});
    counts.found++;
    const bytes = fs.readFileSync(p);
    let text;
    try {
      text = decoder.decode(bytes);
    } catch {
      skipped["not UTF-8"]++;
      continue;
    }
    const result = read(text, p);
    if (!result) {
      skipped["rejected by the parser"]++;
      continue;
    }
    readAs[result.how] = (readAs[result.how] ?? 0) + 1;
    counts.read++;
    const reference = new Uint8Array(bytes.length);
    const lines = lineStarts(bytes, reference);
    const offsets = byteOffsets(text);
    for (const [start, end, category] of result.pieces) {
      totals[category].pieces++;
      for (let i = offsets[start]; i < offsets[end]; ++i) if (reference[i] !== BREAK) reference[i] = category;
    }
    ++compared;
    if (options.referenceOnly) {
      for (const r of reference) if (r !== BREAK) totals[r].reference++;
      if (options.diff) printPieces({bytes, lines, reference}, result.pieces, offsets);
      continue;
    }
    const mine = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; ++i) if (reference[i] === BREAK) mine[i] = BREAK;
    batch.push({path: p, bytes, lines, reference, mine, kinds: new Uint16Array(bytes.length)});
    batchBytes += bytes.length;
    if (batch.length >= 200 || batchBytes > 16e6) flush();
  }
  flush();

  if (options.diff && !compared) {
    console.log(`${options.diff}: skipped (${Object.keys(skipped).find((k) => skipped[k])})`);
    return 2;
  }
  if (options.diff && !options.referenceOnly) return printDiff(differing[0], options.diff);

  const skippedCount = Object.values(skipped).reduce((a, b) => a + b, 0);
  console.log(`${options.language}: ${files.length} files, ${compared} read, ${skippedCount} skipped (` +
    Object.entries(skipped).map(([k, v]) => `${v} ${k}`).join(", ") + ")");
  console.log(`reference: ${referenceName}; read as ` +
    Object.entries(readAs).map(([k, v]) => `${k} ${v}`).join(", "));
  console.log("files by extension, read of found: " +
    Object.entries(byExtension).sort().map(([k, v]) => `${k} ${v.read}/${v.found}`).join(", "));
  console.log("");
  let low = false;
  if (options.referenceOnly) {
    console.log("category        bytes    pieces");
    for (const [c, name] of CATEGORIES.entries()) {
      const t = totals[c];
      console.log(`${name.padEnd(10)} ${String(t.reference).padStart(10)} ${c === OTHER ? "" : String(t.pieces).padStart(9)}`);
    }
    console.log("\n(bytes of UTF-8 in each category as the parser reads them, line breaks left out)");
    return 0;
  }
  console.log("category    reference     varnel       both  agreement");
  for (const [c, name] of CATEGORIES.entries()) {
    const t = totals[c];
    const p = percent(t.both, t.reference, t.mine);
    if (p !== null && p < THRESHOLD) low = true;
    console.log(`${name.padEnd(10)} ${[t.reference, t.mine, t.both].map((n) => String(n).padStart(10)).join(" ")}` +
      `  ${p === null ? "        -" : (p.toFixed(3) + " %").padStart(9)}${p !== null && p < THRESHOLD ? "  <" : ""}`);
  }
  console.log(`\nBytes of UTF-8 (line breaks left out) that the reference, Varnel and both put in each category;` +
    `\nagreement = both / max(reference, varnel), which must be at least ${THRESHOLD} % ("<" marks one below).`);
  console.log(`\n${differing.length} of ${compared} files differ` +
    (differing.length ? `; the first ${Math.min(options.show, differing.length)}, each at its first difference:` : "."));
  for (const d of differing.slice(0, options.show)) {
    const f = d.file;
    const at = place(f, d.first);
    console.log(`${d.path}:${at.line}:${at.column}: reference ${CATEGORIES[f.reference[d.first]]}, ` +
      `varnel ${CATEGORIES[f.mine[d.first]]} (${f.kindNames[f.kinds[d.first]]}); ${d.count} bytes differ`);
    console.log(`    ${excerpt(f, d.first)}`);
  }
  return low ? 1 : 0;
}

// The reference's pieces of one file, in order.
function printPieces(file, pieces, offsets) {
  for (const [start, end, category] of [...pieces].sort((a, b) => a[0] - b[0])) {
    const a = place(file, offsets[start]);
    const text = file.bytes.subarray(offsets[start], offsets[end]).toString("utf8");
    console.log(`${a.line}:${a.column} ${CATEGORIES[category]} ${shown(text)}`);
  }
}

// Every run of bytes where the two sides differ, with the text in it.
function printDiff(difference, name) {
  if (!difference) {
    console.log(`${name}: no differences`);
    return 0;
  }
  const f = difference.file;
  let runs = 0;
  for (let i = difference.first; i < f.reference.length; ) {
    const r = f.reference[i];
    const m = f.mine[i];
    if (r === BREAK || r === m) {
      ++i;
      continue;
    }
    let j = i;
    while (j < f.reference.length && f.reference[j] === r && f.mine[j] === m) ++j;
    const a = place(f, i);
    const text = f.bytes.subarray(i, j).toString("utf8");
    console.log(`${a.line}:${a.column} (${j - i} bytes) reference ${CATEGORIES[r]}, varnel ${CATEGORIES[m]} ` +
      `(${f.kindNames[f.kinds[i]]}): ${shown(text.length > 60 ? text.slice(0, 60) + "..." : text)}`);
    ++runs;
    i = j;
  }
  console.log(`${name}: ${difference.count} bytes differ in ${runs} runs`);
  return 1;
}

// Run, not imported (the readings can be imported to check one against the other).
if (import.meta.url === pathToFileURL(process.argv[1]).href) process.exitCode = main();
