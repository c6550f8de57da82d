#!/usr/bin/env node
// Page benchmark: start-up to a drawn list, one search keystroke to a painted
// table, a sort change, saving one product from the editor, and (with
// pictures) scrolling the whole list, on generated products with and without
// pictures. Prints medians; it never fails on time.
//   node bench/page.js [runs] [scenario label part, e.g. "pictures"]
//   TAHOMA=stand-in node bench/page.js ...   (Tahoma with Persian letters, as on Windows; see tahoma-stand-in.js)
'use strict';

const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');
const { useTahomaStandIn, tahomaFont } = require('./tahoma-stand-in');

const RUNS = Number(process.argv[2]) || 5;
const ONLY = process.argv[3] || '';
const SCENARIOS = [
  { label: '100 products, no pictures', count: 100, pictures: false },
  { label: '1,000 products, no pictures', count: 1000, pictures: false },
  { label: '10,000 products, no pictures', count: 10000, pictures: false },
  { label: '2,000 products with pictures', count: 2000, pictures: true },
].filter((s) => s.label.includes(ONLY));

// Records the moment start-up finishes, the first frame after it, and the
// moment every row is in the document (the table drops aria-busy; rows far
// from view are drawn in idle time after the first frame).
const READY_PROBE = () => {
  let ready = false;
  Object.defineProperty(window, '__tovrelinReady', {
    configurable: true,
    get: () => ready,
    set: (v) => {
      ready = v;
      window.__benchReadyAt = performance.now();
      requestAnimationFrame(() => setTimeout(() => { window.__benchPaintedAt = performance.now(); }, 0));
      const table = document.getElementById('rows');
      const check = () => {
        if (table.hasAttribute('aria-busy')) return false;
        window.__benchAllDrawnAt = performance.now();
        return true;
      };
      if (!check()) {
        const watch = new MutationObserver(() => { if (check()) watch.disconnect(); });
        watch.observe(table, { attributes: true, attributeFilter: ['aria-busy'] });
      }
    },
  });
};

