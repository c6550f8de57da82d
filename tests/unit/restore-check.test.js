import test from 'node:test';
import assert from 'node:assert/strict';
import { checkRestoreEntries, checkRestoreCategories, checkRestoreShop, restoreProblemText, recordWithinBounds } from '../../host/web/scripts/core/safety/restore-check.js';
import { backupRestoredProducts, RESTORE_MAX_ID } from '../../host/web/scripts/core/safety/backup-file.js';

const ok = { id: 1, name: 'پیچ' };

test('hostile entries are refused at the first bad one, naming its position and field', () => {
  const cases = [
    ['an object as name', [ok, { id: 2, name: { toString: 1 } }], { position: 2, field: 'name', kind: 'text' }],
    ['an object as category', JSON.parse('[{"name":"a","category":{"toString":1}}]'), { position: 1, field: 'category', kind: 'text' }],
    ['an array as sku', [{ name: 'a', sku: [1] }], { position: 1, field: 'sku', kind: 'text' }],
    ['an object as barcode', [ok, { name: 'a', barcode: { toString: 1 } }], { position: 2, field: 'barcode', kind: 'text' }],
    ['a barcode past its length', [{ name: 'a', barcode: '6'.repeat(2001) }], { position: 1, field: 'barcode', kind: 'long' }],
    ['true as picture', [{ name: 'a', imageData: true }], { position: 1, field: 'imageData', kind: 'text' }],
    ['a number entry', [ok, ok, 5], { position: 3, field: null, kind: 'record' }],
    ['a text entry', ['x'], { position: 1, field: null, kind: 'record' }],
    ['a null entry', [ok, null], { position: 2, field: null, kind: 'record' }],
    ['an array entry', [[ok]], { position: 1, field: null, kind: 'record' }],
    ['a negative price', [{ name: 'a', price: -1 }], { position: 1, field: 'price', kind: 'amount' }],
    ['an infinite price', JSON.parse('[{"name":"a","discountPrice":1e309}]'), { position: 1, field: 'discountPrice', kind: 'amount' }],
    ['a price in words', [{ name: 'a', purchasePrice: 'ده هزار' }], { position: 1, field: 'purchasePrice', kind: 'amount' }],
    ['an object price', [{ name: 'a', consumerPrice: { valueOf: 1 } }], { position: 1, field: 'consumerPrice', kind: 'amount' }],
    ['only the first problem counts', [{ name: 'a', url: {} }, 7], { position: 1, field: 'url', kind: 'text' }],
  ];
  for (const [what, entries, problem] of cases) {
    assert.deepEqual(checkRestoreEntries(entries), { problem }, what);
    const text = restoreProblemText(problem);
    assert.ok(text.includes('شماره ' + problem.position + ' '), `${what}: ${text}`);
    if (problem.field) assert.ok(text.includes('(' + problem.field + ')'), `${what}: ${text}`);
  }
  // A field of the record by the editor's name for it, the file's key beside it.
  assert.equal(restoreProblemText({ position: 2, field: 'barcode', kind: 'text' }),
    'کالای شماره 2 فایل، فیلد «بارکد» (barcode) متن نیست. هیچ تغییری انجام نشد.');
  // A barcode written as a number, as an older tool may have, is kept as its text.
  assert.deepEqual(checkRestoreEntries([{ name: 'a', barcode: 6260000000101 }]).records, [{ name: 'a', barcode: '6260000000101' }]);
  assert.equal(restoreProblemText({ position: 3, field: 'wholesalePrice', kind: 'amount' }),
    'کالای شماره 3 فایل، فیلد «قیمت همکاری» (wholesalePrice) عدد معتبر نیست. هیچ تغییری انجام نشد.');
});

