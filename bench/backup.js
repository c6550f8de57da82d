#!/usr/bin/env node
// Backup benchmark on products that each carry their own real JPEG of about
// 56 KB: the data backup (the click to the download offered, and to the file
// on disk), its restore into an empty browser (the file chosen to the alert
// that says it is done), and the safety copy an import would take next (the
// first after the restore, which stores every picture, then the usual one,
// whose pictures the copies hold). Prints medians, the longest task the
// page's thread ran meanwhile, the load average; it never fails on time.
//   taskset -c 0,1 node bench/backup.js [counts, e.g. 2000,10000] [runs]
//   BACKUP_FILE=path: restore that file instead of one made here (its count must match)
//   KEEP_FILE=path: keep the last backup made there
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const COUNTS = (process.argv[2] || '2000,10000').split(',').map(Number);
const RUNS = Number(process.argv[3]) || 3;

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

const load = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');

// Every product its own picture: one noise JPEG with a few characters of its
// scan data changed per product (a decoder still reads it).
function seed(page, count) {
  return page.evaluate(async (count) => {
    const c = document.createElement('canvas');
    c.width = 340; c.height = 340;
    const g = c.getContext('2d');
    const img = g.createImageData(340, 340);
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
        updatedAt: new Date(Date.UTC(2024, 0, 1) + i * 60000).toISOString(),
      });
    }
    await window.__tovrelin.storage.saveAll(products);
    return base.length;
  }, count);
}

const LONG_TASKS = () => {
  window.__benchLongest = 0;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__benchLongest = Math.max(window.__benchLongest, e.duration);
  }).observe({ type: 'longtask' });
};

async function openPage(browser, url) {
  const context = await newTestContext(browser, { acceptDownloads: true, viewport: { width: 1366, height: 900 } });
  await context.addInitScript(LONG_TASKS);
  const page = await context.newPage();
  page.setDefaultTimeout(20 * 60000);
  const said = [];
  page.on('dialog', (d) => {
    said.push(d.message());
    d.accept();
  });
  await page.goto(url);
  await page.waitForFunction(() => window.__tovrelinReady === true);
  return { context, page, said };
}

const longest = (page) => page.evaluate(() => {
  const l = window.__benchLongest;
  window.__benchLongest = 0;
  return l;
});

// The click on "پشتیبان اطلاعات" to the download offered and to its file on disk.
async function backup(page, said) {
  await longest(page);
  const t0 = Date.now();
  const offered = page.waitForEvent('download').then((d) => ({ d, at: Date.now() }));
  // After a refusal no download comes; the wait ends with the page.
  offered.catch(() => undefined);
  await page.getByRole('button', { name: 'پشتیبان اطلاعات', exact: true }).click();
  const refused = new Promise((resolve) => {
    const check = setInterval(() => {
      if (said.length) {
        clearInterval(check);
        resolve(null);
      }
    }, 50);
    offered.then(() => clearInterval(check));
  });
  const got = await Promise.race([offered, refused]);
  if (!got) return { refused: said.splice(0).join(' | ') };
  // Kept past its page (a download's own file goes with its context).
  const file = process.env.KEEP_FILE || `${fs.mkdtempSync(`${os.tmpdir()}/tovrelin-backup-bench-`)}/backup.json`;
  await got.d.saveAs(file);
  return { offeredMs: got.at - t0, onDiskMs: Date.now() - t0, file, bytes: fs.statSync(file).size, longest: await longest(page) };
}

// The file chosen to the alert after the restore (confirmations answered yes).
async function restore(page, said, file) {
  await longest(page);
  const t0 = Date.now();
  await page.setInputFiles('#backupInput', file);
  while (!said.some((m) => /بازیابی با موفقیت|خطا/.test(m))) await new Promise((r) => setTimeout(r, 20));
  const ms = Date.now() - t0;
  const last = said.splice(0).pop();
  if (!/بازیابی با موفقیت/.test(last)) return { refused: last };
  return { ms, longest: await longest(page) };
}

const safetyCopy = (page) => page.evaluate(async () => {
  const t0 = performance.now();
  await window.__tovrelin.safetyCopies.takeSafetyCopy('import');
  return performance.now() - t0;
});

const show = (runs, key = 'ms') => `${median(runs.map((r) => r[key])).toFixed(0).padStart(7)} ms (longest task ${median(runs.map((r) => r.longest)).toFixed(0)} ms)`;

async function measureCount(browser, url, count) {
  const backups = [];
  try {
    await measureBackups(browser, url, count, backups);
  } finally {
    dropMade(backups);
  }
}

async function measureBackups(browser, url, count, backups) {
  let file = process.env.BACKUP_FILE || null;
  if (!file) {
    const { context, page, said } = await openPage(browser, url);
    const pictureSize = await seed(page, count);
    await page.reload();
    await page.waitForFunction(() => window.__tovrelinReady === true);
    console.log(`${count} products, each its own picture (${(pictureSize / 1024).toFixed(0)} KB data URL); load average ${load()}`);
    for (let i = 0; i < RUNS; i++) {
      const made = await backup(page, said);
      if (made.refused) {
        console.log(`  data backup refused: «${made.refused}»`);
        break;
      }
      backups.push(made);
      file = made.file;
    }
    await context.close();
  }
  if (backups.length) {
    console.log(`  data backup, click to download offered ${show(backups, 'offeredMs')}; to the file on disk ${median(backups.map((b) => b.onDiskMs)).toFixed(0)} ms; `
      + `${(backups[0].bytes / 1048576).toFixed(0)} MB`);
  }
  if (!file) return;
  const restores = [];
  const firstCopies = [];
  const copies = [];
  for (let i = 0; i < RUNS; i++) {
    const { context, page, said } = await openPage(browser, url);
    const done = await restore(page, said, file);
    if (done.refused) {
      console.log(`  restore refused: «${done.refused}»`);
      await context.close();
      return;
    }
    restores.push(done);
    firstCopies.push({ ms: await safetyCopy(page), longest: await longest(page) });
    copies.push({ ms: await safetyCopy(page), longest: await longest(page) });
    // A copy that failed asks whether to go on without one (answered yes here).
    if (said.length) console.log(`  the safety copies said: «${said.splice(0).join(' | ')}»`);
    await context.close();
  }
  console.log(`  restore into an empty browser, file chosen to the alert ${show(restores)}; load average ${load()}`);
  console.log(`  safety copy before an import, the first after the restore ${show(firstCopies)}`);
  console.log(`  safety copy before an import, pictures already held     ${show(copies)}`);
}

function dropMade(backups) {
  if (process.env.KEEP_FILE) return;
  for (const b of backups) fs.rmSync(require('node:path').dirname(b.file), { recursive: true, force: true });
}

async function main() {
  console.log(`medians over ${RUNS} runs; load average at start ${load()} on ${os.availableParallelism()} usable cores of ${os.cpus().length}`);
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    for (const count of COUNTS) await measureCount(browser, host.url + 'app', count);
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
}

main().catch((e) => { console.error(e); process.exitCode = 1; });
