#!/usr/bin/env node
// Workbook benchmark in headless Chromium: the Excel export of N products
// (with SheetJS writing the same rows in the same page for comparison), the
// Excel import of an N-row workbook into a list of N products through its
// preview, and how soon hostile files are refused. Prints medians; never
// fails on time. ONLY=export runs the export figures alone.
'use strict';

const path = require('node:path');
const ExcelJS = require('exceljs');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');
const { sheetPackage, zipBomb } = require('../tests/web/hostile-files');

const N = Number(process.env.N || 10000);
const RUNS = Number(process.env.RUNS || 7);
const EXPORT_ONLY = process.env.ONLY === 'export';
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

(async () => {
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
        exportXlsx();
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
        sizes = { ours: makeZip(xlsxParts(store.filtered)).size, sheetjs: out.byteLength };
      }
      return { ours, sheetjs, sizes };
    }, RUNS);
    const ours = median(exportTimes.ours);
    const theirs = median(exportTimes.sheetjs);
    console.log(`export of ${N} products: median ${ms(ours)} over ${RUNS} runs (${exportTimes.sizes.ours} bytes)`);
    console.log(`SheetJS writing the same rows: median ${ms(theirs)} (${exportTimes.sizes.sheetjs} bytes); `
      + `SheetJS / ours = ${(theirs / ours).toFixed(2)}`);

    if (EXPORT_ONLY) {
      await context.close();
      return;
    }

    // Import, as a person runs it: the file chosen, the preview shown, one
    // column re-mapped (and taken back), "ورود کالاها" pressed at once, up
    // to the change report with its write and the refreshed list.
    const ownWorkbook = await page.evaluate(async () => {
      const { store, workbook } = window.__tovrelin;
      const blob = workbook.makeWorkbook(store.filtered);
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    });
    const workbooks = [
      ['template layout, half updates by SKU, half new', await templateWorkbook(N), 4],
      ['our own workbook of the same list, read back', Buffer.from(ownWorkbook), 6],
    ];
    // Besides the wall clock, the page's main-thread CPU time (CDP metrics
    // in thread ticks): the machine may be shared, and that figure is
    // what the page itself spent. Storage work in the browser process is
    // not in it.
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    const cpuMs = async () => {
      const { metrics } = await cdp.send('Performance.getMetrics');
      return metrics.find((m) => m.name === 'TaskDuration').value * 1000;
    };
    // Each step runs in the page and resolves once its result is painted.
    await page.evaluate(() => {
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
    });
    for (const [what, buf, priceCol] of workbooks) {
      await page.evaluate((bytes) => { window.benchFile = new File([new Uint8Array(bytes)], 'bench.xlsx'); }, Array.from(buf));
      const t = { preview: [], remap: [], confirm: [], whole: [] };
      const cpu = { preview: [], remap: [], confirm: [] };
      let after;
      let counts;
      const step = async (wall, used, fn, arg) => {
        const c0 = await cpuMs();
        const took = await page.evaluate(fn, arg);
        used.push((await cpuMs()) - c0);
        wall.push(took);
        return took;
      };
      for (let i = 0; i < Math.max(3, Math.ceil(RUNS / 2)); i++) {
        await page.evaluate(async () => {
          const { store, storage, list } = window.__tovrelin;
          store.setProducts(benchProducts.map((p) => ({ ...p })));
          await storage.saveAll(store.products);
          list.apply();
          await benchListDrawn();
        });
        const preview = await step(t.preview, cpu.preview, async () => {
          const t0 = performance.now();
          window.benchDone = window.__tovrelin.xlsxImport.importExcel({ target: { files: [benchFile], value: '' } });
          await benchPreviewShown();
          await benchSettle();
          return performance.now() - t0;
        });
        counts = await page.evaluate(() => [...document.querySelectorAll('#importCounts .stat')]
          .map((box) => box.firstChild.textContent + ' ' + box.lastChild.textContent).join(', '));
        await step(t.remap, cpu.remap, async (col) => {
          const t0 = performance.now();
          benchChoose(col, '');
          await benchSettle();
          return performance.now() - t0;
        }, priceCol);
        await page.evaluate(async (col) => {
          benchChoose(col, 'price');
          await benchSettle();
        }, priceCol);
        const confirm = await step(t.confirm, cpu.confirm, async () => {
          const t0 = performance.now();
          document.getElementById('importConfirm').click();
          await benchDone;
          await benchSettle();
          return performance.now() - t0;
        });
        t.whole.push(preview + confirm);
        after = await page.evaluate(async () => {
          await benchListDrawn();
          return window.__tovrelin.store.products.length;
        });
      }
      const both = (k) => `${ms(median(t[k]))} (main thread CPU ${ms(median(cpu[k]))})`;
      console.log(`import of ${N} rows into ${N} products (${what}), ${t.whole.length} runs, medians:`);
      console.log(`  preview shown ${both('preview')}, target 1 s; re-map of one column ${both('remap')}, target 300 ms`);
      console.log(`  "ورود کالاها" to the change report ${both('confirm')}; whole import, preview included, `
        + `${ms(median(t.whole))}, target 3 s; ${after} products after; preview said ${counts}`);
    }

    // Hostile files: how soon each is refused (or, for the long cell, cut
    // and previewed), with the product list untouched. The CPU figure also
    // holds the moving of the file's bytes into the page.
    const hostile = [
      ['a cell at column ZZZZZZ', await sheetPackage('<worksheet><sheetData><row r="1"><c r="ZZZZZZ1"><v>1</v></c></row></sheetData></worksheet>')],
      ['20,000 unclosed <c>', await sheetPackage('<worksheet><sheetData><row r="1">' + '<c r="A1">'.repeat(20000))],
      ['20,000 unclosed <row>', await sheetPackage('<worksheet><sheetData>' + '<row><c r="A1" t="inlineStr"><is><t>x'.repeat(20000))],
      ['a 50 MB cell', await sheetPackage('<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>نام کالا</t></is></c>'
        + '<c r="B1" t="inlineStr"><is><t>توضیحات</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>x</t></is></c>'
        + '<c r="B2" t="inlineStr"><is><t>' + 'ب'.repeat(25 * 1024 * 1024) + '</t></is></c></row></sheetData></worksheet>')],
      ['300 MB declared', await zipBomb(300 * 1024 * 1024, { honest: true })],
      ['300 MB declared as 1 KB', await zipBomb(300 * 1024 * 1024)],
    ];
    for (const [what, buf] of hostile) {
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
      console.log(`${what.padEnd(24)} ${(buf.length / 1024).toFixed(0).padStart(6)} KB  ${ms(outcome.time).padStart(8)} `
        + `(CPU ${ms(used).padStart(8)})  `
        + `${outcome.untouched ? 'list untouched' : 'LIST CHANGED'}  ${outcome.said}`);
    }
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
