// Price-list images: the PNGs at their exact size and drawn, every product
// on an image (read from the layout the window drew), the images balanced, a
// long name cut while its price stays whole, unavailable products shown or
// left out, one PNG or a zip of numbered PNGs, the same image for the same
// data, and sharing.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const JSZip = require('jszip');
const { usePage } = require('./harness');
const { SETTINGS_KEY, product, openSeeded } = require('./data-helpers');
const { settingsRecord, saveDownload, zipEntries } = require('./publish-helpers');

const env = usePage();
const UNAVAILABLE = 'ناموجود';
const LONG_NAME = 'شارژر دیواری فست شارژ بیست و پنج وات سامسونگ با کابل تایپ سی یک متری سفید اصل همراه با کیف';

function shop(count) {
  return Array.from({ length: count }, (_, i) => product(i + 1, {
    sku: 'P' + (i + 1),
    name: `کالای شماره ${i + 1}`,
    category: ['موبایل', 'لوازم جانبی', 'صوتی'][i % 3],
    price: 1500000 + i * 250000,
    discountPrice: i % 4 ? 0 : 1200000 + i * 200000,
    status: i % 7 === 6 ? UNAVAILABLE : 'موجود',
  }));
}

const SETTINGS = settingsRecord({ storeName: 'فروشگاه آزمون', phone: '021-5555 1234', instagram: '@test.shop', listNumber: 7 });

// A PNG's width and height, from its IHDR chunk.
function pngSize(bytes) {
  assert.equal(bytes.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'a PNG signature');
  assert.equal(bytes.subarray(12, 16).toString('latin1'), 'IHDR');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

const sha = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// How much of a PNG is drawn, decoded by the browser: the share of pixels
// that are not the page's white, and how many colours there are.
function inked(page, bytes) {
  return page.evaluate(async (b64) => {
    const bin = atob(b64);
    const data = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) data[i] = bin.charCodeAt(i);
    const bitmap = await createImageBitmap(new Blob([data], { type: 'image/png' }));
    const ctx = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const px = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let ink = 0;
    const colours = new Set();
    for (let i = 0; i < px.length; i += 4) {
      if (px[i] < 250 || px[i + 1] < 250 || px[i + 2] < 250) ink++;
      if (i % 64 === 0) colours.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    }
    return { share: ink / (px.length / 4), colours: colours.size };
  }, bytes.toString('base64'));
}

async function openImagesWindow(page, from = '.subtoolbar') {
  await page.locator(from).getByRole('button', { name: 'تصویر لیست قیمت', exact: true }).click();
  await page.waitForSelector('#imagesModal.show');
}

// Waits until the window's images are made; resolves with its count line.
async function imagesReady(page) {
  await page.waitForFunction(() => !document.getElementById('imagesDownload').disabled, null, { timeout: 30000 });
  return page.textContent('#imagesCount');
}

function shownLayout(page) {
  return page.evaluate(() => window.__tovrelin.images.shownLayout());
}

// The PNG bytes of the window's previews, in order.
function previewBytes(page) {
  return page.$$eval('#imagesPreviews img', async (imgs) => Promise.all(imgs.map(async (img) => {
    const bytes = new Uint8Array(await (await fetch(img.src)).arrayBuffer());
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(bin);
  }))).then((list) => list.map((b64) => Buffer.from(b64, 'base64')));
}

async function download(page) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'دریافت تصویرها', exact: true }).click()]);
  return saveDownload(file);
}

const productIds = (layout) => layout.pages.flatMap((p) => p.items.filter((i) => i.kind === 'product').map((i) => i.id));

