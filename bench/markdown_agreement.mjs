// SPDX-License-Identifier: GPL-3.0-or-later
// Markdown's block structure and code spans as Varnel reads them, against
// markdown-it (CommonMark with tables and strikethrough), line by line and
// character by character:
//
//   node markdown_agreement.mjs --modules DIR [--show N] DUMP FILE|FOLDER...
//
// DUMP is varnel_token_dump; DIR the node_modules folder holding markdown-it.
// Categories, each counted in characters (a line's, or a code span's):
//   heading       ATX heading lines and setext underlines (a HeadingMarker token)
//   fence info    the info string of each opening fence (the FenceInfo token)
//   fence content the lines inside a fenced block (read with the block open)
//   indented code the lines of an indented code block (a Code token)
//   html block    the lines of an HTML block (read as HTML)
//   table         a table's lines (TablePipe or TableDelimiter)
//   code span     each code span's content (a CodeSpan token on the block's lines)
// A category's agreement is what both readings hold, over what either holds.
// Exits 1 where a category is below 99 %.
import {execFileSync} from 'node:child_process';
import {readFileSync, readdirSync, statSync} from 'node:fs';
import {createRequire} from 'node:module';
import {join} from 'node:path';

const args = process.argv.slice(2);
let modules = null;
let show = 10;
while (args.length && args[0].startsWith('--')) {
  const option = args.shift();
  if (option === '--modules') modules = args.shift();
  else if (option === '--show') show = Number(args.shift());
  else throw new Error(`unknown option ${option}`);
}
const [dump, ...paths] = args;
const require = createRequire(join(modules, 'x.js'));
const md = require('markdown-it')({html: true});

function* filesOf(path) {
  if (statSync(path).isDirectory()) {
    for (const name of readdirSync(path).sort()) yield* filesOf(join(path, name));
  } else if (/\.(md|markdown|mdown|mkd)$/i.test(path)) {
    yield path;
  }
}