// Fills the store with `count` products in 12 categories; with pictures, every
// product gets the same real JPEG (noise, so it stays about 50 KB).
async function seed(page, count, pictures) {
  return page.evaluate(async ({ count, pictures }) => {
    let imageData = '';
    if (pictures) {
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
      imageData = c.toDataURL('image/jpeg', 0.5);
    }
    const cats = ['موبایل', 'لپ‌تاپ', 'لوازم جانبی', 'صوتی', 'تصویری', 'خانگی', 'آشپزخانه', 'ابزار', 'اداری', 'بازی', 'ورزشی', 'سلامت'];
    const words = ['سامسونگ', 'شیائومی', 'اپل', 'هوآوی', 'نوکیا', 'سونی', 'ال‌جی', 'ایسوس', 'لنوو', 'دل'];
    const products = [];
    for (let i = 1; i <= count; i++) {
      products.push({
        id: i, imageName: pictures ? 'p.jpg' : '', imageData, sku: 'SKU-' + i,
        name: words[i % words.length] + ' مدل ' + (i * 7919 % 100000), description: 'توضیح کوتاه کالای شماره ' + i,
        category: cats[i % cats.length], price: (i * 7919 % 1000) * 10000, discountPrice: 0, status: i % 5 ? 'موجود' : 'ناموجود',
        stock: i % 5 ? 1 : 0, url: i % 3 ? 'example.com/p/' + i : '', purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0,
        previousPrice: 0, updatedAt: new Date(Date.UTC(2024, 0, 1) + i * 60000).toISOString(), isNew: false,
      });
    }
    await window.__tovrelin.storage.saveAll(products);
    return imageData.length;
  }, { count, pictures });
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// Main-thread CPU time (seconds) the page has used so far; on this shared
// machine it says more than wall time when other work competes for the cores.
async function cpuSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

// Every row drawn, and no thumbnail left to make or to give a URL (where the
// page does these).
function settled(page) {
  return page.waitForFunction(() => {
    const { thumbnails, listPictures } = window.__tovrelin;
    return !document.getElementById('rows').hasAttribute('aria-busy') &&
      !(thumbnails && thumbnails.thumbsPending() > 0) && !(listPictures.thumbUrlsPending && listPictures.thumbUrlsPending() > 0);
  }, null, { timeout: 600000 });
}

// Runs `step` and returns its wall time (as the step measures it) and the
// page's main-thread CPU time meanwhile, both in ms. The idle drawing left
// from the step before finishes first, so that each step is measured alone.
async function measured(page, cdp, step) {
  await settled(page);
  const before = await cpuSeconds(cdp);
  const ms = await step();
  return { ms, cpu: ((await cpuSeconds(cdp)) - before) * 1000 };
}

// Time from the key event to the first frame after the list was redrawn.
async function keystroke(page, key) {
  await page.evaluate(() => {
    const q = document.getElementById('q');
    window.__benchKey = new Promise((resolve) => {
      q.addEventListener('keydown', (ev) => {
        const t0 = ev.timeStamp;
        q.addEventListener('input', () => {
          requestAnimationFrame(() => setTimeout(() => resolve({ ms: performance.now() - t0, rows: window.__tovrelin.store.filtered.length }), 0));
        }, { once: true });
      }, { once: true });
    });
  });
  await page.keyboard.press(key);
  return page.evaluate(() => window.__benchKey);
}

async function sortChange(page, mode) {
  return page.evaluate((mode) => new Promise((resolve) => {
    const select = document.getElementById('sortBy');
    const t0 = performance.now();
    select.value = mode;
    select.dispatchEvent(new Event('change'));
    requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
  }), mode);
}

// A picture file as a user would choose it: a 1200 x 900 PNG of noise.
async function pictureFile(page, seed) {
  const base64 = await page.evaluate((seed) => {
    const c = document.createElement('canvas');
    c.width = 1200; c.height = 900;
    const g = c.getContext('2d');
    const img = g.createImageData(1200, 900);
    let x = seed;
    for (let i = 0; i < img.data.length; i += 4) {
      x = (x * 1103515245 + 12345) & 0x7fffffff;
      img.data[i] = x & 255; img.data[i + 1] = (x >> 8) & 255; img.data[i + 2] = (x >> 16) & 255; img.data[i + 3] = 255;
    }
    g.putImageData(img, 0, 0);
    return c.toDataURL('image/png').split(',')[1];
  }, seed);
  return { name: 'chosen-' + seed + '.png', mimeType: 'image/png', buffer: Buffer.from(base64, 'base64') };
}

// Opens the editor on the first row, types a new name (and chooses a new
// picture, waiting for its reduction), then measures from the press on the
// save button to the first frame after a row showing the new name is in the
// table.
async function prepareSave(page, name, picture) {
  await page.locator('#rows tr.product-row button[data-action="edit"]').first().click();
  await page.locator('#productModal').waitFor({ state: 'visible' });
  await page.fill('#eName', name);
  if (picture) {
    const before = await page.getAttribute('#ePreview', 'src');
    await page.setInputFiles('#eImage', picture);
    await page.waitForFunction((before) => {
      const src = document.getElementById('ePreview').getAttribute('src') || '';
      return src.startsWith('data:image/jpeg') && src !== before;
    }, before, { timeout: 60000 });
  }
}

async function pressSave(page, name) {
  await page.evaluate((name) => {
    const rows = document.getElementById('rows');
    window.__benchSave = new Promise((resolve) => {
      document.getElementById('eSave').addEventListener('click', (ev) => {
        const t0 = ev.timeStamp;
        const shows = (node) => node.nodeType === 1 && [...node.querySelectorAll('td.name')].some((td) => td.textContent === name);
        const watch = new MutationObserver((records) => {
          if (!records.some((r) => [...r.addedNodes].some(shows))) return;
          watch.disconnect();
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
        });
        watch.observe(rows, { childList: true, subtree: true });
      }, { once: true, capture: true });
    });
  }, name);
  await page.click('#eSave');
  const ms = await page.evaluate(() => window.__benchSave);
  await page.locator('#productModal').waitFor({ state: 'hidden' });
  return ms;
}

// Wheel steps over the table from top to bottom, one per frame or so, as a
// quick hand would scroll; long tasks and the longest gap between frames are
// recorded meanwhile.
const SCROLL_STEP = 400;

async function scrollWhole(page, cdp) {
  await page.evaluate(() => {
    document.querySelector('.table-box').scrollTop = 0;
    const seen = window.__benchScroll = { longTasks: [], longestFrame: 0, running: true };
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (seen.running) seen.longTasks.push(e.duration);
    }).observe({ type: 'longtask' });
    let last = performance.now();
    const frame = (t) => {
      if (!seen.running) return;
      seen.longestFrame = Math.max(seen.longestFrame, t - last);
      last = t;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame((t) => { last = t; requestAnimationFrame(frame); });
  });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const box = await page.locator('.table-box').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const cpuBefore = await cpuSeconds(cdp);
  const t0 = Date.now();
  let steps = 0;
  const atBottom = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => {
    const b = document.querySelector('.table-box');
    r(b.scrollTop + b.clientHeight >= b.scrollHeight - 2);
  })));
  while (!(await atBottom())) {
    await page.mouse.wheel(0, SCROLL_STEP);
    steps++;
    if (steps > 5000) throw new Error('the list never reached its end');
  }
  // Pictures still arriving after the last step count too.
  await page.waitForTimeout(500);
  const wall = Date.now() - t0;
  const cpu = ((await cpuSeconds(cdp)) - cpuBefore) * 1000;
  const seen = await page.evaluate(() => {
    window.__benchScroll.running = false;
    const thumbs = [...document.querySelectorAll('#rows img.thumb')];
    return { ...window.__benchScroll, thumbs: thumbs.length, shown: thumbs.filter((img) => img.complete && img.naturalWidth > 0).length };
  });
  return { wall, cpu, steps, ...seen };
}

