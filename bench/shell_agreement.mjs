// SPDX-License-Identifier: GPL-3.0-or-later
// The shell scanner against a shell parser (mvdan-sh, the sh package's syntax
// tree with byte positions), character by character: each byte of a file gets
// the category of the innermost construct around it (comment, string,
// parameter expansion, command substitution, arithmetic, here-document body)
// from the parser's tree, and from the scanner's tokens with the frames its
// line states show; the two are compared per category.
//
//   node shell_agreement.mjs [--modules DIR] [--diff FILE] [--show N] TOKEN_DUMP FILE...
//
// --modules: the folder holding node_modules/mvdan-sh; --diff FILE: every line
// of FILE where the two differ, with both readings; --show N: at most N files
// with differences listed (default 20).
//
// Not compared: a here-document's delimiter word, after "<<" and on its last
// line (a quoted one is a string to the parser, the delimiter to the scanner),
// and the line breaks. A file the parser rejects, one that is not UTF-8 or one
// with CR line ends is left out and counted.

import {execFileSync} from "node:child_process";
import fs from "node:fs";
import {createRequire} from "node:module";
import path from "node:path";

const NONE = 0, COMMENT = 1, STRING = 2, PARAM = 3, CMDSUB = 4, ARITH = 5, HEREDOC = 6, SKIP = 7;
const NAMES = ["other", "comment", "string", "parameter", "substitution", "arithmetic", "here-document"];

function usage(message) {
  if (message) console.error(message);
  console.error("usage: node shell_agreement.mjs [--modules DIR] [--diff FILE] [--show N] TOKEN_DUMP FILE...");
  process.exit(2);
}

const options = {modules: process.cwd(), diff: null, show: 20, positional: []};
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  const value = () => (i + 1 < process.argv.length ? process.argv[++i] : usage(`${a} needs a value`));
  if (a === "--modules") options.modules = value();
  else if (a === "--diff") options.diff = value();
  else if (a === "--show") options.show = Number(value());
  else if (a.startsWith("--")) usage(`unknown option ${a}`);
  else options.positional.push(a);
}
const [dump, ...named] = options.positional;
const files = options.diff ? [options.diff] : named;
if (!dump || files.length === 0) usage();
const sh = createRequire(path.join(path.resolve(options.modules), "x.js"))("mvdan-sh");
const syntax = sh.syntax;

// ---- The parser's reading ----

function parserCategories(bytes, text) {
  const categories = new Uint8Array(bytes.length);
  const fill = (from, to, category) => categories.fill(category, from, Math.min(to, bytes.length));
  const tree = syntax.NewParser(syntax.KeepComments(true), syntax.Variant(syntax.LangBash)).Parse(text, "f");
  // The walk visits a node before those inside it: the innermost fills last.
  // It leaves out some comments the tree keeps (those before elif, else or a
  // block's end, in the nodes' Last lists): every list of comments counts.
  const comments = (node) => {
    for (const name of Object.getOwnPropertyNames(node)) {
      if (name === "__internal_object__" || name === "$type") continue;
      const value = node[name];
      if (!Array.isArray(value)) continue;
      for (const item of value) {
        if (item && typeof item === "object" && syntax.NodeType(item) === "Comment") {
          fill(item.Pos().Offset(), item.End().Offset(), COMMENT);
        }
      }
    }
  };
  const visit = (node) => {
    if (!node) return true;
    comments(node);
    const from = node.Pos().Offset(), to = node.End().Offset();
    switch (syntax.NodeType(node)) {
      case "Comment": fill(from, to, COMMENT); break;
      case "SglQuoted":
      case "DblQuoted": fill(from, to, STRING); break;
      case "ParamExp":
        fill(from, to, PARAM);
        // Nor does it go into ${name:offset:length}: its parts are walked here.
        if (node.Slice) {
          if (node.Slice.Offset) syntax.Walk(node.Slice.Offset, visit);
          if (node.Slice.Length) syntax.Walk(node.Slice.Length, visit);
        }
        break;
      case "CmdSubst":
      case "ProcSubst": fill(from, to, CMDSUB); break;
      case "ArithmExp": fill(from, to, ARITH); break;
      case "Redirect": {
        // The body runs from its first line up to the delimiter's line, which
        // the word's end lies on.
        const body = node.Hdoc;
        if (body) {
          const start = body.Pos().Offset();
          const last = bytes.lastIndexOf(0x0a, body.End().Offset() - 1);
          if (last >= start) fill(start, last, HEREDOC);
        }
        break;
      }
      default: break;
    }
    return true;
  };
  syntax.Walk(tree, visit);
  return categories;
}

