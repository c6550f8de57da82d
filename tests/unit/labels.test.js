import { test } from 'node:test';
import assert from 'node:assert/strict';
import { barcodeOf, productBarcode, isGs1Code, EAN13, EAN8, CODE128 } from '../../host/web/scripts/core/labels/barcode-choice.js';
import { LABEL_LAYOUTS, customLayout, slotPlace, readMillimetres, layoutById } from '../../host/web/scripts/core/labels/label-layouts.js';
import { sheetsMarkup, labelsDocument } from '../../host/web/scripts/core/labels/label-markup.js';
import { barsSvg } from '../../host/web/scripts/core/labels/code-svg.js';
import { DEFAULT_LABEL_FIELDS } from '../../host/web/scripts/core/labels/label-fields.js';

test('barcodeOf: EAN-13 for valid EAN-13 and UPC-A codes, Code 128 otherwise', () => {
  const table = [
    // sku, kind, value
    ['4006381333931', EAN13, '4006381333931'],
    ['۴۰۰۶۳۸۱۳۳۳۹۳۱', EAN13, '4006381333931'], // Persian digits
    [' 036000291452 ', EAN13, '0036000291452'], // UPC-A
    ['4006381333932', CODE128, '4006381333932'], // wrong check digit: still a code, drawn as Code 128
    ['03600029145', CODE128, '03600029145'], // 11 digits
    ['ab-12', CODE128, 'ab-12'],
    ['LMP 2041/B', CODE128, 'LMP 2041/B'],
  ];
  for (const [sku, kind, value] of table) assert.deepEqual(barcodeOf(sku), { kind, value }, sku);
  assert.deepEqual(barcodeOf(''), { kind: null, reason: 'none' });
  assert.deepEqual(barcodeOf('   '), { kind: null, reason: 'none' });
  assert.deepEqual(barcodeOf(undefined), { kind: null, reason: 'none' });
  assert.deepEqual(barcodeOf('کابل-۱۲'), { kind: null, reason: 'unprintable' });
});

test('a product\'s barcode: its barcode field first (EAN-13, UPC-A, EAN-8 or any printable code), then its SKU', () => {
  const table = [
    // barcode, sku, kind, value
    ['6260000000101', 'P-1', EAN13, '6260000000101'],
    ['036000291452', 'P-1', EAN13, '0036000291452'],
    ['96385074', 'P-1', EAN8, '96385074'],
    ['۹۶۳۸۵۰۷۴', 'P-1', EAN8, '96385074'],
    ['96385075', 'P-1', CODE128, '96385075'], // wrong check digit: a code all the same
    ['INT-55', '4006381333931', CODE128, 'INT-55'],
    ['', '4006381333931', EAN13, '4006381333931'],
    [undefined, 'P-1', CODE128, 'P-1'],
    // A barcode no scanner reads gives way to the SKU.
    ['کد-۱', 'P-1', CODE128, 'P-1'],
  ];
  for (const [barcode, sku, kind, value] of table) assert.deepEqual(productBarcode({ barcode, sku }), { kind, value }, String(barcode));
  // An SKU of eight digits stays Code 128, as before.
  assert.deepEqual(productBarcode({ sku: '96385074' }), { kind: CODE128, value: '96385074' });
  assert.deepEqual(productBarcode({ barcode: 'کد-۱', sku: '' }), { kind: null, reason: 'unprintable' });
  assert.deepEqual(productBarcode({}), { kind: null, reason: 'none' });
  // What the import takes for a barcode rather than an amount; one price in
  // ten of eight digits has a right check digit too (12,500,000), so a
  // column is a barcode column only when most of its values are.
  const codes = [['6260000000101', true], [6260000000101, true], ['96385074', true], ['12500001', false], ['12500000', true],
    ['4006381333932', false], ['1234567', false], ['00012345600012', true], [null, false]];
  for (const [value, want] of codes) assert.equal(isGs1Code(value), want, String(value));
});

