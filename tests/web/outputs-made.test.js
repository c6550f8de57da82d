// What the user is told about the outputs and what goes into them: the line
// that says how far the list narrows them, the file's size once saved, the
// package's progress, the price mode's wording, and pictures scaled for the
// catalogue and print while the store keeps the full ones.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const JSZip = require('jszip');
const { usePage } = require('./harness');
const {
  SHOP, LAMP, settingsRecord, toolbarButton, downloadFrom, openFile, zipEntries, PACKAGE_FOR_SHOP,
} = require('./publish-helpers');
const { seed, reloadReady, storedProducts, waitForStored } = require('./data-helpers');
const { answerDialogs, productRow, saveAndClose, describePicture } = require('./editor-helpers');
const { rawDatabase } = require('./list-helpers');

const env = usePage();

const scopeLine = (page) => page.evaluate(() => {
  const line = document.getElementById('outputScope');
  return { text: line.textContent, shown: line.getClientRects().length > 0 };
});
const statusLine = (page) => page.textContent('#outputStatus');

// Persian digits (with their group and decimal marks) as a number.
const persianNumber = (text) => Number(text.replace(/[۰-۹]/g, (d) => '۰۱۲۳۴۵۶۷۸۹'.indexOf(d)).replace(/٬/g, '').replace('٫', '.'));

test('the line beside the output buttons says what the search, the filters and the box leave in the outputs', async () => {
  const { context, page } = await env.open();
  answerDialogs(page);
  await seed(page, { products: SHOP });
  assert.deepEqual(await scopeLine(page), { text: '', shown: false });
  // [search, category, status, only available] -> the line
  const cases = [
    ['lamp', '', '', false, 'خروجی‌ها ۱ کالا از ۴ کالا را دارند (جست‌وجو: lamp)'],
    ['', 'نور', '', true, 'خروجی‌ها ۲ کالا از ۴ کالا را دارند (دسته: نور، فقط کالاهای موجود)'],
    ['', '', 'ناموجود', false, 'خروجی‌ها ۱ کالا از ۴ کالا را دارند (وضعیت: ناموجود)'],
    // The box leaves the workbook alone.
    ['', '', '', true, 'خروجی‌ها ۳ کالا از ۴ کالا را دارند (فقط کالاهای موجود)؛ Excel ۴ کالا'],
    // A search that keeps every product narrows nothing.
    ['a', '', '', false, ''],
  ];
  for (const [q, cat, st, only, text] of cases) {
    await page.fill('#q', q);
    await page.selectOption('#cat', cat);
    await page.selectOption('#st', st);
    await page.setChecked('#onlyAvailableOutput', only);
    assert.deepEqual(await scopeLine(page), { text, shown: text !== '' }, JSON.stringify([q, cat, st, only]));
  }
  // Every refresh of the list brings it up to date: here a removal.
  await page.fill('#q', 'e');
  assert.equal((await scopeLine(page)).text, 'خروجی‌ها ۳ کالا از ۴ کالا را دارند (جست‌وجو: e)');
  await productRow(page, 'Zed Gamma').getByRole('button', { name: 'حذف' }).click();
  await page.waitForFunction(() => document.getElementById('outputScope').textContent.includes('۲ کالا از ۳ کالا'));
  // One line, beside the output buttons.
  const box = await page.locator('#outputScope').boundingBox();
  assert.ok(box.height < 30, `one line: ${box.height} px`);
  await context.close();
});

test('after the catalogue file and the package are made, the line tells their names and sizes', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP });
  for (const [button, name] of [['کاتالوگ HTML', 'catalog-1.html'], [PACKAGE_FOR_SHOP, 'tovrelin-package-1.zip']]) {
    const file = await downloadFrom(page, button);
    await page.waitForFunction((name) => document.getElementById('outputStatus').textContent.startsWith(`فایل ${name}`), name);
    const m = (await statusLine(page)).match(/^فایل (\S+) ساخته شد: ([۰-۹٬٫]+) (بایت|کیلوبایت|مگابایت)$/);
    assert.ok(m, await statusLine(page));
    assert.equal(m[1], name);
    const unit = { بایت: 1, کیلوبایت: 1024, مگابایت: 1024 * 1024 }[m[3]];
    assert.ok(Math.abs(persianNumber(m[2]) - file.bytes.length / unit) <= 0.5, `${m[2]} ${m[3]} for ${file.bytes.length} bytes`);
  }
  await context.close();
});

