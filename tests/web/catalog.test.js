// The published catalogue, as a customer sees it: downloaded through the
// toolbar's "کاتالوگ HTML" button and opened from disk on its own.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const {
  AVAILABLE, UNAVAILABLE, NO_CATEGORY, DOT_PNG, LAMP, SHOP,
  settingsRecord, downloadFrom, openFile, readCatalogue,
} = require('./publish-helpers');
const { seed, storedProducts } = require('./data-helpers');
const { SPELLING_PAIRS, spellingProducts } = require('./list-helpers');

const env = usePage();

const CATALOGUE = 'کاتالوگ HTML';
const FA = {
  0: '۰', 4: '۴', 12: '۱۲', 30000: '۳۰٬۰۰۰', 45000: '۴۵٬۰۰۰', 50000: '۵۰٬۰۰۰', 800000: '۸۰۰٬۰۰۰',
  1000000: '۱٬۰۰۰٬۰۰۰', 1200000: '۱٬۲۰۰٬۰۰۰', 1500000: '۱٬۵۰۰٬۰۰۰',
};
const line = (label, amount, unit = 'ریال') => `${label} (${unit}): ${FA[amount] || amount}`;

// The default sort (category, then name) puts the shop in this order.
const DEFAULT_ORDER = [`cat:${NO_CATEGORY}`, 'Zed Gamma', 'cat:برق', 'Cable Beta', 'cat:نور', 'Bulb Delta', 'Lamp Alpha'];
const sequence = (cat) => cat.rows.map((r) => (r.cat !== undefined ? `cat:${r.cat}` : r.name));
const pricesByName = (cat) => Object.fromEntries(cat.rows.filter((r) => r.cat === undefined).map((r) => [r.name, r.prices]));

// Price lines per mode, zero lines dropped; wholesale and consumer fall back
// to the sale price; Bulb Delta has no price at all.
const PRICE_MODES = {
  'sale': {
    'Zed Gamma': [line('قیمت فروش', 30000)], 'Cable Beta': [line('قیمت فروش', 50000)],
    'Bulb Delta': [], 'Lamp Alpha': [line('قیمت فروش', 1200000)],
  },
  'wholesale': {
    'Zed Gamma': [line('قیمت همکاری', 30000)], 'Cable Beta': [line('قیمت همکاری', 45000)],
    'Bulb Delta': [], 'Lamp Alpha': [line('قیمت همکاری', 1200000)],
  },
  'consumer': {
    'Zed Gamma': [line('قیمت مصرف‌کننده', 30000)], 'Cable Beta': [line('قیمت مصرف‌کننده', 50000)],
    'Bulb Delta': [], 'Lamp Alpha': [line('قیمت مصرف‌کننده', 1500000)],
  },
  'all': {
    'Zed Gamma': [line('فروش', 30000)],
    'Cable Beta': [line('فروش', 50000), line('همکاری', 45000)],
    'Bulb Delta': [],
    'Lamp Alpha': [line('خرید', 800000), line('فروش', 1200000), line('مصرف‌کننده', 1500000), line('ویژه', 1000000)],
  },
  'sale-discount': {
    'Zed Gamma': [line('قیمت', 30000)], 'Cable Beta': [line('قیمت', 50000)],
    'Bulb Delta': [], 'Lamp Alpha': [line('قیمت', 1200000), line('قیمت ویژه', 1000000)],
  },
};

// What sets each theme apart, read from the opened document's computed style.
const THEMES = {
  classic: { name: 'کلاسیک', collapse: 'collapse', heading: '22px', th: 'rgb(231, 240, 243)', cat: 'rgba(21, 94, 117, 0.133)' },
  modern: { name: 'مدرن', collapse: 'separate', heading: '28px', th: 'rgb(16, 45, 59)', cat: 'rgb(21, 94, 117)' },
  compact: { name: 'فشرده', collapse: 'collapse', heading: '15px', th: 'rgb(239, 239, 239)', cat: 'rgb(243, 243, 243)' },
};

function themeLook(page) {
  return page.evaluate(() => {
    const style = (sel) => getComputedStyle(document.querySelector(sel));
    return {
      collapse: style('.table').borderCollapse,
      heading: style('.head h1').fontSize,
      th: style('.table th').backgroundColor,
      cat: style('.table tr.cat td').backgroundColor,
    };
  });
}

