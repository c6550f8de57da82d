// The images window at 60,000 products: it says how many images and about
// how large their zip is, and asks before making them; one category is made
// on request, streamed into a zip that is whole when the last image is made.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { usePage } = require('./harness');
const { product, openSeeded } = require('./data-helpers');
const { saveDownload } = require('./publish-helpers');

const env = usePage();

const CATEGORIES = ['موبایل', 'لوازم جانبی', 'صوتی'];
// 60,000 products, 600 of them in «صوتی».
function shop(count) {
  return Array.from({ length: count }, (_, i) => product(i + 1, {
    name: `کالای شماره ${i + 1}`,
    category: i % 100 === 0 ? CATEGORIES[2] : CATEGORIES[i % 2],
    price: 1500000 + i * 250,
    status: 'موجود',
  }));
}

test('60,000 products: the window says how many images and how large, asks, and makes one category on request', async () => {
  const { context, page } = await openSeeded(env, { products: shop(60000) });
  // (Buttons are looked up in the window: 60,000 rows make a search of the whole page slow.)
  const modal = page.locator('#imagesModal');
  await page.locator('.subtoolbar').getByRole('button', { name: 'تصویر لیست قیمت', exact: true }).click();
  await page.waitForSelector('#imagesModal.show');
  await page.locator('#imagesAsk').waitFor({ state: 'visible', timeout: 60000 });
  const count = await page.evaluate(() => window.__tovrelin.images.shownLayout().pages.length);
  assert.ok(count > 5000, `${count} images`);
  const fa = (n) => n.toLocaleString('fa-IR');
  const asked = await page.textContent('#imagesAskText');
  assert.match(asked, new RegExp(`^این کار ${fa(count)} تصویر می‌سازد، در یک فایل zip حدود [۰-۹٬٫]+ (مگابایت|کیلوبایت)`));
  assert.match(asked, /همه ساخته شود؟/);
  assert.match(asked, /کالاهای مورد نظر را در فهرست تیک بزنید/, 'offers the ticked products');
  assert.equal(await page.isDisabled('#imagesDownload'), true, 'nothing offered before the answer');
  // Only the first image was made, to say the size.
  assert.equal(await page.locator('#imagesPreviews img').count(), 1);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await page.locator('#imagesPreviews img').count(), 1, 'and no more while the question waits');
  const offered = await page.$$eval('#imagesCategory option', (options) => options.map((o) => [o.value, o.textContent]));
  assert.deepEqual(offered.map(([value]) => value).sort(), [...CATEGORIES].sort());
  assert.ok(offered.some(([value, text]) => value === 'صوتی' && text === 'صوتی (۶۰۰ کالا)'), JSON.stringify(offered));
  // The buttons of the question have names.
  for (const name of ['ساخت همه تصویرها', 'ساخت تصویرهای این دسته‌بندی']) {
    assert.equal(await modal.getByRole('button', { name, exact: true }).count(), 1, name);
  }

  await page.selectOption('#imagesCategory', 'صوتی');
  assert.equal(await page.isVisible('#imagesAsk'), true, 'choosing the category does not start anything');
  await modal.getByRole('button', { name: 'ساخت تصویرهای این دسته‌بندی', exact: true }).click();
  await page.waitForFunction(() => !document.getElementById('imagesDownload').disabled, null, { timeout: 60000 });
  assert.match(await page.textContent('#imagesScope'), /فقط دسته‌بندی «صوتی»$/);
  assert.equal(await page.isVisible('#imagesAsk'), false);
  const layout = await page.evaluate(() => window.__tovrelin.images.shownLayout());
  const made = layout.pages.length;
  assert.ok(made > 24 && made <= 200, `${made} images of one category`);
  const said = await page.textContent('#imagesPreviewed');
  assert.match(said, /^فایل zip حدود [۰-۹٬٫]+ (مگابایت|کیلوبایت)\. پیش‌نمایش ۲۴ تصویر نخست؛ همه [۰-۹٬]+ تصویر در فایل zip است\.$/);
  assert.equal(await page.locator('#imagesPreviews img').count(), 24, 'previews of the first only');

  const [file] = await Promise.all([page.waitForEvent('download'), modal.getByRole('button', { name: 'دریافت تصویرها', exact: true }).click()]);
  const { bytes } = await saveDownload(file);
  const zip = await JSZip.loadAsync(bytes);
  const names = Object.keys(zip.files);
  assert.equal(names.length, made);
  const first = await zip.file(names[0]).async('nodebuffer');
  assert.equal(first.subarray(1, 4).toString('latin1'), 'PNG');
  const last = await zip.file(names[made - 1]).async('nodebuffer');
  assert.equal(last.subarray(1, 4).toString('latin1'), 'PNG');
  // The size said is near the file's.
  const saidMb = Number(said.match(/حدود ([۰-۹٬٫]+) مگابایت/)[1].replace(/[۰-۹]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'.indexOf(d)).replace('٫', '.').replace(/٬/g, ''));
  const mb = bytes.length / 1024 / 1024;
  assert.ok(saidMb > mb * 0.5 && saidMb < mb * 2, `said ${saidMb} MB, made ${mb.toFixed(1)} MB`);
  assert.deepEqual(page.errors, []);
  await context.close();
});
