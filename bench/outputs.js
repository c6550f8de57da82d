#!/usr/bin/env node
// Published outputs benchmark in headless Chromium: N products, each with
// its own stored picture of about 50 KB at 900 px, as the editor keeps them.
//
// Prints, with the load average at the start:
//  - the print window (RUNS times, each the first after a page load): the
//    longest task on the page's main thread from the press to the filled
//    window (read from a Chromium trace: its wall time and its CPU time, and
//    the longest by CPU time), the time to the filled window (every row
//    written and the print bar in place) and the longest stall of a 16 ms
//    timer; and their medians;
//  - the first export package after a restore of the N products from a
//    backup file, pressed as soon as the restore is done, with no idle time
//    at all (PACKAGE_RUNS times, each in a fresh browser context): the
//    restore's time, the package's time from the press to the download, its
//    progress lines; and their medians;
//  - once each: the idle-time making of the pictures' copies after start-up,
//    the catalogue file, the package after a page load, and the package when
//    the pictures were stored without copies and no idle time was given.
// Never fails on time.
//   N=1500 RUNS=5 PACKAGE_RUNS=3 node bench/outputs.js
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const N = Number(process.env.N || 1500);
const VARIANTS = 40; // distinct pictures; every product is scaled on its own all the same

// Product-photo-like pictures: a soft background, a lit object, a label and
// fine grain, tuned so that a 900 px JPEG at 0.82 comes near 50 KB.
async function makePictures(page) {
  return page.evaluate((variants) => {
    const out = [];
    let seed = 7;
    const rnd = () => { seed = (seed * 1103515245 + 12345) >>> 0; return seed / 2 ** 32; };
    for (let v = 0; v < variants; v++) {
      const c = document.createElement('canvas');
      c.width = 900; c.height = 900;
      const g = c.getContext('2d');
      const bg = g.createLinearGradient(0, 0, 900, 900);
      bg.addColorStop(0, `hsl(${v * 37 % 360}, 20%, 96%)`);
      bg.addColorStop(1, `hsl(${v * 37 % 360}, 25%, 82%)`);
      g.fillStyle = bg;
      g.fillRect(0, 0, 900, 900);
      for (let k = 0; k < 6; k++) {
        const x = 150 + rnd() * 600; const y = 150 + rnd() * 600; const r = 60 + rnd() * 220;
        const body = g.createRadialGradient(x - r / 3, y - r / 3, r / 8, x, y, r);
        body.addColorStop(0, `hsl(${(v * 53 + k * 40) % 360}, 70%, 70%)`);
        body.addColorStop(1, `hsl(${(v * 53 + k * 40) % 360}, 60%, 25%)`);
        g.fillStyle = body;
        g.beginPath();
        g.ellipse(x, y, r, r * (0.5 + rnd() * 0.5), rnd() * Math.PI, 0, 2 * Math.PI);
        g.fill();
      }
      g.fillStyle = '#222';
      g.font = 'bold 64px sans-serif';
      g.fillText('MODEL ' + (1000 + v), 80, 820);
      const img = g.getImageData(0, 0, 900, 900);
      for (let i = 0; i < img.data.length; i += 4) {
        const n = (rnd() - 0.5) * 6;
        img.data[i] += n; img.data[i + 1] += n; img.data[i + 2] += n;
      }
      g.putImageData(img, 0, 0);
      out.push(c.toDataURL('image/jpeg', 0.82));
    }
    return out;
  }, VARIANTS);
}

// The products of the benchmark, each with its picture (one of the variants).
function benchProducts(pictures) {
  const cats = ['موبایل', 'لپ‌تاپ', 'لوازم جانبی', 'صوتی', 'تصویری', 'خانگی', 'آشپزخانه', 'ابزار', 'اداری', 'بازی'];
  const products = [];
  for (let i = 1; i <= N; i++) {
    const imageData = pictures[i % pictures.length];
    products.push({
      id: i, imageName: 'p.jpg', imageData, sku: 'SKU-' + i, name: 'کالای نمونه مدل ' + (i * 7919 % 100000),
      description: 'توضیح کوتاه کالای شماره ' + i, category: cats[i % cats.length],
      price: (i * 7919 % 1000) * 100000, discountPrice: i % 4 ? 0 : (i * 7919 % 1000) * 90000,
      status: i % 5 ? 'موجود' : 'ناموجود', url: i % 3 ? 'shop.example/p/' + i : '',
      purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0,
    });
  }
  return products;
}

// Written straight to the store, as an earlier version left them: no copies.
async function seed(page, pictures) {
  await page.evaluate(async (products) => {
    await window.__tovrelin.storage.saveAll(products);
  }, benchProducts(pictures));
}

