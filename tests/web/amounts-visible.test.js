// No amount is ever cut: in the list, the catalogue file at phone to desktop
// widths, the print window as printed on A4, and the settings window's
// preview; the longest amounts a price field holds and the longest labels.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { settingsRecord, downloadFrom, openFile, toolbarButton } = require('./publish-helpers');
const { seed } = require('./data-helpers');

const env = usePage();

const THEMES = ['classic', 'modern', 'compact'];
const PRICE_MODES = ['sale-discount', 'sale', 'wholesale', 'consumer', 'all'];
const WIDTHS = [320, 390, 800, 1366];
const PHONE_TO_DESKTOP = [320, 390, 600, 800, 1366];

// Fifteen digits; in toman it gains a fraction digit (99,999,999,999,999.5).
const LONGEST = 999999999999995;
const every = (amount) => ({ price: amount, discountPrice: amount, purchasePrice: amount, wholesalePrice: amount, consumerPrice: amount });
const PRODUCTS = [
  {
    id: 1, sku: 'RS68A8840S9-LONG-MODEL-CODE-0001', category: 'لوازم خانگی بزرگ', status: 'موجود', url: 'shop.example/a',
    name: 'یخچال فریزر ساید بای ساید سامسونگ مدل RS68A8840S9 با آب‌سردکن و یخ‌ساز خودکار',
    description: 'ظرفیت ۶۱۷ لیتر، کلاس انرژی A++، نمایشگر لمسی\nگارانتی ۱۸ ماهه', ...every(LONGEST),
  },
  // The price once printed as "۷٬۵۰۰٬۰۰۰".
  { id: 2, sku: 'S24', name: 'Galaxy S24', category: 'موبایل', status: 'ناموجود', ...every(375000000), discountPrice: 37500000 },
  { id: 3, name: 'NoSpacesAtAllInThisVeryLongProductModelName_XYZ123456789', status: 'ناموجود', ...every(12345678901234) },
];

// Every problem with the elements `selector` finds, as text: a piece shown
// nowhere, an amount broken over lines, a box cut by an ancestor that clips
// (overflow other than visible), text spilling out of its own cell or past
// the page's sides, text under `minFont` px, a page that scrolls sideways.
// With `scrollingBoxes` (the page's own windows) what a scrolling box holds
// counts as reachable, and the page may scroll.
function problems({ parts, minFont, scrollingBoxes }) {
  const found = [];
  const root = document.documentElement;
  if (!scrollingBoxes && root.scrollWidth > root.clientWidth + 1) found.push(`page scrolls sideways: ${root.scrollWidth} > ${root.clientWidth}`);
  const page = root.getBoundingClientRect();
  const pageLeft = Math.max(0, page.left);
  const pageRight = Math.min(root.clientWidth, page.right);
  const outside = (box, left, right, top, bottom) => box.left < left - 0.5 || box.right > right + 0.5
    || (top !== undefined && (box.top < top - 0.5 || box.bottom > bottom + 0.5));
  for (const [kind, selector] of parts) {
    for (const el of document.querySelectorAll(selector)) {
      const name = `${kind} "${el.textContent.trim()}"`;
      const range = document.createRange();
      range.selectNodeContents(el);
      const rects = [...range.getClientRects()].filter((r) => r.width > 0);
      if (!rects.length) {
        found.push(`${name}: not shown`);
        continue;
      }
      const box = range.getBoundingClientRect();
      if (kind === 'amount' && new Set(rects.map((r) => Math.round(r.top))).size > 1) found.push(`${name}: broken over lines`);
      for (let a = el.parentElement; a && a !== root; a = a.parentElement) {
        const s = getComputedStyle(a);
        // A box that scrolls shows what it holds by scrolling (the list's box).
        const scrolls = (o) => scrollingBoxes && (o === 'auto' || o === 'scroll');
        const clipX = s.overflowX !== 'visible' && !scrolls(s.overflowX);
        const clipY = s.overflowY !== 'visible' && !scrolls(s.overflowY);
        if (!clipX && !clipY) continue;
        const r = a.getBoundingClientRect();
        const left = r.left + a.clientLeft;
        const top = r.top + a.clientTop;
        if ((clipX && outside(box, left, left + a.clientWidth)) || (clipY && (box.top < top - 0.5 || box.bottom > top + a.clientHeight + 0.5))) {
          found.push(`${name}: cut by ${a.tagName.toLowerCase()}.${a.className}`);
        }
      }
      const cell = el.closest('td, th');
      if (cell) {
        const r = cell.getBoundingClientRect();
        if (outside(box, r.left, r.right, r.top, r.bottom)) found.push(`${name}: spills out of its cell`);
      }
      if (!scrollingBoxes && outside(box, pageLeft, pageRight)) found.push(`${name}: past the page's side`);
      if (minFont && parseFloat(getComputedStyle(el).fontSize) < minFont) found.push(`${name}: ${getComputedStyle(el).fontSize} type`);
    }
  }
  return found;
}

