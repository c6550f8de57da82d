#!/usr/bin/env node
// The renderer's memory while the import reads each hostile file of
// tests/web/hostile-files.js (and the restore each hostile backup): the
// file is chosen as a person chooses it, in a page of its own (a fresh browser context, so a fresh
// renderer process), and the figures are
//   - the renderer's peak resident memory (VmHWM of /proc/<pid>/status: the
//     kernel's high-water mark of the process's resident pages, so no peak
//     between samples is missed; it holds the JavaScript heap, the file's
//     bytes and everything the reader inflated, the DOM and the code),
//     and its rise over the page's memory just before the file was chosen;
//   - the JavaScript heap's peak as sampled meanwhile (CDP
//     Performance.getMetrics JSHeapUsedSize every 50 ms; the file's bytes
//     and other array buffers are outside it);
//   - whether the file was refused, and the sentence the page said;
//   - the longest task of the page's main thread meanwhile (PerformanceObserver
//     'longtask', which reports tasks of 50 ms and more).
// Then the hostile pictures of tests/web/hostile-pictures.js chosen in the
// editor, and the images window at 60,000 products: its question, and the
// images made after "ساخت همه تصویرها" for BENCH_IMAGES_SECONDS (120).
// The renderer is told from the browser's other processes by CDP
// SystemInfo.getProcessInfo (type "renderer", with each process's CPU
// time), as the one whose CPU time grows while the page keeps busy. Linux
// only (/proc). Target: every peak under 1 GB.
//   node bench/hostile-memory.js [what, part of a file's name]
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');
const { hostileWorkbooks, onceChokingWorkbooks, hostileBackups } = require('../tests/web/hostile-files');
const { hugePng, heicFile } = require('../tests/web/hostile-pictures');

const IMAGES_SECONDS = Number(process.env.BENCH_IMAGES_SECONDS || 120);

const ONLY = process.argv[2] || '';
const MB = 1024 * 1024;
const LIMIT = 1024 * MB;

// Resident memory of a process, now and at its peak, in bytes.
function residentOf(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)[1]) * 1024;
  return { now: kb('VmRSS'), peak: kb('VmHWM') };
}

// Renderer process id -> CPU time so far.
async function renderers(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.filter((p) => p.type === 'renderer').map((p) => [p.id, p.cpuTime]));
}