test('every theme with every price mode: the lines shown, zero lines dropped, the theme applied', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP });
  const cases = [];
  for (const theme of Object.keys(THEMES)) for (const mode of Object.keys(PRICE_MODES)) cases.push([theme, mode, theme, mode]);
  // Empty and unknown values fall back to the classic theme and the
  // sale-and-special lines.
  cases.push(['', '', 'classic', 'sale-discount'], ['modern', 'unknown', 'modern', 'sale-discount']);
  for (const [theme, priceMode, expectedTheme, expectedMode] of cases) {
    await seed(page, { settings: settingsRecord({ theme, priceMode }) });
    const file = await downloadFrom(page, CATALOGUE);
    const doc = await openFile(context, file.file);
    const cat = await readCatalogue(doc);
    const label = `${theme || '(empty)'} / ${priceMode || '(empty)'}`;
    assert.deepEqual(sequence(cat), DEFAULT_ORDER, label);
    assert.deepEqual(pricesByName(cat), PRICE_MODES[expectedMode], label);
    // The theme's name is the shop's word, not the customer's.
    assert.match(cat.meta, new RegExp(`${FA[4]} کالا$`), label);
    const { name, ...look } = THEMES[expectedTheme];
    assert.deepEqual(await themeLook(doc), look, label);
    await doc.close();
  }
  await context.close();
});

test('toman shows every amount divided by ten with its unit word; stored amounts stay in rial', async () => {
  const { context, page } = await env.open();
  const odd = { id: 9, name: 'Odd', category: 'برق', price: 12345, discountPrice: 10, purchasePrice: 15, status: AVAILABLE };
  await seed(page, { products: [LAMP, odd], settings: settingsRecord({ currency: 'toman', priceMode: 'all' }) });
  const cat = await readCatalogue(await openFile(context, (await downloadFrom(page, CATALOGUE)).file));
  assert.deepEqual(pricesByName(cat), {
    'Odd': [line('خرید', '۱٫۵', 'تومان'), line('فروش', '۱٬۲۳۴٫۵', 'تومان'), line('ویژه', '۱', 'تومان')],
    'Lamp Alpha': [line('خرید', '۸۰٬۰۰۰', 'تومان'), line('فروش', '۱۲۰٬۰۰۰', 'تومان'),
      line('مصرف‌کننده', '۱۵۰٬۰۰۰', 'تومان'), line('ویژه', '۱۰۰٬۰۰۰', 'تومان')],
  });
  const stored = await storedProducts(page);
  assert.deepEqual(stored.map((p) => [p.id, p.price, p.discountPrice]), [[1, 1200000, 1000000], [9, 12345, 10]]);
  await context.close();
});

test("the list's search, filters and sort and the output tick box decide the products and the group order", async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP });
  // [search, category, status, sort, only available] -> rows of the catalogue
  const cases = [
    ['', '', '', 'name', false,
      ['cat:نور', 'Bulb Delta', 'Lamp Alpha', 'cat:برق', 'Cable Beta', `cat:${NO_CATEGORY}`, 'Zed Gamma']],
    ['', '', '', 'priceDesc', false,
      ['cat:نور', 'Lamp Alpha', 'Bulb Delta', 'cat:برق', 'Cable Beta', `cat:${NO_CATEGORY}`, 'Zed Gamma']],
    ['  LAMP ', '', '', 'category', false, ['cat:نور', 'Lamp Alpha']],
    ['', 'نور', '', 'category', false, ['cat:نور', 'Bulb Delta', 'Lamp Alpha']],
    ['', '', UNAVAILABLE, 'category', false, ['cat:برق', 'Cable Beta']],
    ['', '', '', 'category', true, [`cat:${NO_CATEGORY}`, 'Zed Gamma', 'cat:نور', 'Bulb Delta', 'Lamp Alpha']],
    ['', '', UNAVAILABLE, 'category', true, []],
  ];
  for (const [q, category, status, sort, onlyAvailable, expected] of cases) {
    await page.fill('#q', q);
    await page.selectOption('#cat', category);
    await page.selectOption('#st', status);
    await page.selectOption('#sortBy', sort);
    await page.setChecked('#onlyAvailableOutput', onlyAvailable);
    const cat = await readCatalogue(await openFile(context, (await downloadFrom(page, CATALOGUE)).file));
    const label = JSON.stringify([q, category, status, sort, onlyAvailable]);
    assert.deepEqual(sequence(cat), expected, label);
    const count = expected.filter((r) => !r.startsWith('cat:')).length;
    assert.match(cat.meta, new RegExp(` \\| ${'۰۱۲۳۴'[count]} کالا$`), label);
    assert.deepEqual(cat.rows.filter((r) => r.cat === undefined).map((r) => r.number),
      expected.filter((r) => !r.startsWith('cat:')).map((_, i) => String(i + 1)), label);
    assert.deepEqual(cat.fcat.slice(1).map(([value]) => value), expected.filter((r) => r.startsWith('cat:')).map((r) => r.slice(4)), label);
  }
  await context.close();
});

