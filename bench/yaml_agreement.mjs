// SPDX-License-Identifier: GPL-3.0-or-later
// Compares the YAML scanner's reading of real files with the npm `yaml`
// package's, character by character:
//
//   node yaml_agreement.mjs [--modules DIR] [--diff FILE] [--show N] TOKEN_DUMP FILE|FOLDER...
//
// Folders are searched for .yml and .yaml files and .clang-format. Files the
// package reports errors in, and files not in UTF-8, are skipped and counted.
// Each side puts every character in one category: comment, key (a mapping's
// key scalar, quotes included), plain (a plain scalar value), quoted (a
// quoted scalar value, quotes included), block (a block scalar's content
// lines) or other. The package's categories come from its concrete syntax
// tree (Parser): its comment tokens, the scalars of the items' keys and
// values, and a block scalar's source after its header's line. Blanks and
// line breaks are compared by neither side: a block's indentation is white
// space to one and content to the other, and a plain scalar's blanks between
// lines are no part of any token of the scanner's.
//
// Options:
//   --modules DIR  the node_modules folder holding yaml (else node's own resolution)
//   --diff FILE    compare FILE alone and print every differing run
//   --show N       list at most N files with differences (default 20)
//
// Exits 1 if any category's agreement is below 99 %, 2 on bad usage.

import {spawnSync} from "node:child_process";
import fs from "node:fs";
import {createRequire} from "node:module";
import path from "node:path";

const CATEGORIES = ["other", "comment", "key", "plain", "quoted", "block"];
const [OTHER, COMMENT, KEY, PLAIN, QUOTED, BLOCK] = CATEGORIES.keys();
// Blanks and line breaks, compared by neither side.
const UNCOMPARED = 255;
const THRESHOLD = 99;

// The scanner's kinds, by category; Escape takes its neighbour's, any other kind is "other".
const VARNEL_CATEGORIES = {
  Comment: COMMENT,
  Key: KEY,
  Plain: PLAIN,
  Number: PLAIN,
  Literal: PLAIN,
  String: QUOTED,
  BlockText: BLOCK,
};

function usage(message) {
  if (message) console.error(message);
  console.error("usage: node yaml_agreement.mjs [--modules DIR] [--diff FILE] [--show N] TOKEN_DUMP FILE|FOLDER...");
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

const isYaml = (name) => /\.ya?ml$/i.test(name) || name === ".clang-format";

function listFiles(paths) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true}).sort((a, b) => (a.name < b.name ? -1 : 1))) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile() && isYaml(entry.name)) found.push(full);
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

// Where each line starts, breaking at CR LF, a lone CR or a lone LF as the
// scanner does.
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

// The package's pieces of `text` as [start, end, category] in UTF-16 indices.
function referencePieces(YAML, text) {
  const pieces = [];
  const scalar = {"scalar": PLAIN, "single-quoted-scalar": QUOTED, "double-quoted-scalar": QUOTED};
  const visit = (node, asKey) => {
    if (Array.isArray(node)) {
      for (const n of node) visit(n, false);
      return;
    }
    if (!node || typeof node !== "object") return;
    if (node.type === "comment") {
      pieces.push([node.offset, node.offset + node.source.length, COMMENT]);
    } else if (scalar[node.type] !== undefined) {
      pieces.push([node.offset, node.offset + node.source.length, asKey ? KEY : scalar[node.type]]);
    } else if (node.type === "block-scalar") {
      const last = node.props[node.props.length - 1];
      const start = last ? last.offset + last.source.length : node.offset;
      pieces.push([start, start + node.source.length, BLOCK]);
    }
    for (const key of Object.keys(node)) {
      const value = node[key];
      if (value && typeof value === "object") visit(value, key === "key");
    }
  };
  for (const token of new YAML.Parser().parse(text)) visit(token, false);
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

// Runs the token dump on the files and fills each one's categories (and its
// kinds, for the messages) from the tokens.
function varnelReading(dump, files) {
  const run = spawnSync(dump, ["-l", "yaml", ...files.map((f) => f.path)], {maxBuffer: 1 << 30});
  if (run.error) throw run.error;
  if (run.status !== 0) {
    process.stderr.write(run.stderr);
    console.error(`${dump} -l yaml failed (status ${run.status})`);
    process.exit(2);
  }
  const byPath = new Map(files.map((f) => [f.path, f]));
  let file = files.length === 1 ? files[0] : null;
  let lastLine = 0;
  let lastCategory = QUOTED;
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
    // An escape is part of the key or the value it stands in.
    let category = VARNEL_CATEGORIES[kind] ?? OTHER;
    if (kind === "Escape") category = lineNo === lastLine && lastCategory === KEY ? KEY : QUOTED;
    lastLine = lineNo;
    lastCategory = category;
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
  return `${line}:${column} package ${CATEGORIES[file.reference[at]]}, scanner ${CATEGORIES[file.mine[at]]} ` +
    `(${file.kinds[at] ?? "no token"}): ${excerpt(file, at)}`;
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const require = createRequire(options.modules ? path.join(path.resolve(options.modules), "x.js") : import.meta.url);
  const YAML = require("yaml");
  const files = listFiles(options.paths);
  const skipped = {"not UTF-8": 0, "with errors to the package": 0};
  const decoder = new TextDecoder("utf-8", {fatal: true, ignoreBOM: true});
  const totals = CATEGORIES.map(() => ({reference: 0, mine: 0, both: 0}));
  const differing = [];
  let compared = 0;
  let bytesCompared = 0;

  const finish = (file) => {
    let first = -1;
    let count = 0;
    for (let i = 0; i < file.reference.length; ++i) {
      const r = file.reference[i];
      if (r === UNCOMPARED) continue;
      const m = file.mine[i];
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
  let batchBytes = 0;
  const flush = () => {
    if (!batch.length) return;
    varnelReading(options.dump, batch);
    for (const file of batch) finish(file);
    batch.length = 0;
    batchBytes = 0;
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
    const documents = YAML.parseAllDocuments(text, {uniqueKeys: false});
    const failed = Array.isArray(documents) ? documents.some((d) => d.errors.length) : documents.errors.length;
    if (failed) {
      skipped["with errors to the package"]++;
      continue;
    }
    const reference = new Uint8Array(bytes.length);
    const offsets = byteOffsets(text);
    for (const [start, end, category] of referencePieces(YAML, text)) {
      for (let i = offsets[start]; i < offsets[end]; ++i) reference[i] = category;
    }
    for (let i = 0; i < bytes.length; ++i) if (uncompared(bytes[i])) reference[i] = UNCOMPARED;
    ++compared;
    bytesCompared += bytes.length;
    batch.push({path: p, bytes, lines: lineStarts(bytes), reference, mine: new Uint8Array(bytes.length), kinds: []});
    batchBytes += bytes.length;
    if (batchBytes > 16 << 20 || batch.length >= 200) flush();
  }
  flush();

  console.log(`reference: yaml ${require("yaml/package.json").version}`);
  console.log(`${files.length} files found, ${compared} compared (${bytesCompared} bytes); skipped: ` +
    Object.entries(skipped).map(([why, n]) => `${n} ${why}`).join(", "));
  let status = 0;
  console.log("category   package chars  scanner chars   agreeing   agreement");
  for (const c of [COMMENT, KEY, PLAIN, QUOTED, BLOCK, OTHER]) {
    const t = totals[c];
    const most = Math.max(t.reference, t.mine);
    const percent = most === 0 ? null : (100 * t.both) / most;
    if (percent !== null && percent < THRESHOLD) status = 1;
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
