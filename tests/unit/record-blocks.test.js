import test from 'node:test';
import assert from 'node:assert/strict';
import { BLOCK_SIZE, blockOf, blockBounds, blocksOf, readPlan } from '../../host/web/scripts/core/product/record-blocks.js';

// IndexedDB's key order for the kinds of ids records carry: every number
// before every string.
function compareKeys(a, b) {
  if (typeof a !== typeof b) return typeof a === 'number' ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}
const inRange = (key, { lower, upper }) =>
  (lower === null || compareKeys(key, lower) >= 0) && (upper === null || compareKeys(key, upper) < 0);

// A store of records by id, with blocks made for some of them (each block
// holding exactly its records, as a block write leaves it) and a value that
// is no list where a block was damaged.
function storeWith(ids, madeBlocks, damaged = []) {
  const records = ids.map((id) => ({ id })).sort((a, b) => compareKeys(a.id, b.id));
  const blocks = new Map();
  for (const k of madeBlocks) {
    const { lower, upper } = blockBounds(k);
    blocks.set(k, records.filter((p) => inRange(p.id, { lower, upper })));
  }
  for (const k of damaged) blocks.set(k, 'not a list');
  const keys = [...blocks.keys()].sort((a, b) => a - b);
  return { records, keys, values: keys.map((k) => blocks.get(k)) };
}

// Follows a plan as the page does: blocks as stored, ranges read from the records.
function follow({ records, keys, values }) {
  const plan = readPlan(keys, (i) => Array.isArray(values[i]));
  const readThemselves = [];
  const all = plan.flatMap((step) => {
    if (step.block !== undefined) return values[step.block];
    const read = records.filter((p) => inRange(p.id, step.range));
    readThemselves.push(...read);
    return read;
  });
  return { all, readThemselves };
}

test('the blocks and the ranges between them give every record once, in key order', () => {
  const ids = [-300, -1, 0, 1, 2.5, 255, 256, 300, 511, 512, 1000, 5000, 2 ** 60, 'a', 'x-7', ''];
  const cases = [
    { name: 'no blocks', made: [] },
    { name: 'every block', made: [...blocksOf(ids)] },
    { name: 'one in the middle missing', made: [-2, -1, 0, 2, 3, 19] },
    { name: 'only the first', made: [-2] },
    { name: 'blocks of ids no longer there', made: [0, 7, 40] },
    { name: 'a damaged block', made: [0, 1, 2], damaged: [1] },
  ];
  for (const { name, made, damaged } of cases) {
    const store = storeWith(ids, made, damaged);
    const { all, readThemselves } = follow(store);
    assert.deepEqual(all.map((p) => p.id), store.records.map((p) => p.id), name);
    // Read themselves: exactly the records outside every usable block.
    const usable = new Set(made.filter((k) => !(damaged || []).includes(k)));
    assert.deepEqual(readThemselves.map((p) => p.id), store.records.filter((p) => !usable.has(blockOf(p.id))).map((p) => p.id), name);
  }
});

test('ids belong to blocks of 256 consecutive numbers; others to none', () => {
  const cases = [[0, 0], [255, 0], [256, 1], [2.5, 0], [-1, -1], [-256, -1], [-257, -2],
    [Number.MAX_SAFE_INTEGER, Math.floor(Number.MAX_SAFE_INTEGER / BLOCK_SIZE)],
    [2 ** 60, null], [Infinity, null], [NaN, null], ['7', null], [null, null], [undefined, null]];
  for (const [id, k] of cases) assert.equal(blockOf(id), k, String(id));
  assert.deepEqual([...blocksOf([1, 2, 300, 'a', -5])], [0, 1, -1]);
});