test('heading, contact line, rows, links, pictures and the ad box', async () => {
  const { context, page } = await env.open();
  await seed(page, {
    products: SHOP,
    adText: '  تخفیف ویژه\nارسال رایگان  ',
    settings: settingsRecord({
      storeName: 'فروشگاه نور', listNumber: 12, phone: '021-555', website: 'shop.example', whatsapp: '0912000',
      instagram: '@shop', channel: 't.me/shop', logoData: DOT_PNG,
    }),
  });
  const cat = await readCatalogue(await openFile(context, (await downloadFrom(page, CATALOGUE)).file));
  assert.equal(cat.title, 'فروشگاه نور - لیست قیمت 12');
  assert.equal(cat.storeName, 'فروشگاه نور');
  assert.equal(cat.logo, DOT_PNG);
  const today = new Date().toLocaleDateString('fa-IR');
  assert.equal(cat.meta, `لیست قیمت شماره ${FA[12]} | تاریخ ${today} | ${FA[4]} کالا`);
  assert.deepEqual(cat.contacts.map((c) => c.text), [
    'تلفن: 021-555', 'واتس‌اپ: 0912000', 'کانال: t.me/shop', 'اینستاگرام: @shop', 'وب‌سایت: shop.example',
  ]);
  assert.deepEqual(cat.headings, ['ردیف', 'نام کالا', 'توضیحات', 'تصویر', 'قیمت‌ها', 'وضعیت']);
  const rows = Object.fromEntries(cat.rows.filter((r) => r.name).map((r) => [r.name, r]));
  assert.deepEqual(
    (({ sku, desc, status, badge, link, pictureLink, picture, search, dataCat, dataStatus }) => ({
      sku, desc, status, badge, link, pictureLink, picture, search, dataCat, dataStatus,
    }))(rows['Lamp Alpha']),
    {
      sku: 'L-1', desc: 'سطر یک\nسطر دو', status: AVAILABLE, badge: 'badge ok', link: 'https://shop.example/lamp',
      pictureLink: 'https://shop.example/lamp', picture: DOT_PNG, search: 'lamp alpha l-1 نور سطر یک سطر دو',
      dataCat: 'نور', dataStatus: AVAILABLE,
    },
  );
  // No category, no link, no picture: its search text has no category word.
  assert.deepEqual([rows['Zed Gamma'].picture, rows['Zed Gamma'].link, rows['Zed Gamma'].search, rows['Zed Gamma'].dataCat],
    [null, null, 'zed gamma   ', NO_CATEGORY]);
  assert.equal(rows['Zed Gamma'].pictureCell, true, 'the list has pictures: an empty cell, no placeholder');
  assert.deepEqual([rows['Cable Beta'].badge, rows['Cable Beta'].status], ['badge no', UNAVAILABLE]);
  assert.equal(cat.ad, 'تخفیف ویژه\nارسال رایگان');
  assert.ok(cat.adHeight > 60, `the ad box keeps its line break (height ${cat.adHeight})`);
  assert.equal(cat.footer, null, 'no generator line');
  await context.close();
});

test('an empty list still has its heading with a zero count, the header row and the ad box', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: [], adText: 'فقط تبلیغ' });
  const cat = await readCatalogue(await openFile(context, (await downloadFrom(page, CATALOGUE)).file));
  assert.match(cat.meta, new RegExp(`\\| ${FA[0]} کالا$`));
  assert.deepEqual(cat.headings, ['ردیف', 'نام کالا', 'توضیحات', 'قیمت‌ها', 'وضعیت'], 'no pictures, no picture column');
  assert.deepEqual(cat.rows, []);
  assert.equal(cat.ad, 'فقط تبلیغ');
  assert.equal(cat.footer, null);
  assert.deepEqual(cat.fcat, [['', 'همه دسته‌ها']]);
  await context.close();
});

