// Shared steps of the label and scanner tests: the labels window, its print
// window, and reading barcodes back from a rendering with ZBar.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const MM = 96 / 25.4; // CSS px in a millimetre

async function openLabelsWindow(page, from = '.subtoolbar') {
  await page.locator(from).getByRole('button', { name: 'برچسب قیمت', exact: true }).click();
  await page.waitForSelector('#labelsModal.show');
}

async function openLabelsPrint(page) {
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.getByRole('button', { name: 'چاپ برچسب‌ها' }).click()]);
  await popup.waitForLoadState();
  return popup;
}

// Every symbol ZBar finds on the print window's pages, printed to PDF at
// the @page size and rendered at 300 dpi: ['EAN-13:400…', 'CODE-128:ab-12', …].
// `keep` names a folder to leave the PDF and its first page's picture in.
async function decodedSymbols(popup, keep) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'labels-'));
  const pdf = path.join(dir, 'labels.pdf');
  await popup.emulateMedia({ media: 'print' });
  await popup.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
  execFileSync('pdftoppm', ['-r', '300', '-gray', '-png', pdf, path.join(dir, 'page')]);
  const pages = fs.readdirSync(dir).filter((f) => f.endsWith('.png')).sort().map((f) => path.join(dir, f));
  let out = '';
  try {
    out = execFileSync('zbarimg', ['-q', ...pages], { encoding: 'utf8' });
  } catch (e) {
    out = e.stdout || ''; // zbarimg exits 4 when a page holds no symbol
  }
  if (keep) {
    fs.mkdirSync(keep, { recursive: true });
    fs.copyFileSync(pdf, path.join(keep, 'labels.pdf'));
    fs.copyFileSync(pages[0], path.join(keep, 'labels-page-1.png'));
  }
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true, force: true });
  return { symbols: out.split('\n').filter(Boolean), pageCount: pages.length, pdfInfo: info };
}

// Each label of the print window as laid out: its product's id, the parts it
// shows (store, name, category, meta, old, price, barcode, qr) and the parts
// not wholly inside what clips them (the label's inside, or the text block
// for the text lines) or running into the part below them.
function laidOutLabels(popup) {
  return popup.$$eval('.price-label', (labels) => labels.map((label) => {
    const PARTS = ['store', 'name', 'category', 'meta', 'old', 'price', 'barcode', 'qr'];
    const pad = parseFloat(getComputedStyle(label).paddingTop);
    const box = label.getBoundingClientRect();
    const inner = { left: box.left + pad, right: box.right - pad, top: box.top + pad, bottom: box.bottom - pad };
    const within = (r, c) => r.left >= c.left - 0.5 && r.right <= c.right + 0.5 && r.top >= c.top - 0.5 && r.bottom <= c.bottom + 0.5;
    const shown = {};
    const wrong = [];
    for (const part of PARTS) {
      const el = label.querySelector('.label-' + part);
      if (!el) continue;
      shown[part] = el.textContent;
      const r = el.getBoundingClientRect();
      const text = el.closest('.label-text');
      if (!within(r, inner) || (text && !within(r, text.getBoundingClientRect())) || r.height <= 0) wrong.push(part);
    }
    const blocks = [...label.children].map((el) => el.getBoundingClientRect());
    for (let i = 1; i < blocks.length; i++) if (blocks[i].top < blocks[i - 1].bottom - 0.5) wrong.push(`block ${i} overlaps`);
    return { id: Number(label.dataset.id), shown, wrong };
  }));
}

// axe-core's serious and critical WCAG 2.2 A/AA violations inside the labels window.
async function axeIssuesInWindow(page) {
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  return page.evaluate(async () => {
    const tags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
    const result = await window.axe.run('#labelsModal', { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}) on ${v.nodes.map((n) => n.target.join(' ')).slice(0, 4).join(', ')}`);
  });
}

module.exports = { MM, openLabelsWindow, openLabelsPrint, decodedSymbols, laidOutLabels, axeIssuesInWindow };
