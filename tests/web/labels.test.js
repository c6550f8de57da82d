// Price labels: the window, the sheet's true size in mm, amounts never cut,
// and every barcode read back by an independent decoder (ZBar).
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { SETTINGS_KEY, product, openSeeded } = require('./data-helpers');
const { MM, openLabelsWindow, openLabelsPrint, decodedSymbols, laidOutLabels, axeIssuesInWindow } = require('./labels-helpers');

const env = usePage();

const LONG_NAME = 'شارژر دیواری فست شارژ بیست و پنج وات سامسونگ با کابل تایپ سی یک متری سفید اصل';
// SKUs of every kind: EAN-13 (also in Persian digits), UPC-A, Code 128 of
// letters, signs, spaces and digits; two products without SKU.
const SKUS = [
  '4006381333931', '5901234123457', '9780201379624', '۵۹۰۱۲۳۴۱۲۳۴۵۷', '036000291452',
  'ab-12', 'LMP-2041', 'CHG 25W', '12345', 'x/y+z', 'AB-12-XL-2024', '4006381333932',
];

function shop() {
  return Array.from({ length: 30 }, (_, i) => product(i + 1, {
    sku: i < SKUS.length ? SKUS[i] : i >= 28 ? '' : `SKU-${i + 1}`,
    name: i === 7 ? LONG_NAME : `کالای شماره ${i + 1}`,
    category: 'لوازم جانبی',
    price: i === 7 ? 1234567890 : 150000 + i * 10000,
    discountPrice: i % 5 === 0 ? 120000 + i * 1000 : 0,
  }));
}

const SETTINGS = JSON.stringify({ storeName: 'فروشگاه آزمون', currency: 'toman' });

// What each SKU reads back as: EAN-13 for valid EAN-13 and UPC-A codes.
function expectedSymbols(products) {
  return products.filter((p) => p.sku).map((p) => {
    const code = p.sku.replace(/[۰-۹]/g, (d) => String(d.charCodeAt(0) - 0x6F0));
    if (/^\d{12,13}$/.test(code) && code !== '4006381333932') return 'EAN-13:' + code.padStart(13, '0');
    return 'CODE-128:' + code;
  }).sort();
}

test('30 products on the 3 × 8 sheet: 70 × 37 mm each, every amount whole, every code read back', async () => {
  const products = shop();
  const { page } = await openSeeded(env, { products, local: { [SETTINGS_KEY]: SETTINGS } });
  await openLabelsWindow(page);
  await page.selectOption('#labelLayout', 'a4-3x8');
  assert.equal(await page.textContent('#labelsMissing'), '۲ کالا کد ندارد');
  assert.match(await page.textContent('#labelsScope'), /برچسب همه ۳۰ کالا/);
  const popup = await openLabelsPrint(page);
  const labels = await popup.$$eval('.price-label', (els) => els.map((el) => {
    const box = el.getBoundingClientRect();
    const amounts = [...el.querySelectorAll('.price-num')].map((a) => {
      const r = a.getBoundingClientRect();
      return { text: a.textContent, inside: r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5 && r.width > 0 };
    });
    const name = el.querySelector('.label-name').getBoundingClientRect();
    const price = el.querySelector('.label-price').getBoundingClientRect();
    return { id: Number(el.dataset.id), width: box.width, height: box.height, amounts, nameAbovePrice: name.bottom <= price.top + 0.5 };
  }));
  // In the list's order, each product once.
  assert.deepEqual(labels.map((l) => l.id).sort((a, b) => a - b), products.map((p) => p.id));
  for (const l of labels) {
    assert.ok(Math.abs(l.width - 70 * MM) < 0.5 && Math.abs(l.height - 37 * MM) < 0.5, `label ${l.id}: ${l.width}×${l.height}px`);
    assert.ok(l.amounts.length >= 1 && l.amounts.every((a) => a.inside), `label ${l.id}: ${JSON.stringify(l.amounts)}`);
    assert.ok(l.nameAbovePrice, `label ${l.id}: the name runs into the price`);
  }
  // The long name is cut; its whole price stays (toman, from 1,234,567,890 rial).
  const long = labels.find((l) => l.id === 8);
  assert.deepEqual(long.amounts.map((a) => a.text), ['۱۲۳٬۴۵۶٬۷۸۹']);
  // Discounted: the regular price struck through above the discounted one.
  assert.deepEqual(labels.find((l) => l.id === 1).amounts.map((a) => a.text), ['۱۵٬۰۰۰', '۱۲٬۰۰۰']);
  assert.equal(await popup.locator('.price-label[data-id="1"] s .price-num').count(), 1);

  const { symbols, pageCount, pdfInfo } = await decodedSymbols(popup, process.env.LABELS_SHOTS);
  assert.equal(pageCount, 2);
  // The PDF's pages are A4 (595.28 × 841.89 pt), within a point.
  const [, w, h] = pdfInfo.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
  assert.ok(Math.abs(w - 595.28) < 1 && Math.abs(h - 841.89) < 1, `${w} × ${h} pt`);
  assert.deepEqual(symbols.sort(), expectedSymbols(products));
  assert.deepEqual(page.errors, []);
});


