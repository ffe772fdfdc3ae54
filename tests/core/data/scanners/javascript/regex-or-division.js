/^#!/.test(line) && /at the start of the text/.source;
// After a name, a literal, ")", "]" or "}" a "/" divides.
q = a / b / c; (x) / 2; arr[1] / 2; 10 / 2; 'a' / 2; `t` / 2; /re/ / 2;
a.b / 2; x?.y / 2; n++ / 2; m-- / 2; x /= 2; y/=3;
// After an operator, "(", "[", ",", "!", "?", ":", "{", ";" a "/" starts one.
x = /re/; f(/a/, /b/); [/c/]; !/d/.test(s); a && /e/; a || /f/; a ? /g/ : /h/;
{ /i/ } ; /j/; x += /k/.source; a ?? /l/; a?.5:/m/;
// After the keywords that come before an expression, too.
return /n/; typeof /o/; x instanceof /p/.constructor; 'q' in /r/; new /s/.constructor();
delete /t/.x; void /u/; throw /v/; case /w/: do /x/.exec(s); while (0); else /y/;
yield /z/; await /aa/;
// Literals that are keywords are operands: "/" divides after them.
this / 2; null / 2; true / 2; false / 2; undefined / 2; super.x / 2;
// A "/" in a class does not end it; "\/" is no end either; all the flags.
/[/]/; /[\]/]+/; /a\/b/; /x/dgimsuvy; /[^\\]/;
// Comments are not significant: the token before them decides.
a /* c */ / 2; x = /* c */ /bb/; x = // c
  /cc/; y = z
  / 2;
// No closing "/" on its line: division after all.
x = / 2;
// A statement may start with one: after the ")" of if, while and for, and
// after the "}" ending a block; "of" in a for's head comes before an expression.
for (const x of /dd/g) {}
if (x) /ee/.test(s);
while (y) /ff/.test(s);
{} /gg/.test(s);
