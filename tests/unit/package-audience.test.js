import test from 'node:test';
import assert from 'node:assert/strict';
import { shownPriceFields, packageBackupData, FOR_CUSTOMER, FOR_SHOP } from '../../host/web/scripts/core/outputs/package-audience.js';
import { priceColumns } from '../../host/web/scripts/core/outputs/catalog-markup.js';

const PRODUCTS = [
  { id: 1, price: 100, discountPrice: 90, purchasePrice: 60, wholesalePrice: 80, consumerPrice: 120 },
  { id: 2, price: 100, discountPrice: 0, purchasePrice: 0, wholesalePrice: 0, consumerPrice: '' },
  { id: 3, price: 0 },
];

test('the prices a customer package keeps are the amounts the catalogue shows, mode by mode', () => {
  for (const mode of ['sale-discount', 'sale', 'wholesale', 'consumer', 'all', 'unknown']) {
    for (const p of PRODUCTS) {
      const shown = priceColumns(p, mode).map(([, amount]) => amount).filter((a) => Number(a));
      assert.deepEqual(shownPriceFields(p, mode).map((f) => p[f]), shown, `${mode} #${p.id}`);
    }
  }
});

test('a customer backup: named fields only, categories of its products in the shop\'s order, the shop\'s whole for itself', () => {
  const whole = {
    settings: { storeName: 'S', priceMode: 'sale', phone: '1', secret: 'x' },
    categories: ['ب', 'الف', 'ج'],
    products: [{ id: 1, name: 'n', category: 'الف', price: 5, purchasePrice: 3, note: 'x', quantity: 2 }, { id: 2, category: 'ب', price: 4 }],
    adText: 'ad',
  };
  assert.equal(packageBackupData(FOR_SHOP, whole, whole.products), whole);
  const made = packageBackupData(FOR_CUSTOMER, whole, whole.products);
  assert.deepEqual(made, {
    settings: { storeName: 'S', priceMode: 'sale', phone: '1' },
    categories: ['ب', 'الف'],
    products: [{ id: 1, name: 'n', category: 'الف', price: 5 }, { id: 2, category: 'ب', price: 4 }],
    adText: 'ad',
  });
});