test('single 40 × 30 labels with every field: copies, the QR code holds the normalised link, all read back', async () => {
  const products = [
    product(1, { sku: '5901234123457', name: LONG_NAME, category: 'شارژر', price: 98765432100, discountPrice: 87654321000, url: 'shop.example/کالا/1' }),
    product(2, { sku: 'ab-12', name: 'کابل', category: 'شارژر', price: 450000, url: 'https://shop.example/p?id=2' }),
  ];
  const { page } = await openSeeded(env, { products, local: { [SETTINGS_KEY]: SETTINGS } });
  await openLabelsWindow(page);
  await page.selectOption('#labelLayout', 'single-40x30');
  for (const name of ['نام فروشگاه', 'دسته‌بندی', 'وضعیت موجودی', 'تاریخ', 'کد QR لینک کالا']) {
    await page.getByRole('checkbox', { name }).check();
  }
  await page.fill('#labelCopies', '۲');
  const popup = await openLabelsPrint(page);
  assert.deepEqual(await popup.$$eval('.price-label', (els) => els.map((el) => Number(el.dataset.id))), [1, 1, 2, 2]);
  const seen = await popup.$$eval('.price-label', (els) => els.map((el) => {
    const box = el.getBoundingClientRect();
    const inside = (r) => r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5;
    return {
      width: box.width, height: box.height,
      amounts: [...el.querySelectorAll('.price-num')].every((a) => inside(a.getBoundingClientRect())),
      codes: [...el.querySelectorAll('.label-barcode, .label-qr')].every((c) => inside(c.getBoundingClientRect())),
      digits: [...el.querySelectorAll('.label-barcode .label-code-text')].map((d) => (inside(d.getBoundingClientRect()) ? d.textContent : null)),
      text: el.textContent,
    };
  }));
  // The digits under each barcode, whole and inside the label, at this small size too.
  assert.deepEqual(seen.map((l) => l.digits), [['5901234123457'], ['5901234123457'], ['ab-12'], ['ab-12']]);
  for (const l of seen) {
    assert.ok(Math.abs(l.width - 40 * MM) < 0.5 && Math.abs(l.height - 30 * MM) < 0.5, `${l.width}×${l.height}`);
    assert.ok(l.amounts && l.codes, JSON.stringify(l));
  }
  assert.match(seen[0].text, /۸٬۷۶۵٬۴۳۲٬۱۰۰/); // the discounted price, in toman, whole
  // Without a struck price there is room for the small lines: the store and
  // the date in the Solar Hijri calendar (year 14xx).
  assert.match(seen[2].text, /۱۴[۰-۹]{2}\/[۰-۹]{2}\/[۰-۹]{2}/);
  assert.match(seen[2].text, /فروشگاه آزمون/);
  const { symbols, pageCount, pdfInfo } = await decodedSymbols(popup);
  assert.equal(pageCount, 4);
  const [, w, h] = pdfInfo.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
  assert.ok(Math.abs(w - 113.39) < 1 && Math.abs(h - 85.04) < 1, `${w} × ${h} pt`);
  assert.deepEqual(symbols.sort(), [
    'CODE-128:ab-12', 'CODE-128:ab-12', 'EAN-13:5901234123457', 'EAN-13:5901234123457',
    'QR-Code:https://shop.example/p?id=2', 'QR-Code:https://shop.example/p?id=2',
    'QR-Code:https://shop.example/کالا/1', 'QR-Code:https://shop.example/کالا/1',
  ]);
});

