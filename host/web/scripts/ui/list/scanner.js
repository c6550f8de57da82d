// A USB barcode scanner types its code as keys, fast, and ends with Enter.
// Keys each within SCAN_GAP ms of the last, ended by Enter, are taken as a
// scanned code when they land in the search box or where no field has the
// focus: the one product with that SKU opens in the editor; several are
// shown in the list; none gives a notice with "+ محصول جدید". Typing by
// hand is slower than this, and goes on as before.

import { products } from '../../data/store.js';
import { productsWithCode } from '../../core/text/scan-code.js';
import { persianKeysAsLatin } from '../../core/text/keyboard-layout.js';
import { toAsciiDigits } from '../../core/text/text-fold.js';
import { fmt } from '../../core/text/format.js';
import { showNotice, hideNotice } from '../app/notices.js';

const SCAN_GAP = 50;
const SCAN_MIN_LENGTH = 4;
const NOTICE = 'scan';

let burst = null; // { code, last, target, before }

const searchBox = () => document.getElementById('q');

function isField(node) {
  if (!node || node === document.body || node === document.documentElement) return false;
  return node.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(node.tagName);
}

// The search box, or the page with no field focused and no window open.
function scanTarget(ev) {
  if (ev.target === searchBox()) return ev.target;
  if (isField(ev.target) || isField(document.activeElement)) return null;
  return document.querySelector('.modal.show') ? null : document.body;
}

// The code as the scanner meant it: Persian-layout letters back to Latin.
function codeAsMeant(code) {
  return /[\u0600-\u06FF]/.test(code.replace(/[\u06F0-\u06F9]/g, '')) ? persianKeysAsLatin(code) : toAsciiDigits(code);
}

function showScanned(code, { edit, openNew }) {
  hideNotice(NOTICE);
  const found = productsWithCode(products, code);
  const meant = codeAsMeant(code);
  if (found.length === 1) {
    edit(found[0].id);
    return;
  }
  const box = searchBox();
  if (found.length > 1) {
    box.value = String(found[0].sku).trim();
    box.dispatchEvent(new Event('input', { bubbles: true }));
    showNotice(NOTICE, `${fmt(found.length)} کالا کد «${meant}» را دارند`, [{ label: 'بستن', run: () => hideNotice(NOTICE) }]);
    return;
  }
  showNotice(NOTICE, `کالایی با کد «${meant}» پیدا نشد`, [
    { label: '+ محصول جدید', run: () => { hideNotice(NOTICE); openNew({ sku: meant }); } },
    { label: 'بستن', run: () => hideNotice(NOTICE) },
  ]);
}

function onKey(ev, commands) {
  if (ev.ctrlKey || ev.altKey || ev.metaKey) { burst = null; return; }
  if (ev.key === 'Shift' || ev.key === 'CapsLock') return;
  const now = ev.timeStamp;
  const target = scanTarget(ev);
  if (ev.key === 'Enter') {
    const scanned = burst && target === burst.target && now - burst.last <= SCAN_GAP && burst.code.length >= SCAN_MIN_LENGTH;
    const taken = burst;
    burst = null;
    if (!scanned) return;
    ev.preventDefault();
    ev.stopPropagation();
    // The keys went into the search box too: it is put back as it was.
    if (target === searchBox() && searchBox().value !== taken.before) {
      searchBox().value = taken.before;
      searchBox().dispatchEvent(new Event('input', { bubbles: true }));
    }
    showScanned(taken.code, commands);
    return;
  }
  if (ev.key.length !== 1 || !target) { burst = null; return; }
  if (burst && burst.target === target && now - burst.last <= SCAN_GAP) {
    burst.code += ev.key;
    burst.last = now;
  } else {
    burst = { code: ev.key, last: now, target, before: target === searchBox() ? searchBox().value : null };
  }
}

// `edit(id)` opens a product in the editor; `openNew({ sku })` a new one.
export function wireScanner(commands) {
  document.addEventListener('keydown', (ev) => onKey(ev, commands), true);
}
