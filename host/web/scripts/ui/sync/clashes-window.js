// The window «ناهمخوانی‌ها»: each clash with both values, the PCs and the
// times, the value kept marked; «انتخاب این مقدار» makes the other one the
// value (a new change), and a product removed on one PC and changed on
// another can be brought back.

import { openDialog, closeDialog, dialogIsOpen } from '../app/dialogs.js';
import { clashes, pickClashSide } from '../../data/sync-clashes.js';
import { products } from '../../data/store.js';
import { thisDevice, deviceName } from '../../data/device.js';
import { syncStatus } from '../../data/sync-run.js';
import { esc, fmt } from '../../core/text/format.js';
import { SHOP_KEYS } from '../../core/history/change-set.js';
import { fieldLabel } from '../../core/product/product-record.js';
import { stampTime } from '../../core/history/hlc.js';
import { isPictureFile } from '../../data/sync-pictures.js';
import { errorText } from '../../core/text/error-text.js';

function pcName(device) {
  if (device === thisDevice().id) return deviceName() + ' (این رایانه)';
  const known = syncStatus().devices[device];
  return known && known.name ? known.name : 'رایانه دیگر';
}

function valueText(side, money) {
  if (side.removed) return 'کالا حذف شد';
  const v = side.value;
  if (v === null || v === undefined || v === '') return '—';
  if (isPictureFile(v) || (typeof v === 'string' && v.startsWith('data:'))) return 'عکس';
  if (typeof v === 'number') return money(v);
  return String(v).length > 120 ? String(v).slice(0, 120) + '…' : String(v);
}

function subject(c) {
  if (c.key === SHOP_KEYS.settings) return 'تنظیمات فروشگاه: ' + c.field;
  if (c.key === SHOP_KEYS.adText) return 'متن تبلیغات';
  const p = products.find((x) => x.key === c.key);
  return (p ? '«' + String(p.name || '') + '»' : 'کالای حذف‌شده') + ' — ' + fieldLabel(c.field);
}

// A product removed on one PC and changed on another stays removed on
// both whichever change came later: the changed side brings it back.
function gone(c) {
  return !c.key.startsWith('$') && c.sides.some((s) => s.removed) && !products.some((p) => p.key === c.key);
}

function clashMarkup(c, i, money) {
  const removed = gone(c);
  const sides = c.sides.map((s, n) => {
    const when = new Date(stampTime(s.at)).toLocaleString('fa-IR');
    const kept = n === 1 && !removed;
    const label = removed ? 'بازگرداندن کالا با این مقدار' : 'انتخاب این مقدار';
    const pick = !kept && !c.settled && !s.removed
      ? ` <button type="button" class="btn small light" data-clash="${i}" data-side="${n}" aria-label="${esc(label + ': ' + subject(c))}">${label}</button>`
      : '';
    return `<div class="${kept ? 'kept' : ''}">${esc(pcName(s.device))}، ${esc(when)}: ${esc(valueText(s, money))}${kept ? ' (مقدار کنونی)' : ''}${pick}</div>`;
  }).join('');
  return `<li><div>${esc(subject(c))}${c.settled ? ' — انتخاب شد' : ''}</div>${sides}</li>`;
}

export function createClashesWindow(root, { money, tell }) {
  const el = (id) => root.querySelector('#' + id);
  let shown = [];

  function draw() {
    shown = clashes();
    el('clashesSummary').textContent = shown.length ? fmt(shown.length) + ' ناهمخوانی' : 'ناهمخوانی‌ای پیدا نشده است.';
    el('clashList').innerHTML = shown.map((c, i) => clashMarkup(c, i, money)).join('');
  }

  el('clashList').addEventListener('click', async (ev) => {
    const button = ev.target.closest('button[data-clash]');
    if (!button) return;
    try {
      await pickClashSide(shown[Number(button.dataset.clash)].id, Number(button.dataset.side));
    } catch (e) {
      tell('خطا در انتخاب مقدار: ' + errorText(e));
    }
    draw();
  });
  el('closeClashes').addEventListener('click', () => closeDialog('clashesModal'));

  return {
    open() {
      draw();
      openDialog('clashesModal', { focus: 'closeClashes', onEscape: () => closeDialog('clashesModal') });
    },
    update() {
      if (dialogIsOpen(el('clashesModal'))) draw();
    },
  };
}
