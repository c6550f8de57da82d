#!/usr/bin/env node
// Workbook benchmark in headless Chromium: the Excel export of N products
// (with SheetJS writing the same rows in the same page for comparison), the
// Excel import of an N-row workbook into a list of N products through its
// preview (with the time of each of its steps), a BIG-row workbook without
// an SKU column through the preview and a column change, and how soon
// hostile files are refused. Prints medians and the load average at the
// start; never fails on time.
//   N=10000 BIG=100000 RUNS=7 node bench/xlsx.js
//   ONLY=export|import|big|hostile (or several, comma-separated) runs those parts alone.
'use strict';

const os = require('node:os');
const path = require('node:path');
const ExcelJS = require('exceljs');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');
const { hostileWorkbooks } = require('../tests/web/hostile-files');

const N = Number(process.env.N || 10000);
const BIG = Number(process.env.BIG || 100000);
// Medians of at least five runs.
const RUNS = Math.max(5, Number(process.env.RUNS || 7));
const PARTS = (process.env.ONLY || 'export,import,big,hostile').split(',');
const runs = (part) => PARTS.includes(part);
const SHEETJS = path.join(__dirname, '..', 'node_modules', 'xlsx', 'dist', 'xlsx.full.min.js');

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => `${x.toFixed(0)} ms`;

// N products in 25 categories, half with a link, every third unavailable.
function makeProducts(n) {
  const list = [];
  for (let i = 1; i <= n; i++) {
    list.push({
      id: i, imageName: '', imageData: '', sku: 'SKU-' + i, name: 'کالای شماره ' + i,
      description: 'توضیح کوتاه برای کالای ' + i + ' با جنس مرغوب', category: 'دسته ' + (i % 25),
      price: 1000 * i, discountPrice: 0, status: i % 3 ? 'موجود' : 'ناموجود', stock: i % 3 ? 1 : 0,
      url: i % 2 ? 'https://shop.example/p/' + i : '',
    });
  }
  return list;
}

// A template-laid workbook written by ExcelJS (shared strings, as Excel
// writes them): every other row updates an existing product by SKU, the
// rest are new.
async function templateWorkbook(n) {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('Sheet1');
  ws.addRow(['نام کالا', 'کد کالا', 'توضیحات', 'دسته‌بندی', 'قیمت فروش', 'قیمت تخفیف‌دار', 'وضعیت', 'لینک محصول']);
  for (let i = 1; i <= n; i++) {
    const known = i % 2 === 1;
    ws.addRow([known ? 'کالای شماره ' + i : 'کالای تازه ' + i, known ? 'SKU-' + i : 'NEW-' + i, 'توضیح تازه ' + i, 'دسته ' + (i % 30), (1100 * i).toLocaleString('en-US'), '',
      i % 4 ? 'موجود' : 'ناموجود', 'https://shop.example/n/' + i]);
  }
  return Buffer.from(await wb.xlsx.writeBuffer());
}

// A shop's list without SKUs: names repeat, so later rows find rows added
// before them (as the BIG line of import-plan.mjs).
async function keylessWorkbook(n) {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('Sheet1');
  ws.addRow(['نام کالا', 'قیمت فروش', 'وضعیت']);
  for (let i = 0; i < n; i++) ws.addRow(['کالای ' + (i % (n / 2)), 1000 + i, i % 4 ? 'موجود' : 'ناموجود']);
  return Buffer.from(await wb.xlsx.writeBuffer());
}

// The import's steps between the marks it leaves (User Timing), in order.
const STEPS = [
  ['import-chosen', 'import-read', 'reading the file'],
  ['import-read', 'import-planned', 'layout and first plan'],
  ['import-planned', 'import-preview-drawn', 'preview drawn'],
  ['import-confirmed', 'import-copied', 'safety copy'],
  ['import-copied', 'import-applied', 'plan applied to the list'],
  ['import-applied', 'import-written', 'write'],
  ['import-written', 'import-reported', 'list redrawn, summary and notice'],
];

