import test from 'node:test';
import assert from 'node:assert/strict';
import { sortByTexts } from '../../host/web/scripts/core/text/text-order.js';

const collator = new Intl.Collator('fa');
const text = (v) => (v == null ? '' : String(v));
const byCollator = (list, keys) => list.slice().sort((a, b) => {
  for (const key of keys) {
    const d = collator.compare(text(key(a)), text(key(b)));
    if (d) return d;
  }
  return 0;
});

// Texts the collator finds equal though they differ (a joiner, a control
// character), absent ones, numbers, Latin and Persian.
const WORDS = ['لپ‌تاپ', 'لپتاپ', 'موبایل', 'a', 'a\u0001', 'A', 'b', 'ك', 'ک', 'ی', 'ي', '۲', '2', '', null, undefined, 7, 'آب', 'اب'];

function randomList(n, seed) {
  let x = seed;
  const pick = () => { x = (x * 1103515245 + 12345) & 0x7fffffff; return WORDS[x % WORDS.length]; };
  return Array.from({ length: n }, (_, i) => ({ i, category: pick(), name: pick() + ' ' + (x % 5) }));
}

test('sorting by ranks gives exactly the stable collator sort, also after texts change', () => {
  const keysets = [[(p) => p.category, (p) => p.name], [(p) => p.name], [(p) => p.category]];
  for (const seed of [1, 2, 3]) {
    const list = randomList(400, seed);
    for (const keys of keysets) assert.deepEqual(sortByTexts(list, keys).map((p) => p.i), byCollator(list, keys).map((p) => p.i));
    // A few renamed (placed one by one), then many new texts (merged).
    list[3].name = 'تازه'; list[9].category = 'ک‌ک';
    for (const keys of keysets) assert.deepEqual(sortByTexts(list, keys).map((p) => p.i), byCollator(list, keys).map((p) => p.i));
    list.forEach((p, k) => { p.name = 'نام ' + ((k * 7919) % 97) + ' ' + seed; });
    for (const keys of keysets) assert.deepEqual(sortByTexts(list, keys).map((p) => p.i), byCollator(list, keys).map((p) => p.i));
  }
  const list = randomList(5, 9);
  const sorted = sortByTexts(list, [(p) => p.name]);
  assert.notEqual(sorted, list, 'a copy');
  assert.deepEqual(list.map((p) => p.i), [0, 1, 2, 3, 4], 'the list itself keeps its order');
});
