#!/usr/bin/env node
// Price labels benchmark: 240 labels (ten 3 × 8 sheets) with every field on,
// barcodes (EAN-13 and Code 128) and QR codes, from the press of
// "چاپ برچسب‌ها" to the print window's labels laid out and drawn:
//   - first print: the page just opened, the window opened, its first
//     sheet previewed, then the press at once;
//   - after a second in the window: the same, the press a second after the
//     window opened (as a person looks at it first);
//   - again: a second press in the same page (the codes are kept per product);
//   - copies: 10 products × 24 labels each.
// Also the labels window's opening with 240 and with 2,000 products in scope.
// Prints the load average at the start and medians; never fails on time.
//   node bench/labels.js [runs]      (5 at the least)
'use strict';

const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const RUNS = Math.max(5, Number(process.argv[2]) || 7);
const COUNT = 240;
const MANY = 2000;

// Valid EAN-13 codes from a 12-digit start, and Code 128 codes, alternately.
function ean13(start) {
  const digits = String(start).padStart(12, '0');
  let sum = 0;
  for (let i = 0; i < 12; i++) sum += Number(digits[i]) * (i % 2 ? 3 : 1);
  return digits + ((10 - (sum % 10)) % 10);
}

function makeProducts(count) {
  return Array.from({ length: count }, (_, n) => {
    const i = n + 1;
    return {
      id: i, imageName: '', imageData: '', sku: i % 2 ? ean13(626000000000 + i) : `LBL-${i}-X`,
      name: 'کالای برچسب‌دار مدل ' + (i * 7919 % 100000) + (i % 7 ? '' : ' با نامی بسیار بلند که در دو سطر جا نمی‌شود و بریده می‌شود'),
      description: '', category: ['موبایل', 'لوازم جانبی', 'صوتی'][i % 3], price: (i * 7919 % 1000) * 10000 + 50000,
      discountPrice: i % 4 ? 0 : (i * 7919 % 1000) * 9000 + 40000, status: 'موجود', stock: 1,
      url: `shop.example/product/${i}`, purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0,
    };
  });
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

const CHOICES = {
  layoutId: 'a4-3x8', copies: '1', start: '1', custom: {},
  fields: { store: true, name: true, category: true, price: true, status: true, date: true, barcode: true, qr: true },
};

const cpuMs = (from) => {
  const used = process.cpuUsage(from);
  return (used.user + used.system) / 1000;
};

const line = (what, walls, extra = '') => console.log(`  ${what.padEnd(50)} ${median(walls).toFixed(0).padStart(6)} ms` +
  (extra ? `  (${extra})` : '') + `   runs: ${walls.map((w) => w.toFixed(0)).join(', ')}`);
const printLine = (what, r) => line(what, r.wall, `as the driver sees it ${median(r.driver).toFixed(0)} ms; main-thread CPU ${median(r.cpu).toFixed(0)} ms`);
const runs = () => ({ wall: [], driver: [], cpu: [] });
const add = (to, r) => {
  for (const key of ['wall', 'driver', 'cpu']) to[key].push(r[key]);
};

// The codes and the print document alone, in node: wall time and CPU time
// (the CPU figure holds on a machine busy with other work).
async function inNode() {
  const scripts = path.join(__dirname, '..', 'host', 'web', 'scripts');
  const { productCodes } = await import(pathToFileURL(path.join(scripts, 'ui', 'labels', 'label-codes.js')));
  const { labelsDocument } = await import(pathToFileURL(path.join(scripts, 'core', 'labels', 'label-markup.js')));
  const { layoutById } = await import(pathToFileURL(path.join(scripts, 'core', 'labels', 'label-layouts.js')));
  const options = { layout: layoutById('a4-3x8'), fields: CHOICES.fields, start: 0, settings: { storeName: 'فروشگاه نمونه', currency: 'toman' }, dateText: '۱۴۰۵/۰۹/۲۷' };
  const walls = [];
  const cpus = [];
  let size = 0;
  for (let run = 0; run < RUNS; run++) {
    const products = makeProducts(COUNT); // new records: no code drawn before
    const t0 = performance.now();
    const c0 = process.cpuUsage();
    const labels = products.map((product) => ({ product, codes: productCodes(product, { barcode: true, qr: true }) }));
    size = labelsDocument(labels, options).length;
    walls.push(performance.now() - t0);
    cpus.push(cpuMs(c0));
  }
  console.log(`in node: ${COUNT} products' barcodes, QR codes and the print document (${(size / 1024).toFixed(0)} KB of markup)`);
  line('codes and document', walls, `CPU ${median(cpus).toFixed(0)} ms`);
}

async function seed(page, host, products, choices) {
  await page.goto(host.url + 'app');
  await page.waitForFunction(() => window.__tovrelinReady === true);
  await page.evaluate(async ({ products: list, choices: kept }) => {
    localStorage.setItem('tovrelin_settings_v1', JSON.stringify({ storeName: 'فروشگاه نمونه', currency: 'toman' }));
    localStorage.setItem('tovrelin_label_choices_v1', JSON.stringify(kept));
    await window.__tovrelin.storage.saveAll(list);
  }, { products, choices });
}

async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
}

