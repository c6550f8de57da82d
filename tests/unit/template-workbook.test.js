import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeTemplateWorkbook, templateParts } from '../../host/web/scripts/core/outputs/template-workbook.js';
import { readSpreadsheet } from '../../host/web/scripts/core/sheets/sheet-file.js';
import { chooseLayout, fieldColumns, setColumnUnit, templateTitles } from '../../host/web/scripts/core/import/import-columns.js';
import { planImport } from '../../host/web/scripts/core/import/import-plan.js';

test('the xlsx template reads back as the template\'s eleven columns, and its example row is skipped', async () => {
  const bytes = new Uint8Array(await makeTemplateWorkbook().arrayBuffer());
  const workbook = await readSpreadsheet(bytes);
  const mapping = chooseLayout(workbook);
  assert.deepEqual([mapping.layout, mapping.headerRow, mapping.columns.map((c) => c.title)], ['header', 0, templateTitles('rial')]);
  assert.deepEqual(Object.values(fieldColumns(mapping)).filter((c) => c >= 0).length, 11);
  const sheet = workbook.sheets[0];
  const plan = planImport({ sheet, mapping, products: [] });
  assert.deepEqual([plan.counts, plan.additions], [{ added: 0, updated: 0, unchanged: 0, skipped: 1 }, []]);
  assert.deepEqual(plan.problems.map((p) => p.text), ['ردیف ۲: ردیف نمونه قالب است؛ این ردیف وارد نمی‌شود']);

  // A row typed under the example imports.
  sheet.rows.push(['پیچ', 'P-1', '', 'ابزار', 1000]);
  sheet.rowNumbers.push(3);
  assert.deepEqual(planImport({ sheet, mapping, products: [] }).counts, { added: 1, updated: 0, unchanged: 0, skipped: 1 });
  // Only that SKU marks the example: one that merely holds the word is a product.
  sheet.rows.push(['نمونه‌گیر', 'نمونه-۲', '', 'ابزار', 1000]);
  sheet.rowNumbers.push(4);
  assert.equal(planImport({ sheet, mapping, products: [] }).counts.added, 2);

  const view = templateParts().get('xl/worksheets/sheet1.xml');
  assert.match(view, /<sheetView rightToLeft="1"[^>]*><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"\/>/);
});

test('the template names the shop\'s unit in its price titles, and an import reads the prices in it', async () => {
  const PRICES = ['قیمت فروش', 'قیمت تخفیف‌دار', 'قیمت خرید', 'قیمت همکاری', 'قیمت مصرف‌کننده'];
  for (const [currency, word, factor] of [['rial', 'ریال', 1], ['toman', 'تومان', 10]]) {
    assert.deepEqual(templateTitles(currency).slice(4, 9), PRICES.map((t) => t + ' (' + word + ')'));
    const workbook = await readSpreadsheet(new Uint8Array(await makeTemplateWorkbook(currency).arrayBuffer()));
    const sheet = workbook.sheets[0];
    sheet.rows.push(['پیچ', 'P-1', '', 'ابزار', 250000, '۲۰۰٬۰۰۰']);
    sheet.rowNumbers.push(3);
    // Opened in a shop of either unit, the titles decide.
    for (const shop of ['rial', 'toman']) {
      const mapping = chooseLayout(workbook, { unit: shop });
      assert.deepEqual(mapping.columns.slice(4, 9).map((c) => [c.unit, c.unitFrom]), PRICES.map(() => [currency, 'title']));
      const [p] = planImport({ sheet, mapping, products: [] }).additions;
      assert.deepEqual([p.price, p.discountPrice], [250000 * factor, 200000 * factor], currency + ' template in a ' + shop + ' shop');
    }
  }
});

test('amounts whose title and cell name no unit are read in the shop\'s unit; a unit in the cell or the user\'s choice wins', () => {
  const rows = [['نام کالا', 'قیمت فروش', 'قیمت خرید (ریال)'], ['پیچ', 250000, 1000], ['مهره', '30,000 ریال', '۵۰۰ تومان']];
  const sheet = { name: 'a', rows, rowNumbers: [1, 2, 3], links: new Map(), merges: [], cuts: [] };
  const table = [
    ['rial', [[250000, 1000], [30000, 5000]], [['rial', 'shop'], ['rial', 'title']]],
    ['toman', [[2500000, 1000], [30000, 5000]], [['toman', 'shop'], ['rial', 'title']]],
  ];
  for (const [unit, prices, units] of table) {
    const mapping = chooseLayout({ sheets: [sheet] }, { unit });
    assert.deepEqual(mapping.columns.slice(1).map((c) => [c.unit, c.unitFrom]), units, unit);
    assert.deepEqual(planImport({ sheet, mapping, products: [] }).additions.map((p) => [p.price, p.purchasePrice]), prices, unit);
  }
  const chosen = setColumnUnit(chooseLayout({ sheets: [sheet] }, { unit: 'toman' }), 1, 'rial');
  assert.deepEqual([chosen.columns[1].unit, chosen.columns[1].unitFrom], ['rial', 'user']);
  assert.equal(planImport({ sheet, mapping: chosen, products: [] }).additions[0].price, 250000);
});
