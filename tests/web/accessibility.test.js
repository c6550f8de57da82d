'use strict';

// axe-core's WCAG 2.2 A and AA rules over the page, empty and with
// products, every window, the catalogue file and the print document, with
// the usual colour and with a light shop colour (amber): no violation of
// impact serious or critical anywhere.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { openWith, chooseFile, excelJsXlsx } = require('./sheets-helpers');
const { product } = require('./data-helpers');
const { settingsRecord, openFile } = require('./publish-helpers');
const { openAnotherWindow, noticeShown, waitUntil } = require('./safety-helpers');

const env = usePage();
const AXE = require.resolve('axe-core/axe.min.js');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
const AV = 'موجود';

// The serious and critical violations axe finds in `page` now, as
// "where: rule (impact) on target" lines.
async function axeIssues(page, where) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ path: AXE });
  const violations = await page.evaluate(async (tags) => {
    const result = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return result.violations.map((v) => ({ id: v.id, impact: v.impact, targets: v.nodes.map((n) => n.target.join(' ')) }));
  }, TAGS);
  return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${where}: ${v.id} (${v.impact}) on ${v.targets.slice(0, 4).join(', ')}${v.targets.length > 4 ? ` and ${v.targets.length - 4} more` : ''}`);
}

// A shop of a few categories; some products with a picture, most without.
const PICTURE = 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEKAAEALAAAAAABAAEAAAICRAEAOw==';
function shop() {
  return Array.from({ length: 12 }, (_, i) => product(i + 1, {
    sku: 'S' + (i + 1), name: 'کالای ' + (i + 1), category: ['ابزار', 'برق', 'رنگ'][i % 3],
    price: 1000 * (i + 1), discountPrice: i % 4 ? 0 : 900 * (i + 1),
    status: i % 5 ? AV : 'ناموجود', description: i % 2 ? 'توضیح کوتاه' : '',
    imageData: i % 4 ? '' : PICTURE, url: i % 3 ? '' : 'https://example.com/p' + i,
  }));
}

async function shown(page, selector) {
  await page.locator(selector).first().waitFor({ state: 'visible' });
}

// Opens a window by its button, checks it, and closes it with Escape.
async function checkWindow(page, issues, { button, scope = page, modal, where, ready }) {
  await scope.getByRole('button', { name: button, exact: true }).click();
  await shown(page, `#${modal}.show`);
  if (ready) await shown(page, ready);
  issues.push(...await axeIssues(page, where));
  await page.keyboard.press('Escape');
  await page.locator(`#${modal}.show`).waitFor({ state: 'detached' });
}

async function everyScene(colour) {
  const issues = [];
  const settings = settingsRecord({ color: colour });

  const empty = await openWith(env, { settings });
  await shown(empty.page, '#emptyStoreNotice');
  issues.push(...await axeIssues(empty.page, 'empty page'));
  await empty.page.getByRole('button', { name: '+ محصول جدید' }).first().click();
  await shown(empty.page, '#productModal.show');
  issues.push(...await axeIssues(empty.page, 'editor on an empty shop'));
  await empty.context.close();

  const opened = await openWith(env, { products: shop(), categories: ['ابزار', 'برق', 'رنگ'], settings });
  const { page } = opened;
  await shown(page, '#rows tr.product-row');
  issues.push(...await axeIssues(page, 'page with products'));

  await page.locator('#rows tr.product-row').first().getByRole('button', { name: 'ویرایش' }).click();
  await shown(page, '#productModal.show');
  issues.push(...await axeIssues(page, 'editor'));
  await page.keyboard.press('Escape');
  await page.locator('#productModal.show').waitFor({ state: 'detached' });

  await checkWindow(page, issues, { button: 'مدیریت دسته‌ها', modal: 'categoryModal', where: 'categories' });
  await checkWindow(page, issues, { button: 'تنظیمات فروشگاه', modal: 'settingsModal', where: 'settings' });
  await checkWindow(page, issues, { button: 'تغییر گروهی قیمت', modal: 'bulkPriceModal', where: 'group price' });
  await checkWindow(page, issues, { button: 'پشتیبان خودکار', modal: 'autoBackupModal', where: 'automatic backup' });
  await checkWindow(page, issues, { button: 'تصویر لیست قیمت', modal: 'imagesModal', where: 'price-list images', ready: '#imagesPreviews img' });

  // Selection on, two products ticked: the bar and the move window.
  await page.getByRole('button', { name: 'انتخاب گروهی' }).click();
  await page.locator('#rows input.row-tick').nth(0).check();
  await page.locator('#rows input.row-tick').nth(1).check();
  issues.push(...await axeIssues(page, 'selection'));
  await checkWindow(page, issues, { button: 'انتقال به دسته‌بندی', scope: page.locator('#selectionBar'), modal: 'moveModal', where: 'move' });
  await page.locator('#selectionBar').getByRole('button', { name: 'لغو انتخاب' }).click();

  // An import that changes a price and adds a product: the preview (the old
  // price struck out), then the window of its changes.
  const workbook = await excelJsXlsx([['کد کالا', 'نام کالا', 'قیمت فروش'], ['S1', 'کالای 1', 1500], ['N1', 'تازه', 700]]);
  await chooseFile(page, 'excelInput', 'list.xlsx', workbook);
  await shown(page, '#importPreview.show');
  issues.push(...await axeIssues(page, 'import preview'));
  await page.getByRole('button', { name: 'ورود کالاها', exact: true }).click();
  await opened.dialogs.until(/ورود اطلاعات انجام شد/);
  await checkWindow(page, issues, { button: 'نمایش تغییرات', scope: page.locator('.notice'), modal: 'importChangesModal', where: 'import changes' });
  // The import left a safety copy to list.
  await checkWindow(page, issues, { button: 'نسخه‌های ایمنی', modal: 'copiesModal', where: 'safety copies' });

  // The catalogue file and the print document, in each theme.
  for (const theme of ['classic', 'modern', 'compact']) {
    await page.getByRole('button', { name: 'تنظیمات فروشگاه', exact: true }).click();
    await page.selectOption('#sTheme', theme);
    await page.getByRole('button', { name: 'ذخیره تنظیمات', exact: true }).click();
    await page.locator('#settingsModal.show').waitFor({ state: 'detached' });
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'کاتالوگ HTML', exact: true }).click()]);
    const file = path.join(os.tmpdir(), `a11y-catalogue-${theme}-${colour.slice(1)}-${process.pid}.html`);
    await download.saveAs(file);
    const catalogue = await openFile(opened.context, file);
    issues.push(...await axeIssues(catalogue, `catalogue (${theme})`));
    await catalogue.close();
    fs.rmSync(file, { force: true });
    const [popup] = await Promise.all([page.waitForEvent('popup'), page.getByRole('button', { name: 'چاپ / PDF', exact: true }).click()]);
    await popup.waitForSelector('.table tbody tr.item');
    issues.push(...await axeIssues(popup, `print document (${theme})`));
    await popup.close();
  }

  // A second window: the page under the notice.
  const other = await openAnotherWindow(env, opened.context);
  await waitUntil(async () => (await noticeShown(page)) !== null, 'the first window to show the notice');
  issues.push(...await axeIssues(page, 'window notice'));
  await other.close();
  await opened.context.close();
  return issues;
}

for (const [label, colour] of [['the usual colour', '#155e75'], ['amber as the shop colour', '#f59e0b']]) {
  test(`no serious or critical axe violation on the page, its windows and its outputs, in ${label}`, async () => {
    assert.deepEqual(await everyScene(colour), []);
  });
}
