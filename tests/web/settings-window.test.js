// The settings window, driven through the toolbar button "تنظیمات فروشگاه":
// what it shows on opening, what a save stores and changes on the page,
// the theme preview, the logo, and a save that storage refuses.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { usePage } = require('./harness');
const {
  DOT_PNG, LAMP, settingsRecord, toolbarButton, downloadFrom, openFile, readCatalogue,
} = require('./publish-helpers');
const { seed, reloadReady, storedProducts } = require('./data-helpers');

const env = usePage();

const OPEN = 'تنظیمات فروشگاه';
const SAVE = 'ذخیره تنظیمات';
const CANCEL = 'انصراف';
const FIELDS = ['sStoreName', 'sListNumber', 'sPhone', 'sAddress', 'sWebsite', 'sWhatsapp', 'sTelegram', 'sInstagram', 'sChannel', 'sColor', 'sPriceMode', 'sTheme', 'sCurrency'];
const KEYS = ['storeName', 'listNumber', 'phone', 'website', 'whatsapp', 'instagram', 'channel', 'color', 'logoData', 'priceMode', 'theme', 'currency', 'address', 'telegram'];
const BIG_LOGO = path.join(__dirname, 'fixtures', 'logo-1200x600.png');
const SMALL_LOGO = path.join(__dirname, 'fixtures', 'logo-300x120.png');

// Alerts are accepted and recorded in order.
function recordDialogs(page) {
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.accept(); });
  return dialogs;
}

async function openWindow(page) {
  await toolbarButton(page, OPEN).click();
  await page.locator('#settingsModal.show').waitFor();
}

const windowValues = (page) => page.evaluate((ids) => Object.fromEntries(ids.map((id) => [id, document.getElementById(id).value])), FIELDS);
const logoSrc = (page) => page.locator('#sLogoPreview').getAttribute('src');
const storedSettings = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('tovrelin_settings_v1')));
const pageColour = (page) => page.evaluate(() => document.documentElement.style.getPropertyValue('--p'));
const isOpen = (page) => page.locator('#settingsModal').evaluate((m) => m.classList.contains('show'));

async function pickLogo(page, file) {
  const before = await logoSrc(page);
  await page.setInputFiles('#sLogo', file);
  await page.waitForFunction((old) => document.getElementById('sLogoPreview').getAttribute('src') !== old, before);
  return page.locator('#sLogoPreview').evaluate((img) => new Promise((resolve) => {
    const done = () => resolve({ src: img.getAttribute('src'), width: img.naturalWidth, height: img.naturalHeight });
    if (img.complete) done(); else img.onload = done;
  }));
}

test('opening fills every field from the record, empty values taking their fallbacks', async () => {
  const { context, page } = await env.open();
  const cases = [
    [settingsRecord({ storeName: '', listNumber: 0, color: '', priceMode: '', theme: '', currency: '' }), {
      sStoreName: '', sListNumber: '1', sPhone: '', sAddress: '', sWebsite: '', sWhatsapp: '', sTelegram: '', sInstagram: '', sChannel: '',
      sColor: '#155e75', sPriceMode: 'sale-discount', sTheme: 'classic', sCurrency: 'rial',
    }, null],
    [settingsRecord({
      storeName: 'فروشگاه نور', listNumber: 42, phone: '021', website: 'w.example', whatsapp: '0912', instagram: '@i',
      channel: 't.me/c', color: '#aa3300', logoData: DOT_PNG, priceMode: 'all', theme: 'compact', currency: 'toman',
      address: 'تهران، پلاک ۱۲', telegram: '@shop_tg',
    }), {
      sStoreName: 'فروشگاه نور', sListNumber: '42', sPhone: '021', sAddress: 'تهران، پلاک ۱۲', sWebsite: 'w.example', sWhatsapp: '0912', sTelegram: '@shop_tg', sInstagram: '@i',
      sChannel: 't.me/c', sColor: '#aa3300', sPriceMode: 'all', sTheme: 'compact', sCurrency: 'toman',
    }, DOT_PNG],
    // A record that lacks keys (as an older version stored it) reads the defaults.
    [{ storeName: 'قدیمی' }, {
      sStoreName: 'قدیمی', sListNumber: '1', sPhone: '', sAddress: '', sWebsite: '', sWhatsapp: '', sTelegram: '', sInstagram: '', sChannel: '',
      sColor: '#155e75', sPriceMode: 'sale-discount', sTheme: 'classic', sCurrency: 'rial',
    }, null],
  ];
  for (const [record, expected, logo] of cases) {
    await seed(page, { settings: record });
    await openWindow(page);
    assert.deepEqual(await windowValues(page), expected);
    assert.equal(await logoSrc(page), logo);
    assert.equal(await page.locator('#themePreview table').count() + await page.locator('#themePreview .pv-banner').count(), 1);
  }
  await context.close();
});

