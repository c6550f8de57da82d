// Publishing the visible list: the Excel workbook, the catalogue file, the
// print window and the export package.

import JSZip from 'jszip';
import { products, filtered } from './store.js';
import { appSettings } from './settings.js';
import { categories } from './storage.js';
import { catalogHtml } from './catalog-markup.js';
import { XLSX_NAME, XLSX_CELL_LIMIT, makeWorkbook } from './workbook-write.js';
import { persianNumber } from './persian-digits.js';
import { packageBackupPieces } from './package-backup-pieces.js';
import { fmt } from './format.js';
import { fileSizeText } from './file-size-text.js';
import { pictureCharacters, packageEntryCompression } from './package-compression.js';
import { downloadBlob } from './download.js';
import { outProducts } from './output-scope.js';
import { outputPictures } from './catalog-pictures.js';
import { withPictures } from './pictures.js';
import { showOutputStatus } from './output-status.js';

const PACKAGE_GUIDE_TEXT = 'فایل catalog را با Chrome یا Edge باز کنید. جست‌وجو و لینک‌ها داخل کاتالوگ فعال هستند. برای چاپ PDF، داخل کاتالوگ دکمه چاپ را بزنید و Save as PDF را انتخاب کنید.';

function adText() {
  const adBox = document.getElementById('adText');
  return adBox ? adBox.value : '';
}

// The products as they are now: later edits (made while pictures are being
// prepared, say) do not reach an output already under way.
function productsNow(list) {
  return list.map((p) => ({ ...p }));
}

// Products, settings and ad text are taken at the call; the pictures scaled
// for the output (at once when they were made before) complete it.
async function catalogNow(interactive) {
  const taken = { products: productsNow(outProducts()), settings: appSettings, adText: adText(), interactive };
  const percent = (done, total) => Math.floor((done / total) * 100);
  let shown = -1;
  taken.pictures = await outputPictures(taken.products, (done, total) => {
    if (percent(done, total) === shown) return;
    shown = percent(done, total);
    showOutputStatus(`آماده‌سازی عکس‌ها: ${fmt(done)} از ${fmt(total)}`);
  });
  return catalogHtml(taken);
}

export function exportXlsx() {
  const stats = { cut: 0 };
  downloadBlob(makeWorkbook(filtered, stats), XLSX_NAME);
  if (stats.cut) {
    alert('فایل Excel ساخته شد، اما متن ' + persianNumber(stats.cut) + ' خانه بیش از '
      + persianNumber(XLSX_CELL_LIMIT) + ' نویسه (بیشترین اندازه یک خانه در Excel) بود و در همین اندازه کوتاه شد.');
  }
}

function catalogFileName() {
  return 'catalog-' + appSettings.listNumber + '.html';
}

export async function exportInteractiveHtml() {
  const name = catalogFileName();
  const file = new Blob([await catalogNow(true)], { type: 'text/html;charset=utf-8' });
  downloadBlob(file, name);
  showOutputStatus(`فایل ${name} ساخته شد: ${fileSizeText(file.size)}`);
}

