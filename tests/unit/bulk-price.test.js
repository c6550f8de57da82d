import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  readBulkPlan, bulkResult, bulkPreview, bulkPatches, roundedPrice,
} from '../../host/web/scripts/core/product/bulk-price.js';
import { applyPatches, undoPatches } from '../../host/web/scripts/core/product/group-change.js';
import { priceHistoryOf } from '../../host/web/scripts/core/product/price-history.js';

// The plan for a form; fails the test when the form does not read.
function plan(form, currency = 'rial') {
  const read = readBulkPlan({ field: 'price', roundMode: 'none', ...form }, currency);
  assert.ok(read.plan, `${JSON.stringify(form)} reads: ${read.error}`);
  return read.plan;
}

test('each operation and rounding, in rial and in toman (amounts typed in the display unit, stored in rial)', () => {
  const P = { price: 1234567 };
  // [currency, form, stored price before, state, stored price after]
  const table = [
    ['rial', { operation: 'increasePercent', valueText: '10' }, P, 'change', 1358024],
    ['rial', { operation: 'increasePercent', valueText: '۱۰٪', roundMode: 'nearest', stepText: '1000' }, P, 'change', 1358000],
    ['rial', { operation: 'increasePercent', valueText: '10', roundMode: 'up', stepText: '1000' }, P, 'change', 1359000],
    ['rial', { operation: 'increasePercent', valueText: '10', roundMode: 'down', stepText: '1000' }, P, 'change', 1358000],
    ['rial', { operation: 'increasePercent', valueText: '10', roundMode: 'up', stepText: '1000' }, { price: 100000 }, 'change', 110000],
    ['rial', { operation: 'increasePercent', valueText: '2.5', roundMode: 'nearest', stepText: '100000' }, P, 'change', 1300000],
    ['rial', { operation: 'decreasePercent', valueText: '25', roundMode: 'down', stepText: '5000' }, P, 'change', 925000],
    ['rial', { operation: 'decreasePercent', valueText: '100' }, P, 'change', 0],
    ['rial', { operation: 'decreasePercent', valueText: '120' }, P, 'refused', -246913],
    ['rial', { operation: 'increaseAmount', valueText: '۵۰٬۰۰۰' }, P, 'change', 1284567],
    ['rial', { operation: 'decreaseAmount', valueText: '34,567' }, P, 'change', 1200000],
    ['rial', { operation: 'decreaseAmount', valueText: '2,000,000', roundMode: 'nearest', stepText: '1000' }, P, 'refused', -765433],
    ['rial', { operation: 'setAmount', valueText: '1234567' }, P, 'same', 1234567],
    ['rial', { operation: 'setAmount', valueText: '25000 تومان' }, P, 'change', 250000],
    ['rial', { operation: 'setAmount', valueText: '999', roundMode: 'nearest', stepText: '50000' }, P, 'change', 0],
    // Toman: amounts and steps are tomans, the result is rial.
    ['toman', { operation: 'increasePercent', valueText: '10' }, P, 'change', 1358024],
    ['toman', { operation: 'increasePercent', valueText: '10', roundMode: 'nearest', stepText: '1000' }, P, 'change', 1360000],
    ['toman', { operation: 'increasePercent', valueText: '10', roundMode: 'up', stepText: '5,000' }, P, 'change', 1400000],
    ['toman', { operation: 'increasePercent', valueText: '10', roundMode: 'down', stepText: '10000' }, P, 'change', 1300000],
    ['toman', { operation: 'increasePercent', valueText: '10', roundMode: 'nearest', stepText: '۲۵۰۰' }, P, 'change', 1350000],
    ['toman', { operation: 'increaseAmount', valueText: '50,000' }, P, 'change', 1734567],
    ['toman', { operation: 'decreaseAmount', valueText: '123456.7' }, P, 'change', 0],
    ['toman', { operation: 'setAmount', valueText: '٢٥٠٬٠٠٠', roundMode: 'up', stepText: '100000' }, P, 'change', 3000000],
    ['toman', { operation: 'setAmount', valueText: '250,000 ریال' }, P, 'change', 250000],
  ];
  for (const [currency, form, product, state, to] of table) {
    const r = bulkResult(product, plan(form, currency));
    assert.deepEqual([r.state, r.to], [state, to], `${currency} ${JSON.stringify(form)}`);
    assert.equal(r.from, product.price);
  }
});

