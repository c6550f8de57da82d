import test from 'node:test';
import assert from 'node:assert/strict';
import { catalogHtml, priceColumns, CATALOG_QUERY_FOLD_SCRIPT } from '../../host/web/scripts/core/outputs/catalog-markup.js';
import { foldQuery } from '../../host/web/scripts/core/text/text-fold.js';
import { DEFAULT_SETTINGS, settingsFromText } from '../../host/web/scripts/core/product/store-settings.js';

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

// The catalogue file's own folding, loaded as the file loads it.
const catalogQueryForms = new Function(`${CATALOG_QUERY_FOLD_SCRIPT}\nreturn catalogQueryForms;`)();

// The rows of a catalogue whose search text holds a query typed in its search box.
function catalogueFinds(html, query) {
  const forms = catalogQueryForms(query);
  return [...html.matchAll(/<tr class="item" data-search="([^"]*)"[^>]*><td>\d+<\/td><td class="name">([^<]*)/g)]
    .filter(([, search]) => !forms[0] || forms.some((f) => search.includes(f)))
    .map((m) => m[2]);
}

test("the catalogue file's folding agrees with the page's on every rule and on mixed text", () => {
  const samples = [
    'سيمي \u0649', 'كابل', 'مدرسة', 'كِتابٌ رحمٰن مـــوبایل', 'آیفون ۱۵ و ٢٤٥', '\u00a0میلی\u200cآمپر\u2009\u202f\t x\n',
    'a\u200fb\ufeffc\u200e', 'CHG-25W Sku', '\uFEDB\uFE8E\uFE91\uFEDE \uFEF3', '\u200cالف', 'الف\u200c', '',
  ];
  // Mixed strings from the characters the rules are about (each end of every
  // range of the table), and some they leave alone.
  const pool = [...'abcXYZ09۰۹٠٩ سیمیككاةهیيى،٬-آ\u0627\u0653\u064A\u0654\u0674\u0675\u0679\uFEDB\uFE8E\uFB8E\uFF21\uFB01',
    ...'\u064B\u0650\u065F\u0670\u0640\u0000\u001F\u007F\u00A0\t\n\u061C\u1680\u2000\u200B\u200C\u200D\u200E\u200F',
    ...'\u2028\u202F\u205F\u2060\u2066\u2069\u3000\uFEFF'];
  let seed = 7;
  const next = () => { seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0; return seed >>> 16; };
  for (let i = 0; i < 3000; i++) {
    let s = '';
    for (let n = next() % 12; n > 0; n--) s += pool[next() % pool.length];
    samples.push(s);
  }
  for (const s of samples) {
    // The file keeps edge blanks of a query; apart from them the forms are the page's.
    const forms = [...new Set(catalogQueryForms(s).map((f) => f.trim()))];
    assert.deepEqual(forms, foldQuery(s), JSON.stringify(s));
  }
});

