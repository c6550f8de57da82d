import { test } from 'node:test';
import assert from 'node:assert/strict';
import { persianKeysAsLatin, latinKeysAsPersian, otherLayoutText } from '../../host/web/scripts/core/text/keyboard-layout.js';
import { scanCodeKey, productsWithCode } from '../../host/web/scripts/core/text/scan-code.js';
import { searchAcrossLayouts } from '../../host/web/scripts/core/text/layout-search.js';
import { foldForSearch, foldQuery, foldedIncludes } from '../../host/web/scripts/core/text/text-fold.js';

test('keys read on the other layout, both ways', () => {
  const table = [
    // Persian as typed, Latin keys
    ['شذ-۱۲', 'ab-12'],
    ['سلام', 'sghl'],
    ['ضصثقفغعهخحجچپ', 'qwertyuiop[]\\'],
    ['شسیبلاتنمکگ', 'asdfghjkl;\''],
    ['ظطزرذدئو', 'zxcvbnm,'],
  ];
  for (const [persian, latin] of table) {
    assert.equal(persianKeysAsLatin(persian), latin, persian);
    assert.equal(latinKeysAsPersian(latin), persian.replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x6F0)), latin);
  }
  // Older layouts' Arabic yeh and kaf, Arabic-Indic digits, and shifted keys read as their letters.
  assert.equal(persianKeysAsLatin('يك٣'), 'd;3');
  assert.equal(persianKeysAsLatin('آژ'), 'hc');
  assert.equal(latinKeysAsPersian('HC'), 'آژ');
});

test('otherLayoutText: only text of one layout is converted', () => {
  const table = [
    ['سشئسعدل', 'samsung'],
    ['sghl', 'سلام'],
    ['12-34', ''], // digits and signs alone: nothing to convert
    ['iPhone کابل', ''], // both scripts: no single wrong layout made it
    ['', ''],
  ];
  for (const [typed, want] of table) assert.equal(otherLayoutText(typed), want, typed);
});

test('scanned codes match SKUs through the layout and every digit script', () => {
  const products = [
    { id: 1, sku: 'AB-12' },
    { id: 2, sku: '4006381333931' },
    { id: 3, sku: 'dup-7' },
    { id: 4, sku: 'DUP-7 ' },
    { id: 5, sku: '' },
    { id: 6, name: 'no sku' },
    { id: 7, sku: 'X-1', barcode: '6260000000101' },
  ];
  const ids = (code) => productsWithCode(products, code).map((p) => p.id);
  assert.deepEqual(ids('شذ-۱۲'), [1]);
  assert.deepEqual(ids('ab-12'), [1]);
  assert.deepEqual(ids('۴۰۰۶۳۸۱۳۳۳۹۳۱'), [2]);
  assert.deepEqual(ids('٤٠٠٦٣٨١٣٣٣٩٣١'), [2]);
  assert.deepEqual(ids('DUP-7'), [3, 4]);
  assert.deepEqual(ids('AB-1'), [], 'a code is the whole SKU, not part of it');
  assert.deepEqual([ids('۶۲۶۰۰۰۰۰۰۰۱۰۱'), ids('x-1')], [[7], [7]], 'a barcode finds its product, and so does its SKU');
  assert.deepEqual(ids(''), [], 'an empty code matches no product without SKU');
  assert.equal(scanCodeKey('شذ-۱۲'), scanCodeKey('AB-12'));
});

// The list's search: folded text holds the folded query.
function finder(products) {
  return (text) => {
    const q = foldQuery(text);
    return products.filter((p) => foldedIncludes(foldForSearch(p.name), q));
  };
}

test('a search typed on the wrong layout finds its products, both directions', () => {
  const products = [
    { id: 1, name: 'Samsung A55' },
    { id: 2, name: 'کابل شارژ' },
    { id: 3, name: 'لوازم سشئسعدل' }, // a name that holds the Persian reading of "samsung"
  ];
  const find = finder(products);
  const table = [
    // typed, ids shown, converted text shown above them
    ['سشئسعدل', [3], ''], // found as typed: no conversion
    ['ش۵۵', [1], 'a55'], // Latin model name typed on the Persian layout
    [';hfg', [2], 'کابل'], // Persian name typed on the Latin layout
    ['a;hfg', [], ''], // found on neither layout
    ['', [1, 2, 3], ''],
  ];
  for (const [typed, wantIds, wantConverted] of table) {
    const { found, converted } = searchAcrossLayouts(typed, find);
    assert.deepEqual(found.map((p) => p.id), wantIds, typed);
    assert.equal(converted, wantConverted, typed);
  }
});
