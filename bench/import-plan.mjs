#!/usr/bin/env node
// Import logic in node: reading a 10,000-row workbook, choosing its layout,
// planning it against 10,000 products (half updates, half new) and planning
// again after a column is re-mapped, as the preview plans it (from the
// columns read before); then a 100,000-row list without an SKU column
// (every row shares the empty SKU key), as CSV and as an xlsx workbook,
// through the preview and a column change; then how long each hostile file
// takes to be refused. Prints medians (of at least 5 runs) and the load
// average at the start; never fails on time.
//   node bench/import-plan.mjs [runs]    (BIG=rows of the keyless list,
//   HOSTILE=0 to leave out the hostile files)
import os from 'node:os';
import ExcelJS from 'exceljs';
import { createRequire } from 'node:module';
import { readSpreadsheet } from '../host/web/scripts/core/sheets/sheet-file.js';
import { chooseLayout, setColumnField } from '../host/web/scripts/core/import/import-columns.js';
import { planImport, indexProducts, readingsCache } from '../host/web/scripts/core/import/import-plan.js';

const hostileFiles = createRequire(import.meta.url)('../tests/web/hostile-files.js');

const N = Number(process.env.N || 10000);
const RUNS = Math.max(5, Number(process.argv[2] || 7));

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => `${x.toFixed(1)} ms`;

async function timed(fn) {
  const start = performance.now();
  const result = await fn();
  return [performance.now() - start, result];
}

function makeProducts(n) {
  const list = [];
  for (let i = 1; i <= n; i++) {
    list.push({
      id: i, imageName: '', imageData: '', sku: 'SKU-' + i, name: 'کالای شماره ' + i,
      description: 'توضیح کوتاه برای کالای ' + i, category: 'دسته ' + (i % 25), price: 1000 * i, discountPrice: 0,
      status: i % 3 ? 'موجود' : 'ناموجود', stock: i % 3 ? 1 : 0, url: i % 2 ? 'https://shop.example.ir/p/' + i : '',
    });
  }
  return list;
}

// The template's layout as ExcelJS writes it (shared strings): every other
// row updates a product by SKU, the rest are new; prices typed with
// separators, some in Persian digits.
async function templateWorkbook(n) {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('Sheet1');
  ws.addRow(['نام کالا', 'کد کالا', 'توضیحات', 'دسته‌بندی', 'قیمت فروش', 'قیمت تخفیف‌دار', 'وضعیت', 'لینک محصول']);
  for (let i = 1; i <= n; i++) {
    const known = i % 2 === 1;
    const price = (1100 * i).toLocaleString('en-US');
    ws.addRow([known ? 'کالای شماره ' + i : 'کالای تازه ' + i, known ? 'SKU-' + i : 'NEW-' + i, 'توضیح تازه ' + i,
      'دسته ' + (i % 30), i % 5 ? price : (1100 * i).toLocaleString('fa-IR'), '', i % 4 ? 'موجود' : 'ناموجود',
      'shop.example.ir/n/' + i]);
  }
  return new Uint8Array(await wb.xlsx.writeBuffer());
}

// The hostile files the import's tests use, as fresh byte arrays.
const bytesOf = async (made) => new Uint8Array(await made);
const sheetPackage = (sheetXml) => bytesOf(hostileFiles.sheetPackage(sheetXml));
const bombWorkbook = (size) => bytesOf(hostileFiles.zipBomb(size));

console.log(`load average at the start ${os.loadavg().map((l) => l.toFixed(2)).join(' ')} on ${os.availableParallelism()} usable cores of ${os.cpus().length}`);
const products = makeProducts(N);
const bytes = await templateWorkbook(N);
console.log(`${N} rows, workbook ${(bytes.length / 1024).toFixed(0)} KB, ${RUNS} runs`);

