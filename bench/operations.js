#!/usr/bin/env node
// Operations benchmark on 2,000 products, each with its own picture of about
// 50 KB: a safety copy (the first one, which stores every picture, and the
// usual one, after a copy exists), the group price change from "اعمال تغییر"
// to the redrawn list (its safety copy included), and opening the editor to
// a usable window. Prints medians, with the longest task the page's thread
// ran meanwhile; it never fails on time.
//   node bench/operations.js [runs] [count]
'use strict';

const os = require('node:os');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const RUNS = Number(process.argv[2]) || 5;
const COUNT = Number(process.argv[3]) || 2000;

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// Every product gets its own picture: one noise JPEG, with a few characters
// of its scan data changed per product (a decoder still reads it). With
// `firstVersion`, the products are stored as the first version kept them
// (each picture inside its record, database version 1).
async function seed(page, count, firstVersion = false) {
  return page.evaluate(async ({ count, firstVersion }) => {
    const c = document.createElement('canvas');
    c.width = 320; c.height = 320;
    const g = c.getContext('2d');
    const img = g.createImageData(320, 320);
    let x = 12345;
    for (let i = 0; i < img.data.length; i += 4) {
      x = (x * 1103515245 + 12345) & 0x7fffffff;
      img.data[i] = x & 255; img.data[i + 1] = (x >> 8) & 255; img.data[i + 2] = (x >> 16) & 255; img.data[i + 3] = 255;
    }
    g.putImageData(img, 0, 0);
    const base = c.toDataURL('image/jpeg', 0.5);
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    const at = base.length >> 1;
    const cats = ['موبایل', 'لپ‌تاپ', 'لوازم جانبی', 'صوتی', 'تصویری', 'خانگی'];
    const products = [];
    for (let i = 1; i <= count; i++) {
      const mark = [0, 6, 12, 18].map((s) => alphabet[(i >> s) & 63]).join('');
      products.push({
        id: i, imageName: 'p' + i + '.jpg', imageData: base.slice(0, at) + mark + base.slice(at + 4), sku: 'SKU-' + i,
        name: 'کالای مدل ' + (i * 7919 % 100000), description: 'توضیح کوتاه ' + i, category: cats[i % cats.length],
        price: (i * 7919 % 1000) * 10000 + 10000, discountPrice: 0, status: i % 5 ? 'موجود' : 'ناموجود', stock: 1, url: '',
        purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0, previousPrice: 0,
        updatedAt: new Date(Date.UTC(2024, 0, 1) + i * 60000).toISOString(), isNew: false,
      });
    }
    if (!firstVersion) {
      await window.__tovrelin.storage.saveAll(products);
      return base.length;
    }
    const done = (req) => new Promise((resolve, reject) => {
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
      req.onblocked = () => reject(new Error('database still open'));
    });
    await done(indexedDB.deleteDatabase('tovrelin_v150'));
    const req = indexedDB.open('tovrelin_v150', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('products', { keyPath: 'id' });
    const db = await done(req);
    await new Promise((resolve, reject) => {
      const tx = db.transaction('products', 'readwrite');
      for (const p of products) tx.objectStore('products').put(p);
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
    return base.length;
  }, { count, firstVersion });
}

// The page's start-up after the first version's data were stored: to the
// drawn list, and the progress lines shown meanwhile.
const UPGRADE_PROBE = () => {
  window.__benchLines = [];
  new MutationObserver(() => {
    const line = document.querySelector('#rows .upgrade-line');
    if (line && window.__benchLines[window.__benchLines.length - 1] !== line.textContent) window.__benchLines.push(line.textContent);
    if (!window.__benchDrawnAt && document.querySelector('#rows tr.product-row')) window.__benchDrawnAt = performance.now();
  }).observe(document, { childList: true, subtree: true, characterData: true });
};

async function upgradeStart(browser, url, count) {
  const context = await newTestContext(browser, { viewport: { width: 1366, height: 900 } });
  const page = await context.newPage();
  page.setDefaultTimeout(600000);
  // A blank page of the same origin seeds the database; the page itself
  // would open it meanwhile.
  await page.route('**/bench-seed', (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>seed</title>' }));
  await page.goto(url.replace(/app$/, 'bench-seed'));
  await seed(page, count, true);
  await context.addInitScript(UPGRADE_PROBE);
  await page.goto(url);
  await page.waitForFunction(() => window.__tovrelinReady === true && window.__benchDrawnAt);
  const result = await page.evaluate(() => ({ ms: window.__benchDrawnAt, lines: window.__benchLines.slice() }));
  const stored = await page.evaluate(() => window.__tovrelin.store.products.length);
  await context.close();
  if (stored !== count) throw new Error(`upgrade kept ${stored} of ${count} products`);
  return result;
}

// Watches the page's long tasks from now on; longestTask() then says the
// longest since the last call.
async function watchLongTasks(page) {
  await page.evaluate(() => {
    window.__benchLongest = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__benchLongest = Math.max(window.__benchLongest, e.duration);
    }).observe({ type: 'longtask' });
  });
}

async function longestTask(page) {
  return page.evaluate(() => {
    const longest = window.__benchLongest;
    window.__benchLongest = 0;
    return longest;
  });
}

// Runs `step` (which resolves with its own wall time) and records it with
// the longest task meanwhile (under 50 ms counts as none).
async function measured(page, runs, step) {
  await longestTask(page);
  const ms = await step();
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  runs.push({ ms, longest: await longestTask(page) });
}

const show = (runs) => `${median(runs.map((r) => r.ms)).toFixed(0).padStart(6)} ms  (longest task ${median(runs.map((r) => r.longest)).toFixed(0)} ms)`;

function settled(page) {
  return page.waitForFunction(() => {
    const { thumbnails, listPictures } = window.__tovrelin;
    return !document.getElementById('rows').hasAttribute('aria-busy') &&
      !(thumbnails.thumbsPending() > 0) && !(listPictures.thumbUrlsPending && listPictures.thumbUrlsPending() > 0);
  }, null, { timeout: 600000 });
}

const takeCopy = (page) => page.evaluate(async () => {
  const t0 = performance.now();
  await window.__tovrelin.safetyCopies.takeSafetyCopy('group');
  return performance.now() - t0;
});

// From the click on "اعمال تغییر" to the first frame after the list shows
// the new prices (the notice says the change is done once the list is drawn).
const applyGroupChange = (page) => page.evaluate(() => new Promise((resolve) => {
  const box = document.getElementById('notices');
  let t0 = 0;
  const watch = new MutationObserver(() => {
    if (!box.textContent.includes('کالا تغییر کرد')) return;
    watch.disconnect();
    requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
  });
  watch.observe(box, { childList: true, subtree: true, characterData: true });
  t0 = performance.now();
  document.getElementById('bulkApply').click();
}));

// From the click on a row's edit button to the first frame with the editor
// shown and its name field focused.
const openEditor = (page, row) => page.evaluate((row) => new Promise((resolve) => {
  const button = document.querySelectorAll('#rows tr.product-row button[data-action="edit"]')[row];
  const t0 = performance.now();
  button.click();
  const check = () => {
    const modal = document.getElementById('productModal');
    if (modal.classList.contains('show') && document.activeElement && modal.contains(document.activeElement)) {
      setTimeout(() => resolve(performance.now() - t0), 0);
    } else requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}), row);

async function main() {
  console.log(`medians over ${RUNS} runs; load average at start ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.availableParallelism()} usable cores of ${os.cpus().length}`);
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    const context = await newTestContext(browser, { viewport: { width: 1366, height: 900 } });
    const page = await context.newPage();
    page.setDefaultTimeout(600000);
    await page.goto(host.url + 'app');
    await page.waitForFunction(() => window.__tovrelinReady === true);
    const pictureSize = await seed(page, COUNT);
    await page.reload();
    await page.waitForFunction(() => window.__tovrelinReady === true);
    await settled(page);
    await watchLongTasks(page);

    const first = [];
    await measured(page, first, () => takeCopy(page));
    const copies = [];
    for (let i = 0; i < RUNS; i++) await measured(page, copies, () => takeCopy(page));

    const applying = [];
    for (let i = 0; i < RUNS; i++) {
      await settled(page);
      await page.evaluate(() => document.getElementById('bulkPrice').click());
      await page.locator('#bulkPriceModal.show').waitFor();
      await page.fill('#bulkValue', String(5 + i));
      await measured(page, applying, () => applyGroupChange(page));
      await page.evaluate(() => { for (const b of document.querySelectorAll('#notices .notice-close, #notices [aria-label="بستن"]')) b.click(); });
    }

    const opening = [];
    for (let i = 0; i < RUNS; i++) {
      await settled(page);
      await measured(page, opening, () => openEditor(page, i));
      await page.keyboard.press('Escape');
      await page.locator('#productModal.show').waitFor({ state: 'detached' });
    }
    await context.close();

    console.log(`${COUNT} products, each with its own picture (${(pictureSize / 1024).toFixed(0)} KB data URL)`);
    console.log(`  first safety copy (stores every picture)  ${show(first)}`);
    console.log(`  safety copy, pictures already held        ${show(copies)}`);
    console.log(`  group price change, click to redrawn list ${show(applying)}`);
    console.log(`  opening the editor to a usable window     ${show(opening)}`);

    const upgrades = [];
    for (let i = 0; i < RUNS; i++) upgrades.push(await upgradeStart(browser, host.url + 'app', COUNT));
    const lines = upgrades[upgrades.length - 1].lines;
    console.log(`  first start after the first version's data, to the drawn list ${median(upgrades.map((u) => u.ms)).toFixed(0).padStart(6)} ms`
      + ` (from the navigation; ${lines.length} progress lines, the last «${lines[lines.length - 1] || ''}»)`);
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
