/** A TSX component: every kind, and "<T,>" a generic arrow, not an element. */
import * as React from 'react';
type Props<T> = { items: T[]; render?: (item: T) => React.ReactNode };
@observer
export class View extends React.Component<Props<string>> {}
export const List = <T,>({ items, render }: Props<T>): JSX.Element => (
  <ul className={`list ${items.length > 0 ? 'full' : 'empty'}`} data-n="1">
    {items.map((item: T, i: number) => (
      <li key={i}>
        {render ? render(item) : <span>{String(item)} &amp; more</span>}
      </li>
    ))}
    <><Row.Cell span={2} /></>
  </ul>
);
const id = <T extends unknown>(x: T) => x, ok = a < b, q = f<number>(1) / 2 / 3;
export default List; // the default export
const pattern = /<[a-z]+>/g.test(name);