test('what a restore accepts: numbers as text, amounts in any digits, absent values; __proto__ left out', () => {
  const entries = JSON.parse(`[
    {"id": 1, "name": 12, "sku": null, "price": "۱۲۰۰", "discountPrice": "", "wholesalePrice": 3.5,
     "status": "موجود", "extra": {"kept": [1]}, "__proto__": {"polluted": true}},
    {"name": "p", "_placeholder": true, "category": {"not": "checked"}}
  ]`);
  const { records, problem } = checkRestoreEntries(entries);
  assert.equal(problem, undefined);
  assert.deepEqual(records[0], {
    id: 1, name: '12', sku: null, price: 1200, discountPrice: '', wholesalePrice: 3.5, status: 'موجود', extra: { kept: [1] },
  });
  assert.equal(Object.getPrototypeOf(records[0]), Object.prototype);
  assert.equal({}.polluted, undefined);
  assert.equal(records.length, 2, 'placeholders pass, to be dropped later');
});

test('the category list: names must be text', () => {
  assert.deepEqual(checkRestoreCategories(['a', 7]), { categories: ['a', '7'] });
  assert.deepEqual(checkRestoreCategories(null), { categories: null });
  assert.deepEqual(checkRestoreCategories(['a', { toString: 1 }]).problem, { position: 2, field: 'categories', kind: 'category' });
});

test('ids that could break later ids get fresh ones; all stay distinct and safe', () => {
  const entries = JSON.parse(`[
    {"id": 9007199254740992, "name": "2^53"}, {"id": 1e309, "name": "inf"}, {"id": "Infinity", "name": "inf text"},
    {"id": -3, "name": "negative"}, {"id": 1.5, "name": "fraction"}, {"id": ${RESTORE_MAX_ID + 1}, "name": "too large"},
    {"id": {"toString": 1}, "name": "object"}, {"id": true, "name": "true"}, {"id": "۱۲", "name": "persian digits"},
    {"id": ${RESTORE_MAX_ID}, "name": "largest kept"}, {"id": 4, "name": "plain"}
  ]`);
  const restored = backupRestoredProducts(checkRestoreEntries(entries).records);
  const ids = Object.fromEntries(restored.map((p) => [p.name, p.id]));
  assert.equal(ids['persian digits'], 12);
  assert.equal(ids['largest kept'], RESTORE_MAX_ID);
  assert.equal(ids.plain, 4);
  const fresh = ['2^53', 'inf', 'inf text', 'negative', 'fraction', 'too large', 'object', 'true'].map((n) => ids[n]);
  assert.deepEqual(fresh, fresh.map((_, i) => RESTORE_MAX_ID + 1 + i));
  assert.equal(new Set(restored.map((p) => p.id)).size, restored.length);
  assert.ok(restored.every((p) => Number.isSafeInteger(p.id) && Number.isSafeInteger(p.id + 1_000_000)));
});

test('bounds: a text past its length, a picture that is not an image, free fields too deep or too large, refused at the first', () => {
  const long = (n) => 'x'.repeat(n);
  let deep = 1;
  for (let i = 0; i < 100000; i++) deep = [deep];
  const cases = [
    ['a description past 100,000', [ok, { name: 'a', description: long(100001) }], { position: 2, field: 'description', kind: 'long' }],
    ['a name past 2,000', [{ name: long(2001) }], { position: 1, field: 'name', kind: 'long' }],
    ['an SKU past 2,000', [{ name: 'a', sku: long(2001) }], { position: 1, field: 'sku', kind: 'long' }],
    ['a picture that is a page', [{ name: 'a', imageData: 'data:text/html,<script>1</script>' }], { position: 1, field: 'imageData', kind: 'picture' }],
    ['a picture that is plain text', [{ name: 'a', imageData: 'picture-store' }], { position: 1, field: 'imageData', kind: 'picture' }],
    ['a picture past 10 MB', [{ name: 'a', imageData: 'data:image/png;base64,' + long(10 * 1024 * 1024) }], { position: 1, field: 'imageData', kind: 'long' }],
    ['a free field 100,000 deep', [{ name: 'a', extra: deep }], { position: 1, field: 'extra', kind: 'shape' }],
    ['a free field 21 deep', [{ name: 'a', extra: JSON.parse('['.repeat(21) + ']'.repeat(21)) }], { position: 1, field: 'extra', kind: 'shape' }],
    ['a free field of many keys', [{ name: 'a', extra: Object.fromEntries(Array.from({ length: 20000 }, (_, i) => ['k' + i, i])) }], { position: 1, field: 'extra', kind: 'shape' }],
    ['a free text past its size', [{ name: 'a', note: long(100001) }], { position: 1, field: 'note', kind: 'shape' }],
  ];
  for (const [what, entries, problem] of cases) {
    assert.deepEqual(checkRestoreEntries(entries), { problem }, what);
    const text = restoreProblemText(problem);
    assert.ok(text.includes('شماره ' + problem.position + ' ') && (text.includes('«' + problem.field + '»') || text.includes('(' + problem.field + ')')), `${what}: ${text}`);
  }
});