test('ticked products, a starting place, choices kept; a custom size that cannot be read is named', async () => {
  const products = shop().slice(0, 6);
  const { page } = await openSeeded(env, { products, local: { [SETTINGS_KEY]: SETTINGS } });
  await page.locator('.toolbar').getByRole('button', { name: 'انتخاب گروهی' }).click();
  for (const name of ['کالای شماره 2', 'کالای شماره 5']) {
    await page.locator('#rows tr.product-row', { hasText: name }).locator('input.row-tick').check();
  }
  await openLabelsWindow(page, '#selectionBar');
  assert.equal(await page.textContent('#labelsScope'), 'برچسب ۲ کالای انتخاب‌شده');
  await page.selectOption('#labelLayout', 'a4-4x10');
  await page.fill('#labelStart', '۳۹');
  const popup = await openLabelsPrint(page);
  const placed = await popup.$$eval('.price-label', (els) => els.map((el) => [Number(el.dataset.id), el.closest('.sheet') === document.querySelector('.sheet'), el.style.top]));
  assert.deepEqual(placed, [[2, true, '267.3mm'], [5, true, '267.3mm']]);
  assert.equal(await popup.locator('.sheet').count(), 1);
  await popup.close();

  // A starting place beyond the sheet, and a custom size with a letter, are refused by name.
  await page.fill('#labelStart', '41');
  await page.waitForFunction(() => !document.getElementById('labelsError').hidden);
  assert.match(await page.textContent('#labelsError'), /شماره خانه شروع باید از ۱ تا ۴۰ باشد: «41»/);
  assert.equal(await page.isDisabled('#labelsPrint'), true);
  await page.fill('#labelStart', '1');
  await page.selectOption('#labelLayout', 'custom');
  await page.getByLabel('پهنای برچسب').fill('۶۰x');
  await page.waitForFunction(() => /پهنای برچسب/.test(document.getElementById('labelsError').textContent));
  assert.equal(await page.textContent('#labelsError'), '«پهنای برچسب» عدد نیست: «۶۰x»');
  await page.getByLabel('پهنای برچسب').fill('۶۰');
  await page.waitForFunction(() => document.getElementById('labelsError').hidden);

  // Kept under their own key at the change itself, even when the window is
  // closed before it redraws, and the window opens with them again.
  await page.getByRole('checkbox', { name: 'کد QR لینک کالا' }).check();
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#labelsModal'), false);
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
  const kept = JSON.parse(await page.evaluate(() => localStorage.getItem('tovrelin_label_choices_v1')));
  assert.equal(kept.layoutId, 'custom');
  assert.equal(kept.custom.width, '۶۰');
  await openLabelsWindow(page);
  assert.equal(await page.inputValue('#labelLayout'), 'custom');
  assert.equal(await page.getByLabel('پهنای برچسب').inputValue(), '۶۰');
  assert.equal(await page.getByRole('checkbox', { name: 'کد QR لینک کالا' }).isChecked(), true);
  assert.deepEqual(page.errors, []);
});

// The fields a label shows, by the part of it that shows them.
const PART_OF = { store: 'store', name: 'name', category: 'category', status: 'meta', date: 'meta', barcode: 'barcode', qr: 'qr' };
const FIELD_NAMES = {
  store: 'نام فروشگاه', name: 'نام کالا', category: 'دسته‌بندی', status: 'وضعیت موجودی', date: 'تاریخ', barcode: 'بارکد کد کالا', qr: 'کد QR لینک کالا',
};