// A photo-like picture: noise that JPEG cannot squeeze much.
async function noisyPicture(page, width, height, name) {
  const base64 = await page.evaluate(([w, h]) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const g = canvas.getContext('2d');
    const img = g.createImageData(w, h);
    let x = w * 31 + h;
    for (let i = 0; i < img.data.length; i++) {
      x = (x * 1103515245 + 12345) >>> 0;
      img.data[i] = i % 4 === 3 ? 255 : x >>> 24;
    }
    g.putImageData(img, 0, 0);
    return canvas.toDataURL('image/jpeg', 0.9).split(',')[1];
  }, [width, height]);
  return { name, mimeType: 'image/jpeg', buffer: Buffer.from(base64, 'base64') };
}

async function choosePicture(page, productName, file) {
  await productRow(page, productName).getByRole('button', { name: 'ویرایش' }).click();
  const before = await page.getAttribute('#ePreview', 'src');
  await page.setInputFiles('#eImage', file);
  await page.waitForFunction((old) => document.getElementById('ePreview').getAttribute('src') !== old, before);
  await saveAndClose(page);
}

const pictureOfRow = (doc, name) => doc.evaluate((name) => [...document.querySelectorAll('tr.item')]
  .find((r) => r.cells[1].textContent.startsWith(name)).cells[3].querySelector('img').getAttribute('src'), name);

// Counts the pictures sent to a worker to be decoded, and the reads of the
// picture store (the whole pictures), from the page's start.
async function countPictureWork(context) {
  await context.addInitScript(() => {
    window.picturesDecoded = 0;
    window.pictureReads = 0;
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (...args) { window.picturesDecoded++; return post.apply(this, args); };
    for (const method of ['get', 'getAll', 'openCursor']) {
      const original = IDBObjectStore.prototype[method];
      IDBObjectStore.prototype[method] = function (...args) {
        if (this.name === 'pictures') window.pictureReads++;
        return original.apply(this, args);
      };
    }
  });
}
const pictureWork = (page) => page.evaluate(() => ({ decoded: window.picturesDecoded, reads: window.pictureReads }));

test('catalogue and print carry each picture scaled to 240 px, made once when chosen; the store and the backup keep it whole', async () => {
  const { context, page } = await env.open();
  await countPictureWork(context);
  await seed(page, { products: SHOP });
  // The shop's other pictures get their copies in idle time first.
  await page.waitForFunction(() => window.__tovrelin.thumbnails.thumbsPending() === 0);
  await page.evaluate(() => { window.picturesDecoded = 0; });
  await choosePicture(page, 'Lamp Alpha', await noisyPicture(page, 1200, 800, 'wide.jpg'));
  const stored = () => storedProducts(page).then((list) => list.find((p) => p.id === LAMP.id).imageData);
  const full = await stored();
  assert.deepEqual(await describePicture(page, full).then((d) => [d.type, d.width, d.height]), ['data:image/jpeg', 900, 600]);
  assert.equal((await pictureWork(page)).decoded, 1, 'its copies are made when the picture is chosen');

  const first = await pictureOfRow(await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file), 'Lamp Alpha');
  assert.deepEqual(await describePicture(page, first).then((d) => [d.type, d.width, d.height]), ['data:image/jpeg', 240, 160]);
  assert.ok(first.length * 5 < full.length, `${first.length} characters for ${full.length}`);
  assert.equal(await stored(), full, 'the stored picture keeps its size');

  const [popup] = await Promise.all([page.waitForEvent('popup'), toolbarButton(page, 'چاپ / PDF').click()]);
  await popup.waitForSelector('tr.item');
  assert.equal(await pictureOfRow(popup, 'Lamp Alpha'), first);
  const pack = await JSZip.loadAsync((await downloadFrom(page, PACKAGE_FOR_SHOP)).bytes);
  const backup = JSON.parse(await pack.file('backup.json').async('string'));
  assert.equal(backup.products.find((p) => p.id === LAMP.id).imageData, full, 'the backup keeps the whole picture');
  assert.ok((await pack.file('catalog-1.html').async('string')).includes(first));
  assert.equal((await pictureWork(page)).decoded, 1, 'no output decodes the picture again');

  // After a reload the outputs read the kept copy, not the whole picture.
  await reloadReady(page);
  const again = await pictureOfRow(await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file), 'Lamp Alpha');
  assert.equal(again, first);
  assert.deepEqual(await pictureWork(page), { decoded: 0, reads: 0 });

  // A new picture gets new copies.
  await choosePicture(page, 'Lamp Alpha', await noisyPicture(page, 800, 1200, 'tall.jpg'));
  const second = await pictureOfRow(await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file), 'Lamp Alpha');
  assert.deepEqual(await describePicture(page, second).then((d) => [d.width, d.height]), [160, 240]);
  assert.equal((await pictureWork(page)).decoded, 1);
  await context.close();
});