const CATALOGUE_PARTS = [['amount', '.prices .price-num'], ['label', '.prices b'], ['status', '.status-cell .badge']];

// Every theme with every price mode in toman, whose labels and amounts are
// the longer ones, and every theme in rial once.
function outputCases() {
  const cases = [];
  for (const theme of THEMES) {
    for (const priceMode of PRICE_MODES) cases.push({ theme, priceMode, currency: 'toman' });
    cases.push({ theme, priceMode: 'all', currency: 'rial' });
  }
  return cases;
}

// One line per case that has problems: how many, and the first few.
function report(failures, label, found) {
  if (found.length) failures.push(`${label}: ${found.length} problems: ${found.slice(0, 3).join('; ')}`);
}

test('the catalogue file shows every amount, label and status whole at every width, in every theme and price mode', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: PRODUCTS });
  const failures = [];
  for (const settings of outputCases()) {
    await seed(page, { settings: settingsRecord(settings) });
    const doc = await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file);
    assert.equal(await doc.locator('.prices .price-num').count() > 0, true);
    for (const width of PHONE_TO_DESKTOP) {
      await doc.setViewportSize({ width, height: 800 });
      report(failures, `${settings.theme}/${settings.priceMode}/${settings.currency} at ${width} px`,
        await doc.evaluate(problems, { parts: CATALOGUE_PARTS, minFont: 10 }));
    }
    await doc.close();
  }
  assert.deepEqual(failures, []);
  await context.close();
});

// A4 less the print margins: 198 mm across in portrait, 287 mm in landscape.
const A4_CONTENT = { portrait: { width: 749, height: 1100 }, landscape: { width: 1085, height: 760 } };

test('printed on A4, every amount, label and status is whole, in every theme and price mode', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: PRODUCTS });
  const failures = [];
  for (const settings of outputCases()) {
    await seed(page, { settings: settingsRecord(settings) });
    const [popup] = await Promise.all([page.waitForEvent('popup'), toolbarButton(page, 'چاپ / PDF').click()]);
    await popup.waitForSelector('.table tbody tr.item');
    const orientation = settings.theme === 'compact' ? 'landscape' : 'portrait';
    await popup.setViewportSize(A4_CONTENT[orientation]);
    await popup.emulateMedia({ media: 'print' });
    report(failures, `${settings.theme}/${settings.priceMode}/${settings.currency} on A4`, await popup.evaluate(problems, { parts: CATALOGUE_PARTS }));
    // The PDF is laid out on that paper.
    const pdf = (await popup.pdf({ preferCSSPageSize: true, printBackground: true })).toString('latin1');
    const [, w, h] = pdf.match(/\/MediaBox\s*\[\s*0 0 ([\d.]+) ([\d.]+)\s*\]/).map(Number);
    assert.equal(w > h, orientation === 'landscape', `${settings.theme}: page ${w} x ${h}`);
    await popup.close();
  }
  assert.deepEqual(failures, []);
  await context.close();
});

test('the list shows every amount and status whole, in rial and toman, at every width', async () => {
  const { context, page } = await env.open();
  const failures = [];
  for (const currency of ['toman', 'rial']) {
    await seed(page, { products: PRODUCTS, settings: settingsRecord({ currency }) });
    for (const width of WIDTHS) {
      await page.setViewportSize({ width, height: 800 });
      report(failures, `${currency} at ${width} px`,
        await page.evaluate(problems, { parts: [['amount', '#rows td.price'], ['status', '#rows .badge']], scrollingBoxes: true }));
    }
  }
  assert.deepEqual(failures, []);
  await context.close();
});

test("the settings window's preview shows its amounts whole in every theme and price mode", async () => {
  const { context, page } = await env.open();
  const failures = [];
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 800 });
    await toolbarButton(page, 'تنظیمات فروشگاه').click();
    for (const theme of THEMES) {
      for (const priceMode of PRICE_MODES) {
        await page.selectOption('#sTheme', theme);
        await page.selectOption('#sPriceMode', priceMode);
        report(failures, `${theme}/${priceMode} at ${width} px`,
          await page.evaluate(problems, { parts: [['amount', '#themePreview td:nth-child(3)']], scrollingBoxes: true }));
      }
    }
    await toolbarButton(page, 'انصراف').click();
  }
  assert.deepEqual(failures, []);
  await context.close();
});
