/** React code in a .js file: every JSX kind, and elements nested in
    expressions nested in elements across lines. */
import React from 'react';
export function List({ items, onPick }) {
  return (
    <ui.Panel title="Items &amp; more" {...rest} data-x='1' aria-label={`#${count} items`}>
      <>
        {items.map((item) => (
          <Item key={item.id} label={`#${item.id}`} onClick={() => onPick(item)}>
            {item.name} &mdash; &#x2014; &#169; <b>{item.count > 1 ? <i>many</i> : 'one'}</b>
          </Item>
        ))}
      </>
      <svg:rect
        width="10"
        className="a
          b" /* a comment */ />
    </ui.Panel>
  );
}
// "<" after an operand compares; "/" after an element divides.
const less = a < b, more = a > /x/.source, el = <br /> / 2;
const t = cond ? <A /> : <B>{x}</B>;