// The page's renderer: the one whose CPU time grows most, and twice as
// much as any other's, while the page keeps its main thread busy for a
// second (on a loaded machine it gets less than that second). Another
// renderer may still be busy (the page before it, closing): tried again
// after a pause, up to ten times.
async function pageRenderer(browserCdp, page) {
  let grown = [];
  for (let tries = 0; tries < 10; tries++) {
    const start = await renderers(browserCdp);
    await page.evaluate(() => {
      const end = performance.now() + 1000;
      while (performance.now() < end) { /* busy */ }
    });
    grown = [...await renderers(browserCdp)].map(([id, cpu]) => [id, cpu - (start.get(id) || 0)]).sort((a, b) => b[1] - a[1]);
    if (grown.length && grown[0][1] >= 0.1 && (grown.length < 2 || grown[0][1] >= 2 * grown[1][1])) return grown[0][0];
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
  throw new Error('the page\'s renderer was not found: ' + JSON.stringify(grown));
}

// The file chosen in the import: whether it was refused, and what was said.
function importOutcome(page) {
  return page.evaluate(async () => {
    const modal = document.getElementById('importPreview');
    const done = window.__tovrelin.xlsxImport.importExcel({ target: { files: [benchFile], value: '' } });
    const shown = new Promise((resolve) => {
      const watch = new MutationObserver(() => {
        if (modal.classList.contains('show')) resolve();
      });
      watch.observe(modal, { attributes: true, attributeFilter: ['class'] });
    });
    await Promise.race([done, shown]);
    const previewed = modal.classList.contains('show');
    const problems = previewed ? document.getElementById('importProblems').textContent.slice(0, 80) : '';
    if (previewed) document.getElementById('importCancel').click();
    await done;
    return { refused: !previewed, said: previewed ? 'previewed: ' + problems : window.benchSaid || '' };
  });
}

// The backup file at `path` chosen in the restore, as a person chooses it;
// a question asked means it passed the checks (and is answered no).
async function restoreOutcome(page, path) {
  await page.evaluate(() => {
    window.benchSaid = null;
    window.confirm = (text) => {
      window.benchSaid = 'asked: ' + text;
      return false;
    };
  });
  await page.setInputFiles('#backupInput', path);
  await page.waitForFunction(() => window.benchSaid !== null, null, { timeout: 600000, polling: 100 });
  const said = await page.evaluate(() => window.benchSaid);
  return { refused: !said.startsWith('asked: '), said };
}

// The picture chosen in a new product's editor: refused (and the sentence
// under the field), or shown reduced.
async function pictureOutcome(page, { name, mimeType, buffer }) {
  await page.locator('#listTools').getByRole('button', { name: '+ محصول جدید' }).click();
  await page.waitForSelector('#productModal.show');
  await page.setInputFiles('#eImage', { name, mimeType, buffer });
  await page.waitForFunction(() => !document.getElementById('ePictureProblem').hidden
    || (document.getElementById('ePreview').getAttribute('src') || '').startsWith('data:'), null, { timeout: 600000, polling: 100 });
  const said = await page.textContent('#ePictureProblem');
  return { refused: !!said, said: said || 'shown reduced' };
}

// 60,000 products written through the page and read at a start.
async function seedProducts(page, count) {
  await page.evaluate(async (n) => {
    const list = Array.from({ length: n }, (_, i) => ({
      id: i + 1, name: `کالای شماره ${i + 1}`, category: ['موبایل', 'لوازم جانبی', 'صوتی'][i % 3],
      price: 1500000 + i * 250, discountPrice: 0, status: 'موجود', description: '',
    }));
    await window.__tovrelin.storage.saveAll(list);
  }, count);
  await page.reload();
  await page.waitForFunction(() => window.__tovrelinReady === true, null, { timeout: 600000 });
}

// The images window: its question; with `makeAll`, the images made after
// the answer within IMAGES_SECONDS.
async function imagesOutcome(page, { makeAll }) {
  const modal = page.locator('#imagesModal');
  await page.locator('.subtoolbar').getByRole('button', { name: 'تصویر لیست قیمت', exact: true }).click();
  await page.locator('#imagesAsk, #imagesDownload:not([disabled])').first().waitFor({ timeout: 600000 });
  const asked = await page.isVisible('#imagesAsk');
  const said = asked ? await page.textContent('#imagesAskText') : await page.textContent('#imagesCount');
  if (!makeAll) return { refused: asked, said };
  await modal.getByRole('button', { name: 'ساخت همه تصویرها', exact: true }).click();
  const end = Date.now() + IMAGES_SECONDS * 1000;
  while (Date.now() < end && await page.isDisabled('#imagesDownload')) await new Promise((r) => setTimeout(r, 1000));
  const progress = await page.textContent('#imagesProgress');
  const done = !(await page.isDisabled('#imagesDownload'));
  return { refused: false, said: done ? 'all made: ' + await page.textContent('#imagesCount') : `after ${IMAGES_SECONDS} s: ${progress} made` };
}

// Opens a fresh page, runs `prepare(page)` (not measured), then `act(page)`
// (measured); resolves with its outcome and the memory and task figures.
async function measureAct(browser, browserCdp, appUrl, { prepare = async () => {}, act }) {
  const context = await newTestContext(browser);
  try {
    const page = await context.newPage();
    await page.goto(appUrl);
    await page.waitForFunction(() => window.__tovrelinReady === true);
    await prepare(page);
    const pid = await pageRenderer(browserCdp, page);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const heapNow = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'JSHeapUsedSize').value;
    // The bytes in the page are part of the start; the sampling starts now.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
    await page.evaluate(() => {
      window.benchLongest = 0;
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.benchLongest = Math.max(window.benchLongest, e.duration);
      }).observe({ type: 'longtask' });
    });
    const start = residentOf(pid);
    let heapPeak = await heapNow();
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        try {
          heapPeak = Math.max(heapPeak, await heapNow());
        } catch (e) {
          return;
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    })();
    const t0 = Date.now();
    const outcome = await act(page);
    const took = Date.now() - t0;
    sampling = false;
    await sampler;
    const end = residentOf(pid);
    const longest = await page.evaluate(() => window.benchLongest);
    return { ...outcome, took, start: start.now, peak: end.peak, heapPeak, longest };
  } finally {
    await context.close();
  }
}

