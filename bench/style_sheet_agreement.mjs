// SPDX-License-Identifier: GPL-3.0-or-later
// Compares the SCSS or Less scanner's reading of real files with the npm
// postcss-scss or postcss-less parser's, character by character:
//
//   node style_sheet_agreement.mjs --language scss|less [--modules DIR] [--diff FILE] [--show N] TOKEN_DUMP FILE|FOLDER...
//
// Folders are searched for .scss (or .less) files. Files the parser rejects,
// and files not in UTF-8, are skipped and counted.
// The parser's categories: its comment nodes are comments (anywhere); inside
// declaration values and at-rule parameters, postcss-value-parser's string
// nodes are strings (quotes included), its words that read as a number with
// an optional unit are numbers, and its comment nodes comments. Those ranges
// and the comments are compared; the rest (selectors, names) is not, nor are
// blanks, nor the inside of an interpolation ("#{...}", "@{name}"), which the
// value parser does not read. Elsewhere (selectors, names) only comments are
// compared: a character there is "other" to the parser, and to the scanner
// unless it reads a string or a number (an attribute selector's value, a
// keyframe's percentage), where it is not compared.
//
// Exits 1 if any category's agreement is below 99 %, 2 on bad usage.

import {spawnSync} from "node:child_process";
import fs from "node:fs";
import {createRequire} from "node:module";
import path from "node:path";

const CATEGORIES = ["other", "comment", "string", "number"];
const [OTHER, COMMENT, STRING, NUMBER] = CATEGORIES.keys();
const UNCOMPARED = 255;
// Outside values and comments.
const OUTSIDE = 254;
const THRESHOLD = 99;
const VARNEL_CATEGORIES = {Comment: COMMENT, String: STRING, Number: NUMBER};

function usage(message) {
  if (message) console.error(message);
  console.error(
    "usage: node style_sheet_agreement.mjs --language scss|less [--modules DIR] [--diff FILE] [--show N] TOKEN_DUMP FILE|FOLDER...");
  process.exit(2);
}

function parseArguments(argv) {
  const options = {language: null, modules: null, diff: null, show: 20, positional: []};
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => (i + 1 < argv.length ? argv[++i] : usage(`${a} needs a value`));
    if (a === "--language") options.language = value();
    else if (a === "--modules") options.modules = value();
    else if (a === "--diff") options.diff = value();
    else if (a === "--show") options.show = Number(value());
    else if (a.startsWith("--")) usage(`unknown option ${a}`);
    else options.positional.push(a);
  }
  if (options.language !== "scss" && options.language !== "less") usage("--language scss or less");
  const [dump, ...paths] = options.positional;
  if (!dump || (!paths.length && !options.diff)) usage();
  return {...options, dump, paths: options.diff ? [options.diff] : paths};
}

function listFiles(paths, extension) {
  const out = [];
  const walk = (p) => {
    const stat = fs.statSync(p);
    if (stat.isDirectory()) {
      for (const name of fs.readdirSync(p).sort()) walk(path.join(p, name));
    } else if (stat.isFile() && p.endsWith(extension)) {
      out.push(p);
    }
  };
  for (const p of paths) walk(p);
  return out;
}

function lineStarts(bytes) {
  const starts = [0];
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 0x0a || (bytes[i] === 0x0d && bytes[i + 1] !== 0x0a)) starts.push(i + 1);
  }
  return starts;
}

// The byte offset of each UTF-16 index of the text, and one past its end.
function byteOffsets(text) {
  const offsets = new Uint32Array(text.length + 1);
  let b = 0;
  for (let i = 0; i < text.length; ++i) {
    offsets[i] = b;
    const c = text.charCodeAt(i);
    if (c < 0x80) b += 1;
    else if (c < 0x800) b += 2;
    else if (c >= 0xd800 && c < 0xdc00) {
      offsets[++i] = b + 2;
      b += 4;
    } else b += 3;
  }
  offsets[text.length] = b;
  return offsets;
}

// The text index of a postcss position (line and column from 1, UTF-16).
function indexOf(textLines, position) {
  return textLines[position.line - 1] + position.column - 1;
}