test('pictures stored without their copies get them in idle time, or from the first output, and keep them', async () => {
  const big = await (async () => {
    const { context, page } = await env.open();
    const file = await noisyPicture(page, 900, 900, 'big.jpg');
    await context.close();
    return 'data:image/jpeg;base64,' + file.buffer.toString('base64');
  })();
  const small = SHOP.find((p) => p.imageData).imageData;
  const products = [
    { ...LAMP, id: 1, name: 'Big One', imageData: big },
    { ...LAMP, id: 2, name: 'Small One', imageData: small },
    { ...LAMP, id: 3, name: 'Not A Picture', imageData: 'https://example.com/p.jpg' },
  ];
  // Each kept output copy by product id: its width, or '' where the picture itself goes out.
  const outputCopies = async (page) => {
    const widths = {};
    for (const [id, copy] of (await rawDatabase(page)).stores.outputs) widths[id] = copy && (await describePicture(page, copy)).width;
    return widths;
  };

  // Idle time: copies of the stored pictures (none for the small one: it goes out itself).
  {
    const { context, page } = await env.open();
    await seed(page, { products });
    await page.waitForFunction(() => window.__tovrelin.thumbnails.thumbsPending() === 0);
    assert.deepEqual(await outputCopies(page), { 1: 240, 2: '' });
    await context.close();
  }
  // No idle time before the press: the catalogue makes them and keeps them.
  {
    const { context, page } = await env.open();
    await context.addInitScript(() => { window.requestIdleCallback = () => 0; });
    await countPictureWork(context);
    await seed(page, { products });
    assert.deepEqual(await outputCopies(page), {});
    const doc = await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file);
    const made = await pictureOfRow(doc, 'Big One');
    assert.equal((await describePicture(page, made)).width, 240);
    assert.equal(await pictureOfRow(doc, 'Small One'), small);
    // A picture that goes out as it is waits for no copy at the press.
    assert.deepEqual(await outputCopies(page), { 1: 240 });
    await reloadReady(page);
    assert.equal(await pictureOfRow(await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file), 'Big One'), made);
    assert.equal((await pictureWork(page)).decoded, 0);
    await context.close();
  }
});

// A backup file of `count` products, each with a photo-like picture of its
// own (900 px, so that its output copy is 240 px), then a small one and
// one without.
async function picturedBackup(page, count) {
  const products = [];
  for (let i = 1; i <= count; i++) {
    const file = await noisyPicture(page, 900, 600 + i, `p${i}.jpg`);
    products.push({ ...LAMP, id: i, name: `Pictured ${i}`, imageData: 'data:image/jpeg;base64,' + file.buffer.toString('base64') });
  }
  products.push({ ...LAMP, id: count + 1, name: 'Small One' });
  products.push({ ...LAMP, id: count + 2, name: 'No Picture', imageData: '' });
  return products;
}

// Restores `products` through the page's own restore; resolves once it says
// it is done (or, with `done: false`, once the file is chosen).
async function restoreThroughPage(page, products, { done = true } = {}) {
  const finished = new Promise((resolve, reject) => page.on('dialog', (d) => {
    const message = d.message();
    d.accept();
    if (message === 'بازیابی با موفقیت انجام شد.') resolve();
    else if (message.startsWith('خطا')) reject(new Error(message));
  }));
  await page.setInputFiles('#backupInput', {
    name: 'backup.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify({ app: 'tovrelin', version: '1.5.4', products })),
  });
  if (done) await finished;
}

