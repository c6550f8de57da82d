import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readDecimal, roundFraction } from '../../host/web/scripts/core/pricing/decimal.js';
import { readRule, rulePrice, ruledPrices, withRule, emptyRuleBook, ruleBookFromText, stepInUnit } from '../../host/web/scripts/core/pricing/price-rules.js';
import { withRate, rialPerUnit, rateBookFromText, currentRate } from '../../host/web/scripts/core/pricing/rates.js';
import { repricePreview, repricePatches, handTypedPrices, priceMark } from '../../host/web/scripts/core/pricing/reprice.js';
import { currencyInText } from '../../host/web/scripts/core/pricing/currencies.js';
import { MAX_AMOUNT } from '../../host/web/scripts/core/product/product-record.js';
import { priceHistoryOf } from '../../host/web/scripts/core/product/price-history.js';
import { applyPatches, undoPatches } from '../../host/web/scripts/core/product/group-change.js';

function rule(form, unitFactor = 1) {
  const read = readRule({ field: 'price', roundMode: 'none', ...form }, unitFactor);
  assert.ok(read.rule, `${JSON.stringify(form)} reads: ${read.error}`);
  return read.rule;
}

function rates(list) {
  let book = {};
  for (const [code, rate, date = '2025-10-05'] of list) book = withRate(book, code, rate, date, date + 'T00:00:00.000Z').book;
  return book;
}

test('decimals are read exactly in every digit script, grouped or not; what is not a decimal is said', () => {
  const table = [
    ['1170000', '1170000'], ['1,170,000', '1170000'], ['۱٬۱۷۰٬۰۰۰', '1170000'], ['١١٧٠٠٠٠', '1170000'],
    ['۱۲٫۵', '12.5'], ['12.50', '12.5'], ['007', '7'], ['0.10', '0.1'], ['25%', '25'], ['۲۵٪', '25'],
    ['0.1', '0.1'], ['', 'empty'], ['-5', 'negative'], ['12,5', 'unreadable'], ['1.2.3', 'unreadable'], ['abc', 'unreadable'],
    ['1' + '0'.repeat(30), 'unreadable'],
  ];
  for (const [typed, expected] of table) {
    const read = readDecimal(typed);
    assert.equal(read.text || read.error, expected, typed);
  }
  assert.equal(readDecimal('-5', { signed: true }).text, '-5');
  assert.equal(readDecimal('−۷٫۵', { signed: true }).text, '-7.5');
});

test('rounding a fraction: halves, negatives and exact quotients in every direction', () => {
  // [num, den, mode, whole]
  const table = [
    [5n, 2n, 'nearest', 3n], [5n, 2n, 'up', 3n], [5n, 2n, 'down', 2n],
    [4n, 2n, 'up', 2n], [4n, 2n, 'down', 2n], [7n, 3n, 'nearest', 2n], [8n, 3n, 'nearest', 3n],
    [-5n, 2n, 'nearest', -2n], [-5n, 2n, 'down', -3n], [-5n, 2n, 'up', -2n],
    [1n, 1000000n, 'up', 1n], [999999n, 1000000n, 'down', 0n],
  ];
  for (const [num, den, mode, whole] of table) assert.equal(roundFraction(num, den, mode), whole, `${num}/${den} ${mode}`);
});

test('cost × rate × (1 + margin %) rounded to a step in the display unit: a table of edges', () => {
  // [cost, currency, rate of it, margin, mode, step (display unit), unit factor, state, price in rial]
  const table = [
    ['12.5', 'USD', '1170000', '20', 'none', '', 1, 'priced', 17550000],
    ['12.5', 'USD', '1170000', '20', 'up', '100000', 1, 'priced', 17600000],
    ['12.5', 'USD', '1170000', '20', 'down', '100000', 1, 'priced', 17500000],
    ['12.5', 'USD', '1170000', '20', 'nearest', '100000', 1, 'priced', 17600000], // 175.5 steps: a half goes up
    ['12.5', 'USD', '1170000', '20', 'nearest', '10000', 10, 'priced', 17600000], // a 10,000 toman step
    ['12.5', 'USD', '1170000', '20', 'nearest', '0.5', 10000, 'priced', 17550000], // half a new rial
    ['12.51', 'USD', '1170000', '20', 'up', '1', 10000, 'priced', 17570000], // 1,756.404 new rial up to 1,757
    ['1', 'USD', '1000000', '0', 'up', '1000', 1, 'priced', 1000000], // exact: no step more
    ['0.1', 'USD', '3', '0', 'up', '1', 1, 'priced', 1], // 0.3 rial up to a whole rial
    ['0.1', 'USD', '3', '0', 'none', '', 1, 'zero'], // 0.3 rounds to nothing
    ['0.1', 'USD', '3', '0', 'down', '1', 1, 'zero'],
    ['1.15', 'USD', '1000000', '10', 'none', '', 1, 'priced', 1265000], // 1.15 × 1.1 is not 1.2649999… here
    ['2.675', 'EUR', '1000000', '0', 'nearest', '10', 1, 'priced', 2675000],
    ['0.335', 'AED', '10', '50', 'nearest', '1', 1, 'priced', 5], // 5.025 → 5
    ['0.3', 'AED', '10', '50', 'nearest', '1', 1, 'priced', 5], // 4.5 → 5 (half up)
    ['999999999', 'USD', '999999999', '0', 'none', '', 1, 'tooLarge'],
    ['1', 'USD', String(MAX_AMOUNT), '0', 'none', '', 1, 'priced', MAX_AMOUNT],
    ['1', 'USD', String(MAX_AMOUNT), '0.0001', 'none', '', 1, 'tooLarge'],
    ['10', 'CNY', null, '10', 'none', '', 1, 'noRate'],
    ['2500000', 'IRR', null, '10', 'none', '', 1, 'priced', 2750000], // rial needs no rate
    ['250000', 'IRT', null, '10', 'none', '', 1, 'priced', 2750000],
  ];
  for (const [cost, currency, rate, margin, mode, step, factor, state, price] of table) {
    const r = rule({ kind: 'cost', marginText: margin, roundMode: mode, stepText: step }, factor);
    const book = rate ? rates([[currency, rate]]) : {};
    const got = rulePrice({ cost, costCurrency: currency }, r, book);
    assert.equal(got.state, state, `${cost} ${currency} × ${rate} +${margin}% ${mode} ${step}`);
    if (state === 'priced') assert.equal(got.to, price, `${cost} ${currency} × ${rate} +${margin}% ${mode} ${step}`);
  }
});