test('saving stores exactly the fourteen keys, trimmed, tells the unit and theme, and refreshes the list', async () => {
  const { context, page } = await env.open();
  const dialogs = recordDialogs(page);
  await seed(page, { products: [LAMP], settings: { ...settingsRecord({ logoData: DOT_PNG }), extra: 'old key' } });
  await openWindow(page);
  for (const [id, value] of [['sStoreName', '  فروشگاه نور  '], ['sPhone', ' 021 '], ['sAddress', ' تهران، پلاک ۱۲ '], ['sWebsite', ' https://w.example '],
    ['sWhatsapp', '0912 '], ['sTelegram', ' @shop_tg '], ['sInstagram', ' @i'], ['sChannel', '\tt.me/c\n'], ['sListNumber', '']]) {
    await page.fill(`#${id}`, value);
  }
  await page.fill('#sColor', '#aa3300');
  assert.equal(await pageColour(page), '#155e75', 'the page colour waits for the save');
  await page.selectOption('#sPriceMode', 'wholesale');
  await page.selectOption('#sTheme', 'modern');
  await page.selectOption('#sCurrency', 'toman');
  await toolbarButton(page, SAVE).click();

  assert.deepEqual(dialogs, ['تنظیمات ذخیره شد. واحد قیمت: تومان | قالب: مدرن']);
  assert.equal(await isOpen(page), false);
  const stored = await storedSettings(page);
  assert.deepEqual(Object.keys(stored), KEYS);
  assert.deepEqual(stored, {
    storeName: 'فروشگاه نور', listNumber: 1, phone: '021', website: 'https://w.example', whatsapp: '0912',
    instagram: '@i', channel: 't.me/c', color: '#aa3300', logoData: DOT_PNG, priceMode: 'wholesale',
    theme: 'modern', currency: 'toman', address: 'تهران، پلاک ۱۲', telegram: '@shop_tg',
  });
  assert.equal(await pageColour(page), '#aa3300');
  // The list shows the new unit at once; the stored amounts stay in rial.
  assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (تومان)');
  assert.equal(await page.textContent('#rows .price'), '۱۲۰٬۰۰۰');
  assert.equal((await storedProducts(page))[0].price, 1200000);
  await context.close();
});

test('a typed 0 list number is saved and used as 0, and shows as 1 on reopening', async () => {
  const { context, page } = await env.open();
  recordDialogs(page);
  await openWindow(page);
  await page.fill('#sListNumber', '0');
  await toolbarButton(page, SAVE).click();
  assert.equal((await storedSettings(page)).listNumber, 0);
  assert.equal((await downloadFrom(page, 'کاتالوگ HTML')).name, 'catalog-0.html');
  await reloadReady(page);
  await openWindow(page);
  assert.equal(await page.inputValue('#sListNumber'), '1');
  await context.close();
});

test('the list number takes Persian and Arabic-Indic digits, typed or pasted with a word around them', async () => {
  const { context, page } = await env.open();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  recordDialogs(page);
  await openWindow(page);
  const field = page.locator('#sListNumber');
  const cases = [
    // how, text, shown
    ['typed', '۱۲', '12'],
    ['typed', '٣٤', '34'],
    ['typed', '۱2٣', '123'],
    ['pasted', 'لیست ۴۲ ام', '42'],
    ['pasted', '۱٬۰۰۰', '1000'],
    ['pasted', '17', '17'],
  ];
  for (const [how, text, shown] of cases) {
    await field.fill('');
    if (how === 'typed') {
      await field.pressSequentially(text);
    } else {
      await page.evaluate((t) => navigator.clipboard.writeText(t), text);
      await field.focus();
      await page.keyboard.press('Control+V');
    }
    assert.equal(await field.inputValue(), shown, `${how} ${text}`);
  }
  // Typed in the middle, the digit goes where the caret is; the arrows still count.
  await field.fill('15');
  await field.press('Home');
  await field.pressSequentially('۹');
  await field.press('ArrowUp');
  assert.equal(await field.inputValue(), '916');
  await toolbarButton(page, SAVE).click();
  assert.equal((await storedSettings(page)).listNumber, 916);
  await context.close();
});

