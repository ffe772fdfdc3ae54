t = `plain text`;
t = `a ${b} c` + `cost $5, \` and \${not} a substitution`;
t = `a ${ `b ${ `c ${d} e` } f` } g`;
t = `x ${ {a: 1}.a } y ${ f(() => { return {b: 2}; }) } z`;
t = `a ${ "}`" + '`{' } b ${ /* } ` */ c } d ${ /}/.source } e`;
t = `one line
two lines ${ a +
  b
} three ${
  `inner
over lines`
} four`;
t = tag`raw ${x}` / 2 + `a` / 2;
t = `1 ${ `2 ${ `3 ${ `4 ${ `5 ${ `6 ${six}` }` }` }` }` } 1`;
// Five substitutions open at a line's end: more than a state keeps in itself.
t = `1 ${ `2 ${ `3 ${ `4 ${ `5 ${
  five } 5` } 4` } 3` } 2` } 1`;
} stray
