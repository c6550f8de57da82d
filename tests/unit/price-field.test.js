import test from 'node:test';
import assert from 'node:assert/strict';
import { priceDigits, priceGrouped } from '../../host/web/scripts/core/product/price-field.js';

test('a price field keeps its digits, grouped by thousands', () => {
  assert.deepEqual([priceDigits(null), priceDigits(undefined), priceDigits(12.5)], ['', '', '125']);
  assert.deepEqual([priceGrouped(''), priceGrouped('x'), priceGrouped(100), priceGrouped('1000'), priceGrouped('1234567')],
    ['', '', '100', '1,000', '1,234,567']);
});

test('digits of every script count, and pasted separators and unit words give up only themselves', () => {
  const cases = [
    // typed or pasted, digits kept, shown
    ['۲۴۵۰۰۰۰۰۰', '245000000', '245,000,000'],
    ['٢٤٥٠٠٠', '245000', '245,000'],
    ['۱2٣', '123', '123'],
    ['۲۴۵٬۰۰۰', '245000', '245,000'],
    ['١٢،٥٠٠', '12500', '12,500'],
    ['۱۲۵٬۰۰۰ تومان', '125000', '125,000'],
    ['قیمت: 1,250,000 ریال', '1250000', '1,250,000'],
    ['ریال', '', ''],
  ];
  for (const [text, digits, shown] of cases) {
    assert.equal(priceDigits(text), digits, text);
    assert.equal(priceGrouped(text), shown, text);
  }
});