const read = [];
const layout = [];
const plan = [];
const remap = [];
let last;
for (let r = 0; r < RUNS; r++) {
  const [tRead, workbook] = await timed(() => readSpreadsheet(bytes));
  const [tLayout, mapping] = await timed(() => chooseLayout(workbook));
  let index;
  const readings = readingsCache();
  const [tPlan, first] = await timed(() => {
    index = indexProducts(products);
    return planImport({ sheet: workbook.sheets[mapping.sheet], mapping, products, index, readings });
  });
  const ignored = setColumnField(mapping, 4, null);
  const [tRemap] = await timed(() => planImport({ sheet: workbook.sheets[mapping.sheet], mapping: ignored, products, index, readings }));
  read.push(tRead);
  layout.push(tLayout);
  plan.push(tPlan);
  remap.push(tRemap);
  last = first;
}
console.log('counts', JSON.stringify(last.counts));
console.log('read workbook      ', ms(median(read)));
console.log('choose layout      ', ms(median(layout)));
console.log('plan (first)       ', ms(median(plan)), '(folds the list too)');
console.log('re-map and plan    ', ms(median(remap)));
console.log('preview in all     ', ms(median(read) + median(layout) + median(plan)));

// A list without SKUs, as a shop's CSV and as a workbook: names repeat, so
// later rows find rows added before them. The preview reads, lays out and
// plans it; a column change (the status column ignored) plans again as
// the preview does, from the columns read before.
const BIG = Number(process.env.BIG || 100000);
{
  const lines = ['نام کالا,قیمت فروش,وضعیت'];
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('Sheet1');
  ws.addRow(['نام کالا', 'قیمت فروش', 'وضعیت']);
  for (let i = 0; i < BIG; i++) {
    const status = i % 4 ? 'موجود' : 'ناموجود';
    lines.push(`کالای ${i % (BIG / 2)},${1000 + i},${status}`);
    ws.addRow(['کالای ' + (i % (BIG / 2)), 1000 + i, status]);
  }
  const files = [['CSV', new TextEncoder().encode(lines.join('\n'))], ['xlsx', new Uint8Array(await wb.xlsx.writeBuffer())]];
  const keyless = makeProducts(1000).map((p) => ({ ...p, sku: '' }));
  for (const [kind, file] of files) {
    const t = { read: [], layout: [], plan: [], change: [] };
    let counts;
    for (let r = 0; r < RUNS; r++) {
      const [tRead, workbook] = await timed(() => readSpreadsheet(file));
      const [tLayout, mapping] = await timed(() => chooseLayout(workbook));
      const readings = readingsCache();
      const [tPlan, made] = await timed(() => {
        const index = indexProducts(keyless);
        return { index, plan: planImport({ sheet: workbook.sheets[0], mapping, products: keyless, index, readings }) };
      });
      const [tChange] = await timed(() => planImport({
        sheet: workbook.sheets[0], mapping: setColumnField(mapping, 2, null), products: keyless, index: made.index, readings,
      }));
      t.read.push(tRead);
      t.layout.push(tLayout);
      t.plan.push(tPlan);
      t.change.push(tChange);
      counts = made.plan.counts;
    }
    const preview = median(t.read) + median(t.layout) + median(t.plan);
    console.log(`${BIG} rows without SKU, ${kind} (${(file.length / 1024).toFixed(0)} KB): preview ${ms(preview)} `
      + `(read ${ms(median(t.read))}, layout ${ms(median(t.layout))}, plan ${ms(median(t.plan))}), target 5 s; `
      + `column change ${ms(median(t.change))}, target 1 s; counts ${JSON.stringify(counts)}`);
  }
}

const hostile = process.env.HOSTILE === '0' ? [] : [
  ['far column (ZZZZZZ)', () => sheetPackage('<worksheet><sheetData><row r="1"><c r="ZZZZZZ1"><v>1</v></c></row></sheetData></worksheet>')],
  ['20,000 unclosed <c>', () => sheetPackage('<worksheet><sheetData><row r="1">' + '<c r="A1">'.repeat(20000))],
  ['20,000 unclosed <row>', () => sheetPackage('<worksheet><sheetData>' + '<row><c r="A1" t="inlineStr"><is><t>x'.repeat(20000))],
  ['50 MB cell', () => sheetPackage('<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>' + 'ب'.repeat(25 * 1024 * 1024) + '</t></is></c></row></sheetData></worksheet>')],
  ['300 MB zip bomb', () => bombWorkbook(300 * 1024 * 1024)],
];
for (const [what, make] of hostile) {
  const file = await make();
  const [t, outcome] = await timed(() => readSpreadsheet(file).then((wb) => `read, ${wb.sheets[0].rows.length} rows, ${wb.sheets[0].cuts.length} cut`, (e) => `refused (${e.code})`));
  console.log(`${what.padEnd(22)} ${(file.length / 1024).toFixed(1).padStart(9)} KB  ${ms(t).padStart(10)}  ${outcome}`);
}
