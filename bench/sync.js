#!/usr/bin/env node
// Sync benchmark, in the page: an empty PC joining a folder of 10,000
// products with 1,000 pictures (click to a usable list), 1,000 incoming
// changes applied (the round's time and its longest task), and a change
// appended to another PC's file until it is shown, with the page's own
// round every two seconds. Prints medians and the load; never fails on
// time.
//   node bench/sync.js [runs]
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const RUNS = Number(process.argv[2]) || 3;
const COUNT = 10000;
const PICTURES = 1000;
const CHANGES = 1000;
const OTHER = 'd'.repeat(32);

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// Pictures as a browser makes them: small JPEGs, each of its own colour.
async function makePictures(browser) {
  const page = await browser.newPage();
  const urls = await page.evaluate((n) => {
    const canvas = document.createElement('canvas');
    canvas.width = 120;
    canvas.height = 90;
    const ctx = canvas.getContext('2d');
    const out = [];
    for (let i = 0; i < n; i++) {
      ctx.fillStyle = `rgb(${i % 256},${(i * 7) % 256},${(i * 13) % 256})`;
      ctx.fillRect(0, 0, 120, 90);
      ctx.fillStyle = '#fff';
      ctx.fillText(String(i), 10, 40);
      out.push(canvas.toDataURL('image/jpeg', 0.8));
    }
    return out;
  }, PICTURES);
  await page.close();
  return urls.map((u) => Buffer.from(u.split(',')[1], 'base64'));
}

async function writeFolder(folder, pictures, { entryLine, formatStamp }) {
  fs.mkdirSync(path.join(folder, 'pictures'), { recursive: true });
  const names = pictures.map((bytes) => {
    const name = 'pictures/' + crypto.createHash('sha256').update(bytes).digest('hex') + '.jpg';
    fs.writeFileSync(path.join(folder, name), bytes);
    return name;
  });
  const products = [];
  for (let i = 0; i < COUNT; i++) {
    products.push({ key: crypto.randomBytes(16).toString('hex'), sku: 'SKU-' + i, name: 'کالای مدل ' + i, description: 'توضیح ' + i,
      category: ['ابزار', 'برق', 'رنگ'][i % 3], price: 10000 + i * 10, status: 'موجود', stock: 1,
      imageData: i < PICTURES ? 'file:' + names[i] : '' });
  }
  const at = formatStamp(Date.now() - 60000, 0, OTHER);
  const snapshot = { v: 1, kind: 'snapshot', at, device: { id: OTHER, name: 'انبار' }, applied: { [OTHER]: at }, fields: [],
    products, categories: ['ابزار', 'برق', 'رنگ'], settings: { storeName: 'فروشگاه نمونه' }, adText: '' };
  fs.writeFileSync(path.join(folder, OTHER + '.snapshot.json'), entryLine(snapshot));
  fs.writeFileSync(path.join(folder, OTHER + '.changes.jsonl'), '');
  return products;
}

function changeLines(products, count, price, { entryLine, formatStamp }, start) {
  let text = '';
  for (let i = 0; i < count; i++) {
    text += entryLine({ v: 1, at: formatStamp(start + i, 0, OTHER), device: { id: OTHER, name: 'انبار' }, op: 'edit', words: '',
      changes: [{ key: products[i].key, field: 'price', to: price + i, base: null }] });
  }
  return text;
}

async function oneRun(browser, host, folder, products, core, run) {
  const context = await newTestContext(browser);
  const page = await context.newPage();
  await page.goto(host.url + 'app');
  await page.waitForFunction(() => window.__tovrelinReady === true);
  await page.evaluate(() => {
    window.__longest = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
    }).observe({ type: 'longtask', buffered: false });
  });
  await page.click('#openSync');
  await page.fill('#syncFolder', folder);
  const joinStart = Date.now();
  await page.click('#syncStart');
  await page.waitForFunction((n) => products.length === n && document.querySelectorAll('#rows tr.product-row').length > 0, COUNT, { polling: 50, timeout: 120000 });
  const join = Date.now() - joinStart;
  const joinLongest = await page.evaluate(() => window.__longest);
  await page.click('#closeSync');
  await page.waitForFunction(() => window.__tovrelin.sync.syncIsRunning());
  await page.evaluate(() => window.__tovrelin.sync.stopSync());
  const file = path.join(folder, OTHER + '.changes.jsonl');
  fs.appendFileSync(file, changeLines(products, CHANGES, 500000 + run * 10000, core, Date.now() - 30000 + run * 2000));
  await page.evaluate(() => { window.__longest = 0; });
  const applied = await page.evaluate(async () => {
    const t = performance.now();
    await window.__tovrelin.sync.syncOnce();
    return performance.now() - t;
  });
  await new Promise((r) => setTimeout(r, 200));
  const longest = await page.evaluate(() => window.__longest);
  const check = await page.evaluate((p) => products.find((x) => x.key === p.key).price, products[CHANGES - 1]);
  await page.evaluate(() => window.__tovrelin.sync.runSync());
  const target = 900000 + run;
  const arrived = Date.now();
  fs.appendFileSync(file, changeLines([products[CHANGES + 1]], 1, target, core, Date.now() - 1000));
  await page.waitForFunction(([key, price]) => products.some((x) => x.key === key && x.price === price), [products[CHANGES + 1].key, target], { polling: 50, timeout: 30000 });
  const shown = Date.now() - arrived;
  await page.evaluate(() => window.__tovrelin.sync.stopSync());
  await context.close();
  return { join, joinLongest, applied, longest, shown, check };
}

(async () => {
  const core = {
    ...(await import('../host/web/scripts/core/sync/checked-lines.js')),
    ...(await import('../host/web/scripts/core/history/hlc.js')),
  };
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-sync-'));
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    const pictures = await makePictures(browser);
    const rows = [];
    for (let run = 0; run < RUNS; run++) {
      // A fresh folder each run: the same shop, the other PC's file empty.
      const folder = path.join(root, 'run-' + run);
      const products = await writeFolder(folder, pictures, core);
      const r = await oneRun(browser, host, folder, products, core, run);
      rows.push(r);
      const expected = 500000 + run * 10000 + CHANGES - 1;
      if (r.check !== expected) throw new Error(`the changes were not applied: ${r.check} instead of ${expected}`);
      console.log(`run ${run + 1}: join ${r.join} ms (longest task ${r.joinLongest.toFixed(0)} ms), ${CHANGES} changes ${r.applied.toFixed(0)} ms (longest task ${r.longest.toFixed(0)} ms), file to shown ${r.shown} ms`);
    }
    console.log(`cores ${os.cpus().length}, load ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
    console.log(`median: joining ${COUNT} products with ${PICTURES} pictures to a usable list ${median(rows.map((r) => r.join))} ms`);
    console.log(`median: ${CHANGES} incoming changes applied ${median(rows.map((r) => r.applied)).toFixed(0)} ms, longest task ${median(rows.map((r) => r.longest)).toFixed(0)} ms`);
    console.log(`median: a change in another PC's file shown ${median(rows.map((r) => r.shown))} ms after it arrived (rounds every 2 s)`);
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
    fs.rmSync(root, { recursive: true, force: true });
  }
})();