// Main-thread CPU time (seconds) the page has used so far: on this shared
// machine it says more than wall time when other work competes for the cores.
async function cpuSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

// Watches the page while an output is made: the status line's texts and
// the longest gap between timer ticks (how long the page could not answer).
async function startWatch(page) {
  await page.evaluate(() => {
    const line = document.getElementById('outputStatus');
    const w = { texts: [], maxGap: 0, last: performance.now(), t0: performance.now() };
    w.observer = new MutationObserver(() => w.texts.push(line.textContent));
    w.observer.observe(line, { childList: true, characterData: true, subtree: true });
    w.timer = setInterval(() => {
      const now = performance.now();
      w.maxGap = Math.max(w.maxGap, now - w.last);
      w.last = now;
    }, 16);
    window.__benchWatch = w;
  });
}

async function stopWatch(page) {
  return page.evaluate(() => {
    const w = window.__benchWatch;
    w.observer.disconnect();
    clearInterval(w.timer);
    const now = performance.now();
    return { texts: w.texts, maxGap: Math.max(w.maxGap, now - w.last) };
  });
}

// The toolbar's less used buttons sit in menus: a closed menu holding the
// button is opened first, as a person would.
async function openMenuOf(page, buttonId) {
  await page.evaluate((id) => {
    const menu = document.querySelector(id).closest('details');
    if (menu && !menu.open) menu.querySelector('summary').click();
  }, buttonId);
}

// answerId: the button that answers the window buttonId opens, if any.
async function timed(page, buttonId, answerId = null) {
  await openMenuOf(page, buttonId);
  await startWatch(page);
  const cpu0 = await cpuSeconds(page.cdp);
  const t0 = Date.now();
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 1200000 }),
    page.click(buttonId, { timeout: 1200000 }).then(() => answerId && page.click(answerId)),
  ]);
  const ms = Date.now() - t0;
  const cpu = (await cpuSeconds(page.cdp)) - cpu0;
  const file = await download.path();
  const watch = await stopWatch(page);
  return { ms, cpu, bytes: fs.statSync(file).size, ...watch };
}

// The longest tasks of the renderer's main thread in a Chromium trace (the
// page and its print window share that thread): { wall, cpu } of the task
// longest in wall time, and the longest CPU time of any task, in ms. The
// page's renderer is the one whose main thread ran longest.
function longestTasks(traceBuffer) {
  const parsed = JSON.parse(traceBuffer.toString('utf8'));
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  const mains = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  const tasks = new Map(); // thread -> [task]
  for (const e of events) {
    const thread = `${e.pid}:${e.tid}`;
    if (e.ph !== 'X' || e.name !== 'ThreadControllerImpl::RunTask' || !mains.has(thread)) continue;
    if (!tasks.has(thread)) tasks.set(thread, []);
    tasks.get(thread).push(e);
  }
  let busiest = [];
  let busiestTotal = -1;
  for (const list of tasks.values()) {
    const total = list.reduce((sum, e) => sum + e.dur, 0);
    if (total > busiestTotal) { busiest = list; busiestTotal = total; }
  }
  const byWall = busiest.reduce((a, b) => (b.dur > a.dur ? b : a), { dur: 0, tdur: 0 });
  return {
    wall: byWall.dur / 1000,
    cpu: (byWall.tdur || 0) / 1000,
    longestCpu: busiest.reduce((max, e) => Math.max(max, e.tdur || 0), 0) / 1000,
    over200: busiest.filter((e) => e.dur > 200000).length,
  };
}

// The print window from the press to the filled window: every product's row
// in it and its print bar in place (added once the document is closed).
async function timedPrint(browser, page) {
  await startWatch(page);
  await browser.startTracing(undefined, { categories: ['toplevel', '__metadata'] });
  const cpu0 = await cpuSeconds(page.cdp);
  const t0 = Date.now();
  const [popup] = await Promise.all([
    page.waitForEvent('popup', { timeout: 600000 }),
    page.click('#printCatalog', { timeout: 600000 }),
  ]);
  await popup.waitForFunction((n) => document.querySelectorAll('.table tbody tr.item').length === n
    && !!document.querySelector('.print-bar'), N, { timeout: 600000, polling: 50 });
  const ms = Date.now() - t0;
  const cpu = (await cpuSeconds(page.cdp)) - cpu0;
  const tasks = longestTasks(await browser.stopTracing());
  await popup.close();
  return { ms, cpu, tasks, ...(await stopWatch(page)) };
}

const mb = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;
const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const loadAverage = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');

