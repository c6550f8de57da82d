'use strict';

// Shared by the import tests: choosing a file as a person does, reading the
// preview window off the screen, and the alerts' texts.

const { seed, watchDialogs, chooseFile } = require('./sheets-helpers');

const FAILED = 'خطا در ورود فایل Excel: ';
const summary = (added, updated, skipped) =>
  `ورود اطلاعات انجام شد.\nکالای جدید: ${added}\nبه‌روزرسانی: ${updated}\nردیف رد‌شده: ${skipped}`;
const report = (added, priced, restated) =>
  `گزارش تغییرات Excel\nکالای جدید: ${added}\nتغییر قیمت: ${priced}\nتغییر وضعیت: ${restated}`;

const AV = 'موجود';
const UN = 'ناموجود';
const product = (id, fields) => ({
  id, imageName: '', imageData: '', sku: '', name: '', description: '', category: '', price: 0, discountPrice: 0,
  status: AV, stock: 1, url: '', ...fields,
});

async function openWith(env, records) {
  const opened = await env.open();
  opened.dialogs = watchDialogs(opened.page);
  if (records) await seed(opened.page, records);
  return opened;
}

// Chooses the file in the import input; resolves with null once the preview
// shows, or with the dialogs seen when the file is refused instead.
async function choose(opened, buffer, name = 'list.xlsx', timeout = 15000) {
  await chooseFile(opened.page, 'excelInput', name, buffer);
  const end = Date.now() + timeout;
  for (;;) {
    if (opened.dialogs.seen.some((m) => m.startsWith(FAILED))) return opened.dialogs.seen.splice(0);
    if (await opened.page.$('#importPreview.show')) return null;
    if (Date.now() > end) throw new Error('neither the preview nor a failure; saw ' + JSON.stringify(opened.dialogs.seen));
    await new Promise((r) => setTimeout(r, 25));
  }
}

// Presses "ورود کالاها"; resolves with the dialogs up to the change report
// or the failure.
async function confirmImport(opened) {
  await opened.page.getByRole('button', { name: 'ورود کالاها', exact: true }).click();
  return opened.dialogs.until(/^(گزارش تغییرات Excel|خطا در ورود)/);
}

// The whole import of a file, the preview accepted as it comes.
async function importFile(opened, buffer, name, timeout) {
  const refused = await choose(opened, buffer, name, timeout);
  return refused || confirmImport(opened);
}

// What the preview shows: counts, problems, the first rows (cell texts) and
// each column's letter, title and chosen field.
function previewShown(page) {
  return page.evaluate(() => {
    const texts = (selector) => [...document.querySelectorAll(selector)].map((e) => e.textContent.trim());
    return {
      counts: [...document.querySelectorAll('#importCounts .stat')].map((box) => box.firstChild.textContent.trim() + ' ' + box.lastChild.textContent),
      problems: texts('#importProblems li:not(.import-none)'),
      head: texts('#importRows thead th'),
      rows: [...document.querySelectorAll('#importRows tbody tr')].map((tr) => [...tr.cells].map((td) => td.textContent.trim())),
      columns: [...document.querySelectorAll('.import-column')].map((box) => {
        const select = box.querySelector('select.import-field');
        return [box.querySelector('.import-column-head').textContent.trim(), select.options[select.selectedIndex].text];
      }),
    };
  });
}

// Chooses the field (by its label) for the column with that letter.
function setColumn(page, letter, label) {
  return page.selectOption(`select.import-field[aria-label="فیلد ستون ${letter}"]`, { label });
}

module.exports = {
  FAILED, summary, report, AV, UN, product, openWith, choose, confirmImport, importFile, previewShown, setColumn,
};
