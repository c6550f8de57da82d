// «خروجی ووکامرس» and «خروجی ترب»: one window, in the feed's own mode,
// for the products the outputs carry; the file is made on «ساخت فایل».

import { openDialog, closeDialog } from '../app/dialogs.js';
import { closeOnBackdrop } from '../app/chrome.js';
import { appSettings } from '../../data/settings.js';
import { withPictures } from '../../data/pictures.js';
import { outProducts } from './output-scope.js';
import { downloadBlob } from '../app/download.js';
import { showOutputStatus } from './output-status.js';
import { makeZip } from '../../core/outputs/zip.js';
import { wooCommerceCsv } from '../../core/outputs/woocommerce-csv.js';
import { torobFeed } from '../../core/outputs/torob-feed.js';
import { picturesBase, pictureFileName } from '../../core/outputs/feed-common.js';
import {
  WOOCOMMERCE, TOROB, feedFileName, wooCommerceEntries, torobEntries, feedNoteText, torobLeftText,
} from '../../core/outputs/feed-files.js';
import { dataUrlBytes } from '../../core/product/picture-field.js';
import { isToman, TOMAN, RIAL } from '../../core/product/money.js';
import { fmt } from '../../core/text/format.js';
import { fileSizeText } from '../../core/text/file-size-text.js';
import { errorText } from '../../core/text/error-text.js';

const FEED_MODAL = 'feedModal';
const byId = (id) => document.getElementById(id);
const TITLES = { [WOOCOMMERCE]: 'خروجی ووکامرس', [TOROB]: 'خروجی ترب' };

let kind = WOOCOMMERCE;

function noteNow() {
  const list = outProducts();
  const base = picturesBase(byId('feedPictures').value);
  const left = kind === TOROB ? torobFeed(list).left : [];
  const withoutSku = list.filter((p) => String(p.sku == null ? '' : p.sku).trim() === '').length;
  byId('feedScope').textContent = fmt(list.length) + ' کالای فهرست (همان کالاهای خروجی‌های دیگر).';
  byId('feedNote').textContent = feedNoteText(kind, { count: list.length, left, withoutSku, base });
}

function openFeedWindow(which) {
  kind = which;
  byId('feedTitle').textContent = TITLES[kind];
  byId('feedUnitField').hidden = kind === TOROB;
  byId('feedUnit').value = isToman(appSettings.currency) ? TOMAN : RIAL;
  noteNow();
  openDialog(FEED_MODAL, { focus: kind === TOROB ? 'feedPictures' : 'feedUnit', onEscape: closeFeedWindow });
}

function closeFeedWindow() {
  closeDialog(FEED_MODAL);
}

// list: with its pictures read (a picture's file name needs its type).
function makeWooCommerce(list, base, now) {
  const csv = wooCommerceCsv(list, { currency: byId('feedUnit').value, base });
  const pictured = base ? [] : list.filter((p) => pictureFileName(p));
  if (!pictured.length) return { blob: new Blob([csv], { type: 'text/csv;charset=utf-8' }), name: feedFileName(WOOCOMMERCE, now, false) };
  const entries = wooCommerceEntries(csv, pictured, (p) => {
    const read = dataUrlBytes(String(p.imageData));
    return read ? read.bytes : null;
  });
  return { blob: makeZip(entries, { date: now }), name: feedFileName(WOOCOMMERCE, now, true) };
}

function makeTorob(list, base, now) {
  const { pages, left } = torobFeed(list, { base, now });
  const note = torobLeftText(left);
  if (pages.length === 1) {
    return { blob: new Blob([JSON.stringify(pages[0], null, 2)], { type: 'application/json' }), name: feedFileName(TOROB, now, false), note };
  }
  return { blob: makeZip(torobEntries(pages), { date: now }), name: feedFileName(TOROB, now, true), note };
}

async function makeFeed() {
  const shown = outProducts().map((p) => ({ ...p }));
  const base = picturesBase(byId('feedPictures').value);
  const now = new Date();
  closeFeedWindow();
  try {
    // The pictures stored apart are read at once, in one transaction.
    const list = kind === WOOCOMMERCE || base ? await withPictures(shown) : shown;
    const made = kind === TOROB ? makeTorob(list, base, now) : makeWooCommerce(list, base, now);
    downloadBlob(made.blob, made.name);
    showOutputStatus(`فایل ${made.name} ساخته شد: ${fileSizeText(made.blob.size)}` + (made.note ? ' ' + made.note : ''));
  } catch (e) {
    showOutputStatus('فایل ' + TITLES[kind] + ' ساخته نشد: ' + errorText(e));
  }
}

export function wireFeedWindow() {
  byId('exportWooCommerce').addEventListener('click', () => openFeedWindow(WOOCOMMERCE));
  byId('exportTorob').addEventListener('click', () => openFeedWindow(TOROB));
  byId('feedPictures').addEventListener('input', noteNow);
  byId('feedMake').addEventListener('click', makeFeed);
  byId('feedCancel').addEventListener('click', closeFeedWindow);
  closeOnBackdrop(FEED_MODAL, closeFeedWindow);
}