const HOSTILE = `"'><img src=x onerror="alert(1)"><script>alert(2)</script>&amp;`;

test('hostile text in every field and setting is shown as text, in the catalogue file and the print window', async () => {
  const { context, page } = await env.open();
  page.on('dialog', (d) => d.dismiss());
  const product = {
    id: 1, sku: HOSTILE, name: HOSTILE, description: HOSTILE, category: HOSTILE, price: 1000, discountPrice: 0,
    status: HOSTILE, url: 'javascript:alert(3)', imageData: `x" onerror="alert(4)`,
  };
  const settings = settingsRecord({
    storeName: HOSTILE, phone: HOSTILE, website: HOSTILE, instagram: HOSTILE, channel: HOSTILE, whatsapp: HOSTILE,
    logoData: `x" onerror="alert(5)`, color: `#155e75;}</style><script>alert(6)</script><style>`,
  });
  await seed(page, { products: [product], settings, adText: HOSTILE });
  const file = await openFile(context, (await downloadFrom(page, CATALOGUE)).file);
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.getByRole('button', { name: 'چاپ / PDF', exact: true }).click()]);
  await popup.waitForSelector('.table');
  await popup.waitForLoadState();
  const popupDialogs = [];
  popup.on('dialog', (d) => { popupDialogs.push(d.message()); d.dismiss(); });
  for (const [doc, scripts] of [[file, 1], [popup, 0]]) {
    await doc.waitForTimeout(200);
    const cat = await readCatalogue(doc);
    assert.equal(cat.scripts, scripts, 'only the filter script');
    assert.equal(await doc.locator('[onerror]').count(), 0);
    assert.equal(cat.storeName, HOSTILE);
    assert.equal(cat.title, `${HOSTILE} - لیست قیمت 1`);
    assert.deepEqual(cat.contacts.map((c) => [c.text, c.href]), ['تلفن', 'واتس‌اپ', 'کانال', 'اینستاگرام', 'وب‌سایت']
      .map((label) => [`${label}: ${HOSTILE}`, null]), 'shown as text, and no link made of them');
    assert.equal(cat.logo, `x" onerror="alert(5)`);
    assert.equal(cat.ad, HOSTILE);
    const [group, item] = cat.rows;
    assert.equal(group.cat, HOSTILE);
    assert.deepEqual([item.name, item.sku, item.desc, item.status, item.dataCat, item.dataStatus, item.picture, item.link],
      [HOSTILE, HOSTILE, HOSTILE, HOSTILE, HOSTILE, HOSTILE, `x" onerror="alert(4)`, 'https://javascript:alert(3)']);
    if (scripts) assert.deepEqual(cat.fcat[1], [HOSTILE, HOSTILE]);
  }
  assert.deepEqual(file.dialogs, []);
  assert.deepEqual(popupDialogs, []);
  assert.deepEqual(file.errors, []);
  await context.close();
});