test('bounds hold at their limits: the largest real texts, pictures and free fields pass', () => {
  const entry = {
    name: 'x'.repeat(2000), description: 'د'.repeat(100000), url: 'https://a.example/' + 'p'.repeat(9000),
    imageData: 'data:image/jpeg;base64,' + 'A'.repeat(10 * 1024 * 1024 - 23), priceHistory: { price: [{ at: '2024', from: 1, to: 2 }] },
    extra: JSON.parse('['.repeat(20) + ']'.repeat(20)),
  };
  const { records, problem } = checkRestoreEntries([entry, { name: 'b', imageData: '' }]);
  assert.equal(problem, undefined);
  assert.equal(records.length, 2);
  assert.deepEqual(checkRestoreCategories(['a'.repeat(2000)]), { categories: ['a'.repeat(2000)] });
  assert.deepEqual(checkRestoreCategories(['b', 'a'.repeat(2001)]).problem, { position: 2, field: 'categories', kind: 'category-long' });
});

test('the store settings and ad text of a file are bounded as records are', () => {
  const cases = [
    ['a store name past 2,000', { storeName: 'x'.repeat(2001) }, '', 'storeName', 'long'],
    ['a logo that is not an image', { logoData: 'javascript:alert(1)' }, '', 'logoData', 'picture'],
    ['a deep free setting', { theme: JSON.parse('['.repeat(30) + ']'.repeat(30)) }, '', 'theme', 'shape'],
    ['an ad text past 100,000', {}, 'x'.repeat(100001), 'adText', 'long'],
  ];
  for (const [what, settings, adText, field, kind] of cases) {
    const { problem } = checkRestoreShop(settings, adText);
    assert.deepEqual(problem, { position: null, field, kind }, what);
    assert.match(restoreProblemText(problem), /هیچ تغییری انجام نشد\.$/, what);
  }
  assert.deepEqual(checkRestoreShop({ storeName: 'فروشگاه', logoData: 'data:image/png;base64,AA==', listNumber: 3 }, 'تبلیغ'), {});
  assert.deepEqual(checkRestoreShop(null, null), {});
});

test('records stored before the bounds held are cut in memory; records within them are the same object', () => {
  const fine = { id: 1, name: 'پیچ', description: 'کوتاه', imageData: 'picture-store' };
  assert.equal(recordWithinBounds(fine), fine);
  const past = { id: 2, name: 'n'.repeat(3000), description: 'd'.repeat(200000), extra: JSON.parse('['.repeat(30) + ']'.repeat(30)), price: 5 };
  const cut = recordWithinBounds(past);
  assert.notEqual(cut, past);
  assert.deepEqual([cut.name.length, cut.description.length, 'extra' in cut, cut.price], [2000, 100000, false, 5]);
  assert.equal(past.description.length, 200000, 'the stored record is left as it is');
});

