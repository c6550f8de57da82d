import test from 'node:test';
import assert from 'node:assert/strict';
import { nextStamp, seenStamp, parseStamp, START_CLOCK } from '../../host/web/scripts/core/history/hlc.js';
import { recordChanges, replacementChanges, EXISTS, CHANGES_KEPT_PER_SET, shopChange } from '../../host/web/scripts/core/history/change-set.js';
import { laterTouches, revertPlan } from '../../host/web/scripts/core/history/change-revert.js';
import { recordProblems, cutRecord, boundProblemText, RECORD_FIELDS, MAX_AMOUNT } from '../../host/web/scripts/core/product/product-record.js';
import { checkRestoreEntries } from '../../host/web/scripts/core/safety/restore-check.js';
import { planImport } from '../../host/web/scripts/core/import/import-plan.js';
import { chooseLayout } from '../../host/web/scripts/core/import/import-columns.js';
import { textHash } from '../../host/web/scripts/core/text/text-hash.js';

test('the hybrid clock never goes back: a wall clock set back, standing still or far ahead elsewhere', () => {
  const walls = [1000, 1000, 5000, 2000, 2000, 9000, 100];
  let state = START_CLOCK;
  const stamps = [];
  for (const wall of walls) {
    const next = nextStamp(state, wall, 'dev');
    state = next.state;
    stamps.push(next.stamp);
  }
  assert.deepEqual([...stamps].sort(), stamps, 'every stamp sorts after the one before');
  assert.equal(new Set(stamps).size, stamps.length);
  assert.deepEqual(parseStamp(stamps[3]), { wall: 5000, counter: 1, device: 'dev' }, 'behind the last stamp: the counter carries the order');
  // Another device's stamp pulls the clock on, unless it is days ahead of the wall.
  const other = nextStamp(START_CLOCK, 20000, 'other').stamp;
  const seen = seenStamp(state, other, 10000);
  assert.ok(nextStamp(seen, 10000, 'dev').stamp > other);
  const farAhead = nextStamp(START_CLOCK, 10000 + 3 * 24 * 3600 * 1000, 'skewed').stamp;
  assert.deepEqual(seenStamp(state, farAhead, 10000), state, 'a clock days off is not followed');
  assert.deepEqual(seenStamp(state, 'not a stamp', 10000), state);
  // Past the counter's last value the clock steps a millisecond on, still in order.
  const full = { wall: 7000, counter: 36 ** 4 - 1 };
  const stepped = nextStamp(full, 7000, 'dev');
  assert.deepEqual(stepped.state, { wall: 7001, counter: 0 });
  assert.ok(stepped.stamp > nextStamp({ wall: 7000, counter: 36 ** 4 - 2 }, 7000, 'dev').stamp);
});

test('a product change is logged field by field; added and removed products carry what they held; pictures by fingerprint', () => {
  const before = { id: 1, key: 'k', name: 'پیچ', price: 100, stock: 1, updatedAt: 'a', imageData: '' };
  const after = { ...before, name: 'پیچ ۵', price: 120, updatedAt: 'b', imageData: 'data:image/png;base64,AA==' };
  assert.deepEqual(recordChanges('k', before, after), [
    { key: 'k', field: 'imageData', from: '', to: 'picture:' + textHash('data:image/png;base64,AA==') },
    { key: 'k', field: 'name', from: 'پیچ', to: 'پیچ ۵' },
    { key: 'k', field: 'price', from: 100, to: 120 },
  ], 'bookkeeping fields (stock, time) are left out');
  assert.deepEqual(recordChanges('k', after, { ...after, imageData: 'picture-store' }), [], 'a picture moved to its store is the same picture');
  const added = recordChanges('k', null, before);
  assert.deepEqual(added[0], { key: 'k', field: EXISTS, from: false, to: true });
  assert.deepEqual(added.find((c) => c.field === 'price'), { key: 'k', field: 'price', from: null, to: 100 });
  const removed = recordChanges('k', before, null);
  assert.deepEqual(removed.find((c) => c.field === 'name'), { key: 'k', field: 'name', from: 'پیچ', to: null });
});

test('a whole replacement is matched by key, and past its bound only counted', () => {
  const old = [{ key: 'a', name: 'A' }, { key: 'b', name: 'B' }];
  const { changes } = replacementChanges(old, [{ key: 'b', name: 'B2' }, { key: 'c', name: 'C' }]);
  assert.deepEqual(changes.map((c) => `${c.key}.${c.field}:${c.from}>${c.to}`),
    ['b.name:B>B2', 'c.$exists:false>true', 'c.name:null>C', 'a.$exists:true>false', 'a.name:A>null']);
  const many = Array.from({ length: CHANGES_KEPT_PER_SET + 10 }, (_, i) => ({ key: 'n' + i, name: 'x' }));
  const big = replacementChanges([], many);
  assert.equal(big.changes.length, CHANGES_KEPT_PER_SET);
  assert.equal(big.changes.length + big.more, many.length * 2);
});