test('layouts: the sheets fit A4 and every name shows its size in mm', () => {
  for (const l of LABEL_LAYOUTS) {
    assert.ok(l.side >= 0 && l.top >= 0, l.id);
    assert.ok(Math.abs(2 * l.side + l.cols * l.width - l.pageWidth) < 1e-9, l.id);
    assert.ok(Math.abs(2 * l.top + l.rows * l.height - l.pageHeight) < 1e-9, l.id);
    assert.match(l.name, /^[^A-Za-z]*میلی‌متر/, l.id); // Persian first, so the name reads right to left
  }
  assert.match(layoutById('a4-3x7').name, /۷۰ × ۴۲٫۳ میلی‌متر/);
  assert.match(layoutById('a4-4x10').name, /۵۲٫۵ × ۲۹٫۷ میلی‌متر/);
});

test('slotPlace: right to left, then down, then the next page', () => {
  const l = layoutById('a4-3x8');
  assert.deepEqual(slotPlace(l, 0), { page: 0, right: 0, top: 0.5 });
  assert.deepEqual(slotPlace(l, 2), { page: 0, right: 140, top: 0.5 });
  assert.deepEqual(slotPlace(l, 3), { page: 0, right: 0, top: 37.5 });
  assert.deepEqual(slotPlace(l, 23), { page: 0, right: 140, top: 259.5 });
  assert.deepEqual(slotPlace(l, 24), { page: 1, right: 0, top: 0.5 });
  const gaps = customLayout({ width: 50, height: 30, cols: 2, rows: 2, top: 5, side: 4, gapX: 3, gapY: 2 }).layout;
  assert.deepEqual(slotPlace(gaps, 3), { page: 0, right: 57, top: 37 });
  assert.equal(gaps.pageWidth, 111);
  assert.equal(gaps.pageHeight, 72);
});

test('custom layout: numbers in every script, and each unusable field named', () => {
  const good = { width: '۶۲٫۵', height: '٣٠', cols: '2', rows: '5', top: '0', side: '1,5', gapX: '2', gapY: '0' };
  const { layout } = customLayout(good);
  assert.equal(layout.width, 62.5);
  assert.equal(layout.height, 30);
  assert.equal(layout.side, 1.5);
  const table = [
    [{ width: '' }, 'پهنای برچسب'],
    [{ width: 'abc' }, 'پهنای برچسب'],
    [{ cols: '2.5' }, 'ستون‌ها'],
    [{ rows: '0' }, 'ردیف‌ها'],
    [{ height: '-3' }, 'بلندی برچسب'],
    [{ gapY: '500' }, 'فاصله عمودی'],
  ];
  for (const [change, field] of table) {
    const read = customLayout({ ...good, ...change });
    assert.equal(read.layout, undefined, JSON.stringify(change));
    assert.ok(read.error.includes(`«${field}»`), read.error);
  }
  assert.ok(Number.isNaN(readMillimetres('12mm')));
});

const SETTINGS = { storeName: 'فروشگاه', currency: 'toman' };

function labels(n, fields = {}) {
  return Array.from({ length: n }, (_, i) => ({ product: { id: i + 1, name: `کالا ${i}`, price: 1250000, ...fields }, codes: {} }));
}

