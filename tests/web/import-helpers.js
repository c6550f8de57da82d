'use strict';

// Shared by the import tests: choosing a file as a person does, reading the
// preview window off the screen, the summary alert's text and the counts
// of the changes window.

const { chooseFile } = require('./sheets-helpers');

const FAILED = 'خطا در ورود فایل Excel: ';
const summary = (added, updated, skipped) =>
  `ورود اطلاعات انجام شد.\nکالای جدید: ${added}\nبه‌روزرسانی: ${updated}\nردیف رد‌شده: ${skipped}`;
// A count as the page writes it: Persian digits, grouped by thousands.
const fa = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, '٬').replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]);
// The changes window's line of counts.
const report = (added, priced, restated) =>
  `کالای جدید: ${fa(added)} · تغییر قیمت: ${fa(priced)} · تغییر وضعیت: ${fa(restated)}`;
const DONE = /^ورود اطلاعات انجام شد/;

const AV = 'موجود';
const UN = 'ناموجود';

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

// The counts the import's notice leads to: read off its changes window,
// opened and closed again as a person would; none when the notice says
// nothing changed.
async function changesCounts(page) {
  const notice = page.locator('.notice[data-kind="import"]');
  await notice.waitFor();
  const show = notice.getByRole('button', { name: 'نمایش تغییرات', exact: true });
  if (!(await show.count())) return report(0, 0, 0);
  await show.click();
  const counts = (await page.locator('#importChangesBody .import-changes-counts').textContent()).trim();
  await page.locator('#importChangesClose').click();
  return counts;
}

// Presses "ورود کالاها"; resolves with the dialogs up to the summary, and
// the changes window's counts, or the failure.
async function confirmImport(opened) {
  await opened.page.getByRole('button', { name: 'ورود کالاها', exact: true }).click();
  const seen = await opened.dialogs.until(/^(ورود اطلاعات انجام شد|خطا در ورود)/, 60000);
  if (!DONE.test(seen[seen.length - 1])) return seen;
  return [...seen, await changesCounts(opened.page)];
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
      problems: texts('#importProblems li:not(.import-none):not(.import-more)'),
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
  FAILED, DONE, summary, report, fa, changesCounts, AV, UN, choose, confirmImport, importFile, previewShown, setColumn,
};
