// What a ")" or "}" ends decides what a "/" after it is.
if (x) /re/.test(s); while (f(y)) /re/.test(s); with (o) /re/.test(s);
for (;;) /re/.test(s); for (const k in o) /re/.test(s); for await (const v of /re/g) {}
f(x) / 2 / 3; (a + b) / 2 / 3; if (f(x) / 2 / 3) {}
if (a &&
    b) /re/.test(s);
// A block's "}" against an object's, a substitution's and a pattern's.
{c-=1;continue}/^[-+*/]$/.test(v)
function g() {} /re/.test(s); class C {} /re/.test(s); () => {} /re/.test(s);
x = {} / 2 / 3; x = {a: {b: 1}} / 2 / 3; f({} / 2 / 3); const {p} = q / 2 / 3;
t = `${ {a: 1} / 2 / 3 }`; x = {
  a: 1,
} / 2 / 3;
switch (k) { case 1: {} /re/.test(s); default: {} } x = c ? {} / 2 / 3 : 1;
// "of" in a for's head, and anywhere else.
for (const x of /re/g) {} for (of of /re/g) {} of / 2 / 3; for (x = of / 2 / 3;;) {}
// Annex B's comments: "<!--" anywhere, "-->" first on its line.
x = 1 <!-- a comment / to the end
  --> a comment / to the end
/* before */ --> a comment / to the end
x --> y / 2 / 3;
// A line of broken expressions stays linear: no "/" ends these.
a=/[a=/[a=/[a=/[a=/[a=/[a=/[