test('rules that do not read are refused in words: negative margins, steps that are no whole rial, bad percents', () => {
  const table = [
    [{ kind: 'cost', marginText: '-5' }, 1, 'درصد سود منفی پذیرفته نیست.'],
    [{ kind: 'cost', marginText: '' }, 1, 'درصد سود را وارد کنید.'],
    [{ kind: 'cost', marginText: 'ده' }, 1, 'درصد سود «ده» خوانده نشد.'],
    [{ kind: 'cost', marginText: '10', roundMode: 'up', stepText: '0.5' }, 1, 'پله گرد کردن باید ریال کامل باشد.'],
    [{ kind: 'cost', marginText: '10', roundMode: 'up', stepText: '0.00001' }, 10000, 'پله گرد کردن باید ریال کامل باشد.'],
    [{ kind: 'cost', marginText: '10', roundMode: 'up', stepText: '0' }, 1, 'پله گرد کردن باید بیشتر از صفر باشد.'],
    [{ kind: 'price', source: 'price', percentText: '5' }, 1, 'قیمت مبنا نمی‌تواند خود قیمت فروش باشد.'],
    [{ kind: 'price', source: 'purchasePrice', percentText: '-100' }, 1, 'کاهش باید کمتر از ۱۰۰ درصد باشد.'],
  ];
  for (const [form, factor, error] of table) {
    assert.equal(readRule({ field: 'price', roundMode: 'none', ...form }, factor).error, error, JSON.stringify(form));
  }
});

test('rule book: a product rule wins over its category, a price from another ruled price takes its new value, a ring is named', () => {
  const cost = rule({ kind: 'cost', marginText: '20', roundMode: 'up', stepText: '1000' });
  const minus5 = readRule({ field: 'discountPrice', kind: 'price', source: 'price', percentText: '-5', roundMode: 'down', stepText: '1000' }, 1).rule;
  let book = withRule(emptyRuleBook(), 'category', 'موبایل', 'price', cost);
  book = withRule(book, 'category', 'موبایل', 'discountPrice', minus5);
  const own = rule({ kind: 'cost', marginText: '50' });
  book = withRule(book, 'product', 'k2', 'price', own);
  const book2 = rates([['USD', '1000000']]);
  const a = ruledPrices(book, { key: 'k1', category: 'موبایل', cost: '10', costCurrency: 'USD', price: 1 }, book2);
  assert.equal(a.price.to, 12000000);
  assert.equal(a.discountPrice.to, 11400000, 'from the new sale price, not the old one');
  const b = ruledPrices(book, { key: 'k2', category: 'موبایل', cost: '10', costCurrency: 'USD' }, book2);
  assert.equal(b.price.to, 15000000);
  assert.equal(b.price.from, 'product');
  assert.equal(ruledPrices(book, { key: 'k3', category: 'لوازم' }, book2), null);
  // A price from a rial purchase price when the product carries no foreign cost.
  assert.equal(ruledPrices(book, { key: 'k4', category: 'موبایل', purchasePrice: 1000000 }, book2).price.to, 1200000);
  let ring = withRule(emptyRuleBook(), 'category', 'x', 'price', readRule({ field: 'price', kind: 'price', source: 'consumerPrice', percentText: '1' }, 1).rule);
  ring = withRule(ring, 'category', 'x', 'consumerPrice', readRule({ field: 'consumerPrice', kind: 'price', source: 'price', percentText: '1' }, 1).rule);
  const looped = ruledPrices(ring, { key: 'k', category: 'x', price: 100, consumerPrice: 100 }, {});
  assert.equal(looped.price.state, 'loop');
  // Stored and read back whole; a rule that does not read is left out.
  const text = JSON.stringify({ ...book, categories: { ...book.categories, bad: { price: { kind: 'cost', margin: 1.5, round: { mode: 'up', step: '1' } } } } });
  assert.deepEqual(ruleBookFromText(text), book);
  assert.equal(stepInUnit('5000', 10000), '0.5');
  assert.equal(stepInUnit('100000', 10), '10000');
});

