#!/usr/bin/env node
// Re-pricing benchmark on 10,000 products after a rate change: the rules'
// arithmetic alone (node), then in the page the preview (button to painted
// frame, history read included) and applying it (safety copy, one write with
// its change set, list redrawn), each with the longest main-thread task seen
// while it ran. Prints medians; never fails on time.
//   node bench/reprice.js [runs]
'use strict';

const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const RUNS = Number(process.argv[2]) || 5;
const COUNT = 10000;
const CATEGORIES = ['موبایل', 'لپ‌تاپ', 'لوازم جانبی', 'صوتی', 'تصویری', 'خانگی'];
const CURRENCIES = ['USD', 'AED', 'CNY', 'EUR'];

function makeProducts(count) {
  const products = [];
  for (let i = 1; i <= count; i++) {
    products.push({
      id: i, imageName: '', imageData: '', sku: 'SKU-' + i, name: 'کالای مدل ' + (i * 7919 % 100000),
      description: 'توضیح کوتاه ' + i, category: CATEGORIES[i % CATEGORIES.length], price: (i * 7919 % 1000) * 10000,
      discountPrice: 0, status: 'موجود', stock: 1, url: '', purchasePrice: (i * 31 % 900) * 10000, wholesalePrice: 0,
      consumerPrice: 0, previousPrice: 0, updatedAt: new Date(Date.UTC(2024, 0, 1) + i * 60000).toISOString(), isNew: false,
      cost: String(1 + (i % 400)) + '.' + String(i % 100).padStart(2, '0'), costCurrency: CURRENCIES[i % CURRENCIES.length],
    });
  }
  return products;
}

// Every category: sale price from cost with 18 % margin up to 10,000 rial;
// discount 3 % under it, down to 10,000; consumer 8 % over it.
function ruleBook() {
  const round = (mode) => ({ mode, step: '10000' });
  const fields = {
    price: { kind: 'cost', margin: '18', round: round('up') },
    discountPrice: { kind: 'price', source: 'price', percent: '-3', round: round('down') },
    consumerPrice: { kind: 'price', source: 'price', percent: '8', round: round('nearest') },
  };
  return { categories: Object.fromEntries(CATEGORIES.map((c) => [c, fields])), products: {} };
}

// The rates of run `n`: every currency moves by 1 % a run, so that every
// product's prices change.
function rates(n) {
  const e = (rate) => [{ rate: String(Math.round(rate * (100 + n)) / 100), date: '2025-10-05', at: '2025-10-05T08:00:00.000Z' }];
  return { USD: e(1170000), AED: e(318500), CNY: e(164250), EUR: e(1365000) };
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

async function arithmetic() {
  const scripts = path.join(__dirname, '..', 'host', 'web', 'scripts');
  const { repricePreview, repricePatches } = await import(pathToFileURL(path.join(scripts, 'core', 'pricing', 'reprice.js')));
  const products = makeProducts(COUNT).map((p, i) => ({ ...p, key: 'k' + i }));
  const times = [];
  let preview;
  for (let i = 0; i < RUNS * 4; i++) {
    const t0 = performance.now();
    preview = repricePreview(products, ruleBook(), rates(i), new Set());
    times.push(performance.now() - t0);
  }
  const t0 = performance.now();
  const patches = repricePatches(preview.rows, new Date().toISOString());
  const patchMs = performance.now() - t0;
  console.log(`arithmetic in node, ${COUNT} products, 3 ruled prices each (BigInt fractions)`);
  console.log(`  preview (${preview.rows.length} prices change) ${median(times).toFixed(1).padStart(6)} ms`);
  console.log(`  patches for ${patches.length} products        ${patchMs.toFixed(1).padStart(6)} ms`);
}

// Runs `start` in the page and resolves once `done()` holds at a painted
// frame: { ms, longest } (the longest task seen meanwhile, 0 when none
// passed 50 ms, which is the long-task threshold).
function timed(page, start, done) {
  return page.evaluate(({ start, done }) => new Promise((resolve) => {
    const tasks = [];
    const observer = new PerformanceObserver((list) => { for (const e of list.getEntries()) tasks.push(e.duration); });
    observer.observe({ type: 'longtask' });
    const t0 = performance.now();
    const finished = new Function('return (' + done + ')()');
    const poll = () => {
      if (!finished()) return requestAnimationFrame(poll);
      requestAnimationFrame(() => setTimeout(() => {
        const ms = performance.now() - t0;
        setTimeout(() => {
          for (const e of observer.takeRecords()) tasks.push(e.duration);
          observer.disconnect();
          resolve({ ms, longest: tasks.length ? Math.max(...tasks) : 0, count: tasks.length });
        }, 100);
      }, 0));
    };
    new Function(start)();
    requestAnimationFrame(poll);
  }), { start, done: done.toString() });
}

async function inPage(browser, appUrl) {
  const context = await newTestContext(browser, { viewport: { width: 1366, height: 900 } });
  const page = await context.newPage();
  await page.goto(appUrl);
  await page.waitForFunction(() => window.__tovrelinReady === true);
  await page.evaluate(async ({ products, rules }) => {
    localStorage.setItem('tovrelin_price_rules_v1', JSON.stringify(rules));
    await window.__tovrelin.storage.saveAll(products);
  }, { products: makeProducts(COUNT), rules: ruleBook() });
  const previewing = [];
  const applying = [];
  let changed = '';
  for (let i = 0; i < RUNS; i++) {
    // A rate change, as the rates window stores it, seen at the next start.
    await page.evaluate((r) => localStorage.setItem('tovrelin_rates_v1', JSON.stringify(r)), rates(i + 1));
    await page.reload();
    await page.waitForFunction(() => window.__tovrelinReady === true);
    await page.waitForFunction(() => !document.getElementById('rows').hasAttribute('aria-busy'), null, { timeout: 300000 });
    await page.waitForTimeout(1500);
    previewing.push(await timed(page, "document.getElementById('openReprice').click()",
      () => document.getElementById('repriceModal').classList.contains('show') && document.getElementById('repriceRows').children.length > 0));
    changed = await page.evaluate(() => document.getElementById('repriceSummary').textContent.split('.')[0]);
    applying.push(await timed(page, "document.getElementById('repriceApply').click()",
      () => /به‌روز شد/.test(document.getElementById('notices').textContent)));
    await page.waitForTimeout(500);
  }
  await context.close();
  const show = (runs) => `${median(runs.map((r) => r.ms)).toFixed(0).padStart(6)} ms; longest task ${median(runs.map((r) => r.longest)).toFixed(0)} ms (tasks over 50 ms: ${median(runs.map((r) => r.count))})`;
  console.log(`in the page, ${COUNT} products (${changed})`);
  console.log(`  preview, button to painted rows         ${show(previewing)}`);
  console.log(`  applying (safety copy, one write, redraw) ${show(applying)}`);
}

async function main() {
  const os = require('node:os');
  console.log(`medians over ${RUNS} runs; load average at start ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.availableParallelism()} usable cores of ${os.cpus().length}`);
  await arithmetic();
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    await inPage(browser, host.url + 'app');
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