test('putting one entry back: later touches of the same fields are found; a picture cannot come back', () => {
  const entry = { at: 'T2', changes: [{ key: 'k', field: 'price', from: 100, to: 120 }, { key: 'k', field: 'imageData', from: 'picture:x', to: '' },
    shopChange('adText', 'adText', 'قدیم', 'نو')] };
  const later = [
    { at: 'T1', changes: [{ key: 'k', field: 'price', from: 90, to: 100 }] },
    { at: 'T3', changes: [{ key: 'k', field: 'name', from: 'a', to: 'b' }] },
    { at: 'T4', changes: [{ key: 'k', field: 'price', from: 120, to: 130 }] },
    { at: 'T5', changes: [{ key: 'k', field: 'price', from: 130, to: 140 }] },
  ];
  assert.deepEqual(laterTouches(entry, later).map(({ set, change }) => [set.at, change.field]), [['T5', 'price']]);
  assert.deepEqual(laterTouches(entry, later.slice(0, 2)), [], 'an earlier change or another field is no conflict');
  const plan = revertPlan(entry);
  assert.deepEqual(plan.products.get('k'), { exists: null, fields: { price: 100 } });
  assert.deepEqual(plan.skipped, [{ key: 'k', field: 'imageData' }]);
  assert.deepEqual(plan.shop.get('$adText'), { adText: 'قدیم' });
  const removal = revertPlan({ changes: recordChanges('k', { name: 'پیچ', price: 5 }, null) });
  assert.deepEqual(removal.products.get('k'), { exists: true, fields: { name: 'پیچ', price: 5 } });
});

const sheetOf = (rows) => ({ name: 'a', rows, rowNumbers: rows.map((_, i) => i + 1), links: new Map(), merges: [], cuts: [] });

// The record's bounds, at each entrance that takes text from outside: the
// restore refuses past them, the import cuts to them and says so, and at
// exactly the bound both take the text whole.
test('the record bounds hold alike at the restore and the import, and a record at every bound passes both', () => {
  const limited = Object.keys(RECORD_FIELDS).filter((f) => RECORD_FIELDS[f].kind === 'text' && f !== 'status');
  const atBounds = Object.fromEntries(limited.map((f) => [f, 'x'.repeat(RECORD_FIELDS[f].limit)]));
  const full = { id: 1, ...atBounds, price: MAX_AMOUNT };
  assert.deepEqual(recordProblems(full), []);
  assert.ok(checkRestoreEntries([full]).records, 'the restore takes a record at every bound');
  for (const field of limited) {
    const past = { ...full, [field]: 'x'.repeat(RECORD_FIELDS[field].limit + 7) };
    assert.deepEqual(checkRestoreEntries([past]).problem, { position: 1, field, kind: 'long' }, field);
    const { record, cuts } = cutRecord(past);
    assert.equal(record[field].length, RECORD_FIELDS[field].limit, field);
    assert.match(boundProblemText(cuts[0]), /۷ نویسه بلندتر از حد مجاز/, field);
  }
  assert.deepEqual(checkRestoreEntries([{ ...full, price: MAX_AMOUNT + 1 }]).problem, { position: 1, field: 'price', kind: 'large' });
  const sheet = sheetOf([['نام کالا', 'توضیحات', 'کد کالا'], ['ن'.repeat(2010), 'd'.repeat(100000), 'S1']]);
  const plan = planImport({ sheet, mapping: chooseLayout({ sheets: [sheet] }), products: [] });
  const [added] = plan.additions;
  assert.deepEqual([added.name.length, added.description.length], [2000, 100000], 'cut to the bound, or whole at it');
  assert.deepEqual(plan.problems.map((p) => p.text), ['ردیف ۲: «نام کالا» ۱۰ نویسه بلندتر از حد مجاز (۲٬۰۰۰ نویسه) است؛ به همین اندازه کوتاه شد']);
});

test('a Solar Hijri date typed in any digits names its Gregorian day; a day the calendar lacks is none', async () => {
  const { readSolarDate } = await import('../../host/web/scripts/core/text/solar-date.js');
  const cases = [
    ['۱۴۰۵/۱۰/۱۵', { year: 2027, month: 1, day: 5 }],
    ['1403/12/30', { year: 2025, month: 3, day: 20 }], // 1403 is a leap year
    ['١٣٩٨-١-١', { year: 2019, month: 3, day: 21 }],
    ['1404.6.31', { year: 2025, month: 9, day: 22 }],
    ['1402/12/30', null], ['1404/7/31', null], ['1404/13/1', null], ['دیروز', null], ['', null],
  ];
  for (const [text, day] of cases) assert.deepEqual(readSolarDate(text), day, text);
});