const RUNS = Number(process.env.RUNS || 5);
const PACKAGE_RUNS = Number(process.env.PACKAGE_RUNS || 3);

(async () => {
  const host = await startHost();
  const browser = await launchBrowser();
  const backupFile = `${fs.mkdtempSync(`${os.tmpdir()}/tovrelin-bench-`)}/Tovrelin-Backup-bench.json`;
  try {
    console.log(`${N} products; load average at start ${loadAverage()} on ${os.availableParallelism()} usable cores of ${os.cpus().length}`);
    const context = await newTestContext(browser, { acceptDownloads: true, viewport: { width: 1366, height: 900 } });
    const page = await context.newPage();
    page.cdp = await context.newCDPSession(page);
    await page.cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    await page.goto(host.url + 'app');
    await page.waitForFunction(() => window.__tovrelinReady === true);
    const pictures = await makePictures(page);
    const sizes = pictures.map((p) => p.length * 0.75 / 1024);
    console.log(`stored pictures: ${VARIANTS} variants, ${Math.min(...sizes).toFixed(0)}-${Math.max(...sizes).toFixed(0)} KB (mean ${(sizes.reduce((a, b) => a + b) / sizes.length).toFixed(0)} KB) at 900 px`);
    fs.writeFileSync(backupFile, JSON.stringify({
      app: 'tovrelin', version: '1.5.4', createdAt: '2024-05-01T10:00:00.000Z', categories: [], products: benchProducts(pictures),
    }, null, 2));
    await seed(page, pictures);

    const report = (label, r) => console.log(`${label.padEnd(44)} ${String(r.ms).padStart(6)} ms (main-thread CPU ${(r.cpu * 1000).toFixed(0)} ms)`
      + `${r.bytes ? `  ${mb(r.bytes).padStart(8)}` : ''}  longest stall ${r.maxGap.toFixed(0)} ms`);
    const ready = async (p = page) => {
      await p.reload();
      await p.waitForFunction(() => window.__tovrelinReady === true, null, { timeout: 600000 });
    };
    const progressLines = (r) => {
      const scaling = r.texts.filter((t) => t.startsWith('آماده‌سازی'));
      const percents = r.texts.filter((t) => t.startsWith('ساخت بسته خروجی'));
      return { all: r.texts.length, scaling: scaling.length, percents: percents.length, samples: { scaling, percents }, last: r.texts[r.texts.length - 1] };
    };
    const packageReport = (label, r) => {
      report(label, r);
      const lines = progressLines(r);
      const { scaling, percents } = lines.samples;
      console.log(`  progress lines: ${lines.all} (${lines.scaling} while preparing pictures${scaling.length ? `: ${scaling[0]} ... ${scaling[scaling.length - 1]}` : ''}; `
        + `${lines.percents} percents while compressing: ${percents.slice(0, 3).join(' | ')} ... ${percents.slice(-2).join(' | ')})`);
      console.log(`  final line: ${lines.last}`);
    };
    // The pictures' copies (thumbnail and output copy) are made when a picture
    // is chosen in the editor; pictures stored otherwise (here, written
    // straight to the store) get theirs in idle time after the next start.
    const idleStart = Date.now();
    await ready();
    await page.waitForFunction(() => window.__tovrelin.thumbnails.thumbsPending() === 0, null, { timeout: 1200000, polling: 500 });
    console.log(`copies made in idle time after start-up: ${((Date.now() - idleStart) / 1000).toFixed(1)} s for ${N} pictures`);

    // The print window, each the first output after a page load (it reads
    // the kept copies from the store).
    console.log(`\nprint window, ${RUNS} runs, each the first output after a page load (load average now ${loadAverage()}):`);
    const prints = [];
    for (let run = 1; run <= RUNS; run++) {
      await ready();
      const r = await timedPrint(browser, page);
      prints.push(r);
      console.log(`  run ${run}: filled in ${String(r.ms).padStart(6)} ms; longest main-thread task ${r.tasks.wall.toFixed(0)} ms `
        + `(its CPU ${r.tasks.cpu.toFixed(0)} ms), longest by CPU ${r.tasks.longestCpu.toFixed(0)} ms, tasks over 200 ms ${r.tasks.over200}; `
        + `main-thread CPU ${(r.cpu * 1000).toFixed(0)} ms; longest stall ${r.maxGap.toFixed(0)} ms`);
    }
    console.log(`print window, median of ${RUNS}: longest main-thread task ${median(prints.map((r) => r.tasks.wall)).toFixed(0)} ms `
      + `(longest by CPU ${median(prints.map((r) => r.tasks.longestCpu)).toFixed(0)} ms), filled window ${median(prints.map((r) => r.ms)).toFixed(0)} ms, `
      + `longest stall ${median(prints.map((r) => r.maxGap)).toFixed(0)} ms`);

    console.log('\nother outputs, once each:');
    await ready();
    report('catalogue file, first after page load', await timed(page, '#exportCatalog'));
    report('catalogue file, again', await timed(page, '#exportCatalog'));
    await ready();
    packageReport('export package, first after page load', await timed(page, '#exportPackage', '#packageForShop'));
    await context.close();

    // The first package after a restore, with no idle time at all: each run
    // in a fresh context, the package pressed as soon as the restore is done.
    console.log(`\nfirst export package after a restore of ${N} pictured products, no idle time, ${PACKAGE_RUNS} runs (load average now ${loadAverage()}):`);
    const restores = [];
    for (let run = 1; run <= PACKAGE_RUNS; run++) {
      const bare = await newTestContext(browser, { acceptDownloads: true, viewport: { width: 1366, height: 900 } });
      await bare.addInitScript(() => { window.requestIdleCallback = () => 0; });
      const fresh = await bare.newPage();
      fresh.cdp = await bare.newCDPSession(fresh);
      await fresh.cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
      await fresh.goto(host.url + 'app');
      await fresh.waitForFunction(() => window.__tovrelinReady === true);
      const restored = new Promise((resolve, reject) => fresh.on('dialog', (d) => {
        const message = d.message();
        d.accept();
        if (message === 'بازیابی با موفقیت انجام شد.') resolve();
        else if (message.startsWith('خطا')) reject(new Error(message));
      }));
      const t0 = Date.now();
      await fresh.setInputFiles('#backupInput', backupFile);
      await restored;
      const restoreMs = Date.now() - t0;
      const r = await timed(fresh, '#exportPackage', '#packageForShop');
      const lines = progressLines(r);
      restores.push({ restoreMs, ...r, lines });
      console.log(`  run ${run}: restore ${String(restoreMs).padStart(6)} ms; package ${String(r.ms).padStart(6)} ms (main-thread CPU ${(r.cpu * 1000).toFixed(0)} ms) ${mb(r.bytes)}, `
        + `longest stall ${r.maxGap.toFixed(0)} ms; progress lines ${lines.all} (${lines.scaling} preparing pictures, ${lines.percents} percents)`);
      if (run === 1) {
        const { scaling, percents } = lines.samples;
        console.log(`    lines: ${[...scaling.slice(0, 2), '...', ...scaling.slice(-1), ...percents.slice(0, 2), '...', ...percents.slice(-1), lines.last].join(' | ')}`);
      }
      await bare.close();
    }
    console.log(`first package after a restore, median of ${PACKAGE_RUNS}: package ${median(restores.map((r) => r.ms)).toFixed(0)} ms, `
      + `restore ${median(restores.map((r) => r.restoreMs)).toFixed(0)} ms, restore and package ${median(restores.map((r) => r.restoreMs + r.ms)).toFixed(0)} ms, `
      + `progress lines ${median(restores.map((r) => r.lines.all))}, longest stall ${median(restores.map((r) => r.maxGap)).toFixed(0)} ms`);

    // Pictures stored without their copies (an earlier version's data, or a
    // page closed before they were made) and no idle time before the press:
    // the package makes them all.
    console.log('');
    const bare = await newTestContext(browser, { acceptDownloads: true, viewport: { width: 1366, height: 900 } });
    await bare.addInitScript(() => { window.requestIdleCallback = () => 0; });
    const cold = await bare.newPage();
    cold.cdp = await bare.newCDPSession(cold);
    await cold.cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    await cold.goto(host.url + 'app');
    await cold.waitForFunction(() => window.__tovrelinReady === true);
    await seed(cold, pictures);
    await ready(cold);
    const copiesKept = await cold.evaluate(() => new Promise((resolve) => {
      const req = indexedDB.open('tovrelin_v150');
      req.onsuccess = () => {
        const count = req.result.transaction('outputs').objectStore('outputs').count();
        count.onsuccess = () => { req.result.close(); resolve(count.result); };
      };
    }));
    console.log(`stored without copies, then a page load: output copies kept before the press: ${copiesKept}`);
    packageReport('export package, no copy made yet', await timed(cold, '#exportPackage', '#packageForShop'));
    await bare.close();
    console.log(`\nload average at the end ${loadAverage()}`);
  } finally {
    fs.rmSync(path.dirname(backupFile), { recursive: true, force: true });
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
})().catch((e) => { console.error(e); process.exitCode = 1; });
