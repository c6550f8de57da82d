import test from 'node:test';
import assert from 'node:assert/strict';
import { changesSince, reorder } from '../../host/web/scripts/core/product/order-update.js';

// Items sorted by key, ties by place in the list: what a stable sort gives.
const byKey = (a, b) => a.key - b.key;
const sorted = (list) => list.slice().sort(byKey);
const snapshot = (list) => ({ items: list.slice(), keys: list.map((p) => p.key) });
const before = (snap) => ({ items: snap.items, same: (p, i) => p.key === snap.keys[i] });

function random(seed) {
  return () => {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed / 0x80000000;
  };
}

test('a kept order brought up to date equals sorting the list again, for edits, additions and removals', () => {
  const rnd = random(7);
  for (let round = 0; round < 300; round++) {
    // Few distinct keys, so that ties (broken by place) are common.
    let list = Array.from({ length: 1 + Math.floor(rnd() * 40) }, (_, i) => ({ id: i, key: Math.floor(rnd() * 6) }));
    const snap = snapshot(list);
    const order = sorted(list);
    const edits = Math.floor(rnd() * 4);
    for (let e = 0; e < edits; e++) list[Math.floor(rnd() * list.length)].key = Math.floor(rnd() * 6);
    if (rnd() < 0.3) list = list.filter(() => rnd() > 0.2);
    if (rnd() < 0.3) list.push({ id: 100 + round, key: Math.floor(rnd() * 6) });
    if (rnd() < 0.2) list.splice(Math.floor(rnd() * list.length), 0, { id: 200 + round, key: Math.floor(rnd() * 6) });
    const changes = changesSince(before(snap), list, 64);
    assert.ok(changes, `round ${round}: edits in place are few changes`);
    const places = new Map(list.map((p, i) => [p, i]));
    assert.deepEqual(reorder(order, changes, byKey, (p) => places.get(p)).map((p) => p.id), sorted(list).map((p) => p.id), `round ${round}`);
  }
});

test('too many changes, or products that moved among themselves, ask for a new sort', () => {
  const list = Array.from({ length: 10 }, (_, i) => ({ id: i, key: i }));
  const snap = snapshot(list);
  for (const p of list) p.key = 10 - p.key;
  assert.equal(changesSince(before(snap), list, 5), null, 'ten changed, five allowed');
  const moved = [list[1], list[0], ...list.slice(2)];
  assert.equal(changesSince(before(snapshot(list)), moved, 64), null, 'two swapped');
  assert.deepEqual(changesSince(before(snapshot(list)), list, 64), { changed: new Set(), gone: new Set() }, 'nothing changed');
});