// [start, end, category] pieces of the parser's reading, in text indices.
function referencePieces(parse, valueParser, text) {
  const pieces = [];
  const textLines = [0];
  for (let i = 0; i < text.length; ++i) {
    if (text[i] === "\n" || (text[i] === "\r" && text[i + 1] !== "\n")) textLines.push(i + 1);
  }
  // The comments in a raw selector or value, which the parsers keep in their
  // raws only: "/* */" and "//" to the line's end, outside strings and url().
  const commentsIn = (raw, from) => {
    const ranges = [];
    for (let i = 0; i < raw.length; ++i) {
      const c = raw[i];
      if (c === '"' || c === "'") {
        for (++i; i < raw.length && raw[i] !== c; ++i) if (raw[i] === "\\") ++i;
      } else if (raw.startsWith("url(", i)) {
        while (i < raw.length && raw[i] !== ")") ++i;
      } else if (raw.startsWith("/*", i)) {
        const end = raw.indexOf("*/", i + 2);
        const stop = end < 0 ? raw.length : end + 2;
        ranges.push([i, stop]);
        i = stop - 1;
      } else if (raw.startsWith("//", i)) {
        let stop = i;
        while (stop < raw.length && raw[stop] !== "\n" && raw[stop] !== "\r") ++stop;
        ranges.push([i, stop]);
        i = stop - 1;
      }
    }
    for (const [a, b] of ranges) pieces.push([from + a, from + b, COMMENT]);
    return ranges;
  };
  const valueAt = (start, raw) => {
    const from = raw ? text.indexOf(raw, start) : -1;
    if (from < 0) return;
    pieces.push([from, from + raw.length, OTHER]);
    // The value parser reads no "//" comments: it reads blanks in their place.
    for (const [a, b] of commentsIn(raw, from)) raw = raw.slice(0, a) + " ".repeat(b - a) + raw.slice(b);
    const walk = (nodes) => {
      for (const n of nodes) {
        const s = from + n.sourceIndex;
        const e = from + (n.sourceEndIndex ?? n.sourceIndex + n.value.length);
        if (n.type === "string") pieces.push([s, e, STRING]);
        else if (n.type === "comment") pieces.push([s, e, COMMENT]);
        else if (n.type === "word" && /^[-+]?(\d|\.\d)/.test(n.value) && valueParser.unit(n.value)) {
          pieces.push([s, e, NUMBER]);
        }
        if (n.nodes) walk(n.nodes);
      }
    };
    walk(valueParser(raw).nodes);
  };
  parse(text).walk((node) => {
    if (!node.source?.start || !node.source?.end) return;
    const start = indexOf(textLines, node.source.start);
    if (node.type === "comment") {
      // Through "*/", or a "//" comment to the line's end: postcss-less's
      // end of a "//" comment falls short of it.
      let end = start;
      if (text.startsWith("/*", start)) {
        const close = text.indexOf("*/", start + 2);
        end = close < 0 ? text.length : close + 2;
      } else if (text.startsWith("//", start)) {
        while (end < text.length && text[end] !== "\n" && text[end] !== "\r") ++end;
      }
      if (end > start) pieces.push([start, end, COMMENT]);
    } else if (node.type === "rule") {
      // The selector's text through its "{", comments and strings skipped.
      let end = start;
      while (end < text.length && text[end] !== "{") {
        const c = text[end];
        if (c === '"' || c === "'") {
          for (++end; end < text.length && text[end] !== c; ++end) if (text[end] === "\\") ++end;
        } else if (text.startsWith("/*", end)) {
          end = text.indexOf("*/", end + 2);
          if (end < 0) end = text.length;
          ++end;
        } else if (text.startsWith("//", end)) {
          while (end < text.length && text[end] !== "\n") ++end;
        }
        ++end;
      }
      commentsIn(text.slice(start, end), start);
    } else if (node.type === "decl") {
      const raw = node.raws.value?.raw ?? node.value;
      if (text.indexOf(raw, start + node.prop.length) >= 0) {
        valueAt(start + node.prop.length, raw);
      } else {
        // A value whose comments the parser rewrote in its raws: its text
        // from the ":" through the declaration's end.
        const colon = text.indexOf(":", start + node.prop.length);
        let end = indexOf(textLines, node.source.end) + 1;
        if (text[end - 1] === ";") --end;
        if (colon >= 0 && colon < end) valueAt(colon + 1, text.slice(colon + 1, end));
      }
    } else if (node.type === "atrule" && node.params) {
      valueAt(start + 1 + node.name.length, node.raws.params?.raw ?? node.params);
    }
  });
  // Interpolations, which neither side reads as the value parser does.
  for (const m of text.matchAll(/#\{[^}\n]*\}|@\{[\w-]+\}/g)) pieces.push([m.index, m.index + m[0].length, UNCOMPARED]);
  return pieces;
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

function varnelReading(dump, language, files) {
  const run = spawnSync(dump, ["-l", language, ...files.map((f) => f.path)], {maxBuffer: 1 << 30});
  if (run.error) throw run.error;
  if (run.status !== 0) {
    process.stderr.write(run.stderr);
    console.error(`${dump} -l ${language} failed (status ${run.status})`);
    process.exit(2);
  }
  const byPath = new Map(files.map((f) => [f.path, f]));
  let file = files.length === 1 ? files[0] : null;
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
    const text = unquote(line.slice(space2 + 1));
    const start = file.lines[lineNo - 1] + column - 1;
    if (!text.equals(file.bytes.subarray(start, start + text.length))) {
      throw new Error(`${file.path}: token ${line} does not match the file's bytes`);
    }
    const category = VARNEL_CATEGORIES[kind] ?? OTHER;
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

function describe(file, at) {
  const {line, column, lineStart} = place(file, at);
  let lineEnd = at;
  while (lineEnd < file.bytes.length && file.bytes[lineEnd] !== 0x0a && file.bytes[lineEnd] !== 0x0d) ++lineEnd;
  const show = (a, b) => JSON.stringify(file.bytes.subarray(a, b).toString("utf8"));
  return `${line}:${column} parser ${CATEGORIES[file.reference[at]]}, scanner ${CATEGORIES[file.mine[at]]} ` +
    `(${file.kinds[at] ?? "no token"}): ${show(Math.max(lineStart, at - 30), at)} | ${show(at, Math.min(lineEnd, at + 30))}`;
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const require = createRequire(options.modules ? path.join(path.resolve(options.modules), "x.js") : import.meta.url);
  const parserName = options.language === "scss" ? "postcss-scss" : "postcss-less";
  const syntax = require(parserName);
  const parse = (text) => syntax.parse(text);
  const valueParser = require("postcss-value-parser");
  const files = listFiles(options.paths, `.${options.language}`);
  const skipped = {"not UTF-8": 0, "rejected by the parser": 0};
  const decoder = new TextDecoder("utf-8", {fatal: true, ignoreBOM: true});
  const totals = CATEGORIES.map(() => ({reference: 0, mine: 0, both: 0}));
  const differing = [];
  let compared = 0;
  let bytesCompared = 0;

  const finish = (file) => {
    let first = -1;
    let count = 0;
    for (let i = 0; i < file.reference.length; ++i) {
      let r = file.reference[i];
      if (r === UNCOMPARED) continue;
      const m = file.mine[i];
      if (r === OUTSIDE) {
        if (m === STRING || m === NUMBER) continue;
        r = file.reference[i] = OTHER;
      }
      totals[r].reference++;
      totals[m].mine++;
      if (r === m) {
        totals[r].both++;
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
    varnelReading(options.dump, options.language, batch);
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
    let pieces;
    try {
      pieces = referencePieces(parse, valueParser, text);
    } catch {
      skipped["rejected by the parser"]++;
      continue;
    }
    const offsets = byteOffsets(text);
    const reference = new Uint8Array(bytes.length).fill(OUTSIDE);
    // Values first, then what lies inside them, comments, then interpolations.
    const order = (c) => (c === OTHER ? 0 : c === UNCOMPARED ? 2 : 1);
    pieces.sort((a, b) => order(a[2]) - order(b[2]));
    for (const [start, end, category] of pieces) {
      for (let i = offsets[start]; i < offsets[Math.min(end, text.length)]; ++i) reference[i] = category;
    }
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 0x20 || bytes[i] === 0x09 || bytes[i] === 0x0a || bytes[i] === 0x0d) reference[i] = UNCOMPARED;
    }
    ++compared;
    bytesCompared += bytes.length;
    batch.push({path: p, bytes, lines: lineStarts(bytes), reference, mine: new Uint8Array(bytes.length), kinds: []});
    if (batch.length >= 200) flush();
  }
  flush();

  console.log(`reference: ${parserName} ${require(`${parserName}/package.json`).version}, postcss-value-parser ` +
    require("postcss-value-parser/package.json").version);
  console.log(`${files.length} files found, ${compared} compared (${bytesCompared} bytes); skipped: ` +
    Object.entries(skipped).map(([why, n]) => `${n} ${why}`).join(", "));
  let status = 0;
  console.log("category   parser chars  scanner chars   agreeing   agreement");
  for (const c of [COMMENT, STRING, NUMBER, OTHER]) {
    const t = totals[c];
    const most = Math.max(t.reference, t.mine);
    const percent = most === 0 ? null : (100 * t.both) / most;
    if (c !== OTHER && percent !== null && percent < THRESHOLD) status = 1;
    console.log(`${CATEGORIES[c].padEnd(8)} ${String(t.reference).padStart(14)} ${String(t.mine).padStart(14)} ` +
      `${String(t.both).padStart(10)}   ${percent === null ? "-" : percent.toFixed(3) + " %"}`);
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
