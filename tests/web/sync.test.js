// Two PCs of one shop through one shared folder (the network-folder case):
// two hosts on two ports and two browser profiles, each page with its own
// storage, the folder a temporary one both hosts are given. The first PC
// prepares the folder, the second (empty) takes the list whole, pictures
// included; edits on both arrive on the other, and a price changed on both
// without sight of each other is one clash listed the same on both.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchBrowser } = require('./harness');
const { addCategoryThroughManager, productRow } = require('./editor-helpers');
const { openPc, stopHosts, addProduct, editProduct, startSync: startSyncIn, bothEqual: bothEqualOf } = require('./sync-helpers');

let folder;
const hosts = [];
let browser;
const pcs = {};

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'sync-shared-'));
  browser = await launchBrowser();
  pcs.a = await openPc(browser, hosts);
  pcs.b = await openPc(browser, hosts);
});

after(async () => {
  if (browser) await browser.close();
  stopHosts(hosts);
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

const startSync = (page, name) => startSyncIn(page, name, folder);
const bothEqual = (check) => bothEqualOf(pcs.a, pcs.b, check);

test('an empty PC joining takes the list whole, pictures included', async () => {
  const { a, b } = pcs;
  await addCategoryThroughManager(a, 'ابزار');
  await addProduct(a, { name: 'دریل', price: 1500000, picture: true });
  await addProduct(a, { name: 'پیچ‌گوشتی', price: 90000 });
  await startSync(a, 'پیشخوان');
  const files = fs.readdirSync(folder);
  assert.ok(files.some((f) => f.endsWith('.snapshot.json')), 'the first PC prepared the folder: ' + files);
  assert.equal(fs.readdirSync(path.join(folder, 'pictures')).length, 1);
  await startSync(b, 'دفتر');
  const list = await bothEqual((l) => l.length === 2);
  assert.deepEqual(list.map((p) => [p.name, p.picture]).sort(), [['دریل', true], ['پیچ‌گوشتی', false]].sort());
  const pictureOnB = await b.evaluate(async () => {
    const p = products.find((x) => x.name === 'دریل');
    return (await window.__tovrelin.pictures.pictureOf(p)).slice(0, 22);
  });
  assert.match(pictureOnB, /^data:image\/(jpeg|png|webp);base64/);
  assert.equal(await b.locator('#rows tr.product-row').count(), 2, 'the list on the second PC shows both');
  assert.deepEqual(await b.evaluate(() => categories()), ['ابزار'], 'the categories came too');
  await b.getByRole('button', { name: 'همگام‌سازی', exact: true }).click();
  await assert.doesNotReject(b.locator('#syncDevices li', { hasText: 'پیشخوان' }).waitFor({ timeout: 5000 }), 'the other PC is named');
  assert.match(await b.locator('#syncState').textContent(), /آخرین همگام‌سازی: /);
  await b.locator('#closeSync').click();
});

test('edits on both PCs arrive on the other; the same price changed on both is one clash, listed the same on both', async () => {
  const { a, b } = pcs;
  // Neither reads the other until both have typed.
  await Promise.all([a, b].map((p) => p.evaluate(() => window.__tovrelin.sync.stopSync())));
  await editProduct(a, 'دریل', { ePrice: 1600000 });
  await editProduct(b, 'دریل', { ePrice: 1700000 });
  await editProduct(b, 'پیچ‌گوشتی', { eName: 'پیچ‌گوشتی چهارسو' });
  await addProduct(a, { name: 'انبردست', price: 200000 });
  await addProduct(b, { name: 'چکش', price: 120000 });
  await Promise.all([a, b].map((p) => p.evaluate(() => window.__tovrelin.sync.runSync())));
  const list = await bothEqual((l) => l.length === 4 && l.some((p) => p.name === 'پیچ‌گوشتی چهارسو'));
  assert.deepEqual(list.map((p) => p.name).sort(), ['انبردست', 'پیچ‌گوشتی چهارسو', 'دریل', 'چکش'].sort());
  const drill = list.find((p) => p.name === 'دریل');
  assert.equal(drill.price, 1700000, 'the later of the two prices is kept on both');
  const listed = [];
  for (const page of [a, b]) {
    // The notice that a clash arrived opens the window; so does the sync window's button.
    if (page === a) await page.locator('#notices').getByRole('button', { name: 'ناهمخوانی‌ها' }).click();
    else {
      await page.getByRole('button', { name: 'همگام‌سازی', exact: true }).click();
      await page.locator('#syncModal').getByRole('button', { name: 'ناهمخوانی‌ها' }).click();
    }
    const items = page.locator('#clashList > li');
    await items.first().waitFor();
    listed.push({ count: await items.count(), text: await items.first().textContent() });
    assert.match(listed.at(-1).text, /دریل/);
    assert.match(listed.at(-1).text, /پیشخوان/);
    assert.match(listed.at(-1).text, /دفتر/);
  }
  assert.deepEqual(listed.map((l) => l.count), [1, 1], 'exactly the same-field change is a clash');
  // PC A picks its own price back: a new change, which B then holds too.
  await a.locator('#clashList button', { hasText: 'انتخاب این مقدار' }).click();
  const after = await bothEqual((l) => l.find((p) => p.name === 'دریل').price === 1600000);
  assert.equal(after.find((p) => p.name === 'دریل').price, 1600000);
  assert.match(await a.locator('#clashList > li').first().textContent(), /انتخاب شد/);
  for (const page of [a, b]) {
    await page.locator('#closeClashes').click();
    if (await page.locator('#syncModal').isVisible()) await page.locator('#closeSync').click();
  }
  assert.deepEqual(a.errors.concat(b.errors), []);
});

test('a file cut while another PC wrote it is read to its last whole entry and on once whole; a conflict copy is named and left alone', async () => {
  const { a } = pcs;
  const { entryLine } = await import('../../host/web/scripts/core/sync/checked-lines.js');
  const { formatStamp } = await import('../../host/web/scripts/core/history/hlc.js');
  const other = 'c'.repeat(32);
  const key = await a.evaluate(() => products.find((p) => p.name === 'دریل').key);
  const line = entryLine({ v: 1, at: formatStamp(Date.now(), 0, other), device: { id: other, name: 'انبار' }, op: 'edit', words: '',
    changes: [{ key, field: 'description', to: 'سه‌نظام ۱۳', base: null }] });
  const file = path.join(folder, other + '.changes.jsonl');
  const bytes = Buffer.from(line);
  const description = () => a.evaluate(() => products.find((p) => p.name === 'دریل').description || '');
  fs.writeFileSync(file, bytes.subarray(0, bytes.length - 7));
  await a.evaluate(() => window.__tovrelin.sync.syncOnce());
  assert.equal(await description(), '', 'nothing of a cut entry is applied');
  assert.equal(await a.evaluate(() => window.__tovrelin.sync.syncStatus().broken), 0, 'a cut end is no damage: it waits');
  fs.appendFileSync(file, bytes.subarray(bytes.length - 7));
  fs.writeFileSync(path.join(folder, other + '.sync-conflict-20270105-101010-ABCDEFG.changes.jsonl'), line.replace('سه‌نظام', 'دو‌نظام'));
  await a.evaluate(() => window.__tovrelin.sync.syncOnce());
  assert.equal(await description(), 'سه‌نظام ۱۳');
  await a.getByRole('button', { name: 'همگام‌سازی', exact: true }).click();
  assert.match(await a.locator('#syncUnknown').textContent(), /sync-conflict-20270105-101010-ABCDEFG/);
  assert.match(await a.locator('#syncDevices').textContent(), /انبار/);
  await a.locator('#closeSync').click();
});

test('a product removed on one PC while changed on the other is gone on both, listed on both, and can be brought back', async () => {
  const { a, b } = pcs;
  await Promise.all([a, b].map((p) => p.evaluate(() => window.__tovrelin.sync.stopSync())));
  await productRow(a, 'انبردست').getByRole('button', { name: 'حذف' }).click();
  await a.waitForFunction(() => !products.some((p) => p.name === 'انبردست'));
  await editProduct(b, 'انبردست', { ePrice: 250000 });
  await Promise.all([a, b].map((p) => p.evaluate(() => window.__tovrelin.sync.runSync())));
  await bothEqual((l) => !l.some((p) => p.name === 'انبردست'));
  const texts = [];
  for (const page of [a, b]) {
    await page.getByRole('button', { name: 'همگام‌سازی', exact: true }).click();
    await page.locator('#syncModal').getByRole('button', { name: 'ناهمخوانی‌ها' }).click();
    const item = page.locator('#clashList > li', { hasText: 'کالا حذف شد' });
    await item.waitFor();
    texts.push((await item.textContent()).replace(/\s+/g, ' '));
  }
  for (const text of texts) assert.match(text, /۲۵۰٬۰۰۰|۲۵۰,۰۰۰/);
  await b.locator('#clashList button', { hasText: 'بازگرداندن کالا با این مقدار' }).click();
  const back = await bothEqual((l) => l.some((p) => p.name === 'انبردست'));
  assert.equal(back.find((p) => p.name === 'انبردست').price, 250000);
  assert.deepEqual(a.errors.concat(b.errors), []);
});