test('the catalogue file finds text that differs only in how Persian is written', () => {
  const pairs = [
    // stored, typed
    ['سیمی', 'سيمي'],
    ['كابل', 'کابل'],
    ['CHG-25W', 'CHG-۲۵W'],
    ['آیفون ۱۵', 'آیفون 15'],
    ['میلی\u200cآمپر', 'میلی آمپر'],
    ['میلی\u200cآمپر', 'میلیآمپر'],
    ['میلی\u200cآمپر', 'میلی\u200c'],
    ['میلیآمپر', 'میلی\u200cآمپر'],
  ];
  const fields = ['name', 'sku', 'category', 'description'];
  for (const [i, [stored, typed]] of pairs.entries()) {
    const field = fields[i % fields.length];
    const products = [
      { id: 1, name: 'یافتنی', [field]: field === 'name' ? 'یافتنی ' + stored : 'شارژر ' + stored + ' اصل' },
      { id: 2, name: 'دیگر', sku: 'X-1', description: 'چیزی دیگر' },
    ];
    const html = catalogHtml({ products, settings: settings() });
    assert.deepEqual(catalogueFinds(html, typed), [products[0].name], `${JSON.stringify(typed)} finds ${JSON.stringify(stored)} in ${field}`);
    // and the other way round
    const back = catalogHtml({ products: [{ id: 1, name: typed }, products[1]], settings: settings() });
    if (!typed.endsWith('\u200c')) assert.deepEqual(catalogueFinds(back, stored), [typed], `${stored} finds ${typed}`);
  }
  // What the product holds is published as written; only the search text is folded.
  const html = catalogHtml({ products: [{ id: 1, name: 'كابل ٢٥', sku: 'AB-۱' }], settings: settings() });
  assert.match(html, /data-search="کابل 25 ab-1  "/);
  assert.match(html, /<td class="name">كابل ٢٥<span class="sku">AB-۱<\/span>/);
  // A query ending in a space still matches only where a space follows.
  assert.deepEqual(catalogueFinds(html, 'ab-1 '), ['كابل ٢٥']);
  assert.deepEqual(catalogueFinds(html, '25 ab'), ['كابل ٢٥']);
  assert.deepEqual(catalogueFinds(catalogHtml({ products: [{ id: 1, name: 'x', description: 'کابل' }], settings: settings() }), 'کابل '), []);
});

test('pictures given for the output replace the stored ones; a product left out of them has none', () => {
  const products = [
    { id: 1, name: 'a', imageData: 'data:image/jpeg;base64,FULL' },
    { id: 2, name: 'b', imageData: 'data:image/jpeg;base64,OTHER' },
  ];
  const html = catalogHtml({ products, settings: settings(), pictures: new Map([[1, 'data:image/jpeg;base64,SMALL']]) });
  assert.deepEqual([...html.matchAll(/<img src="([^"]*)" alt="(\w)">/g)].map((m) => [m[2], m[1]]), [['a', 'data:image/jpeg;base64,SMALL']]);
  assert.ok(!html.includes('FULL') && !html.includes('OTHER'));
  // The list has a picture column; the product without a picture leaves its cell empty.
  assert.deepEqual(html.match(/<td class="pic">[^]*?<\/td>/g).map((td) => td.includes('<img')), [true, false]);
  assert.ok(!html.includes('بدون عکس'));
  // Without the map each product's own picture goes in.
  assert.equal([...catalogHtml({ products, settings: settings() }).matchAll(/<img src="data:image\/jpeg;base64,(FULL|OTHER)"/g)].length, 2);
});

test('the theme colour reaches the CSS only as #rrggbb; anything else gives the default', () => {
  const cases = [
    ['#336699', '#336699'],
    ['#AbCdEf', '#AbCdEf'],
    ['red;}</style><script>alert(1)</script>', DEFAULT_SETTINGS.color],
    ['#12345', DEFAULT_SETTINGS.color],
    ['url(https://x.example/a.png)', DEFAULT_SETTINGS.color],
    [12, DEFAULT_SETTINGS.color],
  ];
  for (const [color, used] of cases) {
    const html = catalogHtml({ products: [{ id: 1, name: 'a', category: 'c', price: 1 }], settings: settings({ color }), adText: '' });
    const style = html.slice(html.indexOf('<style>'), html.indexOf('</style>'));
    // A light colour may be darkened where it is text; it is still the one
    // the theme is built from.
    assert.ok(style.includes(used), `${color}: uses ${used}`);
    if (used !== color && String(color).length > 8) assert.ok(!html.includes(String(color)), `${color}: not written anywhere`);
  }
});

test('stored settings read their colour the same way', () => {
  assert.equal(settingsFromText(JSON.stringify({ color: 'x;}body{display:none' })).color, DEFAULT_SETTINGS.color);
  assert.equal(settingsFromText(JSON.stringify({ color: '#00aa00' })).color, '#00aa00');
});
