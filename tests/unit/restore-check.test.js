import test from 'node:test';
import assert from 'node:assert/strict';
import { checkRestoreEntries, checkRestoreCategories, restoreProblemText } from '../../host/web/scripts/restore-check.js';
import { backupRestoredProducts, RESTORE_MAX_ID } from '../../host/web/scripts/backup-file.js';

const ok = { id: 1, name: 'پیچ' };

test('hostile entries are refused at the first bad one, naming its position and field', () => {
  const cases = [
    ['an object as name', [ok, { id: 2, name: { toString: 1 } }], { position: 2, field: 'name', kind: 'text' }],
    ['an object as category', JSON.parse('[{"name":"a","category":{"toString":1}}]'), { position: 1, field: 'category', kind: 'text' }],
    ['an array as sku', [{ name: 'a', sku: [1] }], { position: 1, field: 'sku', kind: 'text' }],
    ['true as picture', [{ name: 'a', imageData: true }], { position: 1, field: 'imageData', kind: 'text' }],
    ['a number entry', [ok, ok, 5], { position: 3, field: null, kind: 'record' }],
    ['a text entry', ['x'], { position: 1, field: null, kind: 'record' }],
    ['a null entry', [ok, null], { position: 2, field: null, kind: 'record' }],
    ['an array entry', [[ok]], { position: 1, field: null, kind: 'record' }],
    ['a negative price', [{ name: 'a', price: -1 }], { position: 1, field: 'price', kind: 'amount' }],
    ['an infinite price', JSON.parse('[{"name":"a","discountPrice":1e309}]'), { position: 1, field: 'discountPrice', kind: 'amount' }],
    ['a price in words', [{ name: 'a', purchasePrice: 'ده هزار' }], { position: 1, field: 'purchasePrice', kind: 'amount' }],
    ['an object price', [{ name: 'a', consumerPrice: { valueOf: 1 } }], { position: 1, field: 'consumerPrice', kind: 'amount' }],
    ['only the first problem counts', [{ name: 'a', url: {} }, 7], { position: 1, field: 'url', kind: 'text' }],
  ];
  for (const [what, entries, problem] of cases) {
    assert.deepEqual(checkRestoreEntries(entries), { problem }, what);
    const text = restoreProblemText(problem);
    assert.ok(text.includes('شماره ' + problem.position + ' '), `${what}: ${text}`);
    if (problem.field) assert.ok(text.includes('«' + problem.field + '»'), `${what}: ${text}`);
  }
});

test('what a restore accepts: numbers as text, amounts in any digits, absent values; __proto__ left out', () => {
  const entries = JSON.parse(`[
    {"id": 1, "name": 12, "sku": null, "price": "۱۲۰۰", "discountPrice": "", "wholesalePrice": 3.5,
     "status": "موجود", "extra": {"kept": [1]}, "__proto__": {"polluted": true}},
    {"name": "p", "_placeholder": true, "category": {"not": "checked"}}
  ]`);
  const { records, problem } = checkRestoreEntries(entries);
  assert.equal(problem, undefined);
  assert.deepEqual(records[0], {
    id: 1, name: '12', sku: null, price: 1200, discountPrice: '', wholesalePrice: 3.5, status: 'موجود', extra: { kept: [1] },
  });
  assert.equal(Object.getPrototypeOf(records[0]), Object.prototype);
  assert.equal({}.polluted, undefined);
  assert.equal(records.length, 2, 'placeholders pass, to be dropped later');
});

test('the category list: names must be text', () => {
  assert.deepEqual(checkRestoreCategories(['a', 7]), { categories: ['a', '7'] });
  assert.deepEqual(checkRestoreCategories(null), { categories: null });
  assert.deepEqual(checkRestoreCategories(['a', { toString: 1 }]).problem, { position: 2, field: 'categories', kind: 'category' });
});

test('ids that could break later ids get fresh ones; all stay distinct and safe', () => {
  const entries = JSON.parse(`[
    {"id": 9007199254740992, "name": "2^53"}, {"id": 1e309, "name": "inf"}, {"id": "Infinity", "name": "inf text"},
    {"id": -3, "name": "negative"}, {"id": 1.5, "name": "fraction"}, {"id": ${RESTORE_MAX_ID + 1}, "name": "too large"},
    {"id": {"toString": 1}, "name": "object"}, {"id": true, "name": "true"}, {"id": "۱۲", "name": "persian digits"},
    {"id": ${RESTORE_MAX_ID}, "name": "largest kept"}, {"id": 4, "name": "plain"}
  ]`);
  const restored = backupRestoredProducts(checkRestoreEntries(entries).records);
  const ids = Object.fromEntries(restored.map((p) => [p.name, p.id]));
  assert.equal(ids['persian digits'], 12);
  assert.equal(ids['largest kept'], RESTORE_MAX_ID);
  assert.equal(ids.plain, 4);
  const fresh = ['2^53', 'inf', 'inf text', 'negative', 'fraction', 'too large', 'object', 'true'].map((n) => ids[n]);
  assert.deepEqual(fresh, fresh.map((_, i) => RESTORE_MAX_ID + 1 + i));
  assert.equal(new Set(restored.map((p) => p.id)).size, restored.length);
  assert.ok(restored.every((p) => Number.isSafeInteger(p.id) && Number.isSafeInteger(p.id + 1_000_000)));
});
