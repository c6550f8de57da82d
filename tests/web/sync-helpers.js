// Two PCs of one shop for the sync tests: a host and a browser profile each,
// and what a user does on them.
'use strict';

const assert = require('node:assert/strict');
const { startHost, newTestContext } = require('./harness');
const { saveAndClose, productRow, pictureFile } = require('./editor-helpers');

async function openPc(browser, hosts) {
  const host = await startHost();
  hosts.push(host);
  const context = await newTestContext(browser);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  page.on('dialog', (d) => d.accept());
  await page.goto(host.url + 'app');
  await page.waitForFunction(() => window.__tovrelinReady === true);
  return page;
}

function stopHosts(hosts) {
  for (const h of hosts) {
    h.proc.removeAllListeners('exit');
    h.proc.kill();
  }
}

async function addProduct(page, { name, price, picture = false }) {
  await page.click('#newProduct');
  await page.fill('#eName', name);
  await page.fill('#ePrice', String(price));
  if (picture) await page.setInputFiles('#eImage', await pictureFile(page, 60, 40));
  await saveAndClose(page);
}

async function editProduct(page, name, fields) {
  await productRow(page, name).getByRole('button', { name: 'ویرایش' }).click();
  for (const [id, value] of Object.entries(fields)) await page.fill('#' + id, String(value));
  await saveAndClose(page);
}

async function startSync(page, pcName, folder) {
  await page.getByRole('button', { name: 'همگام‌سازی', exact: true }).click();
  await page.getByRole('textbox', { name: 'پوشه همگام‌سازی' }).fill(folder);
  await page.getByRole('textbox', { name: 'نام این رایانه' }).fill(pcName);
  await page.getByRole('button', { name: 'شروع همگام‌سازی' }).click();
  await page.getByRole('button', { name: 'توقف همگام‌سازی' }).waitFor();
  await page.locator('#closeSync').click();
}

function shopOf(page) {
  return page.evaluate(() => products.map((p) => ({ key: p.key, name: p.name, price: p.price, picture: !!p.imageData }))
    .sort((x, y) => (x.key < y.key ? -1 : 1)));
}

// Waits until both PCs hold the same list that passes `check`, each
// reading the folder meanwhile.
async function bothEqual(a, b, check = () => true, rounds = 60) {
  let listA;
  let listB;
  for (let i = 0; i < rounds; i++) {
    await Promise.all([a, b].map((p) => p.evaluate(() => window.__tovrelin.sync.syncOnce())));
    [listA, listB] = [await shopOf(a), await shopOf(b)];
    if (JSON.stringify(listA) === JSON.stringify(listB) && check(listA)) return listA;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.deepEqual(listB, listA, 'the two PCs never came to hold the same list');
  assert.fail('the lists are equal but not as expected: ' + JSON.stringify(listA));
}

// The clashes window's items on a PC, opened from the sync window.
async function listedClashes(page) {
  await page.getByRole('button', { name: 'همگام‌سازی', exact: true }).click();
  await page.locator('#syncModal').getByRole('button', { name: 'ناهمخوانی‌ها' }).click();
  const items = page.locator('#clashList > li');
  await items.first().waitFor();
  return items.allTextContents();
}

module.exports = { openPc, stopHosts, addProduct, editProduct, startSync, shopOf, bothEqual, listedClashes };