// ---- The scanner's reading ----

// The frames a line state shows, as the categories they put around text, the
// innermost last ("case" and "((" none of their own).
function framesOf(state) {
  const frames = [];
  const words = state.split(" ");
  for (let i = 1; i < words.length; ++i) {
    const word = words[i].replace(/\+\d+\($/, "");
    if (word === "pending") break;
    if (word === '"' || word === "'" || word === "$'") frames.push({category: STRING, quote: word});
    else if (word === "$(") frames.push({category: CMDSUB});
    else if (word === "`") frames.push({category: CMDSUB, backquote: true});
    else if (word === "${") frames.push({category: PARAM});
    else if (word === "$((") frames.push({category: ARITH});
    else if (word.startsWith("<<")) frames.push({category: HEREDOC});
  }
  return frames;
}

function around(frames) {
  return frames.length ? frames[frames.length - 1].category : NONE;
}

function scannerCategories(bytes, lines, tokens) {
  const categories = new Uint8Array(bytes.length);
  let frames = [];
  for (let line = 0; line < lines.length; ++line) {
    const start = lines[line];
    const list = tokens[line] || [];
    for (let k = 0; k < list.length; ++k) {
      const {column, kind, state} = list[k];
      if (kind === "LineEnd") {
        frames = framesOf(state);
        break;
      }
      const from = start + column - 1;
      const to = start + list[k + 1].column - 1;
      const text = bytes.toString("latin1", from, to);
      const top = frames[frames.length - 1];
      let category = around(frames);
      switch (kind) {
        case "Comment": category = COMMENT; break;
        case "HereDoc": category = HEREDOC; break;
        case "HereDocTag": category = SKIP; break;
        case "Space":
          // The tabs before a here-document's last line, which <<- strips.
          if (column === 1 && list[k + 1].kind === "HereDocTag") category = SKIP;
          break;
        case "Substitution":
          if (text === "$((") {
            frames.push({category: ARITH});
            category = ARITH;
          } else if (text === "))" || text === ")") {
            frames.pop();
          } else if (text === "`" && top && top.backquote) {
            frames.pop();
            category = CMDSUB;
          } else {
            frames.push({category: CMDSUB, backquote: text === "`"});
            category = CMDSUB;
          }
          break;
        case "Parameter":
          if (text === "${") frames.push({category: PARAM});
          else if (text === "}" && top && top.category === PARAM) frames.pop();
          category = PARAM;
          break;
        case "String": {
          category = STRING;
          if (top && top.quote) {
            if (text.endsWith(top.quote === '"' ? '"' : "'")) frames.pop();
          } else if (text.startsWith('"') || text.startsWith('$"')) {
            const body = text.slice(text.startsWith("$") ? 2 : 1);
            if (!body.endsWith('"')) frames.push({category: STRING, quote: '"'});
          } else if (text.startsWith("$'")) {
            if (text.length < 3 || !text.endsWith("'")) frames.push({category: STRING, quote: "$'"});
          } else if (text.startsWith("'")) {
            if (text.length < 2 || !text.endsWith("'")) frames.push({category: STRING, quote: "'"});
          }
          break;
        }
        default: break;
      }
      categories.fill(category, from, to);
    }
  }
  return categories;
}

// The token dump of each file: per line, its tokens' columns and kinds, and
// the state the line ends in.
function readDumps(paths) {
  const result = new Map();
  for (let at = 0; at < paths.length; at += 50) {
    const batch = paths.slice(at, at + 50);
    const out = execFileSync(dump, ["-l", "shell", ...batch], {maxBuffer: 1 << 30, encoding: "latin1"});
    let current = batch.length === 1 ? batch[0] : null;
    for (const line of out.split("\n")) {
      if (line.startsWith("== ")) {
        current = line.slice(3);
        continue;
      }
      const match = /^(\d+):(\d+) (\w+) ?(.*)$/.exec(line);
      if (!match || current === null) continue;
      if (!result.has(current)) result.set(current, []);
      const lines = result.get(current);
      const index = Number(match[1]) - 1;
      (lines[index] ||= []).push({column: Number(match[2]), kind: match[3], state: match[4]});
    }
  }
  return result;
}

// ---- Comparing ----

const totals = NAMES.map(() => ({both: 0, parser: 0, scanner: 0}));
const differing = [];
let skipped = {parser: 0, encoding: 0};
const readable = [];
const decoder = new TextDecoder("utf-8", {fatal: true});
for (const file of files) {
  const bytes = fs.readFileSync(file);
  let text;
  try {
    text = decoder.decode(bytes);
  } catch {
    ++skipped.encoding;
    continue;
  }
  if (bytes.includes(0x0d) || bytes.includes(0)) {
    ++skipped.encoding;
    continue;
  }
  readable.push({file, bytes, text});
}
const dumps = readDumps(readable.map((r) => r.file));
let compared = 0;
for (const {file, bytes, text} of readable) {
  let parsed;
  try {
    parsed = parserCategories(bytes, text);
  } catch {
    ++skipped.parser;
    continue;
  }
  ++compared;
  const lines = [0];
  for (let i = 0; i < bytes.length; ++i) if (bytes[i] === 0x0a) lines.push(i + 1);
  if (bytes.length && bytes[bytes.length - 1] === 0x0a) lines.pop();
  const scanned = scannerCategories(bytes, lines, dumps.get(file) || []);
  let wrong = 0;
  const diffLines = new Set();
  for (let i = 0; i < bytes.length; ++i) {
    if (bytes[i] === 0x0a || scanned[i] === SKIP) continue;
    const a = parsed[i], b = scanned[i];
    if (a === b) {
      if (a !== NONE) ++totals[a].both;
    } else {
      if (a !== NONE) ++totals[a].parser;
      if (b !== NONE) ++totals[b].scanner;
      ++wrong;
      diffLines.add(i === 0 ? 0 : bytes.lastIndexOf(0x0a, i - 1) + 1);
    }
  }
  if (wrong) differing.push({file, wrong});
  if (options.diff) {
    const letters = ".csp$ah-";
    for (const start of [...diffLines].sort((x, y) => x - y)) {
      let end = bytes.indexOf(0x0a, start);
      if (end < 0) end = bytes.length;
      const number = lines.indexOf(start) + 1;
      const show = (cats) => Array.from(cats.subarray(start, end), (c) => letters[c]).join("");
      console.log(`${number}: ${bytes.toString("utf8", start, end)}`);
      console.log(`  parser  ${show(parsed)}`);
      console.log(`  scanner ${show(scanned)}`);
    }
  }
}

console.log(`${compared} files compared (${skipped.parser} the parser rejects, ${skipped.encoding} not UTF-8 text with LF ends)`);
let worst = 100;
for (let c = COMMENT; c <= HEREDOC; ++c) {
  const t = totals[c];
  const union = t.both + t.parser + t.scanner;
  const share = union ? (100 * t.both) / union : 100;
  worst = Math.min(worst, share);
  console.log(`${NAMES[c].padEnd(14)} ${share.toFixed(3).padStart(8)} %  of ${String(union).padStart(9)} characters` +
              `  (parser only ${t.parser}, scanner only ${t.scanner})`);
}
differing.sort((x, y) => y.wrong - x.wrong);
if (differing.length) {
  console.log(`${differing.length} files differ somewhere; the most:`);
  for (const {file, wrong} of differing.slice(0, options.show)) console.log(`  ${String(wrong).padStart(6)}  ${file}`);
}
process.exit(worst >= 99 ? 0 : 1);
