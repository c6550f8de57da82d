// Publishing the visible list: the Excel workbook, the catalogue file, the
// print window and the export package.

import { products, filtered } from '../../data/store.js';
import { appSettings } from '../../data/settings.js';
import { categories } from '../../data/categories.js';
import { catalogHtml, catalogPieces } from '../../core/outputs/catalog-markup.js';
import { XLSX_NAME, XLSX_CELL_LIMIT, makeWorkbook, workbookPriceFields } from '../../core/outputs/workbook-write.js';
import { wireWorkbookWindow } from './workbook-window.js';
import { sortByKnownTexts } from '../../data/text-ranks.js';
import { persianNumber } from '../../core/text/persian-digits.js';
import { packageBackupPieces } from '../../core/outputs/package-backup-pieces.js';
import { fmt } from '../../core/text/format.js';
import { fileSizeText } from '../../core/text/file-size-text.js';
import { packageArchive } from './package-archive.js';
import { downloadBlob } from '../app/download.js';
import { outProducts } from './output-scope.js';
import { outputPictures } from './catalog-pictures.js';
import { withPictures } from '../../data/pictures.js';
import { showOutputStatus } from './output-status.js';
import { errorText } from '../../core/text/error-text.js';
import { catalogFileName, packageFileName } from '../../core/outputs/output-names.js';
import { addPrintBar } from './print-bar.js';
import { adText } from '../../data/ad-text.js';
import { FOR_CUSTOMER, packageBackupData, packageGuideText } from '../../core/outputs/package-audience.js';
import { wirePackageWindow } from './package-window.js';
import { wireFeedWindow } from './feed-window.js';

// The products as they are now: later edits (made while pictures are being
// prepared, say) do not reach an output already under way.
function productsNow(list) {
  return list.map((p) => ({ ...p }));
}

// Products, settings and ad text are taken at the call; the pictures scaled
// for the output (at once when they were made before) complete it. Resolves
// with what catalogHtml and catalogPieces take.
async function catalogTaken(interactive) {
  const taken = { products: productsNow(outProducts()), settings: appSettings, adText: adText(), interactive };
  const percent = (done, total) => Math.floor((done / total) * 100);
  let shown = -1;
  taken.pictures = await outputPictures(taken.products, (done, total) => {
    if (percent(done, total) === shown) return;
    shown = percent(done, total);
    showOutputStatus(`آماده‌سازی عکس‌ها: ${fmt(done)} از ${fmt(total)}`);
  });
  return taken;
}

async function catalogNow(interactive) {
  return catalogHtml(await catalogTaken(interactive));
}

// prices: 'mode' (the catalogue's) or 'all' (workbook-window.js).
export async function exportXlsx(prices = 'mode') {
  const stats = { cut: 0 };
  const options = { currency: appSettings.currency, priceFields: workbookPriceFields(prices, appSettings.priceMode) };
  downloadBlob(await makeWorkbook(filtered, stats, sortByKnownTexts, options), XLSX_NAME);
  if (stats.cut) {
    alert('فایل Excel ساخته شد، اما متن ' + persianNumber(stats.cut) + ' خانه بیش از '
      + persianNumber(XLSX_CELL_LIMIT) + ' نویسه (بیشترین اندازه یک خانه در Excel) بود و در همین اندازه کوتاه شد.');
  }
}

export async function exportInteractiveHtml() {
  const name = catalogFileName(appSettings.listNumber);
  const file = new Blob([await catalogNow(true)], { type: 'text/html;charset=utf-8' });
  downloadBlob(file, name);
  showOutputStatus(`فایل ${name} ساخته شد: ${fileSizeText(file.size)}`);
}

// How long one piece of the print document may take to make, write and lay
// out (ms): the window shares the page's thread, so each piece is one short
// task.
const PRINT_PIECE_MS = 40;
// Rows written at once, at least and at most: the window's layout of the
// rows it has already (some ten milliseconds a thousand rows) comes with
// every write, so writes of too few would make many more of them.
const PRINT_ROWS_AT_LEAST = 40;
const PRINT_ROWS_AT_MOST = 400;

// Until the window has drawn what it has, or a moment at most where it
// draws nothing (a window out of sight).
function printWindowDrawn(win) {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 50);
    try {
      win.requestAnimationFrame(() => {
        clearTimeout(timer);
        setTimeout(resolve);
      });
    } catch (e) {
      // A window closed meanwhile.
    }
  });
}