test('rounding lands on whole steps whatever the fraction; without a step, on whole rial', () => {
  const table = [
    [1499.5, { mode: 'none' }, 1500],
    [110000.00000000001, { mode: 'up', step: 1000 }, 110000],
    [109999.99999999999, { mode: 'down', step: 1000 }, 110000],
    [1500, { mode: 'nearest', step: 1000 }, 2000],
    [1000, { mode: 'up', step: 1000 }, 1000],
    [1001, { mode: 'up', step: 1000 }, 2000],
    [1999, { mode: 'down', step: 1000 }, 1000],
    [12345, { mode: 'nearest', step: 25000 }, 0],
  ];
  for (const [rial, round, expected] of table) assert.equal(roundedPrice(rial, round), expected, `${rial} ${JSON.stringify(round)}`);
});

test('empty and zero prices are left alone unless ticked, and only "set to" and "from another price" take the tick', () => {
  const products = [{ price: 0 }, {}, { price: '' }, { price: 'not a number' }];
  const cases = [
    [{ operation: 'increaseAmount', valueText: '1000', includeZero: true }, 'zero'],
    [{ operation: 'increasePercent', valueText: '10', includeZero: true }, 'zero'],
    [{ operation: 'setAmount', valueText: '1000' }, 'zero'],
    [{ operation: 'setAmount', valueText: '1000', includeZero: true }, 'change'],
  ];
  for (const [form, state] of cases) {
    for (const p of products) assert.equal(bulkResult(p, plan(form)).state, state, `${JSON.stringify(form)} on ${JSON.stringify(p)}`);
  }
  const from = plan({ field: 'wholesalePrice', operation: 'fromPrice', sourceField: 'purchasePrice', valueText: '15', includeZero: true });
  assert.deepEqual(bulkResult({ purchasePrice: 1000000 }, from), { state: 'change', from: 0, to: 1150000 });
});

test('from another price: plus or minus a percent of the same product; an empty source leaves it alone', () => {
  const partner = plan({ field: 'wholesalePrice', operation: 'fromPrice', sourceField: 'purchasePrice', valueText: '+15' });
  const discounted = plan({ field: 'discountPrice', operation: 'fromPrice', sourceField: 'price', valueText: '−۱۰', roundMode: 'down', stepText: '1000' }, 'toman');
  assert.deepEqual(bulkResult({ purchasePrice: 800000, wholesalePrice: 850000 }, partner), { state: 'change', from: 850000, to: 920000 });
  assert.deepEqual(bulkResult({ purchasePrice: 0, wholesalePrice: 850000 }, partner), { state: 'noSource', from: 850000, to: 850000 });
  assert.deepEqual(bulkResult({ price: 1234567, discountPrice: 1200000 }, discounted), { state: 'change', from: 1200000, to: 1110000 });
  assert.deepEqual(bulkResult({ purchasePrice: 1000, wholesalePrice: 1150 }, partner), { state: 'same', from: 1150, to: 1150 });
});

test('what cannot be read is said, never taken as 0', () => {
  const table = [
    [{ operation: 'increasePercent', valueText: '' }, 'درصد را وارد کنید.'],
    [{ operation: 'increasePercent', valueText: '12a' }, 'درصد «12a» خوانده نشد.'],
    [{ operation: 'increasePercent', valueText: '-5' }, 'درصد منفی پذیرفته نیست؛ برای کاهش، «کاهش درصدی» را انتخاب کنید.'],
    [{ operation: 'decreasePercent', valueText: '10 تومان' }, 'درصد «10 تومان» خوانده نشد.'],
    [{ operation: 'increaseAmount', valueText: '  ' }, 'مبلغ را وارد کنید.'],
    [{ operation: 'increaseAmount', valueText: '12,5' }, 'مبلغ «12,5» خوانده نشد.'],
    [{ operation: 'setAmount', valueText: '-1000' }, 'مبلغ منفی پذیرفته نیست.'],
    [{ operation: 'increaseAmount', valueText: '1000', roundMode: 'up', stepText: '' }, 'پله گرد کردن را وارد کنید.'],
    [{ operation: 'increaseAmount', valueText: '1000', roundMode: 'up', stepText: '0' }, 'پله گرد کردن باید بیشتر از صفر باشد.'],
    [{ operation: 'increaseAmount', valueText: '1000', roundMode: 'up', stepText: 'پنج' }, 'پله گرد کردن «پنج» خوانده نشد.'],
    [{ operation: 'fromPrice', sourceField: 'price', valueText: '10' }, 'قیمت مبنا نمی‌تواند خود قیمت فروش باشد.'],
    [{ operation: 'fromPrice', valueText: '10' }, 'قیمت مبنا را انتخاب کنید.'],
    [{ operation: 'doubleIt', valueText: '10' }, 'نوع تغییر را انتخاب کنید.'],
    [{ field: 'stock', operation: 'setAmount', valueText: '10' }, 'قیمتی که تغییر می‌کند را انتخاب کنید.'],
  ];
  for (const [form, error] of table) {
    assert.deepEqual(readBulkPlan({ field: 'price', roundMode: 'none', ...form }, 'rial'), { error }, JSON.stringify(form));
  }
});