// Written into the window as a real document (not an object URL) so that a
// PDF saved from the print dialog keeps the product links live.
// The window is opened at the press (a pop-up opened later would be blocked)
// and filled once the pictures are ready.
export async function preparePrint() {
  const win = window.open('about:blank', '_blank');
  if (!win) {
    alert('Pop-up مرورگر را فعال کنید.');
    return;
  }
  const html = await catalogNow(false);
  showOutputStatus('');
  if (win.closed) return;
  win.document.write(html);
  win.document.close();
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

// A moment for the page between long steps: it answers meanwhile.
function breathe() {
  return new Promise((resolve) => setTimeout(resolve));
}

const PACKAGE_PIECE_BYTES = 4 << 20;

// A package entry from its text in pieces: encoded as UTF-8 straight into
// one buffer (the compressor reads it as it is; a blob would be copied out
// to the browser and read back), with a breath every few megabytes, never
// one text of the whole; and the compression its content calls for.
async function packageEntry(pieceSource) {
  const pieces = [...pieceSource];
  let total = 0;
  for (const piece of pieces) total += piece.length;
  const encoder = new TextEncoder();
  // Pictures, most of the text, take a byte a character; room grows for the rest.
  let bytes = new Uint8Array(total + (total >> 4) + 1024);
  let used = 0;
  let sinceBreath = 0;
  let pictures = 0;
  for (const piece of pieces) {
    pictures += pictureCharacters(piece);
    for (let at = 0; at < piece.length;) {
      const { read, written } = encoder.encodeInto(at ? piece.slice(at) : piece, bytes.subarray(used));
      at += read;
      used += written;
      if (at < piece.length) {
        const larger = new Uint8Array(Math.max(bytes.length * 1.5, used + 3 * (piece.length - at)));
        larger.set(bytes.subarray(0, used));
        bytes = larger;
      }
    }
    sinceBreath += piece.length;
    if (sinceBreath >= PACKAGE_PIECE_BYTES) {
      sinceBreath = 0;
      await breathe();
    }
  }
  return { data: bytes.subarray(0, used), compression: packageEntryCompression(pictures, total) };
}

// The archive, gathered as it streams out in blobs of a few megabytes (one
// copy of the whole at the end would hold the page); `onPercent` follows it.
function packageArchive(zip, onPercent) {
  return new Promise((resolve, reject) => {
    const blobs = [];
    let batch = [];
    let batchSize = 0;
    // Streamed entries report their progress as they go, not only when each ends.
    zip.generateInternalStream({ type: 'uint8array', streamFiles: true })
      .on('data', (chunk, meta) => {
        batch.push(chunk);
        batchSize += chunk.length;
        if (batchSize >= PACKAGE_PIECE_BYTES) {
          blobs.push(new Blob(batch));
          batch = [];
          batchSize = 0;
        }
        onPercent(meta.percent);
      })
      .on('error', reject)
      .on('end', () => {
        blobs.push(new Blob(batch));
        resolve(new Blob(blobs, { type: 'application/zip' }));
      })
      .resume();
  });
}

export async function exportAllPackage() {
  // Everything the package shows is taken now, before compression starts.
  // Its backup carries every product, not only the visible ones, and the
  // settings and ad text as they are now.
  const pack = {};
  packagesInProgress.set(pack, 0);
  markPackageBusy();
  showPackageProgress();
  let outcome;
  try {
    const listNumber = appSettings.listNumber;
    const backup = { settings: appSettings, categories: categories(), adText: adText() };
    // The pictures stored apart are read at once, in one transaction.
    const wholeProducts = withPictures(productsNow(products));
    const catalogue = catalogNow(true);
    const zip = new JSZip();
    const add = (name, { data, compression }) => zip.file(name, data, { compression });
    add('catalog-' + listNumber + '.html', await packageEntry([await catalogue]));
    add('backup.json', await packageEntry(packageBackupPieces({ ...backup, products: await wholeProducts })));
    add('راهنما.txt', await packageEntry([PACKAGE_GUIDE_TEXT]));
    showPackageProgress();
    const blob = await packageArchive(zip, (percent) => {
      if (Math.floor(percent) === packagesInProgress.get(pack)) return;
      packagesInProgress.set(pack, Math.floor(percent));
      showPackageProgress();
    });
    const name = 'tovrelin-package-' + listNumber + '.zip';
    downloadBlob(blob, name, 'application/zip');
    outcome = `فایل ${name} ساخته شد: ${fileSizeText(blob.size)}`;
  } catch (e) {
    outcome = 'ساخت بسته خروجی انجام نشد: ' + (e && e.message);
    throw e;
  } finally {
    packagesInProgress.delete(pack);
    markPackageBusy();
    showOutputStatus(outcome);
  }
}

export function wirePublish() {
  document.getElementById('exportExcel').addEventListener('click', exportXlsx);
  document.getElementById('exportCatalog').addEventListener('click', exportInteractiveHtml);
  document.getElementById('printCatalog').addEventListener('click', preparePrint);
  document.getElementById('exportPackage').addEventListener('click', exportAllPackage);
}