// A token's text as the dump quotes it: "...", with \\, \", \t, \n, \r and
// \xNN escapes; its bytes read as UTF-8, as markdown-it reads the file.
function unquote(quoted) {
  const bytes = [];
  for (let i = 1; i < quoted.length - 1; ++i) {
    const c = quoted[i];
    if (c !== '\\') {
      bytes.push(...Buffer.from(c, 'latin1'));
      continue;
    }
    const next = quoted[++i];
    if (next === 'x') {
      bytes.push(parseInt(quoted.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      bytes.push({t: 9, n: 10, r: 13}[next] ?? next.charCodeAt(0));
    }
  }
  return Buffer.from(bytes).toString('utf8');
}

// Varnel's reading: for each line, its tokens [column, kind, text] and the
// state it ends in.
function varnelLines(file) {
  const out = execFileSync(dump, ['-l', 'markdown', file], {maxBuffer: 1 << 30, encoding: 'latin1'});
  const lines = [];
  for (const row of out.split('\n')) {
    const match = /^(\d+):(\d+) (\S+)(?: (.*))?$/.exec(row);
    if (!match) continue;
    const index = Number(match[1]) - 1;
    lines[index] ??= {tokens: [], state: ''};
    if (match[3] === 'LineEnd') lines[index].state = match[4] ?? '';
    else lines[index].tokens.push([Number(match[2]) - 1, match[3], unquote(match[4])]);
  }
  return lines;
}

// A code span's content as CommonMark gives it.
function spanContent(raw) {
  const ticks = /^`+/.exec(raw)[0].length;
  let content = raw.slice(ticks, raw.length - ticks);
  if (content.length >= 2 && content.startsWith(' ') && content.endsWith(' ') && content.trim() !== '') {
    content = content.slice(1, -1);
  }
  return content;
}

const categories = ['heading', 'fence info', 'fence content', 'indented code', 'html block', 'table', 'code span'];
const totals = Object.fromEntries(categories.map((c) => [c, {both: 0, either: 0}]));
const worst = [];

function compareFile(file) {
  const text = readFileSync(file, 'utf8');
  const source = text.split(/\r\n|\r|\n/);
  if (source.length && source[source.length - 1] === '') source.pop();
  const ours = varnelLines(file);
  // Front matter is YAML to Varnel, as to the sites that publish such pages;
  // markdown-it, which knows none, reads its lines as blanks here.
  let markdown = readFileSync(file, 'utf8');
  const front = /^(---|\+\+\+)[ \t]*\r?\n[^]*?\r?\n\1[ \t]*(\r?\n|$)/.exec(markdown);
  if (front) markdown = front[0].replace(/[^\r\n]/g, ' ') + markdown.slice(front[0].length);
  const tokens = md.parse(markdown, {});
  const theirs = Object.fromEntries(categories.map((c) => [c, new Map()]));
  const mine = Object.fromEntries(categories.map((c) => [c, new Map()]));
  const lineLength = (i) => Math.max(1, (source[i] ?? '').length);
  const spansOf = new Map();  // line -> reference code span contents
  for (const token of tokens) {
    if (!token.map) continue;
    const [start, end] = token.map;
    if (token.type === 'heading_open') {
      const line = token.markup.startsWith('#') ? start : end - 1;
      theirs.heading.set(line, lineLength(line));
    } else if (token.type === 'fence') {
      theirs['fence info'].set(start, token.info.trim().length);
      const count = token.content === '' ? 0 : token.content.replace(/\n$/, '').split('\n').length;
      for (let i = start + 1; i <= start + count; ++i) theirs['fence content'].set(i, lineLength(i));
    } else if (token.type === 'code_block') {
      for (let i = start; i < end; ++i) if ((source[i] ?? '').trim() !== '') theirs['indented code'].set(i, lineLength(i));
    } else if (token.type === 'html_block') {
      for (let i = start; i < end; ++i) if ((source[i] ?? '').trim() !== '') theirs['html block'].set(i, lineLength(i));
    } else if (token.type === 'table_open') {
      for (let i = start; i < end; ++i) theirs.table.set(i, lineLength(i));
    } else if (token.type === 'inline' && token.children) {
      const spans = token.children.filter((child) => child.type === 'code_inline').map((child) => child.content);
      if (spans.length) spansOf.set(start, {end, spans});
    }
  }
  let inBlock = '';
  ours.forEach((line, i) => {
    if (!line) return;
    const kinds = new Set(line.tokens.map((t) => t[1]));
    const before = inBlock;
    inBlock = line.state;
    if (kinds.has('HeadingMarker')) mine.heading.set(i, lineLength(i));
    const info = line.tokens.find((t) => t[1] === 'FenceInfo');
    if (kinds.has('Fence') && !before.startsWith('Fence') && line.state.startsWith('Fence')) {
      mine['fence info'].set(i, info ? info[2].trim().length : 0);
    }
    if (before.startsWith('Fence') && !kinds.has('Fence')) mine['fence content'].set(i, lineLength(i));
    if (!before.startsWith('Fence') && kinds.has('Code') && !kinds.has('Fence')) mine['indented code'].set(i, lineLength(i));
    if (line.tokens.some((t) => t[1].startsWith('HTML')) && !before.startsWith('Fence')) mine['html block'].set(i, lineLength(i));
    if (kinds.has('TablePipe') || kinds.has('TableDelimiter')) mine.table.set(i, lineLength(i));
  });
  // Code spans: per inline block, the contents that both readings find.
  for (const [start, {end, spans}] of spansOf) {
    const found = [];
    for (let i = start; i < end; ++i) {
      for (const t of ours[i]?.tokens ?? []) if (t[1] === 'CodeSpan') found.push(spanContent(t[2]));
    }
    const remaining = [...found];
    for (const content of spans) {
      const at = remaining.indexOf(content);
      const size = Math.max(1, content.length);
      totals['code span'].either += size;
      if (at >= 0) {
        remaining.splice(at, 1);
        totals['code span'].both += size;
      }
    }
    for (const content of remaining) totals['code span'].either += Math.max(1, content.length);
  }
  let differing = 0;
  for (const category of categories) {
    if (category === 'code span') continue;
    const a = theirs[category];
    const b = mine[category];
    const lines = new Set([...a.keys(), ...b.keys()]);
    for (const line of lines) {
      const size = a.get(line) ?? b.get(line);
      totals[category].either += size;
      if (a.has(line) && b.has(line) && (category !== 'fence info' || a.get(line) === b.get(line))) {
        totals[category].both += size;
      } else {
        ++differing;
        if (worst.length < show) worst.push(`${file}:${line + 1}: ${category}: ${a.has(line) ? 'markdown-it only' : 'varnel only'}`);
      }
    }
  }
  return differing;
}

let files = 0;
let differ = 0;
for (const path of paths) {
  for (const file of filesOf(path)) {
    ++files;
    if (compareFile(file)) ++differ;
  }
}
console.log(`${files} files, ${differ} with a line read otherwise`);
let status = 0;
for (const category of categories) {
  const {both, either} = totals[category];
  const share = either ? (100 * both) / either : 100;
  console.log(`${category.padEnd(14)} ${share.toFixed(3).padStart(8)} %  (${both} of ${either} characters)`);
  if (share < 99) status = 1;
}
if (worst.length) console.log(['', 'First differences:', ...worst].join('\n'));
process.exit(status);