test('a restore reads status words as the import does, and names a word it does not know', () => {
  const cases = [
    [{ name: 'a', status: 'available' }, 'موجود', undefined],
    [{ name: 'a', status: 'Out of stock', stock: 1 }, 'ناموجود', 0],
    [{ name: 'a', status: 'ناموجود است' }, 'ناموجود', undefined],
    [{ name: 'a', status: 1, stock: 0 }, 'موجود', 1],
    [{ name: 'a', status: 0 }, 'ناموجود', undefined],
    [{ name: 'a', status: 'موجود', stock: 1 }, 'موجود', 1],
    [{ name: 'a', status: '' }, '', undefined],
    [{ name: 'a' }, undefined, undefined],
  ];
  for (const [entry, status, stock] of cases) {
    const { records, problem } = checkRestoreEntries([entry]);
    assert.equal(problem, undefined, JSON.stringify(entry));
    assert.deepEqual([records[0].status, records[0].stock], [status, stock], JSON.stringify(entry));
  }
  const unknown = checkRestoreEntries([ok, { name: 'b', status: 'maybe' }]);
  assert.deepEqual(unknown.problem, { position: 2, field: 'status', kind: 'status', value: 'maybe' });
  assert.equal(restoreProblemText(unknown.problem),
    'کالای شماره 2 فایل، فیلد «وضعیت» (status) «maybe» است که وضعیت شناخته‌شده‌ای نیست؛ وضعیت باید «موجود»، «ناموجود» یا «تماس بگیرید» باشد. هیچ تغییری انجام نشد.');
  const long = checkRestoreEntries([{ name: 'b', status: 'x'.repeat(500) }]);
  assert.match(restoreProblemText(long.problem), /«x{40}…» است/);
});

test('a restored picture past the pixel bounds is refused from its first bytes, before anything decodes it', async () => {
  const { Buffer } = await import('node:buffer');
  const png = (w, h) => {
    const b = Buffer.alloc(33);
    Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]).copy(b, 0);
    b.writeUInt32BE(13, 8);
    b.write('IHDR', 12, 'latin1');
    b.writeUInt32BE(w, 16);
    b.writeUInt32BE(h, 20);
    return 'data:image/png;base64,' + b.toString('base64');
  };
  // A JPEG whose frame header comes after 60 KB of metadata.
  const jpeg = (w, h) => {
    const size = Buffer.alloc(4);
    size.writeUInt16BE(h, 0);
    size.writeUInt16BE(w, 2);
    const b = Buffer.concat([Buffer.from([0xFF, 0xD8, 0xFF, 0xE1, 0xEA, 0x62]), Buffer.alloc(60000),
      Buffer.from([0xFF, 0xC0, 0, 11, 8]), size, Buffer.from([1, 1, 0x11, 0])]);
    return 'data:image/jpeg;base64,' + b.toString('base64');
  };
  const cases = [
    [png(900, 675), null],
    [png(20000, 20000), 'picture-size'],
    [png(40000, 40000), 'picture-size'],
    [jpeg(4000, 3000), null],
    [jpeg(9000, 9000), 'picture-size'],
    ['data:image/png;base64,bm90IGEgcGljdHVyZQ==', null],
  ];
  for (const [imageData, kind] of cases) {
    const { problem } = checkRestoreEntries([{ name: 'a', imageData }]);
    assert.equal(problem ? problem.kind : null, kind, imageData.slice(0, 40));
  }
  const { problem } = checkRestoreEntries([ok, { name: 'b', imageData: png(20000, 20000) }]);
  assert.equal(restoreProblemText(problem),
    'کالای شماره 2 فایل، فیلد «عکس» (imageData) عکسی بزرگ‌تر از آن است که مرورگر بتواند باز کند (بیش از 50 میلیون پیکسل یا 16384 پیکسل در یک ضلع). هیچ تغییری انجام نشد.');
});
