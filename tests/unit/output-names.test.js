import test from 'node:test';
import assert from 'node:assert/strict';
import { catalogFileName, packageFileName, imageFileName, imagesZipName } from '../../host/web/scripts/core/outputs/output-names.js';

test('output names keep the list number\'s digits only: no folder, no way out of the unpacked folder', () => {
  const cases = [
    [7, '7'],
    ['۱۲', '12'],
    ['../../evil', '1'],
    ['3/../../x', '3'],
    ['..\\..\\win', '1'],
    ['12.5', '125'],
    [null, '1'],
  ];
  for (const [listNumber, digits] of cases) {
    assert.equal(catalogFileName(listNumber), 'catalog-' + digits + '.html', String(listNumber));
    assert.equal(packageFileName(listNumber), 'tovrelin-package-' + digits + '.zip', String(listNumber));
    assert.equal(packageFileName(listNumber, true), 'tovrelin-catalog-' + digits + '.zip', String(listNumber));
    assert.equal(imagesZipName(listNumber, 'story', new Date(2026, 0, 5, 23, 59)), 'price-list-' + digits + '-story-2026-01-05-images.zip', String(listNumber));
  }
});

test('price-list images are numbered only when there are several, with the digits to sort in order', () => {
  assert.equal(imageFileName('۱۲'), 'price-list-12.png');
  assert.equal(imageFileName(3, 1, 1), 'price-list-3.png');
  assert.deepEqual([1, 9, 10].map((n) => imageFileName(3, n, 10)), ['price-list-3-01.png', 'price-list-3-09.png', 'price-list-3-10.png']);
});
