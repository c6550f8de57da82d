#!/usr/bin/env node
// Group price change benchmark on 10,000 products in scope: the preview's
// arithmetic alone (node), then in the page the window's opening, a
// recomputation of the preview from a keystroke to the painted frame, applying
// the change (one write) and undoing it. Prints medians; never fails on time.
//   node bench/group-change.js [runs]
'use strict';

const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const RUNS = Number(process.argv[2]) || 5;
const COUNT = 10000;

function makeProducts(count) {
  const cats = ['موبایل', 'لپ‌تاپ', 'لوازم جانبی', 'صوتی', 'تصویری', 'خانگی'];
  const products = [];
  for (let i = 1; i <= count; i++) {
    products.push({
      id: i, imageName: '', imageData: '', sku: 'SKU-' + i, name: 'کالای مدل ' + (i * 7919 % 100000),
      description: 'توضیح کوتاه ' + i, category: cats[i % cats.length], price: i % 50 ? (i * 7919 % 1000) * 10000 + 4567 : 0,
      discountPrice: 0, status: 'موجود', stock: 1, url: '', purchasePrice: (i * 31 % 900) * 10000, wholesalePrice: 0,
      consumerPrice: 0, previousPrice: 0, updatedAt: new Date(Date.UTC(2024, 0, 1) + i * 60000).toISOString(), isNew: false,
    });
  }
  return products;
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

async function cpuSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

async function measured(cdp, step) {
  const before = await cpuSeconds(cdp);
  const ms = await step();
  return { ms, cpu: ((await cpuSeconds(cdp)) - before) * 1000 };
}

const show = (runs) => `${median(runs.map((r) => r.ms)).toFixed(0).padStart(6)} ms  (main-thread CPU ${median(runs.map((r) => r.cpu)).toFixed(0)} ms)`;

async function arithmetic() {
  const scripts = path.join(__dirname, '..', 'host', 'web', 'scripts');
  const { readBulkPlan, bulkPreview, bulkPatches } = await import(pathToFileURL(path.join(scripts, 'core', 'product', 'bulk-price.js')));
  const products = makeProducts(COUNT);
  const { plan } = readBulkPlan({ field: 'price', operation: 'increasePercent', valueText: '۱۲٫۵', roundMode: 'up', stepText: '5000' }, 'toman');
  const times = [];
  let preview;
  for (let i = 0; i < RUNS * 4; i++) {
    const t0 = performance.now();
    preview = bulkPreview(products, plan);
    times.push(performance.now() - t0);
  }
  const t0 = performance.now();
  const patches = bulkPatches(preview, plan, new Date().toISOString());
  const patchMs = performance.now() - t0;
  console.log(`arithmetic in node, ${COUNT} products`);
  console.log(`  preview (every new price, counts, sums) ${median(times).toFixed(1).padStart(6)} ms`);
  console.log(`  patches for ${patches.length} changes         ${patchMs.toFixed(1).padStart(6)} ms`);
}

// Time from a keystroke in the window's value field to the first frame after it.
async function keystroke(page, key) {
  await page.evaluate(() => {
    const field = document.getElementById('bulkValue');
    window.__benchKey = new Promise((resolve) => {
      field.addEventListener('keydown', (ev) => {
        const t0 = ev.timeStamp;
        field.addEventListener('input', () => {
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
        }, { once: true });
      }, { once: true });
    });
  });
  await page.keyboard.press(key);
  return page.evaluate(() => window.__benchKey);
}

// Runs a click and waits for a notice with the text; ms from the click.
async function clickUntilNotice(page, selector, text) {
  return page.evaluate(({ selector, text }) => new Promise((resolve) => {
    const t0 = performance.now();
    const box = document.getElementById('notices');
    const watch = new MutationObserver(() => {
      if (box.textContent.includes(text)) {
        watch.disconnect();
        resolve(performance.now() - t0);
      }
    });
    watch.observe(box, { childList: true, subtree: true, characterData: true });
    document.querySelector(selector).click();
  }), { selector, text });
}

async function inPage(browser, appUrl) {
  const context = await newTestContext(browser, { viewport: { width: 1366, height: 900 } });
  const page = await context.newPage();
  await page.goto(appUrl);
  await page.waitForFunction(() => window.__tovrelinReady === true);
  await page.evaluate(async (products) => {
    localStorage.setItem('tovrelin_settings_v1', JSON.stringify({ currency: 'toman' }));
    await window.__tovrelin.storage.saveAll(products);
  }, makeProducts(COUNT));
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });

  const opening = [];
  const recompute = [];
  const applying = [];
  const undoing = [];
  let changed = '';
  for (let i = 0; i < RUNS; i++) {
    await page.waitForFunction(() => !document.getElementById('rows').hasAttribute('aria-busy'), null, { timeout: 300000 });
    opening.push(await measured(cdp, () => page.evaluate(() => new Promise((resolve) => {
      const t0 = performance.now();
      document.getElementById('bulkPrice').click();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
    }))));
    await page.selectOption('#bulkRound', 'up');
    await page.selectOption('#bulkStep', '5000');
    await page.click('#bulkValue');
    // Each key changes every new price: 1, 12, 12.5 percent and back.
    for (const key of ['1', '2', '.', '5', 'Backspace', 'Backspace']) recompute.push(await measured(cdp, () => keystroke(page, key)));
    changed = await page.evaluate(() => document.getElementById('bulkSummary').textContent.split('.')[0]);
    applying.push(await measured(cdp, () => clickUntilNotice(page, '#bulkApply', 'کالا تغییر کرد')));
    undoing.push(await measured(cdp, () => clickUntilNotice(page, '#notices .notice button', 'بازگردانده شد')));
    await page.evaluate(() => document.querySelector('#notices .notice button').click());
  }
  await context.close();
  console.log(`in the page, ${COUNT} products shown, display unit toman (${changed})`);
  console.log(`  opening the window (rows drawn)        ${show(opening)}`);
  console.log(`  preview recomputation, key to frame    ${show(recompute)}`);
  console.log(`  applying to all (one write, list redrawn) ${show(applying)}`);
  console.log(`  undoing it (one write)                 ${show(undoing)}`);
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
