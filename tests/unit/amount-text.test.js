import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readAmount, readStatus, toRial } from '../../host/web/scripts/core/text/amount-text.js';

test('readAmount: digits, separators and unit words as shops type them', () => {
  const table = [
    ['۱۲۵۰۰۰۰', 1250000, null],
    ['١٢٥٠٠٠٠', 1250000, null],
    ['۱٬۲۵۰٬۰۰۰', 1250000, null],
    ['1.250.000', 1250000, null],
    ['1,250,000', 1250000, null],
    ['1،250،000', 1250000, null],
    ["1'250'000", 1250000, null],
    ['1\u00a0250\u202f000', 1250000, null],
    ['125,000 تومان', 125000, 'toman'],
    ['1,250,000 ریال', 1250000, 'rial'],
    ['ریال 5000', 5000, 'rial'],
    ['۵۰۰۰ ت', 5000, 'toman'],
    ['5000ت', 5000, 'toman'],
    ['IRT 5000', 5000, 'toman'],
    ['5000 irr', 5000, 'rial'],
    ['125,000 (تومان)', 125000, 'toman'],
    ['\uFDFC 5000', 5000, 'rial'],
    ['12.5', 12.5, null],
    ['12٫5', 12.5, null],
    ['1,250.50', 1250.5, null],
    ['0.250', 0.25, null],
    // One dot and three digits: a thousands separator, rial has no fractions.
    ['1.250', 1250, null],
    ['1e3', 1000, null],
    ['+700', 700, null],
    ['0', 0, null],
    [3000, 3000, null],
    [12.5, 12.5, null],
  ];
  for (const [cell, amount, unit] of table) assert.deepEqual(readAmount(cell), { amount, unit }, JSON.stringify(cell));
});

test('readAmount: what is no amount says why, and is never 0', () => {
  const table = [
    ['۱۲۵ هزار', 'unreadable'],
    ['تماس بگیرید', 'unreadable'],
    ['12,5', 'unreadable'],
    ['1,2500', 'unreadable'],
    ['1.25.000', 'unreadable'],
    ['-', 'unreadable'],
    ['تومان', 'unreadable'],
    [Infinity, 'unreadable'],
    ['-500', 'negative'],
    ['\u2212500 ریال', 'negative'],
    ['(1,000)', 'negative'],
    [-3, 'negative'],
    ['1403/01/15', 'date'],
    ['2024-03-20', 'date'],
    [{ date: '2024-03-20' }, 'date'],
    [{ formula: 'B2*2' }, 'formula'],
    ['', 'empty'],
    ['  \u200c ', 'empty'],
    [null, 'empty'],
  ];
  for (const [cell, error] of table) {
    const read = readAmount(cell);
    assert.equal(read.error, error, JSON.stringify(cell));
    assert.notEqual(read.amount, 0, JSON.stringify(cell));
  }
});

test('toRial: toman times ten, rial and no unit as they are', () => {
  assert.equal(toRial(125000, 'toman'), 1250000);
  assert.equal(toRial(12.5, 'toman'), 125);
  assert.equal(toRial(0.1, 'toman'), 1);
  assert.equal(toRial(125000, 'rial'), 125000);
  assert.equal(toRial(125000, null), 125000);
});

test('readStatus: the words for available and unavailable, and quantities', () => {
  const AV = 'موجود';
  const UN = 'ناموجود';
  const table = [
    // cell, quantity column, result
    ['ناموجود', false, UN], ['نا موجود', false, UN], ['نا\u200cموجود', false, UN], ['موجود نیست', false, UN],
    ['ندارد', false, UN], ['اتمام موجودی', false, UN], ['تمام شد', false, UN], ['خیر', false, UN],
    ['no', false, UN], ['FALSE', false, UN], ['0', false, UN], [0, false, UN], ['ناموجود است', false, UN],
    ['موجود', false, AV], ['دارد', false, AV], ['بله', false, AV], ['YES', false, AV], ['true', false, AV],
    ['TRUE', false, AV], ['موجود.', false, AV], ['موجود در انبار', false, AV],
    ['شاید', false, null], ['5', false, null], ['', false, null], [null, false, null], [{ formula: 'x' }, false, null],
    [2, true, AV], ['۳', true, AV], ['5 عدد', true, AV], [0, true, UN], ['-1', true, UN], ['۰', true, UN],
    ['ندارد', true, UN], ['موجود', true, AV], ['چند تا', true, null],
  ];
  for (const [cell, quantityColumn, want] of table) {
    assert.equal(readStatus(cell, { quantityColumn }), want, `${JSON.stringify(cell)} in a ${quantityColumn ? 'quantity' : 'status'} column`);
  }
});
