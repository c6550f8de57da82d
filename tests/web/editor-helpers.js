// Helpers for the editor and category tests: dialogs answered and recorded,
// the page's own windows driven by their buttons, the products in memory,
// pictures made and read.
'use strict';

// Records every alert and confirm; confirms take their answers from the queue
// (true when it is empty). Returns the list of { type, message }.
function answerDialogs(page, answers = []) {
  const seen = [];
  page.on('dialog', async (dialog) => {
    seen.push({ type: dialog.type(), message: dialog.message() });
    const yes = dialog.type() === 'confirm' && answers.length ? answers.shift() : true;
    if (yes) await dialog.accept();
    else await dialog.dismiss();
  });
  return seen;
}

async function waitForDialogs(seen, count) {
  const deadline = Date.now() + 5000;
  while (seen.length < count) {
    if (Date.now() > deadline) throw new Error(`expected ${count} dialogs, saw ${JSON.stringify(seen)}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

function memoryProducts(page) {
  return page.evaluate(() => JSON.parse(JSON.stringify(products)));
}

const productModal = (page) => page.locator('#productModal');
const categoryModal = (page) => page.locator('#categoryModal');

// Presses save and waits until the editor has closed.
async function saveAndClose(page) {
  await productModal(page).getByRole('button', { name: 'ذخیره', exact: true }).click();
  await productModal(page).waitFor({ state: 'hidden' });
}

function pressSave(page) {
  return productModal(page).getByRole('button', { name: 'ذخیره', exact: true }).click();
}

// The row of the product list that shows this name.
function productRow(page, name) {
  return page.locator('#rows tr.product-row', { has: page.locator('td.name', { hasText: name }) });
}

async function addCategoryThroughManager(page, name) {
  await page.getByRole('button', { name: 'مدیریت دسته‌ها' }).click();
  await page.fill('#newCategoryName', name);
  await categoryModal(page).getByRole('button', { name: 'افزودن' }).click();
  await categoryModal(page).getByRole('button', { name: 'بستن' }).click();
}

// A picture drawn in the page: a colour band on a transparent ground, as PNG.
async function pictureFile(page, width, height, name = `picture-${width}x${height}.png`) {
  const base64 = await page.evaluate(([w, h]) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#c0392b';
    ctx.fillRect(0, 0, Math.ceil(w / 2), h);
    return canvas.toDataURL('image/png').split(',')[1];
  }, [width, height]);
  return { name, mimeType: 'image/png', buffer: Buffer.from(base64, 'base64') };
}

// Decodes a stored data URL in the page: its type, size and the colour of
// its last pixel (transparent in the source pictures above).
function describePicture(page, dataUrl) {
  return page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const px = ctx.getImageData(img.naturalWidth - 1, img.naturalHeight - 1, 1, 1).data;
    return {
      type: src.slice(0, src.indexOf(';')),
      width: img.naturalWidth,
      height: img.naturalHeight,
      corner: [px[0], px[1], px[2], px[3]],
    };
  }, dataUrl);
}

module.exports = {
  answerDialogs, waitForDialogs, memoryProducts,
  productModal, categoryModal, saveAndClose, pressSave, productRow, addCategoryThroughManager,
  pictureFile, describePicture,
};