test('the preview counts every state and sums the price before and after; refused and skipped keep their price', () => {
  const scope = [
    { id: 1, price: 100000 }, { id: 2, price: 0 }, { id: 3, price: 5000 }, { id: 4, price: 30000 }, { id: 5 },
  ];
  const preview = bulkPreview(scope, plan({ operation: 'decreaseAmount', valueText: '10000' }));
  assert.deepEqual(preview.rows.map((r) => [r.p.id, r.state, r.to]),
    [[1, 'change', 90000], [2, 'zero', 0], [3, 'refused', -5000], [4, 'change', 20000], [5, 'zero', 0]]);
  assert.deepEqual(preview.counts, { change: 2, same: 0, zero: 2, noSource: 0, refused: 1 });
  assert.equal(preview.sumBefore, 135000);
  assert.equal(preview.sumAfter, 115000);
});

test('patches write exactly the preview, stamp as the editor does, and undo keeps edits made since', () => {
  const now = '2025-03-01T10:00:00.000Z';
  const a = { id: 1, price: 100000, previousPrice: 90000, updatedAt: '2024-01-01T00:00:00.000Z', name: 'a' };
  const b = { id: 2, price: 200000, name: 'b' };
  const c = { id: 3, price: 0, name: 'c' };
  const salePlan = plan({ operation: 'increasePercent', valueText: '10', roundMode: 'up', stepText: '1000' });
  const preview = bulkPreview([a, b, c], salePlan);
  const patches = bulkPatches(preview, salePlan, now);
  assert.deepEqual(patches.map((x) => x.p), [a, b], 'only changed products are written');
  applyPatches(patches);
  assert.deepEqual(preview.rows.filter((r) => r.state === 'change').map((r) => r.to), [a.price, b.price]);
  assert.deepEqual([a.price, a.previousPrice, a.updatedAt], [110000, 100000, now]);
  assert.deepEqual([b.price, b.previousPrice, b.updatedAt], [220000, 200000, now]);
  assert.deepEqual(priceHistoryOf(b, 'price'), [{ at: now, from: 200000, to: 220000, source: 'group' }]);
  assert.equal('updatedAt' in c, false);

  // Since: b's name edited, a's price edited again in the editor (its own stamps and history entry).
  b.name = 'b2';
  a.price = 130000;
  a.previousPrice = 110000;
  a.updatedAt = '2025-03-01T11:00:00.000Z';
  a.priceHistory = { price: [...a.priceHistory.price, { at: a.updatedAt, from: 110000, to: 130000, source: 'editor' }] };

  const { changed } = undoPatches(patches);
  assert.deepEqual(changed, [a, b]);
  assert.deepEqual(b, { id: 2, price: 200000, name: 'b2' }, 'b exactly as before, fields it lacked gone again, its new name kept');
  assert.deepEqual([a.price, a.previousPrice, a.updatedAt], [130000, 110000, '2025-03-01T11:00:00.000Z'], 'the later edit stays');
  assert.deepEqual(priceHistoryOf(a, 'price').map((e) => e.source), ['editor'], 'only the group entry goes');
});

test('a failed undo write is itself undone: the products are as the group change left them', () => {
  const p = { id: 1, price: 1000 };
  const salePlan = plan({ operation: 'setAmount', valueText: '5000' });
  const patches = bulkPatches(bulkPreview([p], salePlan), salePlan, 'T1');
  applyPatches(patches);
  const after = structuredClone(p);
  const { reverse } = undoPatches(patches);
  assert.deepEqual(p, { id: 1, price: 1000 });
  undoPatches(reverse);
  assert.deepEqual(p, after);
});
