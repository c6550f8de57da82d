// Publishing the visible list: the Excel workbook, the catalogue file, the
// print window and the export package.

import JSZip from 'jszip';
import { products, filtered } from './store.js';
import { AVAILABLE } from './product.js';
import { appSettings } from './settings.js';
import { categories } from './storage.js';
import { catalogHtml } from './catalog-markup.js';
import { XLSX_NAME, makeWorkbook } from './workbook-write.js';
import { packageBackupText } from './backup-file.js';
import { downloadBlob } from './download.js';
import { withPictures } from './pictures.js';

const PACKAGE_GUIDE_TEXT = 'فایل catalog را با Chrome یا Edge باز کنید. جست‌وجو و لینک‌ها داخل کاتالوگ فعال هستند. برای چاپ PDF، داخل کاتالوگ دکمه چاپ را بزنید و Save as PDF را انتخاب کنید.';

// The products the list shows, in its order; the output tick box narrows
// them to available ones. Read at the moment an output is made.
function outProducts() {
  const onlyAvailable = document.getElementById('onlyAvailableOutput');
  const list = filtered.slice();
  return onlyAvailable && onlyAvailable.checked ? list.filter((p) => p.status === AVAILABLE) : list;
}

function adText() {
  const adBox = document.getElementById('adText');
  return adBox ? adBox.value : '';
}

// The catalogue of what the list shows now; the pictures stored apart are
// read first.
async function catalogNow(interactive) {
  const settings = appSettings;
  const ad = adText();
  const list = await withPictures(outProducts());
  return catalogHtml({ products: list, settings, adText: ad, interactive });
}

export function exportXlsx() {
  downloadBlob(makeWorkbook(filtered), XLSX_NAME);
}

function catalogFileName() {
  return 'catalog-' + appSettings.listNumber + '.html';
}

export async function exportInteractiveHtml() {
  const name = catalogFileName();
  downloadBlob(await catalogNow(true), name, 'text/html;charset=utf-8');
}

// Written into the window as a real document (not an object URL) so that a
// PDF saved from the print dialog keeps the product links live. The window
// opens once the catalogue is ready: the press still counts as the user's
// for a few seconds, and a window never left blank needs no waiting.
export async function preparePrint() {
  const html = await catalogNow(false);
  const win = window.open('about:blank', '_blank');
  if (!win) {
    alert('Pop-up مرورگر را فعال کنید.');
    return;
  }
  win.document.write(html);
  win.document.close();
  win.focus();
}

// Packages still being compressed; the button shows it is busy while any is,
// yet stays usable: each press builds its own package.
let packagesInProgress = 0;

function markPackageBusy(delta) {
  packagesInProgress += delta;
  const button = document.getElementById('exportPackage');
  if (!button) return;
  const busy = packagesInProgress > 0;
  button.classList.toggle('busy', busy);
  button.setAttribute('aria-busy', String(busy));
}

export async function exportAllPackage() {
  // Everything the package shows is taken now, before compression starts.
  // Its backup carries every product, not only the visible ones, and the
  // settings and ad text as they are now.
  const zip = new JSZip();
  const listNumber = appSettings.listNumber;
  const settings = appSettings;
  const ad = adText();
  const cats = categories();
  const shown = outProducts();
  const all = products;
  markPackageBusy(1);
  try {
    // The pictures stored apart, read once for both the catalogue and the backup.
    const whole = await withPictures(all);
    const wholeOf = new Map(all.map((p, i) => [p, whole[i]]));
    const shownWhole = await withPictures(shown.map((p) => wholeOf.get(p) || p));
    zip.file('catalog-' + listNumber + '.html', catalogHtml({ products: shownWhole, settings, adText: ad, interactive: true }));
    zip.file('backup.json', packageBackupText({ settings, categories: cats, products: whole, adText: ad }));
    zip.file('راهنما.txt', PACKAGE_GUIDE_TEXT);
    const blob = await zip.generateAsync({ type: 'blob', compression: 'DEFLATE' });
    downloadBlob(blob, 'tovrelin-package-' + listNumber + '.zip', 'application/zip');
  } finally {
    markPackageBusy(-1);
  }
}

export function wirePublish() {
  document.getElementById('exportExcel').addEventListener('click', exportXlsx);
  document.getElementById('exportCatalog').addEventListener('click', exportInteractiveHtml);
  document.getElementById('printCatalog').addEventListener('click', preparePrint);
  document.getElementById('exportPackage').addEventListener('click', exportAllPackage);
}