(async () => {
  console.log(`load average at the start ${os.loadavg().map((l) => l.toFixed(2)).join(' ')} on ${os.availableParallelism()} usable cores of ${os.cpus().length}; `
    + `medians over ${RUNS} runs`);
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    const context = await newTestContext(browser, { acceptDownloads: false });
    const page = await context.newPage();
    await page.goto(host.url + 'app');
    await page.waitForFunction(() => window.__tovrelinReady === true);
    await page.addScriptTag({ path: SHEETJS });
    // The summaries would hold the page; the figures are what matters here.
    await page.evaluate(() => { window.alert = () => {}; });
    const products = makeProducts(N);
    await page.evaluate((list) => { window.benchProducts = list; }, products);

    if (runs('export')) await exportFigures(page);
    if (runs('import') || runs('big')) await importFigures(context, page);
    if (runs('hostile')) await hostileFigures(page);
    await context.close();
  } finally {
    await browser.close();
    host.proc.removeAllListeners('exit');
    host.proc.kill();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

async function exportFigures(page) {
    // Export: from the visible list to the finished archive, download started.
    const exportTimes = await page.evaluate(async (runs) => {
      const { store, list, publish, workbook, product, zip } = window.__tovrelin;
      const { apply } = list;
      const { exportXlsx } = publish;
      const { XLSX_TITLES, xlsxOrder, xlsxParts } = workbook;
      const { groupLabel } = product;
      const { makeZip } = zip;
      store.setProducts(benchProducts.map((p) => ({ ...p })));
      apply();
      document.body.getBoundingClientRect(); // the table's layout, before any figure
      const ours = [];
      const sheetjs = [];
      let sizes;
      for (let i = 0; i < runs; i++) {
        let t = performance.now();
        await exportXlsx();
        ours.push(performance.now() - t);

        // SheetJS: the same rows, headings, merges and links, stored as well.
        t = performance.now();
        const rows = [XLSX_TITLES];
        const merges = [];
        const links = [];
        let heading = null;
        let number = 0;
        for (const p of xlsxOrder(store.filtered)) {
          const label = groupLabel(p);
          if (label !== heading) {
            merges.push({ s: { r: rows.length, c: 0 }, e: { r: rows.length, c: 7 } });
            rows.push([label]);
            heading = label;
          }
          if (p.url) links.push([rows.length, p.url]);
          rows.push([++number, p.url ? 'مشاهده محصول' : '', p.sku, p.name, p.description, label, p.price || 0, p.status]);
        }
        const ws = XLSX.utils.aoa_to_sheet(rows);
        ws['!merges'] = merges;
        for (const [r, url] of links) ws[XLSX.utils.encode_cell({ r, c: 1 })].l = { Target: url };
        const wb = XLSX.utils.book_new();
        XLSX.utils.book_append_sheet(wb, ws, 'لیست قیمت');
        const out = XLSX.write(wb, { type: 'array', bookType: 'xlsx', compression: false });
        sheetjs.push(performance.now() - t);
        sizes = {
          ours: (await workbook.makeWorkbook(store.filtered)).size,
          stored: makeZip(xlsxParts(store.filtered)).size,
          sheetjs: out.byteLength,
        };
      }
      return { ours, sheetjs, sizes };
    }, RUNS);
    const ours = median(exportTimes.ours);
    const theirs = median(exportTimes.sheetjs);
    console.log(`export of ${N} products: median ${ms(ours)} over ${RUNS} runs (${exportTimes.sizes.ours} bytes compressed, ${exportTimes.sizes.stored} stored)`);
    console.log(`SheetJS writing the same rows: median ${ms(theirs)} (${exportTimes.sizes.sheetjs} bytes); `
      + `SheetJS / ours = ${(theirs / ours).toFixed(2)}`);

}

// The page's main-thread CPU time (CDP metrics in thread ticks), besides
// the wall clock: the machine may be shared, and that figure is what the
// page itself spent. Storage work in the browser process is not in it.
async function cpuClock(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  return async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value * 1000;
  };
}

// Each step runs in the page and resolves once its result is painted.
function pageSteps() {
  const modal = document.getElementById('importPreview');
  window.benchSettle = () => {
    document.body.getBoundingClientRect();
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  };
  // The list draws its rows far from view in idle time after a refresh;
  // no step starts before that is over, or its figures would hold it.
  window.benchListDrawn = async () => {
    await benchSettle();
    while (document.getElementById('rows').getAttribute('aria-busy') === 'true') {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  window.benchPreviewShown = () => new Promise((resolve) => {
    if (modal.classList.contains('show')) return resolve();
    const watch = new MutationObserver(() => {
      if (!modal.classList.contains('show')) return;
      watch.disconnect();
      resolve();
    });
    watch.observe(modal, { attributes: true, attributeFilter: ['class'] });
  });
  window.benchChoose = (col, value) => {
    const select = document.querySelector(`select.import-field[data-col="${col}"]`);
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  };
  // The list as the run starts: stored, shown and drawn.
  window.benchList = async (list) => {
    const { store, storage } = window.__tovrelin;
    store.setProducts(list.map((p) => ({ ...p })));
    await storage.saveAll(store.products);
    window.__tovrelin.list.apply();
    await benchListDrawn();
    performance.clearMarks();
  };
  // The time between the import's marks of each step.
  window.benchMarks = (steps) => {
    const at = new Map(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]));
    return steps.map(([from, to]) => (at.has(from) && at.has(to) ? at.get(to) - at.get(from) : NaN));
  };
}

// Runs of one workbook: the file chosen and the preview shown, a column
// set to be ignored and its field chosen again, then (unless `confirm` is
// false) "ورود کالاها" up to the change report. Returns the figures.
async function importRuns(page, cpuMs, { buf, products, col, field, confirm = true }) {
  await page.evaluate((bytes) => { window.benchFile = new File([new Uint8Array(bytes)], 'bench.xlsx'); }, Array.from(buf));
  await page.evaluate((list) => { window.benchProducts = list; }, products);
  const t = { preview: [], remap: [], confirm: [], whole: [] };
  const cpu = { preview: [], remap: [], confirm: [] };
  const steps = STEPS.map(() => []);
  let after;
  let counts;
  const step = async (wall, used, fn, arg) => {
    const c0 = await cpuMs();
    const took = await page.evaluate(fn, arg);
    used.push((await cpuMs()) - c0);
    wall.push(took);
    return took;
  };
  for (let i = 0; i < RUNS; i++) {
    await page.evaluate(() => benchList(benchProducts));
    const preview = await step(t.preview, cpu.preview, async () => {
      const t0 = performance.now();
      window.benchDone = window.__tovrelin.xlsxImport.importExcel({ target: { files: [benchFile], value: '' } });
      await benchPreviewShown();
      await benchSettle();
      return performance.now() - t0;
    });
    counts = await page.evaluate(() => [...document.querySelectorAll('#importCounts .stat')]
      .map((box) => box.firstChild.textContent + ' ' + box.lastChild.textContent).join(', '));
    await step(t.remap, cpu.remap, async (c) => {
      const t0 = performance.now();
      benchChoose(c, '');
      await benchSettle();
      return performance.now() - t0;
    }, col);
    await page.evaluate(async ([c, f]) => {
      benchChoose(c, f);
      await benchSettle();
    }, [col, field]);
    if (!confirm) {
      await page.evaluate(async () => {
        document.getElementById('importCancel').click();
        await benchDone;
      });
      continue;
    }
    const took = await step(t.confirm, cpu.confirm, async () => {
      const t0 = performance.now();
      document.getElementById('importConfirm').click();
      await benchDone;
      await benchSettle();
      return performance.now() - t0;
    });
    t.whole.push(preview + took);
    const marks = await page.evaluate((s) => benchMarks(s), STEPS);
    marks.forEach((m, k) => steps[k].push(m));
    after = await page.evaluate(async () => {
      await benchListDrawn();
      return window.__tovrelin.store.products.length;
    });
  }
  return { t, cpu, steps, after, counts };
}

async function importFigures(context, page) {
  const cpuMs = await cpuClock(context, page);
  await page.evaluate(pageSteps);
  const both = (f, k) => `${ms(median(f.t[k]))} (main thread CPU ${ms(median(f.cpu[k]))})`;
  if (runs('import')) {
    // Import, as a person runs it: the file chosen, the preview shown, one
    // column re-mapped (and taken back), "ورود کالاها" pressed at once, up
    // to the change report with its write and the refreshed list.
    const products = makeProducts(N);
    await page.evaluate((list) => window.__tovrelin.store.setProducts(list), products);
    const ownWorkbook = await page.evaluate(async () => {
      const { list, workbook } = window.__tovrelin;
      list.apply();
      const blob = await workbook.makeWorkbook(window.__tovrelin.store.filtered);
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    });
    const workbooks = [
      ['template layout, half updates by SKU, half new', await templateWorkbook(N), 4],
      ['our own workbook of the same list, read back', Buffer.from(ownWorkbook), 6],
    ];
    for (const [what, buf, col] of workbooks) {
      const f = await importRuns(page, cpuMs, { buf, products, col, field: 'price' });
      console.log(`import of ${N} rows into ${N} products (${what}), ${f.t.whole.length} runs, medians:`);
      console.log(`  preview shown ${both(f, 'preview')}, target 1 s; re-map of one column ${both(f, 'remap')}, target 300 ms`);
      console.log(`  "ورود کالاها" to the change report ${both(f, 'confirm')}; whole import, preview included, `
        + `${ms(median(f.t.whole))}, target 2 s; ${f.after} products after; preview said ${f.counts}`);
      console.log('  steps (wall clock): ' + STEPS.map(([, , label], k) => `${label} ${ms(median(f.steps[k]))}`).join(', '));
    }
  }
  if (runs('big')) {
    // BIG rows without an SKU column into 1,000 products without SKUs: the
    // preview and a column change (the status column ignored, then taken
    // back), at full size; the preview is left, nothing written.
    const keyless = makeProducts(1000).map((p) => ({ ...p, sku: '' }));
    const buf = await keylessWorkbook(BIG);
    const f = await importRuns(page, cpuMs, { buf, products: keyless, col: 2, field: 'status', confirm: false });
    console.log(`${BIG} rows without an SKU column (${(buf.length / 1024).toFixed(0)} KB) into 1000 products, ${f.t.preview.length} runs, medians:`);
    console.log(`  preview shown ${both(f, 'preview')}, target 5 s; column change ${both(f, 'remap')}, target 1 s; `
      + `preview said ${f.counts}`);
  }
}

// Hostile files: how soon each is refused (or, for the long cell, cut and
// previewed), with the product list untouched. The CPU figure also holds
// the moving of the file's bytes into the page.
async function hostileFigures(page) {
  const cpuMs = await cpuClock(page.context(), page);
  await page.evaluate(pageSteps);
  for (const [what, make] of hostileWorkbooks()) {
    const buf = await make();
    await page.evaluate(() => benchListDrawn());
    const c0 = await cpuMs();
    const outcome = await page.evaluate(async (bytes) => {
      const { store, xlsxImport } = window.__tovrelin;
      const before = store.products.length;
      const modal = document.getElementById('importPreview');
      let said = null;
      const alerted = new Promise((resolve) => {
        window.alert = (text) => {
          said = text;
          resolve();
        };
      });
      const t0 = performance.now();
      const done = xlsxImport.importExcel({ target: { files: [new File([new Uint8Array(bytes)], 'x.xlsx')], value: '' } });
      await Promise.race([alerted, new Promise((resolve) => {
        const watch = new MutationObserver(() => {
          if (modal.classList.contains('show')) resolve();
        });
        watch.observe(modal, { attributes: true, attributeFilter: ['class'] });
      })]);
      const time = performance.now() - t0;
      if (modal.classList.contains('show')) document.getElementById('importCancel').click();
      await done;
      window.alert = () => {};
      return { time, said: said || 'previewed: ' + document.getElementById('importProblems').textContent.slice(0, 90),
        untouched: store.products.length === before };
    }, Array.from(buf));
    const used = (await cpuMs()) - c0;
    console.log(`${what.padEnd(44)} ${(buf.length / 1024).toFixed(0).padStart(6)} KB  ${ms(outcome.time).padStart(8)} `
      + `(CPU ${ms(used).padStart(8)})  `
      + `${outcome.untouched ? 'list untouched' : 'LIST CHANGED'}  ${outcome.said}`);
  }
}