test('a restore makes its pictures\' copies itself: with no idle time at all they are stored when it ends, and no output decodes a picture', async () => {
  const { context, page } = await env.open();
  await context.addInitScript(() => { window.requestIdleCallback = () => 0; });
  await countPictureWork(context);
  await reloadReady(page);
  const products = await picturedBackup(page, 6);
  await page.evaluate(() => { window.picturesDecoded = 0; });
  await restoreThroughPage(page, products);
  // Every picture's thumbnail and output copy is there, and nothing is left to make.
  const stores = (await rawDatabase(page)).stores;
  const outputs = new Map(stores.outputs);
  assert.deepEqual([...outputs.keys()].sort((a, b) => a - b), [1, 2, 3, 4, 5, 6, 7]);
  assert.equal(outputs.get(7), '', 'the small picture goes out as it is');
  for (let id = 1; id <= 6; id++) assert.equal((await describePicture(page, outputs.get(id))).width, 240);
  assert.deepEqual(stores.thumbs.map(([id]) => id).sort((a, b) => a - b), [1, 2, 3, 4, 5, 6, 7]);
  assert.equal(await page.evaluate(() => window.__tovrelin.thumbnails.thumbsPending()), 0);
  assert.equal((await pictureWork(page)).decoded, 7, 'each picture decoded once, during the restore');
  // The outputs after it read the kept copies: no picture is decoded again.
  const doc = await openFile(context, (await downloadFrom(page, 'کاتالوگ HTML')).file);
  assert.equal(await pictureOfRow(doc, 'Pictured 3'), outputs.get(3));
  const pack = await JSZip.loadAsync((await downloadFrom(page, PACKAGE_FOR_SHOP)).bytes);
  assert.ok((await pack.file('catalog-1.html').async('string')).includes(outputs.get(5)));
  assert.equal((await pictureWork(page)).decoded, 7);
  await context.close();
});

test('a page closed before a restore\'s copies are stored keeps the restored products; the copies still missing are made after the next start', async () => {
  const { context, page } = await env.open();
  // While `holdPictures` is set, pictures sent to a worker never come back.
  await context.addInitScript(() => {
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (...args) {
      if (window.holdPictures) return undefined;
      return post.apply(this, args);
    };
  });
  await reloadReady(page);
  const products = await picturedBackup(page, 4);
  await page.evaluate(() => { window.holdPictures = true; });
  await restoreThroughPage(page, products, { done: false });
  // The products are written; their copies are not.
  await waitForStored(page, (stored) => stored.length === products.length);
  assert.deepEqual((await rawDatabase(page)).stores.outputs, []);
  await reloadReady(page);
  await page.waitForFunction(() => window.__tovrelin.thumbnails.thumbsPending() === 0);
  const stored = await storedProducts(page);
  assert.deepEqual(stored.map((p) => [p.id, p.imageData]), products.map((p) => [p.id, p.imageData]));
  const outputs = new Map((await rawDatabase(page)).stores.outputs);
  assert.deepEqual([...outputs.keys()].sort((a, b) => a - b), [1, 2, 3, 4, 5]);
  for (let id = 1; id <= 4; id++) assert.equal((await describePicture(page, outputs.get(id))).width, 240);
  await context.close();
});

test('the print window is written in pieces, the page getting its turn between them; together they are the whole document', async () => {
  const { context, page } = await env.open();
  // Each write into the print window is recorded, with whether the page's
  // event loop turned since the one before.
  await context.addInitScript(() => {
    const open = window.open;
    window.printWrites = [];
    window.open = function (...args) {
      const win = open.apply(this, args);
      if (!win) return win;
      const doc = win.document;
      const write = doc.write.bind(doc);
      const channel = new MessageChannel();
      let turned = true;
      channel.port1.onmessage = () => { turned = true; };
      doc.write = (text) => {
        window.printWrites.push({ length: text.length, turned, rowsBefore: doc.querySelectorAll('tr.item').length });
        turned = false;
        channel.port2.postMessage(0);
        return write(text);
      };
      return win;
    };
  });
  await reloadReady(page);
  const many = Array.from({ length: 300 }, (_, i) => ({ ...LAMP, id: i + 1, name: `کالا ${i + 1}`, category: ['نور', 'برق', ''][i % 3] }));
  // The ad box is the document's last text: it shows the end was written.
  await seed(page, { products: many, adText: 'پایان سند' });
  const [popup] = await Promise.all([page.waitForEvent('popup'), toolbarButton(page, 'چاپ / PDF').click()]);
  await popup.waitForSelector('.print-bar');
  const writes = await page.evaluate(() => window.printWrites);
  assert.ok(writes.length >= 4, `${writes.length} writes`);
  assert.ok(writes.every((w) => w.turned), 'each write in a task of its own');
  assert.ok(writes.slice(1).every((w) => w.rowsBefore > 0) && writes[writes.length - 1].rowsBefore < 300, 'rows come in several writes');
  const total = writes.reduce((n, w) => n + w.length, 0);
  assert.ok(writes.every((w) => w.length < total / 2), 'no write holds most of the document');
  // The window holds the whole document, as one write would have made it.
  assert.equal(await popup.locator('tr.item').count(), 300);
  assert.equal(await popup.locator('tr.cat').count(), 3);
  assert.equal(await popup.evaluate(() => document.querySelector('.ad').textContent), 'پایان سند');
  await context.close();
});