// Writes the document's pieces into the window a few rows at a time, each
// time as many as fit in PRINT_PIECE_MS (told by the last time), and lays
// them out at once, so that the window's next drawing has only these to
// draw: never one write of the whole, which would hold the page while the
// window reads, lays out and draws every row at once. The pieces are cut
// between rows, so the document is the one a single write gives. Resolves
// with false when the window was closed meanwhile.
async function writeInPieces(win, pieces) {
  const doc = win.document;
  let perWrite = PRINT_ROWS_AT_LEAST;
  let batch = [];
  let start = performance.now();
  for (const piece of pieces) {
    batch.push(piece);
    if (batch.length < perWrite) continue;
    if (win.closed) return false;
    doc.write(batch.join(''));
    // Read, so laid out now (a forced layout), within this piece's time.
    if (doc.body) void doc.body.offsetHeight;
    const took = performance.now() - start;
    const fitting = Math.round(perWrite * PRINT_PIECE_MS / Math.max(took, 1));
    perWrite = Math.max(PRINT_ROWS_AT_LEAST, Math.min(perWrite * 2, PRINT_ROWS_AT_MOST, fitting));
    batch = [];
    await printWindowDrawn(win);
    start = performance.now();
  }
  if (win.closed) return false;
  doc.write(batch.join(''));
  doc.close();
  return true;
}

// Written into the window as a real document (not an object URL) so that a
// PDF saved from the print dialog keeps the product links live.
// The window is opened at the press (a pop-up opened later would be blocked)
// and filled once the pictures are ready, in pieces (see writeInPieces).
export async function preparePrint() {
  const win = window.open('about:blank', '_blank');
  if (!win) {
    alert('Pop-up مرورگر را فعال کنید.');
    return;
  }
  const taken = await catalogTaken(false);
  showOutputStatus('');
  if (win.closed) return;
  if (!(await writeInPieces(win, catalogPieces(taken)))) return;
  addPrintBar(win);
  win.focus();
}

// Packages still being made, each with its percent done; the button shows it
// is busy while any is, yet stays usable: each press builds its own package.
// The line beside it follows the one furthest behind.
const packagesInProgress = new Map(); // package -> percent

function markPackageBusy() {
  const button = document.getElementById('exportPackage');
  if (!button) return;
  const busy = packagesInProgress.size > 0;
  button.classList.toggle('busy', busy);
  button.setAttribute('aria-busy', String(busy));
}

function showPackageProgress() {
  if (packagesInProgress.size) showOutputStatus(`ساخت بسته خروجی: ${fmt(Math.min(...packagesInProgress.values()))}٪`);
}

// audience: FOR_CUSTOMER or FOR_SHOP (package-audience.js).
export async function exportAllPackage(audience) {
  // Everything the package shows is taken now, before compression starts.
  // For the shop its backup carries every product, not only the visible
  // ones, and the settings and ad text as they are now; for a customer only
  // what the catalogue shows.
  const pack = {};
  packagesInProgress.set(pack, 0);
  markPackageBusy();
  showPackageProgress();
  let outcome;
  try {
    const settings = appSettings;
    const listNumber = settings.listNumber;
    const shown = productsNow(outProducts());
    const whole = { settings, categories: categories(), adText: adText() };
    // The pictures stored apart are read at once, in one transaction.
    const backupProducts = withPictures(audience === FOR_CUSTOMER ? shown : productsNow(products));
    const catalogue = catalogNow(true);
    const archive = packageArchive((percent) => {
      if (Math.floor(percent) === packagesInProgress.get(pack)) return;
      packagesInProgress.set(pack, Math.floor(percent));
      showPackageProgress();
    });
    archive.add(catalogFileName(listNumber), [await catalogue]);
    const withProducts = { ...whole, products: await backupProducts };
    archive.add('backup.json', packageBackupPieces(audience === FOR_CUSTOMER
      ? packageBackupData(FOR_CUSTOMER, withProducts, withProducts.products) : withProducts));
    archive.add('راهنما.txt', [packageGuideText(audience, settings.priceMode)]);
    showPackageProgress();
    const blob = await archive.blob();
    const name = packageFileName(listNumber, audience === FOR_CUSTOMER);
    downloadBlob(blob, name, 'application/zip');
    outcome = `فایل ${name} ساخته شد: ${fileSizeText(blob.size)}`;
  } catch (e) {
    outcome = 'ساخت بسته خروجی انجام نشد: ' + errorText(e);
    throw e;
  } finally {
    packagesInProgress.delete(pack);
    markPackageBusy();
    showOutputStatus(outcome);
  }
}

export function wirePublish() {
  wireWorkbookWindow(exportXlsx);
  document.getElementById('exportCatalog').addEventListener('click', exportInteractiveHtml);
  document.getElementById('printCatalog').addEventListener('click', preparePrint);
  wirePackageWindow(exportAllPackage);
  wireFeedWindow();
}