test('20 products in the post size: a zip of numbered PNGs of 1080 × 1350, each drawn, every product on one, the same bytes when made again', async () => {
  const products = shop(20);
  const { page } = await openSeeded(env, { products, local: { [SETTINGS_KEY]: JSON.stringify(SETTINGS) } });
  await openImagesWindow(page);
  assert.equal(await page.inputValue('#imageSize'), 'post');
  const count = await imagesReady(page);
  assert.match(await page.textContent('#imagesScope'), /تصویر همه ۲۰ کالا/);
  const layout = await shownLayout(page);
  const pages = layout.pages.length;
  assert.ok(pages > 1, 'twenty products take more than one post');
  assert.equal(count, `${pages.toLocaleString('fa-IR')} تصویر آماده است.`);
  assert.deepEqual(productIds(layout).sort((a, b) => a - b), products.map((p) => p.id), 'each product once');
  // Balanced: the last image is not left with a row or two.
  const perPage = layout.pages.map((p) => p.items.filter((i) => i.kind === 'product').length);
  assert.ok(Math.max(...perPage) - Math.min(...perPage) <= 2, `products per image: ${perPage}`);
  // Every price whole and clear of its name, inside the image.
  for (const item of layout.pages.flatMap((p) => p.items).filter((i) => i.kind === 'product')) {
    assert.ok(item.price.left >= 0 && item.price.right <= layout.width, `${item.id}: price inside`);
    assert.ok(item.name.left >= item.price.right, `${item.id}: name clear of the price`);
  }
  assert.equal(await page.locator('#imagesPreviews img').count(), pages, 'a preview of each image');
  // Drawn in the font the page carries, both weights loaded from its own bytes.
  assert.deepEqual(await page.evaluate(() => [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'Tovrelin Vazirmatn')
    .map((f) => [f.weight, f.status]).sort()), [['400', 'loaded'], ['700', 'loaded']]);

  const zip = await download(page);
  const d = new Date();
  const today = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  assert.equal(zip.name, `price-list-7-post-${today}-images.zip`, 'named by size and day');
  // unzip lists each entry with today's date, not 1980's zero.
  const listed = require('node:child_process').execFileSync('unzip', ['-l', zip.file], { encoding: 'utf8' })
    .split('\n').filter((line) => /\.png$/.test(line.trim()));
  assert.equal(listed.length, pages);
  assert.ok(listed.every((line) => line.includes(today)), listed.join('\n'));
  const names = zipEntries(zip.bytes).map((e) => e.name);
  assert.deepEqual(names, Array.from({ length: pages }, (_, i) => `price-list-7-${i + 1}.png`));
  const archive = await JSZip.loadAsync(zip.bytes);
  const pngs = [];
  for (const name of names) pngs.push(await archive.file(name).async('nodebuffer'));
  for (const [i, png] of pngs.entries()) {
    assert.deepEqual(pngSize(png), { width: 1080, height: 1350 }, names[i]);
    const { share, colours } = await inked(page, png);
    assert.ok(share > 0.03 && colours > 20, `${names[i]} is drawn (${(share * 100).toFixed(1)}% ink, ${colours} colours)`);
  }

  // Another size and back: the images are made again, byte for byte the same.
  await page.selectOption('#imageSize', 'square');
  await imagesReady(page);
  assert.equal(pngSize((await previewBytes(page))[0]).height, 1080);
  await page.selectOption('#imageSize', 'post');
  await imagesReady(page);
  assert.deepEqual((await previewBytes(page)).map(sha), pngs.map(sha));
  assert.deepEqual(page.errors, []);
});

test('a long name gives way with an ellipsis while its price stays whole, in every size; names and prices stay large', async () => {
  const { page } = await openSeeded(env, { products: [], local: { [SETTINGS_KEY]: JSON.stringify(SETTINGS) } });
  const list = [
    product(1, { name: LONG_NAME, category: 'شارژر', price: 123456789012, discountPrice: 98765432109 }),
    product(2, { name: 'کابل', category: 'شارژر', price: 90000 }),
  ];
  // Grouped with the mark the images' font draws raised, as «٬» shows elsewhere.
  const amount = (n) => new Intl.NumberFormat('fa-IR').format(n).replace(/\u066C/g, '\u02BC');
  for (const size of ['post', 'square', 'story', 'a4']) {
    for (const pictures of [false, true]) {
      const layout = await page.evaluate(async ({ products, size: id, pictures: withPictures }) => {
        const { layoutImages } = window.__tovrelin.images;
        const sizes = { post: [1080, 1350], square: [1080, 1080], story: [1080, 1920], a4: [1240, 1754] };
        const [width, height] = sizes[id];
        return layoutImages(products, { size: { width, height }, pictures: withPictures, unavailable: 'show', dateText: '۱۴۰۵/۰۱/۰۱' }, window.__tovrelin.settings.appSettings);
      }, { products: list, size, pictures });
      const where = `${size}${pictures ? ' with pictures' : ''}`;
      const [long, short] = layout.pages[0].items.filter((i) => i.kind === 'product');
      assert.equal(long.price.text, `${amount(98765432109)} ریال`, where);
      assert.equal(long.old.text, amount(123456789012), where);
      assert.ok(long.name.cut && long.name.text.endsWith('…') && LONG_NAME.startsWith(long.name.text.slice(0, -1).trim()), `${where}: the name cut (${long.name.text})`);
      assert.ok(long.name.width <= long.name.room + 0.5 && long.name.left >= Math.max(long.price.right, long.old.right), `${where}: the name clear of the prices`);
      assert.ok(long.price.left >= 0 && long.price.right < long.name.left, where);
      assert.deepEqual([short.name.cut, short.name.text], [false, 'کابل'], where);
      const px = (font) => Number(/(\d+)px/.exec(font)[1]) * 1080 / layout.width;
      assert.ok(px(long.name.font) >= 28 && px(long.price.font) >= 32 && px(long.old.font) >= 32, `${where}: ${long.name.font}, ${long.price.font}`);
    }
  }
});