test('the package shows its progress in percent as it is made; pictures already compressed are stored, the rest compressed', async () => {
  const { context, page } = await env.open();
  await seed(page, { products: SHOP });
  const big = await noisyPicture(page, 600, 450, 'big.jpg');
  const picture = 'data:image/jpeg;base64,' + big.buffer.toString('base64');
  const many = Array.from({ length: 30 }, (_, i) => ({ ...LAMP, id: i + 1, name: `کالا ${i}`, imageData: picture }));
  await seed(page, { products: many });
  await page.evaluate(() => {
    const line = document.getElementById('outputStatus');
    window.statusLog = [];
    new MutationObserver(() => window.statusLog.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
  });
  const pack = await downloadFrom(page, PACKAGE_FOR_SHOP);
  await page.waitForFunction(() => document.getElementById('outputStatus').textContent.startsWith('فایل '));
  const log = await page.evaluate(() => window.statusLog);
  const percents = log.filter((t) => t.startsWith('ساخت بسته خروجی: ')).map((t) => persianNumber(t.slice(17, -1)));
  assert.ok(percents.filter((p) => p > 0 && p < 100).length >= 5, `percents seen: ${percents}`);
  assert.deepEqual(percents, [...percents].sort((a, b) => a - b), 'never going back');
  assert.match(log[log.length - 1], /^فایل tovrelin-package-1\.zip ساخته شد: /);

  assert.deepEqual(zipEntries(pack.bytes).map((e) => [e.name, e.method]), [['catalog-1.html', 0], ['backup.json', 0], ['راهنما.txt', 8]]);
  const zip = await JSZip.loadAsync(pack.bytes);
  assert.equal(JSON.parse(await zip.file('backup.json').async('string')).products.length, 30);
  assert.match(await zip.file('catalog-1.html').async('string'), /<img src="data:image\/jpeg;base64,/);
  await context.close();
});

test('beside the price mode, one line says which prices it publishes; "all" warns that the purchase price goes out', async () => {
  const { context, page } = await env.open();
  await seed(page, { settings: settingsRecord({ priceMode: 'all' }) });
  await toolbarButton(page, 'تنظیمات فروشگاه').click();
  const note = () => page.locator('#sPriceModeNote').evaluate((n) => ({ text: n.textContent, warn: n.classList.contains('warn') }));
  assert.deepEqual(await note(), {
    text: 'کاتالوگ و چاپ هر پنج قیمت را نشان می‌دهند، قیمت خرید هم: هر کسی که کاتالوگ را بگیرد قیمت خرید شما را می‌بیند.', warn: true,
  });
  const cases = [
    ['sale-discount', 'کاتالوگ و چاپ، قیمت فروش و قیمت ویژه (اگر ثبت شده باشد) را نشان می‌دهند.'],
    ['sale', 'کاتالوگ و چاپ فقط قیمت فروش را نشان می‌دهند.'],
    ['wholesale', 'کاتالوگ و چاپ قیمت همکاری را نشان می‌دهند؛ کالایی که قیمت همکاری ندارد با قیمت فروش می‌آید.'],
    ['consumer', 'کاتالوگ و چاپ قیمت مصرف‌کننده را نشان می‌دهند؛ کالایی که قیمت مصرف‌کننده ندارد با قیمت فروش می‌آید.'],
  ];
  for (const [mode, text] of cases) {
    await page.selectOption('#sPriceMode', mode);
    assert.deepEqual(await note(), { text, warn: false }, mode);
  }
  await context.close();
});
