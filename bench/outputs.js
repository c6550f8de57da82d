#!/usr/bin/env node
// Published outputs benchmark in headless Chromium: N products, each with
// its own stored picture of about 50 KB at 900 px, as the editor keeps them.
// Times the idle-time making of the pictures' copies, then the catalogue
// file, the print window and the export package, from the button press to
// the download (or the filled window), the first after a page load and
// again; and the package when no copy was made yet. Prints the files'
// sizes, the package's progress lines and the longest stall of the page
// meanwhile. Never fails on time.
//   N=1500 node bench/outputs.js
'use strict';

const fs = require('node:fs');
const os = require('node:os');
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

async function seed(page, pictures) {
  await page.evaluate(async ({ n, pictures }) => {
    const cats = ['موبایل', 'لپ‌تاپ', 'لوازم جانبی', 'صوتی', 'تصویری', 'خانگی', 'آشپزخانه', 'ابزار', 'اداری', 'بازی'];
    const products = [];
    for (let i = 1; i <= n; i++) {
      const imageData = pictures[i % pictures.length];
      products.push({
        id: i, imageName: 'p.jpg', imageData, sku: 'SKU-' + i, name: 'کالای نمونه مدل ' + (i * 7919 % 100000),
        description: 'توضیح کوتاه کالای شماره ' + i, category: cats[i % cats.length],
        price: (i * 7919 % 1000) * 100000, discountPrice: i % 4 ? 0 : (i * 7919 % 1000) * 90000,
        status: i % 5 ? 'موجود' : 'ناموجود', url: i % 3 ? 'shop.example/p/' + i : '',
        purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0,
      });
    }
    await window.__tovrelin.storage.saveAll(products);
  }, { n: N, pictures });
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
    return { texts: w.texts, maxGap: w.maxGap };
  });
}

async function timed(page, buttonId) {
  await startWatch(page);
  const cpu0 = await cpuSeconds(page.cdp);
  const t0 = Date.now();
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 600000 }),
    page.click(buttonId, { timeout: 600000 }),
  ]);
  const ms = Date.now() - t0;
  const cpu = (await cpuSeconds(page.cdp)) - cpu0;
  const file = await download.path();
  const watch = await stopWatch(page);
  return { ms, cpu, bytes: fs.statSync(file).size, ...watch };
}

async function timedPrint(page) {
  await startWatch(page);
  const cpu0 = await cpuSeconds(page.cdp);
  const t0 = Date.now();
  const [popup] = await Promise.all([
    page.waitForEvent('popup', { timeout: 600000 }),
    page.click('#printCatalog', { timeout: 600000 }),
  ]);
  await popup.waitForSelector('.table tbody tr.item', { timeout: 600000 });
  const ms = Date.now() - t0;
  const cpu = (await cpuSeconds(page.cdp)) - cpu0;
  await popup.close();
  return { ms, cpu, ...(await stopWatch(page)) };
}

const mb = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;

(async () => {
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    console.log(`${N} products; load average at start ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.cpus().length} cores`);
    const context = await newTestContext(browser, { acceptDownloads: true, viewport: { width: 1366, height: 900 } });
    const page = await context.newPage();
    page.cdp = await context.newCDPSession(page);
    await page.cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    await page.goto(host.url + 'app');
    await page.waitForFunction(() => window.__tovrelinReady === true);
    const pictures = await makePictures(page);
    const sizes = pictures.map((p) => p.length * 0.75 / 1024);
    console.log(`stored pictures: ${VARIANTS} variants, ${Math.min(...sizes).toFixed(0)}-${Math.max(...sizes).toFixed(0)} KB (mean ${(sizes.reduce((a, b) => a + b) / sizes.length).toFixed(0)} KB) at 900 px`);
    await seed(page, pictures);

    const report = (label, r) => console.log(`${label.padEnd(40)} ${String(r.ms).padStart(6)} ms (main-thread CPU ${(r.cpu * 1000).toFixed(0)} ms)`
      + `${r.bytes ? `  ${mb(r.bytes).padStart(8)}` : ''}  longest stall ${r.maxGap.toFixed(0)} ms`);
    const ready = async () => {
      await page.reload();
      await page.waitForFunction(() => window.__tovrelinReady === true, null, { timeout: 600000 });
    };
    const packageReport = (label, r) => {
      report(label, r);
      const percents = r.texts.filter((t) => t.startsWith('ساخت بسته خروجی'));
      console.log(`  progress lines: ${r.texts.length} (${r.texts.filter((t) => t.startsWith('آماده‌سازی')).length} while scaling pictures, `
        + `${percents.length} percents while compressing: ${percents.slice(0, 3).join(' | ')} ... ${percents.slice(-2).join(' | ')})`);
      console.log(`  final line: ${r.texts[r.texts.length - 1]}`);
    };
    // The pictures' copies (thumbnail and output copy) are made when a picture
    // is chosen in the editor; pictures stored otherwise (here, written
    // straight to the store) get theirs in idle time after the next start.
    const idleStart = Date.now();
    await ready();
    await page.waitForFunction(() => window.__tovrelin.thumbnails.thumbsPending() === 0, null, { timeout: 1200000, polling: 500 });
    console.log(`copies made in idle time after start-up: ${((Date.now() - idleStart) / 1000).toFixed(1)} s for ${N} pictures`);
    // Each first output after a page load reads the kept copies.
    await ready();
    report('catalogue file, first after page load', await timed(page, '#exportCatalog'));
    report('catalogue file, again', await timed(page, '#exportCatalog'));
    report('print window, after the catalogue', await timedPrint(page));
    packageReport('export package, after the catalogue', await timed(page, '#exportPackage'));
    await ready();
    packageReport('export package, first after page load', await timed(page, '#exportPackage'));
    await context.close();

    // The worst case: no copy made yet and no idle time before the press
    // (say, a restore and the package at once): the package makes them all.
    const bare = await newTestContext(browser, { acceptDownloads: true, viewport: { width: 1366, height: 900 } });
    await bare.addInitScript(() => { window.requestIdleCallback = () => 0; });
    const cold = await bare.newPage();
    cold.cdp = await bare.newCDPSession(cold);
    await cold.cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    await cold.goto(host.url + 'app');
    await cold.waitForFunction(() => window.__tovrelinReady === true);
    await seed(cold, pictures);
    await cold.reload();
    await cold.waitForFunction(() => window.__tovrelinReady === true, null, { timeout: 600000 });
    const copiesKept = await cold.evaluate(() => new Promise((resolve) => {
      const req = indexedDB.open('tovrelin_v150');
      req.onsuccess = () => {
        const count = req.result.transaction('outputs').objectStore('outputs').count();
        count.onsuccess = () => { req.result.close(); resolve(count.result); };
      };
    }));
    console.log(`output copies kept before the press: ${copiesKept}`);
    packageReport('export package, no copy made yet', await timed(cold, '#exportPackage'));
    await bare.close();
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
})().catch((e) => { console.error(e); process.exitCode = 1; });