test('cancel and a click on the backdrop close the window and change nothing', async () => {
  const { context, page } = await env.open();
  const before = await storedSettings(page);
  for (const close of [
    () => toolbarButton(page, CANCEL).click(),
    () => page.locator('#settingsModal').click({ position: { x: 5, y: 5 } }),
  ]) {
    await openWindow(page);
    await page.fill('#sStoreName', 'تغییر');
    await page.fill('#sColor', '#00aa00');
    await page.selectOption('#sCurrency', 'toman');
    await page.locator('#settingsModal .modal-card h2').click();
    assert.equal(await isOpen(page), true, 'a click on the card keeps it open');
    await close();
    assert.equal(await isOpen(page), false);
    assert.deepEqual(await storedSettings(page), before);
    assert.equal(await pageColour(page), '#155e75');
    assert.equal(await page.textContent('#mainPriceHeader'), 'قیمت (ریال)');
  }
  await context.close();
});

test('the preview follows the theme and colour fields at once, not the saved record', async () => {
  const { context, page } = await env.open();
  await openWindow(page);
  const preview = () => page.evaluate(() => {
    const box = document.getElementById('themePreview');
    const rule = box.querySelector('.pv-title');
    const banner = box.querySelector('.pv-banner');
    return {
      text: box.innerText.replace(/\s+/g, ' ').trim(),
      cells: [...box.querySelectorAll('th, td')].map((c) => c.textContent),
      colour: rule ? getComputedStyle(rule).borderBottomColor : getComputedStyle(banner).backgroundImage,
    };
  });
  const cases = [
    ['modern', '#aa3300', {
      text: 'فروشگاه نمونه قالب مدرن کالای نمونه ۱ قیمت ویژه کالای نمونه ۲ موجود',
      cells: [], colour: 'linear-gradient(135deg, rgb(170, 51, 0), rgb(22, 47, 60))',
    }],
    ['compact', '#0055ff', {
      text: 'فروشگاه نمونه — قالب فشرده ردیف کالا قیمت وضعیت 1 کالای نمونه ۱ 1,250,000 موجود 2 کالای نمونه ۲ 980,000 موجود',
      cells: ['ردیف', 'کالا', 'قیمت', 'وضعیت', '1', 'کالای نمونه ۱', '1,250,000', 'موجود', '2', 'کالای نمونه ۲', '980,000', 'موجود'],
      colour: 'rgb(0, 85, 255)',
    }],
    ['classic', '#112233', {
      text: 'فروشگاه نمونه — قالب کلاسیک ردیف نام کالا قیمت 1 کالای نمونه 1,250,000',
      cells: ['ردیف', 'نام کالا', 'قیمت', '1', 'کالای نمونه', '1,250,000'],
      colour: 'rgb(17, 34, 51)',
    }],
  ];
  for (const [theme, colour, expected] of cases) {
    await page.fill('#sColor', colour);
    await page.selectOption('#sTheme', theme);
    assert.deepEqual(await preview(), expected, theme);
  }
  // A colour change alone redraws too.
  await page.fill('#sColor', '#ff0000');
  assert.equal((await preview()).colour, 'rgb(255, 0, 0)');
  assert.equal(await pageColour(page), '#155e75');
  await context.close();
});

test('a picked logo is reduced to 500 px, stored on save, kept by a save without a pick, dropped by cancel', async () => {
  const { context, page } = await env.open();
  recordDialogs(page);
  await openWindow(page);
  const big = await pickLogo(page, BIG_LOGO);
  assert.match(big.src, /^data:image\/jpeg;base64,/);
  assert.deepEqual([big.width, big.height], [500, 250]);
  await toolbarButton(page, SAVE).click();
  assert.equal((await storedSettings(page)).logoData, big.src);

  await openWindow(page);
  assert.equal(await logoSrc(page), big.src);
  await page.fill('#sStoreName', 'بدون لوگوی تازه');
  await toolbarButton(page, SAVE).click();
  assert.equal((await storedSettings(page)).logoData, big.src);

  // A smaller picture keeps its size; cancelling drops it.
  await openWindow(page);
  const small = await pickLogo(page, SMALL_LOGO);
  assert.deepEqual([small.width, small.height], [300, 120]);
  await toolbarButton(page, CANCEL).click();
  assert.equal((await storedSettings(page)).logoData, big.src);
  await openWindow(page);
  assert.equal(await logoSrc(page), big.src);
  await toolbarButton(page, CANCEL).click();

  const cat = await readCatalogue(await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file));
  assert.equal(cat.logo, big.src);
  await context.close();
});