test('unavailable products: greyed with «ناموجود», or left out and said so, none made when all are left out', async () => {
  const products = shop(7); // the seventh is unavailable
  const { page } = await openSeeded(env, { products, local: { [SETTINGS_KEY]: JSON.stringify(SETTINGS) } });
  await openImagesWindow(page);
  assert.equal(await imagesReady(page), '۱ تصویر آماده است.');
  const shown = (await shownLayout(page)).pages[0].items.find((i) => i.id === 7);
  assert.deepEqual([shown.unavailable, shown.price.text], [true, UNAVAILABLE]);

  await page.getByRole('radio', { name: 'کنار گذاشته شوند' }).check();
  assert.equal(await imagesReady(page), '۱ تصویر آماده است (۱ کالای ناموجود کنار گذاشته شد).');
  assert.deepEqual(productIds(await shownLayout(page)).sort(), [1, 2, 3, 4, 5, 6]);

  // The list narrowed to the unavailable one: nothing to make, and said why.
  await page.keyboard.press('Escape');
  await page.selectOption('#st', UNAVAILABLE);
  await openImagesWindow(page);
  await page.waitForFunction(() => /ناموجودند/.test(document.getElementById('imagesCount').textContent));
  assert.equal(await page.textContent('#imagesCount'), 'همه این کالاها ناموجودند و کنار گذاشته شده‌اند؛ تصویری ساخته نمی‌شود.');
  assert.equal(await page.isDisabled('#imagesDownload'), true);
  assert.equal(await page.locator('#imagesPreviews img').count(), 0);
  assert.deepEqual(page.errors, []);
});

test('one ticked product, from the selection bar, in the story size: one PNG of 1080 × 1920; the choices kept for the next start', async () => {
  const { page } = await openSeeded(env, { products: shop(12), local: { [SETTINGS_KEY]: JSON.stringify(SETTINGS) } });
  await page.getByRole('button', { name: 'انتخاب گروهی' }).click();
  await page.locator('#rows tr.product-row', { hasText: 'کالای شماره 5' }).locator('input.row-tick').check();
  await openImagesWindow(page, '#selectionBar');
  assert.equal(await page.textContent('#imagesScope'), 'تصویر ۱ کالای انتخاب‌شده');
  await page.selectOption('#imageSize', 'story');
  assert.equal(await imagesReady(page), '۱ تصویر آماده است.');
  assert.deepEqual(productIds(await shownLayout(page)), [5]);
  const png = await download(page);
  assert.equal(png.name, 'price-list-7.png');
  assert.deepEqual(pngSize(png.bytes), { width: 1080, height: 1920 });
  assert.ok((await inked(page, png.bytes)).share > 0.03);

  // The next start finds the size and the choices as they were left, even
  // a choice the window was closed on before it made its images.
  await page.getByRole('radio', { name: 'کنار گذاشته شوند' }).check();
  await page.keyboard.press('Escape');
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
  await openImagesWindow(page);
  assert.deepEqual([await page.inputValue('#imageSize'), await page.isChecked('#imageUnavailableOmit'), await page.isChecked('#imagePictures')],
    ['story', true, false]);
});

