import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeTemplateWorkbook, templateParts } from '../../host/web/scripts/template-workbook.js';
import { readSpreadsheet } from '../../host/web/scripts/sheet-file.js';
import { chooseLayout, fieldColumns, TEMPLATE_TITLES } from '../../host/web/scripts/import-columns.js';
import { planImport } from '../../host/web/scripts/import-plan.js';

test('the xlsx template reads back as the template\'s eleven columns, and its example row is skipped', async () => {
  const bytes = new Uint8Array(await makeTemplateWorkbook().arrayBuffer());
  const workbook = await readSpreadsheet(bytes);
  const mapping = chooseLayout(workbook);
  assert.deepEqual([mapping.layout, mapping.headerRow, mapping.columns.map((c) => c.title)], ['header', 0, TEMPLATE_TITLES]);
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
