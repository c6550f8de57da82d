import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  recordPriceChange, priceHistoryOf, withPriceChange, PRICE_HISTORY_LIMIT,
} from '../../host/web/scripts/core/product/price-history.js';
import { pricesBefore, importChanges } from '../../host/web/scripts/core/import/import-changes.js';

test('a change is noted per price with its source; the same amount is no change', () => {
  const p = { price: 1000 };
  assert.equal(recordPriceChange(p, 'price', 1000, '1000', 'editor', 'T0'), null);
  assert.equal('priceHistory' in p, false, 'nothing added for no change');
  recordPriceChange(p, 'price', 1000, 1500, 'editor', 'T1');
  recordPriceChange(p, 'discountPrice', undefined, 900, 'import', 'T2');
  recordPriceChange(p, 'price', '1500', 0, 'group', 'T3');
  assert.deepEqual(p.priceHistory, {
    price: [{ at: 'T1', from: 1000, to: 1500, source: 'editor' }, { at: 'T3', from: 1500, to: 0, source: 'group' }],
    discountPrice: [{ at: 'T2', from: 0, to: 900, source: 'import' }],
  });
});

test('each price keeps its last 20 changes; the others are not cut by it', () => {
  const p = {};
  recordPriceChange(p, 'purchasePrice', 1, 2, 'editor', 'P');
  for (let i = 1; i <= 25; i++) recordPriceChange(p, 'price', i * 10, i * 10 + 10, 'editor', 'T' + i);
  const history = priceHistoryOf(p, 'price');
  assert.equal(PRICE_HISTORY_LIMIT, 20);
  assert.equal(history.length, 20);
  assert.deepEqual([history[0].at, history[19].at], ['T6', 'T25'], 'the oldest go');
  assert.equal(priceHistoryOf(p, 'purchasePrice').length, 1);
});

test('records without a history, or with something else in its place, read as none and still take changes', () => {
  for (const priceHistory of [undefined, null, 'x', [1, 2], { price: 'x' }]) {
    const p = { price: 5, priceHistory };
    assert.deepEqual(priceHistoryOf(p, 'price'), [], JSON.stringify(priceHistory));
    recordPriceChange(p, 'price', 5, 6, 'import', 'T');
    assert.deepEqual(priceHistoryOf(p, 'price'), [{ at: 'T', from: 5, to: 6, source: 'import' }]);
  }
});

test('a history is never changed in place', () => {
  const first = withPriceChange(undefined, 'price', { at: 'T1' });
  const frozen = structuredClone(first);
  const second = withPriceChange(first, 'price', { at: 'T2' });
  assert.deepEqual(first, frozen);
  assert.notEqual(second.price, first.price);
});

test('an import\'s changes: every price that moved, every status, and the products added', () => {
  const a = { name: 'a', price: 100, discountPrice: 0, status: 'موجود' };
  const b = { name: 'b', price: 200, status: 'موجود' };
  const c = { name: 'c', price: '300' };
  const list = [a, b, c];
  const noted = pricesBefore(list);
  a.price = 150;
  a.discountPrice = 90;
  c.price = 300;
  b.status = 'ناموجود';
  const d = { name: 'd', price: 50 };
  list.push(d);
  assert.deepEqual(importChanges(noted, list), {
    priced: [{ p: a, changes: [{ field: 'price', from: 100, to: 150 }, { field: 'discountPrice', from: 0, to: 90 }] }],
    restated: [{ p: b, from: 'موجود', to: 'ناموجود' }],
    added: [d],
  });
});
