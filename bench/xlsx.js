#!/usr/bin/env node
// Workbook benchmark in headless Chromium: the Excel export of N products
// (with SheetJS writing the same rows in the same page for comparison) and
// the Excel import of an N-row workbook into a list of N products. Prints
// medians; never fails on time.
'use strict';

const path = require('node:path');
const ExcelJS = require('exceljs');
const { startHost, launchBrowser, newTestContext } = require('../tests/web/harness');

const N = Number(process.env.N || 10000);
const RUNS = Number(process.env.RUNS || 7);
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

    // Import: from the chosen file to the change report, its writes and both
    // refreshes of the list (with their layout) included.
    const ownWorkbook = await page.evaluate(async () => {
      const { store, workbook } = window.__tovrelin;
      const blob = workbook.makeWorkbook(store.filtered);
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    });
    const workbooks = [
      ['template layout, half updates by SKU, half new', await templateWorkbook(N)],
      ['our own workbook of the same list, read back', Buffer.from(ownWorkbook)],
    ];
    for (const [what, buf] of workbooks) {
      const times = await page.evaluate(async ([bytes, runs]) => {
        const { store, storage, list, xlsxImport, format, JSZip } = window.__tovrelin;
        const { saveAll, saveChanges } = storage;
        const { apply, fillCats } = list;
        const { importExcel, xlsxChangeKey, xlsxReadFirstSheet, xlsxFindLayout, xlsxImportRows, xlsxColumnBLinks,
          xlsxStampChanges } = xlsxImport;
        const { nowIso } = format;
        const file = new File([new Uint8Array(bytes)], 'bench.xlsx');
        const t = { whole: [], read: [], save: [], refresh: [] };
        // Layout and paint of a refreshed table happen after the script's own
        // work; waiting for them keeps each figure to its own step.
        const settle = () => {
          document.body.getBoundingClientRect();
          return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        };
        let after;
        for (let i = 0; i < Math.max(3, Math.ceil(runs / 2)); i++) {
          store.setProducts(benchProducts.map((p) => ({ ...p })));
          await saveAll(store.products);
          apply();
          await settle();
          let t0 = performance.now();
          await importExcel({ target: { files: [file], value: '' } });
          await settle();
          t.whole.push(performance.now() - t0);
          after = store.products.length;

          // The same run in its parts: reading and matching (this file's
          // work), the write of what changed (rows and report stamps), one
          // refresh of the list view.
          store.setProducts(benchProducts.map((p) => ({ ...p })));
          await saveAll(store.products);
          apply();
          await settle();
          const snapshot = new Map(store.products.map((p) => [xlsxChangeKey(p), { price: p.price, status: p.status }]));
          t0 = performance.now();
          const zip = await JSZip.loadAsync(await file.arrayBuffer());
          const sheet = await xlsxReadFirstSheet(zip);
          const layout = xlsxFindLayout(sheet.rows);
          const { changed } = xlsxImportRows(sheet, layout, layout.own ? await xlsxColumnBLinks(zip, sheet) : null);
          t.read.push(performance.now() - t0);
          const toWrite = new Set(changed);
          for (const p of xlsxStampChanges(snapshot, nowIso()).stamped) toWrite.add(p);
          t.written = toWrite.size;
          t0 = performance.now();
          await saveChanges([...toWrite]);
          t.save.push(performance.now() - t0);
          t0 = performance.now();
          fillCats();
          apply();
          await settle();
          t.refresh.push(performance.now() - t0);
        }
        return { t, after };
      }, [Array.from(buf), RUNS]);
      const { t } = times;
      console.log(`import of ${N} rows into ${N} products (${what}): median ${ms(median(t.whole))} `
        + `over ${t.whole.length} runs; ${times.after} products after`);
      console.log(`  its parts: reading and matching ${ms(median(t.read))}; the one write of the ${t.written} changed records `
        + `${ms(median(t.save))}; each of the two list refreshes ${ms(median(t.refresh))}`);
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
