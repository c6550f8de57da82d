import test from 'node:test';
import assert from 'node:assert/strict';
import { priceDigits, priceGrouped } from '../../host/web/scripts/price-field.js';

test('a price field keeps its digits, grouped by thousands', () => {
  assert.deepEqual([priceDigits(null), priceDigits(undefined), priceDigits(12.5)], ['', '', '125']);
  assert.deepEqual([priceGrouped(''), priceGrouped('x'), priceGrouped(100), priceGrouped('1000'), priceGrouped('1234567')],
    ['', '', '100', '1,000', '1,234,567']);
});