test('every field ticked, from the smallest label to the largest: what shows lies whole inside the label, what does not is named in the window', async () => {
  const products = [
    product(1, { sku: '5901234123457', name: LONG_NAME, category: 'شارژر', status: 'موجود', price: 98765432100, discountPrice: 87654321000, url: 'shop.example/1' }),
    product(2, { sku: 'ab-12', name: 'کابل', category: 'کابل و مبدل', status: 'ناموجود', price: 450000, url: 'shop.example/2' }),
    product(3, { sku: '', name: 'بدون کد', category: '', status: 'موجود', price: 0 }),
  ];
  const { page } = await openSeeded(env, { products, local: { [SETTINGS_KEY]: SETTINGS } });
  await openLabelsWindow(page);
  for (const name of ['نام فروشگاه', 'دسته‌بندی', 'وضعیت موجودی', 'تاریخ', 'کد QR لینک کالا']) await page.getByRole('checkbox', { name }).check();
  const sizes = [['a4-2x4'], ['a4-3x8'], ['a4-4x10'], ['single-40x30'], ['custom', { width: '۳۰', height: '۱۵' }], ['custom', { width: '20', height: '10' }]];
  const named = {};
  for (const [layout, custom] of sizes) {
    await page.selectOption('#labelLayout', layout);
    if (custom) {
      const cells = { 'پهنای برچسب': custom.width, 'بلندی برچسب': custom.height, 'ستون‌ها': '1', 'ردیف‌ها': '1' };
      for (const [label, value] of Object.entries(cells)) await page.getByLabel(label, { exact: true }).fill(value);
    }
    // The window redraws at the next frame; the frame after it has the new lines.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.waitForFunction(() => document.getElementById('labelsError').hidden);
    const said = (await page.textContent('#labelsFit')) || '';
    const popup = await openLabelsPrint(page);
    const labels = await laidOutLabels(popup);
    await popup.close();
    const what = `${layout} ${custom ? JSON.stringify(custom) : ''}`;
    assert.equal(labels.length, 3, what);
    // Which ticked fields some label lacks, though its product has them.
    const lacking = new Set();
    for (const l of labels) {
      assert.deepEqual(l.wrong, [], `${what}: label ${l.id} has parts cut or out of place`);
      const p = products.find((x) => x.id === l.id);
      assert.ok(l.id === 3 || /[۰-۹]/.test(l.shown.price), `${what}: label ${l.id} shows its price`);
      const has = { store: true, name: true, category: !!p.category, status: true, date: true, barcode: !!p.sku, qr: !!p.url };
      for (const [field, part] of Object.entries(PART_OF)) {
        if (!has[field]) continue;
        const shows = field === 'status' ? (l.shown.meta || '').includes(p.status)
          : field === 'date' ? /۱۴[۰-۹]{2}\//.test(l.shown.meta || '') : part in l.shown;
        if (!shows) lacking.add(field);
      }
    }
    const inWords = Object.keys(FIELD_NAMES).filter((f) => said.includes(`«${FIELD_NAMES[f]}»`));
    assert.deepEqual(inWords.sort(), [...lacking].sort(), `${what}: the window says «${said}»`);
    named[what] = inWords;
  }
  // The largest label holds everything; the smallest loses its codes, never its price.
  assert.deepEqual(named['a4-2x4 '], []);
  assert.ok(named['custom {"width":"20","height":"10"}'].includes('barcode'));
  // Without a store name in the settings, a ticked store name is said to be missing.
  await page.evaluate(() => window.__tovrelin.settings.saveSettings({ ...window.__tovrelin.settings.appSettings, storeName: '' }));
  await page.selectOption('#labelLayout', 'a4-2x4');
  await page.waitForFunction(() => /در تنظیمات نوشته نشده است/.test(document.getElementById('labelsFit').textContent));
  assert.deepEqual(page.errors, []);
});

// The focused control: its accessible name as the list gives it, and its row's place.
const focusedField = (page) => page.evaluate(() => {
  const el = document.activeElement;
  const row = el.closest('.copies-row');
  return { id: el.id, label: el.getAttribute('aria-label'), at: row ? Number(row.getAttribute('aria-posinset')) : null, value: el.value };
});

