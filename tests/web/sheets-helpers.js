'use strict';

// Shared by the workbook and backup tests: a page opened on data its own
// code stored, answering dialogs, catching downloads, and building workbooks
// in node.

const ExcelJS = require('exceljs');
const JSZip = require('jszip');
const { seedThroughPage } = require('./data-helpers');

// Records every dialog; confirms take the queued answers (yes when none left).
function watchDialogs(page) {
  const seen = [];
  const answers = [];
  page.on('dialog', async (d) => {
    seen.push(d.message());
    const yes = d.type() !== 'confirm' || (answers.length ? answers.shift() : true);
    if (yes) await d.accept();
    else await d.dismiss();
  });
  return {
    seen,
    answer(...a) {
      answers.push(...a);
    },
    // Resolves with the messages seen so far once one of them matches.
    async until(pattern, timeout = 15000) {
      const end = Date.now() + timeout;
      while (!seen.some((m) => pattern.test(m))) {
        if (Date.now() > end) throw new Error(`no dialog matching ${pattern}; saw ${JSON.stringify(seen)}`);
        await new Promise((r) => setTimeout(r, 20));
      }
      return seen.splice(0);
    },
  };
}

// A fresh page whose dialogs are recorded from the start (opened.dialogs),
// started on `stored` ({ products, categories, settings, adText, local })
// written through the page's own saveAll.
async function openWith(env, stored) {
  const opened = await env.open();
  opened.dialogs = watchDialogs(opened.page);
  if (stored) await seedThroughPage(opened.page, stored);
  return opened;
}

// The Excel button and its window's answer: the catalogue's prices, or
// (prices 'all') all five.
async function exportWorkbookAs(page, prices = 'mode') {
  const [download] = await Promise.all([page.waitForEvent('download'), (async () => {
    await page.getByRole('button', { name: 'خروجی Excel', exact: true }).click();
    await page.check(prices === 'all' ? '#workbookPricesAll' : '#workbookPricesMode');
    await page.getByRole('button', { name: 'ساخت فایل Excel', exact: true }).click();
  })()]);
  const stream = await download.createReadStream();
  const chunks = [];
  for await (const chunk of stream) chunks.push(chunk);
  return { name: download.suggestedFilename(), buf: Buffer.concat(chunks) };
}

// Clicks the toolbar button with that text; resolves with the download's name and bytes.
// buttonText: a button, or buttons clicked one after another (a window's
// answer after the button that opened it).
async function downloadFrom(page, buttonText) {
  const clicks = async () => {
    for (const name of [].concat(buttonText)) await page.getByRole('button', { name, exact: true }).click();
  };
  const [download] = await Promise.all([page.waitForEvent('download'), clicks()]);
  const stream = await download.createReadStream();
  const chunks = [];
  for await (const chunk of stream) chunks.push(chunk);
  return { name: download.suggestedFilename(), buf: Buffer.concat(chunks) };
}

function chooseFile(page, inputId, name, buffer, mimeType = 'application/octet-stream') {
  return page.setInputFiles('#' + inputId, { name, mimeType, buffer });
}

// An import as a person makes it: the file chosen, then "ورود کالاها" in
// the preview window that opens.
async function importThroughPreview(page, name, buffer) {
  await chooseFile(page, 'excelInput', name, buffer);
  await page.getByRole('button', { name: 'ورود کالاها', exact: true }).click();
}

const colLetter = (c) => (c < 26 ? '' : String.fromCharCode(64 + Math.floor(c / 26))) + String.fromCharCode(65 + (c % 26));
const xmlText = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// sheetData for rows of values: text as inline strings, numbers as numbers,
// undefined for no cell, { xml } for a cell written by hand.
function sheetXml(rows) {
  const body = rows.map((row, i) => {
    const r = i + 1;
    const cells = row.map((v, c) => {
      if (v === undefined) return '';
      if (v && v.xml !== undefined) return v.xml;
      const ref = colLetter(c) + r;
      if (typeof v === 'number') return `<c r="${ref}"><v>${v}</v></c>`;
      return `<c r="${ref}" t="inlineStr"><is><t>${xmlText(v)}</t></is></c>`;
    }).join('');
    return `<row r="${r}">${cells}</row>`;
  }).join('');
  return '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    + `<sheetData>${body}</sheetData></worksheet>`;
}

const WORKBOOK_ONE_SHEET = '<?xml version="1.0" encoding="UTF-8"?>'
  + '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
  + 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
  + '<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>';
const WORKBOOK_RELS_ONE_SHEET = '<?xml version="1.0" encoding="UTF-8"?>'
  + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
  + '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
  + '</Relationships>';

// A workbook zipped by JSZip from hand-made parts; `rows` fills sheet1 and
// `parts` adds or replaces parts by path.
async function handMadeXlsx(rows, parts = {}) {
  const zip = new JSZip();
  zip.file('xl/workbook.xml', WORKBOOK_ONE_SHEET);
  zip.file('xl/_rels/workbook.xml.rels', WORKBOOK_RELS_ONE_SHEET);
  if (rows) zip.file('xl/worksheets/sheet1.xml', sheetXml(rows));
  for (const [path, text] of Object.entries(parts)) zip.file(path, text);
  return zip.generateAsync({ type: 'nodebuffer' });
}

// A workbook written by ExcelJS (shared strings) from rows of values.
async function excelJsXlsx(rows) {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet('Sheet1');
  for (const row of rows) ws.addRow(row);
  return Buffer.from(await wb.xlsx.writeBuffer());
}

module.exports = {
  exportWorkbookAs,
  openWith, watchDialogs, downloadFrom, chooseFile, importThroughPreview, sheetXml, handMadeXlsx, excelJsXlsx,
};
