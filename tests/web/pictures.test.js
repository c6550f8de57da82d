'use strict';

// Pictures beyond reason chosen in the editor: each is refused before the
// browser decodes it, with a sentence that says why and what to do; the
// page stays usable and the product keeps its picture. (Memory and the
// longest task are measured in bench/hostile-memory.js.)

const test = require('node:test');
const assert = require('node:assert/strict');
const { usePage } = require('./harness');
const { openWith } = require('./sheets-helpers');
const { productModal, saveAndClose, productRow } = require('./editor-helpers');
const { storedState } = require('./safety-helpers');
const { hugePng, heicFile } = require('./hostile-pictures');

const env = usePage();

const SHOP = [{ id: 1, name: 'پیچ', category: 'ابزار', status: 'موجود', description: '' }];

async function openEdit(page, name) {
  await productRow(page, name).getByRole('button', { name: 'ویرایش' }).click();
  await productModal(page).waitFor({ state: 'visible' });
}

test('a 20,000² PNG, a 40,000² PNG and a HEIC each get their sentence; the editor still saves, the picture as it was', async () => {
  const { context, page, dialogs } = await openWith(env, { products: SHOP, categories: ['ابزار'] });
  const cases = [
    ['huge.png', 'image/png', await hugePng(20000), /^این عکس ۲۰٬۰۰۰ در ۲۰٬۰۰۰ پیکسل است و بزرگ‌تر از آن است که مرورگر بتواند باز کند/],
    ['huger.png', 'image/png', await hugePng(40000), /^این عکس ۴۰٬۰۰۰ در ۴۰٬۰۰۰ پیکسل است/],
    ['IMG_0001.HEIC', 'image/heic', heicFile(), /^این عکس HEIC است \(قالب عکس‌های آیفون\) و مرورگر نمی‌تواند آن را باز کند/],
    ['notes.png', 'image/png', Buffer.from('not a picture, only text'), /^این فایل عکسی نیست که مرورگر بشناسد/],
  ];
  for (const [name, mimeType, buffer, sentence] of cases) {
    await openEdit(page, 'پیچ');
    await page.setInputFiles('#eImage', { name, mimeType, buffer });
    const problem = page.locator('#ePictureProblem');
    await problem.waitFor({ state: 'visible' });
    const text = await problem.textContent();
    assert.match(text, sentence, name);
    assert.match(text, /به‌صورت JPEG یا PNG ذخیره کنید/, `${name}: what to do`);
    assert.equal(await page.inputValue('#eImage'), '', `${name}: no file stays chosen`);
    assert.equal(await page.getAttribute('#ePreview', 'src'), null, `${name}: no picture shown`);
    // The field names the sentence for a screen reader.
    assert.equal(await page.getAttribute('#eImage', 'aria-describedby'), 'ePictureProblem');
    await page.fill('#eName', 'پیچ ' + name);
    await saveAndClose(page);
    const [record] = (await storedState(page)).products;
    assert.deepEqual([record.name, record.imageName || '', record.imageData || ''], ['پیچ ' + name, '', ''], name);
    await page.locator('#rows tr.product-row .name').first().waitFor();
    const rename = await productRow(page, 'پیچ ' + name);
    await rename.getByRole('button', { name: 'ویرایش' }).click();
    await productModal(page).waitFor({ state: 'visible' });
    assert.equal(await page.locator('#ePictureProblem').isVisible(), false, 'the sentence goes when the editor opens again');
    await page.fill('#eName', 'پیچ');
    await saveAndClose(page);
  }
  // A fitting picture after them is taken as before.
  await openEdit(page, 'پیچ');
  const small = await page.evaluate(async () => {
    const canvas = new OffscreenCanvas(1800, 1200);
    canvas.getContext('2d').fillRect(0, 0, 10, 10);
    return [...new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer())];
  });
  await page.setInputFiles('#eImage', { name: 'ok.png', mimeType: 'image/png', buffer: Buffer.from(small) });
  await page.waitForFunction(() => (document.getElementById('ePreview').getAttribute('src') || '').startsWith('data:image/jpeg'));
  const size = await page.evaluate(() => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
    img.src = document.getElementById('ePreview').src;
  }));
  assert.deepEqual(size, [900, 600]);
  assert.equal(await page.locator('#ePictureProblem').isVisible(), false);
  assert.deepEqual([dialogs.seen, page.errors], [[], []]);
  await context.close();
});