test('a number of labels for each product, by keyboard, in any digits; what cannot be read is said beside its field', async () => {
  const products = shop().slice(0, 5);
  const { page } = await openSeeded(env, { products, local: { [SETTINGS_KEY]: SETTINGS } });
  await openLabelsWindow(page);
  const field = (n) => page.getByRole('textbox', { name: `تعداد برچسب کالای شماره ${n}`, exact: true });
  for (let n = 1; n <= 5; n++) assert.equal(await field(n).inputValue(), '1');
  // The number for every product, then each row on its own: the list is one
  // stop of Tab, the arrows go from row to row.
  await page.focus('#labelCopies');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('۲');
  for (let n = 1; n <= 5; n++) assert.equal(await field(n).inputValue(), '۲');
  await page.keyboard.press('Tab'); // the starting place
  await page.keyboard.press('Tab'); // the search of the list
  await page.keyboard.press('Tab');
  const first = await focusedField(page);
  assert.equal(first.at, 1);
  const order = [first.label];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('ArrowDown');
    order.push((await focusedField(page)).label);
  }
  assert.equal(new Set(order).size, 5, order.join(' / '));
  const nameAt = (i) => order[i].replace('تعداد برچسب ', '');
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.type('٤'); // Arabic-Indic four, over the selected «۲»
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.type('0'); // the fourth product gets no label
  await page.keyboard.press('ArrowDown');
  await page.keyboard.type('x');
  // Said beside the field and named above the buttons; nothing can be printed.
  const row5 = page.locator('.copies-row', { has: page.getByRole('textbox', { name: order[4], exact: true }) });
  assert.equal(await row5.locator('.copies-error').textContent(), 'عدد درست نیست');
  assert.equal(await page.getByRole('textbox', { name: order[4], exact: true }).getAttribute('aria-invalid'), 'true');
  await page.waitForFunction(() => !document.getElementById('labelsError').hidden);
  assert.equal(await page.textContent('#labelsError'), `تعداد برچسب «${nameAt(4)}»: «x» عدد درست نیست`);
  assert.equal(await page.isDisabled('#labelsPrint'), true);
  assert.deepEqual(await axeIssuesInWindow(page), [], 'the window, a number refused in it, to axe');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('۶۰۰');
  await page.waitForFunction(() => /باید از ۰ تا ۵۰۰ باشد/.test(document.getElementById('labelsError').textContent));
  assert.equal(await row5.locator('.copies-error').textContent(), 'باید از ۰ تا ۵۰۰ باشد');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('۳');
  await page.waitForFunction(() => document.getElementById('labelsError').hidden);
  assert.equal(await row5.locator('.copies-error').textContent(), '');
  assert.equal(await page.textContent('#labelCopiesTotal'), '۱۱ برچسب برای ۴ کالا؛ ۱ کالا بی‌برچسب (تعداد ۰)');
  // Tab leaves the list; Shift+Tab comes back to the row left.
  await page.keyboard.press('Tab');
  assert.equal((await focusedField(page)).at, null);
  await page.keyboard.press('Shift+Tab');
  assert.equal((await focusedField(page)).label, order[4]);

  const popup = await openLabelsPrint(page);
  const ids = await popup.$$eval('.price-label', (els) => els.map((el) => Number(el.dataset.id)));
  await popup.close();
  const idOf = (i) => products.find((p) => p.name === nameAt(i)).id;
  const expected = [[idOf(0), 2], [idOf(1), 4], [idOf(2), 2], [idOf(4), 3]].flatMap(([id, n]) => Array(n).fill(id));
  assert.deepEqual(ids, expected, 'in the list\'s order, each product\'s labels together');

  // The number for every product stands for each of them again.
  await page.fill('#labelCopies', '۱');
  for (let n = 1; n <= 5; n++) assert.equal(await field(n).inputValue(), '۱');
  await page.waitForFunction(() => document.getElementById('labelCopiesTotal').textContent === '۵ برچسب برای ۵ کالا');
  // …and is read the same way: what it cannot be is said beside it.
  await page.fill('#labelCopies', '۰');
  await page.waitForFunction(() => !document.getElementById('labelCopiesError').hidden);
  assert.equal(await page.textContent('#labelCopiesError'), 'باید از ۱ تا ۵۰۰ باشد');
  assert.equal(await page.isDisabled('#labelsPrint'), true);
  assert.deepEqual(page.errors, []);
});