test('rates: the latest by its day, every earlier one kept, refused in words', () => {
  let book = rates([['USD', '920,000', '2025-08-01'], ['USD', '۱٬۱۷۰٬۰۰۰', '2025-10-05']]);
  book = withRate(book, 'USD', '1100000', '2025-09-01', 'x').book; // an earlier day typed later
  assert.equal(rialPerUnit(book, 'USD'), '1170000');
  assert.equal(book.USD.length, 3);
  assert.equal(currentRate(book, 'AED'), null);
  assert.equal(rialPerUnit(book, 'IRT'), '10');
  assert.deepEqual(rateBookFromText(JSON.stringify(book)), book);
  assert.deepEqual(rateBookFromText('{"USD":[{"rate":1170000.5,"date":"2025-10-05"}]}'), { USD: [] }, 'a binary number is not a rate');
  assert.equal(withRate(book, 'USD', '0', '2025-10-05').error, 'نرخ دلار آمریکا باید بیشتر از صفر باشد.');
  assert.equal(withRate(book, 'USD', '-1', '2025-10-05').error, 'نرخ دلار آمریکا منفی پذیرفته نیست.');
  assert.equal(withRate(book, 'USD', '1000', '').error, 'تاریخ نرخ را وارد کنید.');
});

test('re-pricing: the preview lists what changes, hand-typed prices apart; the patches write exactly that and undo', () => {
  const book = withRule(emptyRuleBook(), 'category', 'c', 'price', rule({ kind: 'cost', marginText: '10', roundMode: 'up', stepText: '1000' }));
  const list = [
    { key: 'a', category: 'c', cost: '10', costCurrency: 'USD', price: 100 },
    { key: 'b', category: 'c', cost: '10', costCurrency: 'USD', price: 11000000 },
    { key: 'c', category: 'c', cost: '1', costCurrency: 'USD', price: 5 },
    { key: 'd', category: 'c' },
    { key: 'e', category: 'other', price: 7 },
  ];
  const preview = repricePreview(list, book, rates([['USD', '1000000']]), new Set([priceMark('c', 'price')]));
  assert.deepEqual(preview.rows.map((r) => [r.p.key, r.old, r.to]), [['a', 100, 11000000]]);
  assert.deepEqual(preview.apart.map((r) => [r.p.key, r.old, r.to]), [['c', 5, 1100000]]);
  assert.equal(preview.counts.same, 1);
  assert.equal(preview.counts.noCost, 1);
  assert.equal(preview.ruled, 4);
  const patches = repricePatches(preview.rows, '2027-01-05T00:00:00.000Z');
  applyPatches(patches);
  assert.equal(list[0].price, 11000000);
  assert.equal(list[0].previousPrice, 100);
  assert.deepEqual(priceHistoryOf(list[0], 'price').map((e) => [e.from, e.to, e.source]), [[100, 11000000, 'reprice']]);
  assert.equal(list[2].price, 5, 'a hand-typed price is left alone unless ticked');
  undoPatches(patches);
  assert.equal(list[0].price, 100);
  assert.equal('previousPrice' in list[0], false);
});

test('hand-typed prices are those typed in the editor after the product\'s last re-pricing', () => {
  const change = (key, field) => ({ key, field, from: 1, to: 2 });
  const sets = [
    { op: 'edit', at: '5', changes: [change('a', 'price'), change('b', 'name')] },
    { op: 'reprice', at: '4', changes: [change('a', 'price'), change('b', 'price')] },
    { op: 'edit', at: '3', changes: [change('b', 'price')] },
    { op: 'edit', at: '6', changes: [change('c', 'discountPrice')] },
    { op: 'import', at: '7', changes: [change('d', 'price')] },
    { op: 'edit', at: '1', changes: [change('e', 'price')] },
  ];
  assert.deepEqual([...handTypedPrices(sets)].sort(), [priceMark('a', 'price'), priceMark('c', 'discountPrice')]);
  assert.equal(handTypedPrices(sets.filter((s) => s.op !== 'reprice')).size, 0, 'before any re-pricing nothing is apart');
});

test('currency words in titles and cells', () => {
  const table = [['قیمت خرید (دلار)', 'USD'], ['$12.5', 'USD'], ['۱۲٫۵ دلار', 'USD'], ['12 €', 'EUR'], ['یوان', 'CNY'],
    ['قیمت خرید', null], ['لیرا', null], ['درهم', 'AED']];
  for (const [text, code] of table) assert.equal(currencyInText(text)?.code ?? null, code, text);
});