test('sheets: labels start at the chosen place and run onto the next sheet', () => {
  const layout = layoutById('a4-3x8');
  const options = { layout, fields: DEFAULT_LABEL_FIELDS, settings: SETTINGS, dateText: '', start: 22 };
  const html = sheetsMarkup(labels(4), options);
  assert.equal((html.match(/class="sheet"/g) || []).length, 2);
  const ids = [...html.matchAll(/data-id="(\d+)" style="right:(\d+)mm;top:([\d.]+)mm/g)].map((m) => m.slice(1).map(Number));
  assert.deepEqual(ids, [[1, 70, 259.5], [2, 140, 259.5], [3, 0, 0.5], [4, 70, 0.5]]);
  // The preview outlines the free places of its one sheet.
  const preview = sheetsMarkup(labels(4), { ...options, emptySlots: true, pages: 1 });
  assert.equal((preview.match(/class="label-slot"/g) || []).length, 22);
  assert.equal((preview.match(/class="price-label"/g) || []).length, 2);
});

test('label: the discounted price large, the regular price struck, the unit beside it', () => {
  const layout = layoutById('a4-3x8');
  const options = { layout, fields: DEFAULT_LABEL_FIELDS, settings: SETTINGS, dateText: '' };
  const [discounted] = labels(1, { discountPrice: 990000 });
  const html = sheetsMarkup([discounted], options);
  assert.match(html, /<s><span class="price-num">۱۲۵٬۰۰۰<\/span><\/s>/);
  assert.match(html, /<b class="price-num">۹۹٬۰۰۰<\/b> <span class="label-unit">تومان<\/span>/);
  const plain = sheetsMarkup(labels(1), options);
  assert.doesNotMatch(plain, /<s>/);
  assert.match(plain, /<b class="price-num">۱۲۵٬۰۰۰<\/b>/);
  // No price is said, never shown as zero.
  assert.match(sheetsMarkup(labels(1, { price: 0 }), options), /بدون قیمت/);
  assert.doesNotMatch(sheetsMarkup(labels(1, { price: 0 }), options), /price-num/);
  // Names are escaped.
  assert.match(sheetsMarkup(labels(1, { name: '<b>x</b>' }), options), /&lt;b&gt;x&lt;\/b&gt;/);
});

test('label: a long price on the smallest label gets a font that fits across it', () => {
  const layout = layoutById('single-40x30');
  const options = { layout, fields: { ...DEFAULT_LABEL_FIELDS, qr: true }, settings: { currency: 'rial' }, dateText: '' };
  const html = sheetsMarkup(labels(1, { price: 987654321000 }), options);
  const font = Number(html.match(/class="label-price" style="font-size:([\d.]+)mm/)[1]);
  const chars = '۹۸۷٬۶۵۴٬۳۲۱٬۰۰۰'.length;
  assert.ok(font * chars * 0.6 <= 37, `font ${font}mm`);
});

test('print document: @page at the sheet size; bars drawn in their quiet zone', () => {
  const doc = labelsDocument(labels(1), { layout: layoutById('single-50x30'), fields: DEFAULT_LABEL_FIELDS, settings: SETTINGS, dateText: '' });
  assert.match(doc, /@page\{size:50mm 30mm;margin:0\}/);
  assert.match(doc, /چاپ \/ ذخیره PDF/);
  assert.match(barsSvg('1101', 10), /viewBox="0 0 24 1".*M10 0h2v1h-2zM13 0h1v1h-1z/);
});

test('label: with every field on the smallest label the name keeps whole lines, the price and codes their size', () => {
  const layout = layoutById('single-40x30');
  const fields = { store: true, name: true, category: true, price: true, status: true, date: true, barcode: true, qr: true };
  const options = { layout, fields, settings: { storeName: 'فروشگاه', currency: 'rial' }, dateText: '۱۴۰۵/۰۹/۲۷' };
  const codes = { bits: '1'.repeat(100), value: 'X', kind: 'code128', qr: '<svg></svg>' };
  const html = sheetsMarkup([{ product: { id: 1, name: 'نام '.repeat(20), price: 1000, discountPrice: 900, category: 'دسته', status: 'موجود' }, codes }], options);
  const [, font, lines, height] = html.match(/class="label-name" style="font-size:([\d.]+)mm;-webkit-line-clamp:(\d);max-height:([\d.]+)mm/).map(Number);
  assert.ok(lines === 1 || lines === 2);
  assert.ok(Math.abs(height - font * 1.25 * lines) < 0.02, 'the name box holds whole lines only');
  // A roomy label shows every small line and two lines of name.
  const roomy = sheetsMarkup([{ product: { id: 1, name: 'نام', price: 1000, category: 'دسته', status: 'موجود' }, codes }], { ...options, layout: layoutById('a4-2x4') });
  assert.match(roomy, /-webkit-line-clamp:2/);
  for (const cls of ['label-store', 'label-category', 'label-meta']) assert.match(roomy, new RegExp(cls));
});

test('QR mask: the same mask and modules as the QR library chooses itself, for every size and level', async () => {
  const { encode } = await import('uqr');
  const { withBestMask } = await import('../../host/web/scripts/core/labels/qr-mask.js');
  const versions = new Set();
  const masks = new Set();
  for (let i = 0; i < 60; i++) {
    // Links from a few bytes to a few hundred: versions 1 to about 12.
    const text = i % 3 ? `https://shop.example/${'کالا/'.repeat(i % 11)}${i}${'x'.repeat((i * 13) % 120)}` : 'A'.repeat(i + 1);
    for (const ecc of ['L', 'M', 'Q', 'H']) {
      const auto = encode(text, { ecc, border: 0 });
      const drawn = encode(text, { ecc, border: 0, maskPattern: 0 });
      const best = withBestMask(drawn.data, drawn.types, ecc);
      versions.add(auto.version);
      masks.add(auto.maskPattern);
      assert.equal(best.mask, auto.maskPattern, `${ecc} ${text}`);
      const mine = Array.from({ length: best.size }, (_, r) => Array.from(best.dark.subarray(r * best.size, (r + 1) * best.size), Boolean));
      assert.deepEqual(mine, auto.data, `${ecc} ${text}`);
    }
  }
  // The table reaches the sizes with version blocks (7 and up) and most masks.
  assert.ok(Math.max(...versions) >= 7 && Math.min(...versions) === 1, [...versions].join());
  assert.ok(masks.size >= 6, [...masks].join());
});

test('copies: numbers in every script; what cannot be read is said, never taken as 0 or 1', async () => {
  const { readCopies, labelCounts, countsProblemText, countsTotalText, MAX_LABELS } = await import('../../host/web/scripts/core/labels/label-copies.js');
  const table = [
    // typed, least, what it reads as
    ['3', 1, { count: 3 }],
    ['۱۲', 1, { count: 12 }],
    ['٤', 1, { count: 4 }],
    [' ۵۰۰ ', 1, { count: 500 }],
    ['0', 0, { count: 0 }],
    ['0', 1, { error: 'باید از ۱ تا ۵۰۰ باشد' }],
    ['۵۰۱', 0, { error: 'باید از ۰ تا ۵۰۰ باشد' }],
    ['', 1, { error: 'خالی است' }],
    ['  ', 0, { error: 'خالی است' }],
    ['x', 1, { error: 'عدد درست نیست' }],
    ['2.5', 1, { error: 'عدد درست نیست' }],
    ['-1', 0, { error: 'عدد درست نیست' }],
    ['۳ عدد', 1, { error: 'عدد درست نیست' }],
  ];
  for (const [typed, min, read] of table) assert.deepEqual(readCopies(typed, min), read, `${typed} (${min})`);

  const products = [1, 2, 3, 4].map((id) => ({ id, name: `کالا ${id}` }));
  const ok = labelCounts(products, 2, new Map([[2, '۵'], [4, '0']]));
  assert.deepEqual(ok, { counts: [2, 5, 2, 0], total: 9, problems: [] });
  assert.equal(countsProblemText(ok, products, new Map()), '');
  assert.equal(countsTotalText(ok), '۹ برچسب برای ۳ کالا؛ ۱ کالا بی‌برچسب (تعداد ۰)');
  // An unreadable number holds no count at all, and the first is named with its product.
  const typed = new Map([[3, 'x'], [4, '۹۹۹']]);
  const wrong = labelCounts(products, 2, typed);
  assert.deepEqual(wrong.counts, [2, 2, null, null]);
  assert.equal(countsProblemText(wrong, products, typed), 'تعداد برچسب «کالا 3»: «x» عدد درست نیست (و ۱ کالای دیگر)');
  assert.match(countsProblemText(labelCounts(products, 1, new Map(products.map((p) => [p.id, '0']))), products, new Map()), /برچسبی برای چاپ نیست/);
  const many = labelCounts(Array.from({ length: 11 }, (_, id) => ({ id })), 500, new Map());
  assert.ok(many.total > MAX_LABELS);
  assert.match(countsProblemText(many, [], new Map()), /^۵٬۵۰۰ برچسب بیش از اندازه یک چاپ است/);
});

test('label fit: the price always, then what fits in order of need; what is ticked and left out is named', async () => {
  const { labelFit, droppedFields } = await import('../../host/web/scripts/core/labels/label-fit.js');
  const { droppedText } = await import('../../host/web/scripts/core/labels/label-counts-text.js');
  const every = { store: true, name: true, category: true, price: true, status: true, date: true, barcode: true, qr: true };
  const settings = { storeName: 'فروشگاه', currency: 'rial' };
  const plain = { id: 1, name: 'کابل', price: 450000, category: 'شارژر', status: 'موجود', sku: 'ab-12', url: 'shop.example/1' };
  const discounted = { ...plain, id: 2, discountPrice: 400000 };
  const custom = (width, height) => customLayout({ width, height, cols: 1, rows: 1, top: 0, side: 0, gapX: 0, gapY: 0 }).layout;
  const has = { bars: true, qr: true };
  const table = [
    // layout, product, dropped
    [layoutById('a4-2x4'), plain, []],
    [layoutById('a4-2x4'), discounted, ['category']], // the name's second line comes before it
    [layoutById('single-40x30'), plain, ['category']],
    [layoutById('single-40x30'), discounted, ['store', 'category', 'status', 'date']],
    // The barcode comes with its digits, so the name gives way to them here.
    [custom(30, 15), plain, ['name', 'qr', 'store', 'category', 'status', 'date']],
    [custom(20, 10), plain, ['barcode', 'qr', 'store', 'category', 'status', 'date']],
  ];
  for (const [layout, p, dropped] of table) {
    const fit = labelFit(layout, every, p, settings, has);
    assert.deepEqual([...fit.dropped].sort(), [...dropped].sort(), `${layout.id} ${p.id}`);
    assert.ok(fit.price && fit.price.font > 0, 'the price is always there');
  }
  // Nothing to draw is not "left out": no code, no link, no category, no store name.
  const bare = labelFit(layoutById('single-40x30'), every, { ...plain, category: '', status: '' }, { currency: 'rial' }, { bars: false, qr: false });
  assert.deepEqual(bare.dropped, []);
  // The window's line: the fields in their order, how many products lose each when not all.
  const counts = droppedFields([plain, discounted], { layout: layoutById('single-40x30'), fields: every, settings });
  assert.deepEqual(counts, { category: 2, store: 1, status: 1, date: 1 });
  assert.equal(droppedText(counts, 2, every, settings.storeName),
    'روی این اندازه برچسب جا نمی‌شود: «نام فروشگاه» (در ۱ کالا از ۲)، «دسته‌بندی»، «وضعیت موجودی» (در ۱ کالا از ۲)، «تاریخ» (در ۱ کالا از ۲). اندازه بزرگ‌تری برگزینید یا تیک آن‌ها را بردارید.');
  assert.equal(droppedText({}, 2, every, ''), '«نام فروشگاه» در تنظیمات نوشته نشده است و روی برچسب نمی‌آید.');
  // Products alike in their amounts' lengths and codes are fitted once: the
  // counts are those of fitting each on its own, on every size and unit.
  const varied = Array.from({ length: 300 }, (_, i) => ({
    id: i, name: 'کالا', price: [0, 5, 95, 12345, 999999, 1234567891][i % 6] + (i % 7 ? 0 : 5), discountPrice: i % 4 ? 0 : 90 * i,
    category: i % 5 ? 'دسته' : '', status: i % 3 ? 'موجود' : '', sku: i % 2 ? 'ab-1' : '', url: i % 9 ? '' : 'shop.example',
  }));
  for (const layout of [...LABEL_LAYOUTS, custom(30, 15), custom(20, 10)]) {
    for (const unit of [{ currency: 'rial', storeName: 'ف' }, { currency: 'toman' }]) {
      const one = {};
      for (const p of varied) {
        const has = { bars: !!p.sku, qr: !!p.url };
        for (const key of labelFit(layout, every, p, unit, has).dropped) one[key] = (one[key] || 0) + 1;
      }
      assert.deepEqual(droppedFields(varied, { layout, fields: every, settings: unit }), one, `${layout.id} ${unit.currency}`);
    }
  }
  assert.equal(droppedText({}, 2, every, 'x'), '');
});

test('sheets: a product\'s copies repeat one label made once', () => {
  let reads = 0;
  const codes = { bits: '101', value: 'X', kind: 'code128', get qr() { reads++; return '<svg></svg>'; } };
  const product = { id: 7, name: 'کالا', price: 1000 };
  const options = { layout: layoutById('a4-3x8'), fields: { ...DEFAULT_LABEL_FIELDS, qr: true }, settings: SETTINGS, dateText: '', start: 0 };
  sheetsMarkup([{ product, codes }], options);
  const forOne = reads;
  reads = 0;
  const html = sheetsMarkup(Array.from({ length: 30 }, () => ({ product, codes })), options);
  assert.equal((html.match(/class="price-label" data-id="7"/g) || []).length, 30);
  assert.equal((html.match(/<svg><\/svg>/g) || []).length, 30);
  assert.ok(forOne > 0);
  assert.equal(reads, forOne, 'thirty copies read the codes as one label does');
});