test('the bar of a downloaded catalogue: search, category, status, collapse and choose', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP });
  const doc = await openFile(context, (await downloadFrom(page, CATALOGUE)).file);
  const visible = () => doc.evaluate(() => [...document.querySelectorAll('tr.item')]
    .filter((r) => getComputedStyle(r).display !== 'none').map((r) => r.cells[1].firstChild.textContent));
  const collapsed = () => doc.evaluate(() => [...document.querySelectorAll('tr.cat')]
    .filter((r) => getComputedStyle(r).display !== 'none').map((r) => `${r.dataset.cat}${r.classList.contains('collapsed') ? ' >' : ''}`));
  const ALL = ['Zed Gamma', 'Cable Beta', 'Bulb Delta', 'Lamp Alpha'];
  assert.deepEqual(await visible(), ALL);

  // The query is lower-cased but not trimmed.
  for (const [query, expected] of [
    ['ALPHA', ['Lamp Alpha']], ['دو', ['Lamp Alpha']], ['دو ', []], ['نور ', ['Bulb Delta', 'Lamp Alpha']],
    [' zed', []], ['gamma ', ['Zed Gamma']], ['', ALL],
  ]) {
    await doc.fill('#search', query);
    assert.deepEqual(await visible(), expected, JSON.stringify(query));
  }

  await doc.selectOption('#fcat', 'برق');
  assert.deepEqual(await visible(), ['Cable Beta']);
  assert.deepEqual(await collapsed(), [`${NO_CATEGORY} >`, 'برق', 'نور >'], 'other arrows turned, every category row shown');
  await doc.selectOption('#fcat', '');
  await doc.selectOption('#fst', UNAVAILABLE);
  assert.deepEqual(await visible(), ['Cable Beta']);
  await doc.selectOption('#fst', AVAILABLE);
  assert.deepEqual(await visible(), ['Zed Gamma', 'Bulb Delta', 'Lamp Alpha']);
  await doc.selectOption('#fst', '');

  const row = doc.locator('tr.cat[data-cat="نور"]');
  assert.equal(await row.getAttribute('title'), 'برای باز یا بسته کردن کلیک کنید؛ برای انتخاب این دسته دوبار کلیک کنید');
  await row.click();
  assert.deepEqual(await visible(), ['Zed Gamma', 'Cable Beta']);
  assert.deepEqual(await collapsed(), [NO_CATEGORY, 'برق', 'نور >']);
  await doc.waitForTimeout(300);
  assert.equal(await row.locator('.cat-arrow').evaluate((e) => getComputedStyle(e).transform), 'matrix(0, -1, 1, 0, 0, 0)');
  await row.click();
  assert.deepEqual(await visible(), ALL);

  // A collapsed group elsewhere, then a double click: the set is emptied and
  // the label chosen, whatever the two clicks before it did.
  await doc.locator(`tr.cat[data-cat="${NO_CATEGORY}"]`).click();
  await row.dblclick();
  assert.equal(await doc.inputValue('#fcat'), 'نور');
  assert.deepEqual(await visible(), ['Bulb Delta', 'Lamp Alpha']);
  assert.deepEqual(await collapsed(), [`${NO_CATEGORY} >`, 'برق >', 'نور']);
  await doc.selectOption('#fcat', '');
  assert.deepEqual(await visible(), ALL);
  assert.deepEqual(await collapsed(), [NO_CATEGORY, 'برق', 'نور']);
  assert.deepEqual(doc.errors, []);
  await context.close();
});

test("the catalogue file's search finds text that differs only in how Persian is written", async () => {
  const { context, page } = await env.open();
  const products = spellingProducts();
  await seed(page, { products });
  const doc = await openFile(context, (await downloadFrom(page, CATALOGUE)).file);
  const visible = async () => (await doc.evaluate(() => [...document.querySelectorAll('tr.item')]
    .filter((r) => getComputedStyle(r).display !== 'none').map((r) => r.cells[1].firstChild.textContent))).sort();
  for (const [i, [one, other]] of SPELLING_PAIRS.entries()) {
    const both = [products[2 * i].name, products[2 * i + 1].name].sort();
    for (const typed of [one, other, other.toUpperCase()]) {
      await doc.fill('#search', typed);
      assert.deepEqual(await visible(), both, `search ${JSON.stringify(typed)}`);
    }
  }
  // Typed key by key, a half-space word finds both spellings at every step.
  await doc.fill('#search', 'میلی');
  for (const key of '\u200cآمپر') {
    await doc.locator('#search').pressSequentially(key);
    assert.deepEqual(await visible(), ['نمونه 4 1', 'نمونه 4 2'], `after ${JSON.stringify(await doc.inputValue('#search'))}`);
  }
  await doc.fill('#search', 'میلیآمپر');
  assert.deepEqual(await visible(), ['نمونه 4 2'], 'a half-space between letters counts as nothing, a space does not');
  assert.deepEqual(doc.errors, []);
  await context.close();
});

// Where each character of `value` stands on screen, from left to right:
// the value reads as typed only when its first character is leftmost.
function readsLeftToRight(page, selector, value) {
  return page.evaluate(([selector, value]) => {
    const root = document.querySelector(selector);
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(value);
      if (at < 0) continue;
      const left = (i) => {
        const range = document.createRange();
        range.setStart(node, at + i);
        range.setEnd(node, at + i + 1);
        return range.getBoundingClientRect().left;
      };
      return left(0) < left(value.length - 1);
    }
    return null;
  }, [selector, value]);
}

