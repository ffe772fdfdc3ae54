#!/usr/bin/env node
/** A documentation comment
 * over lines. */
/* A block comment */ // a line comment
import { a as b } from './m.js';
const x = 0x1F + 0o17 + 0b101 + 10n + 1_000_000 + .5 + 1e-7 + 2.5E+3;
let s = 'it\'s' + "say \"hi\"" + 'go on \
here';
const t = `a ${b + `c ${d({e: 1})} f`} g
${h} line two`;
const r = /[/\]]+\/x/gi.test(s), q = a / b / c;
if (!/^#/.test(s)) return typeof /re/ === 'object';
obj.default?.prop; obj?.[0]; n++ / 2; (x) / 2; arr[1] / 2;
class C { #p = null; static m() { return this.#p ?? undefined; } }
var \u{41}BC = \u0041 / 2, _\u{1EE03}$ = 1;
x >>>= 2; y **= 3; z ??= {...w};
let u = `unclosed ${ { } `
}`;
a = b
/re/g.exec(c);
}