test('2,000 products in scope: the list draws only the rows in view, its keys and search reach any of them', async () => {
  const products = Array.from({ length: 2000 }, (_, i) => product(i + 1, { sku: `S-${i + 1}`, name: `کالا ${i + 1}`, price: 10000 + i }));
  const { page } = await openSeeded(env, { products });
  await openLabelsWindow(page);
  const drawn = () => page.locator('#labelCopiesList .copies-row').count();
  assert.ok(await drawn() <= 20, `${await drawn()} rows drawn`);
  assert.equal(await page.locator('#labelCopiesList .copies-row').first().getAttribute('aria-setsize'), '2000');
  await page.locator('#labelCopiesList .copies-count').first().focus();
  await page.keyboard.press('Control+End');
  assert.equal((await focusedField(page)).at, 2000);
  await page.keyboard.press('PageUp');
  const up = (await focusedField(page)).at;
  assert.ok(up < 2000 && up > 1990, String(up));
  await page.keyboard.press('Control+End');
  await page.keyboard.type('۷');
  await page.waitForFunction(() => document.getElementById('labelCopiesTotal').textContent === '۲٬۰۰۶ برچسب برای ۲٬۰۰۰ کالا');
  assert.ok(await drawn() <= 20, `${await drawn()} rows drawn`);
  // Scrolled to the middle by the pointer: the rows there are drawn, and the
  // row holding the focus stays.
  await page.evaluate(() => { document.getElementById('labelCopiesList').scrollTop = 1000 * 34; });
  await page.waitForFunction(() => [...document.querySelectorAll('#labelCopiesList .copies-row')].some((r) => r.getAttribute('aria-posinset') === '1002'));
  assert.equal((await focusedField(page)).value, '۷');
  assert.ok(await drawn() <= 21, `${await drawn()} rows drawn`);
  await page.fill('#labelCopiesFind', 'کالا ۱۲۳۴');
  assert.equal(await page.textContent('#labelCopiesFound'), '۱ کالا یافت شد');
  assert.deepEqual(await page.$$eval('#labelCopiesList .copies-count', (els) => els.map((el) => el.getAttribute('aria-label'))), ['تعداد برچسب کالا 1234']);
  assert.deepEqual(page.errors, []);
});

// V8's exact call counts of the page's functions since the last look.
async function callCounts(cdp) {
  const { result } = await cdp.send('Profiler.takePreciseCoverage');
  const counts = {};
  for (const script of result) {
    for (const fn of script.functions) {
      if (fn.functionName) counts[fn.functionName] = (counts[fn.functionName] || 0) + fn.ranges[0].count;
    }
  }
  return (name) => counts[name] || 0;
}

test('the press finds the codes made while the window was open, and makes each product\'s label once for all its copies', async () => {
  // 40 products, 6 labels each: the first sheet's preview shows 4 of them.
  const products = Array.from({ length: 40 }, (_, i) => product(i + 1, { sku: i % 2 ? `C-${i + 1}` : '', name: `کالای ${i + 1}`, price: 1000 * (i + 1), url: `shop.example/${i + 1}` }));
  const choices = { layoutId: 'a4-3x8', copies: '6', start: '1', fields: { name: true, price: true, barcode: true, qr: true } };
  const { page, context } = await openSeeded(env, { products, local: { [SETTINGS_KEY]: SETTINGS, tovrelin_label_choices_v1: JSON.stringify(choices) } });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.startPreciseCoverage', { callCount: true, detailed: false });
  await openLabelsWindow(page);
  // Made in the pauses after the window opened: every product's QR code, once.
  let made = 0;
  for (let i = 0; i < 100 && made < 40; i++) {
    await page.waitForTimeout(50);
    made += (await callCounts(cdp))('qrOf');
  }
  assert.equal(made, 40);
  const popup = await openLabelsPrint(page);
  const count = await callCounts(cdp);
  assert.equal(await popup.locator('.price-label').count(), 240);
  assert.equal(count('qrOf'), 0, 'no QR code drawn at the press');
  assert.equal(count('bitsOf'), 0, 'no barcode worked out at the press');
  assert.equal(count('labelMarkup'), 40, 'one label made per product');
  assert.deepEqual(page.errors, []);
});
