import test from 'node:test';
import assert from 'node:assert/strict';
import { catalogHtml, priceColumns } from '../../host/web/scripts/catalog-markup.js';
import { DEFAULT_SETTINGS } from '../../host/web/scripts/settings.js';

const settings = (over = {}) => ({ ...DEFAULT_SETTINGS, storeName: 'فروشگاه', ...over });

test('every value from records and settings is escaped; links are made http(s)', () => {
  const html = catalogHtml({
    products: [{ id: 1, name: '<img src=x onerror=alert(1)>', sku: '"q"', category: '<q>', price: 10, status: 'موجود', url: 'javascript:alert(1)' }],
    settings: settings({ storeName: '</title><script>', phone: '<i>' }),
    adText: '<u>ad</u>',
  });
  assert.ok(!/<img src=x|<script>alert|<q>|<u>|<i>/.test(html.replace(/<script>\(function catalogFilterScript[\s\S]*?<\/script>/, '')));
  assert.match(html, /href="https:\/\/javascript:alert\(1\)"/);
  assert.match(html, /&lt;\/title&gt;&lt;script&gt;/);
});

test('price modes publish their lines; empty amounts are left out; toman divides by ten', () => {
  const p = { price: 1000, discountPrice: 0, purchasePrice: 700, wholesalePrice: 0, consumerPrice: 1200 };
  assert.deepEqual(priceColumns(p, 'sale'), [['قیمت فروش', 1000]]);
  assert.deepEqual(priceColumns(p, 'wholesale'), [['قیمت همکاری', 1000]], 'falls back to the sale price');
  assert.equal(priceColumns(p, 'all').length, 5);
  const html = catalogHtml({ products: [{ id: 1, name: 'n', status: 'موجود', ...p }], settings: settings({ currency: 'toman' }), interactive: false });
  assert.match(html, /<b>قیمت \(تومان\):<\/b> <span class="price-num">۱۰۰<\/span>/);
  assert.ok(!html.includes('قیمت ویژه'), 'a zero discount is not shown');
  assert.ok(!html.includes('<script>'), 'the print form has no script');
});

test('products are grouped by category in list order, no category under its own label', () => {
  const html = catalogHtml({
    products: [{ id: 1, name: 'a', category: 'نور' }, { id: 2, name: 'b' }, { id: 3, name: 'c', category: 'نور' }],
    settings: settings(),
  });
  const groups = [...html.matchAll(/<tr class="cat" data-cat="([^"]*)"/g)].map((m) => m[1]);
  assert.deepEqual(groups, ['نور', 'بدون دسته‌بندی']);
  const items = [...html.matchAll(/<tr class="item"[^>]*><td>(\d+)<\/td><td class="name">([a-z])/g)].map((m) => m[1] + m[2]);
  assert.deepEqual(items, ['1a', '2c', '3b']);
});

test('pictures given for the output replace the stored ones; a product left out of them has none', () => {
  const products = [
    { id: 1, name: 'a', imageData: 'data:image/jpeg;base64,FULL' },
    { id: 2, name: 'b', imageData: 'data:image/jpeg;base64,OTHER' },
  ];
  const html = catalogHtml({ products, settings: settings(), pictures: new Map([[1, 'data:image/jpeg;base64,SMALL']]) });
  assert.deepEqual([...html.matchAll(/<img src="([^"]*)" alt="(\w)">/g)].map((m) => [m[2], m[1]]), [['a', 'data:image/jpeg;base64,SMALL']]);
  assert.ok(!html.includes('FULL') && !html.includes('OTHER'));
  assert.equal(html.match(/بدون عکس/g).length, 1);
  // Without the map each product's own picture goes in.
  assert.equal([...catalogHtml({ products, settings: settings() }).matchAll(/<img src="data:image\/jpeg;base64,(FULL|OTHER)"/g)].length, 2);
});