// Chooses the file (`buf` in the import, or the backup at `backupPath` in
// the restore) in a fresh page; resolves with the outcome and the memory
// figures.
function measure(browser, browserCdp, appUrl, { buf, backupPath }) {
  return measureAct(browser, browserCdp, appUrl, {
    prepare: (page) => page.evaluate((bytes) => {
      if (bytes) window.benchFile = new File([new Uint8Array(bytes)], 'x.xlsx');
      window.alert = (text) => { window.benchSaid = text; };
    }, buf ? Array.from(buf) : null),
    act: (page) => (backupPath ? restoreOutcome(page, backupPath) : importOutcome(page)),
  });
}

(async () => {
  console.log(`load average at the start ${os.loadavg().map((l) => l.toFixed(2)).join(' ')} on ${os.availableParallelism()} usable cores of ${os.cpus().length}`);
  const host = await startHost();
  const browser = await launchBrowser();
  const browserCdp = await browser.newBrowserCDPSession();
  const mb = (bytes) => `${(bytes / MB).toFixed(0)} MB`;
  let over = 0;
  try {
    const report = (what, size, m) => {
      if (m.peak >= LIMIT) over++;
      console.log(`${what} (${(size / 1024).toFixed(0)} KB): ${m.refused ? 'refused' : 'not refused'} after ${m.took} ms`);
      console.log(`  renderer peak ${mb(m.peak)} (${mb(m.peak - m.start)} over the ${mb(m.start)} before it was chosen), `
        + `JS heap peak ${mb(m.heapPeak)} (sampled); ${m.peak < LIMIT ? 'under' : 'OVER'} 1 GB; ${m.longest ? `longest task ${m.longest.toFixed(0)} ms` : 'no task of 50 ms or more'}`);
      console.log(`  said: ${m.said}`);
    };
    for (const [what, make] of [...hostileWorkbooks(), ...onceChokingWorkbooks()]) {
      if (!what.includes(ONLY)) continue;
      const buf = await make();
      report(what, buf.length, await measure(browser, browserCdp, host.url + 'app', { buf }));
    }
    for (const [what, make] of hostileBackups()) {
      if (!what.includes(ONLY)) continue;
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hostile-'));
      try {
        const backupPath = path.join(dir, 'backup.json');
        make(backupPath);
        report(what, fs.statSync(backupPath).size, await measure(browser, browserCdp, host.url + 'app', { backupPath }));
      } finally {
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
    const pictures = [
      ['PNG of 20,000 × 20,000 pixels', async () => ({ name: 'huge.png', mimeType: 'image/png', buffer: await hugePng(20000) })],
      ['PNG of 40,000 × 40,000 pixels', async () => ({ name: 'huger.png', mimeType: 'image/png', buffer: await hugePng(40000) })],
      ['PNG of 7,000 × 7,000 pixels (within the bounds)', async () => ({ name: 'big.png', mimeType: 'image/png', buffer: await hugePng(7000) })],
      ['HEIC picture', async () => ({ name: 'IMG_0001.HEIC', mimeType: 'image/heic', buffer: heicFile() })],
    ];
    for (const [what, make] of pictures) {
      if (!what.includes(ONLY)) continue;
      const file = await make();
      report(what, file.buffer.length, await measureAct(browser, browserCdp, host.url + 'app', { act: (page) => pictureOutcome(page, file) }));
    }
    for (const [what, makeAll] of [['images window at 60,000 products: the question', false],
      [`images window at 60,000 products: all made for ${IMAGES_SECONDS} s`, true]]) {
      if (!what.includes(ONLY)) continue;
      report(what, 0, await measureAct(browser, browserCdp, host.url + 'app', {
        prepare: (page) => seedProducts(page, 60000),
        act: (page) => imagesOutcome(page, { makeAll }),
      }));
    }
    console.log(over ? `${over} file(s) took the renderer past 1 GB` : 'every file stayed under 1 GB');
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