test('the footer: the phone, the address as Persian text, then the handles; what finds no room is named in the window', async () => {
  const ADDRESS = 'تهران، خیابان ولیعصر، پاساژ نور، طبقه ۲، پلاک 12';
  const contacts = { phone: '021-5555 1234', address: ADDRESS, website: 'shop.example', channel: '@shop_channel', instagram: '@test.shop', whatsapp: '+98 912 000 0000' };
  const footerOf = async (settings) => {
    await page.evaluate((s) => localStorage.setItem('tovrelin_settings_v1', s), JSON.stringify(settingsRecord(settings)));
    await page.reload();
    await page.waitForFunction(() => window.__tovrelinReady === true);
    await openImagesWindow(page);
    await imagesReady(page);
    const { footer } = await shownLayout(page);
    return { footer, values: footer.pieces.filter((p) => p.role === 'value').map((p) => [p.text, p.dir]), said: await page.textContent('#imagesFooterLeft') };
  };
  const { page } = await openSeeded(env, { products: shop(3) });
  // Line by line, each part where it first finds room: the phone leads.
  let shown = await footerOf(contacts);
  assert.deepEqual(shown.values.map(([value]) => value).sort(), Object.values(contacts).sort(), 'all six shown');
  assert.deepEqual(shown.values[0], ['021-5555 1234', 'ltr']);
  assert.deepEqual(shown.values.find(([value]) => value === ADDRESS), [ADDRESS, 'rtl']);
  assert.deepEqual([shown.footer.left, shown.said], [[], '']);

  // Six long parts take a line each: four lines hold four of them.
  const long = Object.fromEntries(Object.entries(contacts).map(([key, value]) => [key, value + ' '.repeat(3) + 'ب'.repeat(60)]));
  shown = await footerOf(long);
  assert.equal(shown.values.length, 4);
  assert.deepEqual(shown.footer.left, ['اینستاگرام', 'واتس‌اپ']);
  assert.equal(shown.said, 'در پایین تصویر جا نشد: اینستاگرام، واتس‌اپ');
  assert.deepEqual(page.errors, []);
});

// The share window is the system's; here the browser's share calls are
// stood in for, as a browser that shares files would answer them.
for (const [what, shares] of [['a browser that shares files', true], ['one that does not', false]]) {
  test(`sharing in ${what}`, async () => {
    const opened = await env.open();
    await opened.context.addInitScript((can) => {
      window.__shared = [];
      navigator.canShare = (data) => can && !!data && Array.isArray(data.files);
      navigator.share = async (data) => { window.__shared.push(data.files.map((f) => [f.name, f.type, f.size > 0])); };
    }, shares);
    const { page } = opened;
    await page.evaluate((s) => localStorage.setItem('tovrelin_settings_v1', s), JSON.stringify(SETTINGS));
    await page.evaluate((list) => window.__tovrelin.storage.saveAll(list), shop(20));
    await page.reload();
    await page.waitForFunction(() => window.__tovrelinReady === true);
    await openImagesWindow(page);
    await imagesReady(page);
    const button = page.getByRole('button', { name: 'اشتراک‌گذاری', exact: true });
    assert.equal(await button.isVisible(), shares);
    if (!shares) return;
    const pages = (await shownLayout(page)).pages.length;
    await button.click();
    await page.waitForFunction(() => window.__shared.length === 1);
    assert.deepEqual(await page.evaluate(() => window.__shared[0]),
      Array.from({ length: pages }, (_, i) => [`price-list-7-${i + 1}.png`, 'image/png', true]));
  });
}

test('the thousands mark of the images sits above the line, as «٬» does, and not on it as a comma', async () => {
  const { page } = await openSeeded(env, { products: shop(2), local: { [SETTINGS_KEY]: JSON.stringify(SETTINGS) } });
  await openImagesWindow(page);
  await imagesReady(page);
  const layout = await shownLayout(page);
  const prices = layout.pages[0].items.filter((i) => i.kind === 'product').map((i) => i.price);
  assert.ok(prices.some((p) => p.text.includes('\u02BC')) && prices.every((p) => !/[,\u066C]/.test(p.text)), prices.map((p) => p.text).join(' / '));
  // Measured in the very font and size the prices are drawn in: the mark's
  // ink ends above the baseline; a comma's (and the font's own «٬») below.
  const bottoms = await page.evaluate((font) => {
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = font;
    return ['\u02BC', ',', '\u066C'].map((c) => ctx.measureText(c).actualBoundingBoxDescent);
  }, prices[0].font);
  assert.ok(bottoms[0] < 0, `the mark ends ${-bottoms[0]} px above the line`);
  assert.ok(bottoms[1] > 0 && bottoms[2] > 0, `comma and the font's «٬» go below the line: ${bottoms}`);
});