// Opening the window until its preview is written and a frame drawn: ms.
function openWindow(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const t0 = performance.now();
    document.getElementById('openLabels').click();
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0)));
  }));
}

// The same with the main thread's time over it: { wall, cpu } in ms.
async function openWindowTimed(page, taskSeconds) {
  const cpu0 = await taskSeconds();
  const wall = await openWindow(page);
  return { wall, cpu: ((await taskSeconds()) - cpu0) * 1000 };
}

// The press of "چاپ برچسب‌ها" until the print window holds `count` labels
// and has drawn them: { wall, driver, cpu, sheets } in ms. `wall` runs on
// the pages' clocks, from the press to the print window's first paint with
// content; `driver` is the same span as this script sees it, with its own
// round trips to the browser (the figure earlier versions printed); `cpu`
// is the main thread's time over it.
async function pressPrint(page, taskSeconds, count) {
  const cpu0 = await taskSeconds();
  const t0 = Date.now();
  const [popup, pressedAt] = await Promise.all([page.waitForEvent('popup'), page.evaluate(() => {
    const at = performance.timeOrigin + performance.now();
    document.getElementById('labelsPrint').click();
    return at;
  })]);
  await popup.waitForFunction((n) => document.querySelectorAll('.price-label').length === n, count, { polling: 20 });
  const paintedAt = await popup.evaluate(() => new Promise((resolve) => {
    const look = () => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      if (paint) resolve(performance.timeOrigin + paint.startTime);
      else requestAnimationFrame(look);
    };
    look();
  }));
  const driver = Date.now() - t0;
  const cpu = ((await taskSeconds()) - cpu0) * 1000;
  const sheets = await popup.locator('.sheet').count();
  await popup.close();
  return { wall: paintedAt - pressedAt, driver, cpu, sheets };
}

async function main() {
  const [one, five, fifteen] = os.loadavg();
  console.log(`load average at start: ${one.toFixed(2)} ${five.toFixed(2)} ${fifteen.toFixed(2)} (${os.availableParallelism()} usable cores of ${os.cpus().length}); ${RUNS} runs each`);
  await inNode();
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    const context = await newTestContext(browser, { viewport: { width: 1366, height: 900 } });
    const page = await context.newPage();
    await seed(page, host, makeProducts(COUNT), CHOICES);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    const taskSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;

    const opening = { wall: [], cpu: [] };
    const first = runs();
    const again = runs();
    let sheets = 0;
    for (let run = 0; run < RUNS; run++) {
      await reload(page);
      const o = await openWindowTimed(page, taskSeconds);
      opening.wall.push(o.wall);
      opening.cpu.push(o.cpu);
      const a = await pressPrint(page, taskSeconds, COUNT);
      add(first, a);
      add(again, await pressPrint(page, taskSeconds, COUNT));
      sheets = a.sheets;
    }
    console.log(`${COUNT} labels on ${sheets} sheets of 3 × 8, every field, barcodes and QR codes`);
    line('opening the window (first sheet\'s preview)', opening.wall, `main-thread CPU ${median(opening.cpu).toFixed(0)} ms`);
    printLine('first print: press to print window drawn', first);
    printLine('again (codes kept): press to print window drawn', again);

    const later = runs();
    for (let run = 0; run < RUNS; run++) {
      await reload(page);
      await openWindow(page);
      await page.waitForTimeout(1000);
      add(later, await pressPrint(page, taskSeconds, COUNT));
    }
    printLine('press a second after the window opened', later);

    // 10 products, 24 labels each (the number for every product).
    const copies = runs();
    await seed(page, host, makeProducts(10), { ...CHOICES, copies: '24' });
    for (let run = 0; run < RUNS; run++) {
      await reload(page);
      await openWindow(page);
      add(copies, await pressPrint(page, taskSeconds, COUNT));
    }
    printLine('10 products × 24 labels: first print', copies);

    // 2,000 products in scope: opening the window, typing a number in a row.
    await seed(page, host, makeProducts(MANY), CHOICES);
    const openMany = { wall: [], cpu: [] };
    const typing = [];
    const hasList = await page.evaluate(() => !!document.getElementById('labelCopiesList'));
    let drawn = null;
    for (let run = 0; run < RUNS; run++) {
      await reload(page);
      const o = await openWindowTimed(page, taskSeconds);
      openMany.wall.push(o.wall);
      openMany.cpu.push(o.cpu);
      if (hasList) {
        drawn = await page.locator('#labelCopiesList .copies-row').count();
        await page.locator('#labelCopiesList .copies-count').first().focus();
        typing.push(await page.evaluate(() => new Promise((resolve) => {
          const field = document.activeElement;
          const t0 = performance.now();
          field.value = '3';
          field.dispatchEvent(new Event('input', { bubbles: true }));
          requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0)));
        })));
      }
      await page.keyboard.press('Escape');
    }
    console.log(`${MANY} products in scope` + (drawn === null ? '' : ` (${drawn} rows of the list drawn)`));
    line('opening the window', openMany.wall, `main-thread CPU ${median(openMany.cpu).toFixed(0)} ms`);
    if (typing.length) line('a number typed in a row, until the preview is drawn', typing);
    await context.close();
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