test('a transparent logo stays a PNG with its transparent corners; the catalogue carries it so', async () => {
  const { context, page } = await env.open();
  recordDialogs(page);
  // A round logo on no background, 800 px: its corners are transparent.
  const png = Buffer.from(await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 800;
    canvas.height = 800;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#c0392b';
    ctx.beginPath();
    ctx.arc(400, 400, 380, 0, Math.PI * 2);
    ctx.fill();
    return canvas.toDataURL('image/png').split(',')[1];
  }), 'base64');
  await openWindow(page);
  const before = await logoSrc(page);
  await page.setInputFiles('#sLogo', { name: 'logo.png', mimeType: 'image/png', buffer: png });
  await page.waitForFunction((old) => document.getElementById('sLogoPreview').getAttribute('src') !== old, before);
  const picked = await logoSrc(page);
  assert.match(picked, /^data:image\/png;base64,/);
  await toolbarButton(page, SAVE).click();
  assert.equal((await storedSettings(page)).logoData, picked);
  const pixels = await page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const at = (x, y) => [...ctx.getImageData(x, y, 1, 1).data];
    return { size: [img.naturalWidth, img.naturalHeight], corner: at(0, 0), centre: at(250, 250) };
  }, picked);
  assert.deepEqual(pixels.size, [500, 500]);
  assert.equal(pixels.corner[3], 0, 'the corner stays transparent');
  assert.deepEqual(pixels.centre, [0xc0, 0x39, 0x2b, 255]);
  const cat = await readCatalogue(await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file));
  assert.equal(cat.logo, picked);
  await context.close();
});

test('a save that storage refuses is reported, and the previous settings stay in effect', async () => {
  const { context, page } = await env.open();
  const dialogs = recordDialogs(page);
  await seed(page, { products: [LAMP], settings: settingsRecord({ theme: 'compact', color: '#336699' }) });
  // Fill the origin's storage until a few hundred bytes are left.
  await page.evaluate(() => {
    let i = 0;
    for (const size of [1 << 20, 1 << 14, 1 << 9]) {
      const chunk = 'x'.repeat(size);
      try { for (;;) localStorage.setItem(`filler${i++}`, chunk); } catch (e) { /* full at this size */ }
    }
  });
  const before = await storedSettings(page);
  await openWindow(page);
  await pickLogo(page, BIG_LOGO);
  await page.fill('#sStoreName', 'نام تازه');
  await page.fill('#sColor', '#00aa00');
  await page.selectOption('#sTheme', 'modern');
  await page.selectOption('#sCurrency', 'toman');
  await toolbarButton(page, SAVE).click();

  assert.equal(dialogs.length, 1);
  assert.equal(dialogs[0], 'خطا در ذخیره تنظیمات: فضای ذخیره‌سازی مرورگر پر است.', 'said in Persian, not the browser\'s English');
  assert.equal(await isOpen(page), true, 'the window stays open with the typed values');
  assert.equal(await page.inputValue('#sStoreName'), 'نام تازه');
  const inEffect = async () => ({
    stored: await storedSettings(page),
    colour: await pageColour(page),
    header: await page.textContent('#mainPriceHeader'),
    price: await page.textContent('#rows .price'),
    theme: await page.evaluate(() => appSettings.theme),
  });
  const expected = { stored: before, colour: '#336699', header: 'قیمت (ریال)', price: '۱٬۲۰۰٬۰۰۰', theme: 'compact' };
  assert.deepEqual(await inEffect(), expected);
  // The next start shows the same.
  await reloadReady(page);
  assert.deepEqual(await inEffect(), expected);
  await context.close();
});

test('phone numbers and handles are typed left to right; the channel follows what is typed', async () => {
  const { context, page } = await env.open();
  await openWindow(page);
  // In a right-to-left box "0912 123 4567" would show as "4567 123 0912"
  // and "@shop" as "shop@".
  const cases = [
    ['sPhone', '0912 123 4567', 'ltr'], ['sWhatsapp', '+98 912 123 4567', 'ltr'], ['sInstagram', '@shop', 'ltr'],
    ['sChannel', 't.me/shop', 'ltr'], ['sChannel', 'کانال فروشگاه', 'rtl'], ['sStoreName', 'فروشگاه نور', 'rtl'],
  ];
  for (const [id, text, direction] of cases) {
    await page.fill(`#${id}`, text);
    assert.equal(await page.locator(`#${id}`).evaluate((el) => (el.matches(':dir(ltr)') ? 'ltr' : 'rtl')), direction, `${id} ${text}`);
  }
  await context.close();
});
