#!/usr/bin/env node
// History benchmark: the window «تاریخچه تغییرات» opened on a shop with
// 100,000 change sets (10,000 products), from the click to its first page of
// entries drawn, on every product and filtered to one product; and the cost
// a change set adds to a save, told apart by saving with and without its
// store. Prints medians; it never fails on time.
//   node bench/history.js [runs] [change sets]
'use strict';

const os = require('node:os');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const RUNS = Number(process.argv[2]) || 7;
const SETS = Number(process.argv[3]) || 100000;
const PRODUCTS = 10000;

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// Products through the page's own write, then change sets written straight
// into their store as the page writes them (an edit of one price each).
async function seed(page) {
  await page.evaluate(async ({ count, sets }) => {
    const list = Array.from({ length: count }, (_, i) => ({
      id: i + 1, key: (i + 1).toString(16).padStart(32, '0'), sku: 'S-' + i, name: 'کالای شماره ' + i, category: 'دسته ' + (i % 12), price: 1000 + i, status: 'موجود', stock: 1,
    }));
    await window.__tovrelin.storage.saveAll(list);
    const db = await new Promise((resolve, reject) => {
      const req = indexedDB.open('tovrelin_v150');
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const start = Date.now() - sets * 60000;
    for (let from = 0; from < sets; from += 5000) {
      await new Promise((resolve, reject) => {
        const tx = db.transaction('change-sets', 'readwrite');
        const store = tx.objectStore('change-sets');
        for (let i = from; i < Math.min(sets, from + 5000); i++) {
          const key = list[i % count].key;
          store.put({
            op: 'edit', words: '«' + list[i % count].name + '»', at: new Date(start + i * 60000).toISOString() + '-0000-' + 'b'.repeat(32),
            device: { id: 'b'.repeat(32), name: 'پیشخوان' }, keys: [key], changes: [{ key, field: 'price', from: 1000 + i, to: 1001 + i }], upto: i + 1,
          });
        }
        tx.oncomplete = resolve;
        tx.onerror = () => reject(tx.error);
      });
    }
    db.close();
  }, { count: PRODUCTS, sets: SETS });
}

async function openHistory(page, { product = null } = {}) {
  return page.evaluate(async (product) => {
    const list = document.getElementById('historyList');
    list.innerHTML = '';
    const t0 = performance.now();
    const button = product ? document.getElementById('eHistory') : document.getElementById('openHistory');
    if (product) window.__tovrelin.store.setEditId(product);
    button.click();
    while (!list.querySelector('.history-entry')) await new Promise((r) => setTimeout(r, 1));
    await new Promise(requestAnimationFrame);
    const ms = performance.now() - t0;
    document.getElementById('closeHistory').click();
    return { ms, entries: list.querySelectorAll('.history-entry').length };
  }, product);
}

async function main() {
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    console.log(`medians over ${RUNS} runs; load average at start ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.availableParallelism()} usable cores of ${os.cpus().length}`);
    const context = await newTestContext(browser, { viewport: { width: 1400, height: 900 } });
    const page = await context.newPage();
    page.setDefaultTimeout(600000);
    await page.goto(host.url + 'app');
    await page.waitForFunction(() => window.__tovrelinReady === true);
    const t0 = Date.now();
    await seed(page);
    console.log(`seeded ${PRODUCTS.toLocaleString('en')} products and ${SETS.toLocaleString('en')} change sets in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
    await page.reload();
    await page.waitForFunction(() => window.__tovrelinReady === true);
    const whole = [];
    const one = [];
    let shown = 0;
    for (let i = 0; i < RUNS; i++) {
      const all = await openHistory(page);
      whole.push(all.ms);
      shown = all.entries;
      one.push((await openHistory(page, { product: 1 + (i * 997) % PRODUCTS })).ms);
    }
    console.log(`history window, every product (first ${shown} entries drawn): ${median(whole).toFixed(1)} ms`);
    console.log(`history window, one product's entries:                   ${median(one).toFixed(1)} ms`);
    await context.close();
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