async function runScenario(browser, appUrl, { label, count, pictures }) {
  const context = await newTestContext(browser, { viewport: { width: 1400, height: 900 } });
  await context.addInitScript(READY_PROBE);
  const page = await context.newPage();
  // A loaded machine stretches everything; no step may give up early.
  page.setDefaultTimeout(600000);
  await page.goto(appUrl);
  await page.waitForFunction(() => window.__tovrelinReady === true);
  const pictureBytes = await seed(page, count, pictures);

  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  // A first start stores what a page keeps once (thumbnails, where it makes them).
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true);
  await settled(page);

  const startup = [];
  const allDrawn = [];
  for (let i = 0; i < RUNS; i++) {
    await page.reload();
    await page.waitForFunction(() => window.__benchPaintedAt !== undefined, null, { timeout: 300000 });
    startup.push({ ms: await page.evaluate(() => window.__benchPaintedAt), cpu: (await cpuSeconds(cdp)) * 1000 });
    await page.waitForFunction(() => window.__benchAllDrawnAt !== undefined, null, { timeout: 300000 });
    allDrawn.push({ ms: await page.evaluate(() => window.__benchAllDrawnAt), cpu: (await cpuSeconds(cdp)) * 1000 });
    if (await page.evaluate(() => window.__tovrelin.store.filtered.length) !== count) throw new Error('list not drawn whole');
    if (await page.locator('#rows tr.product-row').count() !== count) throw new Error('rows missing from the table');
  }

  await page.click('#q');
  // Every SKU holds "s" once lower-cased, so that keystroke keeps the whole
  // list; Backspace then brings the whole list back too.
  const whole = [];
  for (let i = 0; i < RUNS; i++) {
    whole.push(await measured(page, cdp, async () => (await keystroke(page, 's')).ms));
    whole.push(await measured(page, cdp, async () => (await keystroke(page, 'Backspace')).ms));
  }
  // Narrowing and widening: with "مدل " in the box, the key "7" keeps about
  // a tenth of the list; Backspace brings the rest back.
  const setSearch = (text) => page.evaluate((text) => {
    const q = document.getElementById('q');
    q.value = text;
    q.dispatchEvent(new Event('input'));
  }, text);
  await setSearch('مدل ');
  const narrow = [];
  const widen = [];
  let narrowRows = 0;
  for (let i = 0; i < RUNS; i++) {
    narrow.push(await measured(page, cdp, async () => {
      const r = await keystroke(page, '7');
      narrowRows = r.rows;
      return r.ms;
    }));
    widen.push(await measured(page, cdp, async () => (await keystroke(page, 'Backspace')).ms));
  }
  await setSearch('');

  const sorts = [];
  for (let i = 0; i < RUNS; i++) {
    sorts.push(await measured(page, cdp, () => sortChange(page, 'name')));
    sorts.push(await measured(page, cdp, () => sortChange(page, 'category')));
  }

  // A name changed in place keeps the row where it was, in view; a new name
  // that sorts far down moves the row out of view, where it is drawn in
  // idle time after the frame that shows the list.
  const saves = [];
  const movingSaves = [];
  const pictureSaves = [];
  for (let i = 0; i < RUNS; i++) {
    const inPlace = (await page.locator('#rows tr.product-row td.name').first().textContent()) + ' ویرایش';
    await prepareSave(page, inPlace, null);
    saves.push(await measured(page, cdp, () => pressSave(page, inPlace)));
    await prepareSave(page, 'ویرایش شده ' + i, null);
    movingSaves.push(await measured(page, cdp, () => pressSave(page, 'ویرایش شده ' + i)));
    if (pictures) {
      await prepareSave(page, 'عکس تازه ' + i, await pictureFile(page, 777 + i));
      pictureSaves.push(await measured(page, cdp, () => pressSave(page, 'عکس تازه ' + i)));
    }
  }

  let scroll = null;
  if (pictures) {
    await page.reload();
    await page.waitForFunction(() => window.__tovrelinReady === true);
    await settled(page);
    scroll = await scrollWhole(page, cdp);
  }
  await context.close();

  const f = (runs) => `${median(runs.map((r) => r.ms)).toFixed(0).padStart(6)} ms  (main-thread CPU ${median(runs.map((r) => r.cpu)).toFixed(0)} ms)`;
  console.log(`${label}${pictures ? ` (picture data URL ${(pictureBytes / 1024).toFixed(0)} KB)` : ''}`);
  console.log(`  start-up to drawn list           ${f(startup)}`);
  console.log(`  start-up to every row in the DOM ${f(allDrawn)}`);
  console.log(`  keystroke, whole list stays      ${f(whole)}  ${count} rows`);
  console.log(`  keystroke, narrowing search      ${f(narrow)}  ${narrowRows} rows`);
  console.log(`  keystroke, widening (Backspace)  ${f(widen)}  ${count} rows`);
  console.log(`  sort change (name / category)    ${f(sorts)}`);
  console.log(`  save one product, name changed   ${f(saves)}`);
  console.log(`  save one, the row moves far down ${f(movingSaves)}`);
  if (pictures) console.log(`  save one product, new picture    ${f(pictureSaves)}`);
  if (scroll) {
    const longest = Math.max(0, ...scroll.longTasks);
    console.log(`  scroll the whole list            ${String(scroll.wall).padStart(6)} ms  (main-thread CPU ${scroll.cpu.toFixed(0)} ms)  ${scroll.steps} wheel steps of ${SCROLL_STEP} px`);
    console.log(`    long tasks ${scroll.longTasks.length}, longest ${longest.toFixed(0)} ms; longest frame ${scroll.longestFrame.toFixed(0)} ms; pictures shown ${scroll.shown} of ${scroll.thumbs}`);
  }
}

async function main() {
  useTahomaStandIn();
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    const os = require('node:os');
    console.log(`medians over ${RUNS} runs; load average at start ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.availableParallelism()} usable cores of ${os.cpus().length}`);
    console.log(`the page's font, Tahoma, is ${tahomaFont()}`);
    for (const scenario of SCENARIOS) await runScenario(browser, host.url + 'app', scenario);
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