test('contact values on the heading read as typed inside the right-to-left line', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP, settings: settingsRecord({ phone: '021-555', instagram: '@shop', website: 'shop.example' }) });
  const doc = await openFile(context, (await downloadFrom(page, CATALOGUE)).file);
  for (const value of ['021-555', '@shop', 'shop.example']) {
    assert.equal(await readsLeftToRight(doc, '.head .contacts', value), true, value);
  }
  await context.close();
});

// Badge and cell widths on an A4 page, the status column being the narrowest.
function badgeFit(page) {
  return page.evaluate(() => [...document.querySelectorAll('td.status-cell')].map((td) => {
    const style = getComputedStyle(td);
    const room = td.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return { status: td.textContent, room, badge: td.querySelector('.badge').getBoundingClientRect().width };
  }));
}

test('printed on A4, every status badge fits its column in every theme', async () => {
  const { context, page } = await env.open();
  for (const theme of Object.keys(THEMES)) {
    await seed(page, { products: SHOP, settings: settingsRecord({ theme }) });
    const doc = await openFile(context, (await downloadFrom(page, CATALOGUE)).file);
    await doc.setViewportSize({ width: 794, height: 1123 });
    await doc.emulateMedia({ media: 'print' });
    const fits = await badgeFit(doc);
    assert.deepEqual(new Set(fits.map((f) => f.status)), new Set([AVAILABLE, UNAVAILABLE]), theme);
    for (const f of fits) assert.ok(f.badge <= f.room, `${theme}: ${f.status} badge ${f.badge}px in ${f.room}px`);
    await doc.close();
  }
  await context.close();
});

test('on a 390 px phone every contact is shown and opens where it says; the print-out has them as text; no pictures, no picture column', async () => {
  const { context, page } = await env.open();
  const settings = settingsRecord({
    phone: '۰۲۱-۵۵۵ ۱۲۳۴', whatsapp: '0912 345 6789', telegram: '@shop_tehran', channel: 'https://t.me/shop_channel/12',
    instagram: 'instagram.com/test.shop/', website: 'shop.example/fa', address: 'تهران، خیابان انقلاب، پلاک ۱۲',
  });
  const plain = SHOP.map((p) => ({ ...p, imageData: '' }));
  await seed(page, { products: plain, settings });
  const file = (await downloadFrom(page, CATALOGUE)).file;
  const doc = await context.newPage();
  await doc.setViewportSize({ width: 390, height: 844 });
  await doc.goto(require('node:url').pathToFileURL(file).href);
  const cat = await readCatalogue(doc);
  assert.deepEqual(cat.contacts.map(({ key, href, link }) => [key, href, link]), [
    ['phone', 'tel:0215551234', true],
    ['whatsapp', 'https://wa.me/989123456789', true],
    ['telegram', 'https://t.me/shop_tehran', true],
    ['channel', 'https://t.me/shop_channel/12', true],
    ['instagram', 'https://instagram.com/test.shop', true],
    ['website', 'https://shop.example/fa', true],
    ['address', null, false],
  ]);
  // Each shown whole inside the phone's width, and the links away open apart.
  const boxes = await doc.$$eval('.contacts .contact', (els) => els.map((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, height: r.height, target: el.getAttribute('target') };
  }));
  for (const box of boxes) assert.ok(box.left >= 0 && box.right <= 390 && box.height >= 24, JSON.stringify(box));
  assert.deepEqual(boxes.map((b) => b.target), [null, '_blank', '_blank', '_blank', '_blank', '_blank', null]);
  assert.equal(await doc.evaluate(() => document.documentElement.scrollWidth), 390, 'nothing wider than the phone');
  assert.deepEqual(cat.headings, ['ردیف', 'نام کالا', 'توضیحات', 'قیمت‌ها', 'وضعیت']);
  assert.ok(cat.rows.filter((r) => r.name).every((r) => !r.pictureCell));
  assert.equal(await doc.locator('text=بدون عکس').count(), 0);
  assert.equal(await doc.locator('text=Tovrelin').count(), 0);
  assert.equal(await doc.locator('text=قالب').count(), 0);

  const [popup] = await Promise.all([page.waitForEvent('popup'), page.getByRole('button', { name: 'چاپ / PDF', exact: true }).click()]);
  await popup.waitForSelector('.table');
  const printed = await readCatalogue(popup);
  assert.deepEqual(printed.contacts.map((c) => [c.text, c.link]), cat.contacts.map((c) => [c.text, false]));
  await context.close();
});
