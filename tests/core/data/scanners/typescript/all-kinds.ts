/** A TypeScript module: every kind, types beside code. */
import type { A } from './a';
import { type B, c } from './b';
export type Pair<T extends object = {}> = [T, T] | null;
interface Shape<T> extends Base {
  readonly id: string;
  area?: number;
  m(x: T, y?: number): Promise<Map<string, T[]>>;
  [key: string]: unknown;
}
@Component({ selector: 'x-box' })
export abstract class Box<T> extends Base<T> implements Shape<T> {
  private readonly items!: T[];
  declare protected kind: 'a' | 'b';
  override accessor count = 0;
  constructor(public name: string) { super(); }
  get size(): number { return this.items.length / 2 / 3; }
}
enum Color { Red = 1, Green }
declare module 'm' { export const v: unique symbol; }
namespace NS.Inner { export let x = 1; }
function f<T>(a: T): a is T { return a as unknown as T; }
// Generic calls against comparisons: the "/" after each reads right.
const g = f<string>(x) / 2 / 3, h = a < b, k = c > /re/.source, m = new Map<string, number>();
const cast = <any>window, arrow = <T,>(x: T) => x, n = a<b>(c);
let v = cond ? a : b, w = cond ? /re/ : 2;
switch (v) { case 1: x = y; break; default: z = /re/; }
type Keys = keyof typeof obj;
type C<T> = T extends (infer U)[] ? U : never;
const o = { a: 1, b: c ? d : e } satisfies Record<string, number>;
const type = 1, as = type / 2 / 3;
if (x) /re/.test(s);
let big = 10n, tpl = `a ${b} c`;
