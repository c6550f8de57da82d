// The window «تاریخچه تغییرات»: the change sets newest first, a page at a
// time, filtered by product, kind of operation and date; each can be put
// back («بازگرداندن این تغییر»). Opened from the toolbar, and from the
// editor for its product.

import { openDialog, closeDialog, dialogIsOpen } from '../app/dialogs.js';
import { readChangeSets } from '../../data/change-log.js';
import { laterChangesOf, revertChangeSet } from '../../data/history-revert.js';
import { OPERATIONS } from '../../core/history/change-set.js';
import { formatStamp } from '../../core/history/hlc.js';
import { readSolarDate } from '../../core/text/solar-date.js';
import { fieldLabel } from '../../core/product/product-record.js';
import { foldText, foldForSearch, foldedIncludes, foldQuery } from '../../core/text/text-fold.js';
import { errorText } from '../../core/text/error-text.js';
import { fmt } from '../../core/text/format.js';
import { entryMarkup, entryTime } from './history-entry.js';

const PAGE = 100;

// A date field's day (Solar Hijri, local time) as the first stamp of it;
// null when empty, undefined when it is no date.
function dayStamp(value, dayAfter = false) {
  if (!String(value || '').trim()) return null;
  const day = readSolarDate(value);
  if (!day) return undefined;
  return formatStamp(new Date(day.year, day.month - 1, day.day + (dayAfter ? 1 : 0)).getTime(), 0, '');
}

// The product typed in the filter: the one whose name or SKU is the text,
// else the first whose name holds it.
function findProduct(list, text) {
  const folded = foldText(text);
  const exact = list.find((p) => foldText(p.name) === folded || foldText(p.sku) === folded);
  if (exact) return exact;
  const query = foldQuery(text);
  return list.find((p) => foldedIncludes(foldForSearch(p.name), query)) || null;
}

// Puts `set` back, asking first when a later change touched its fields.
// Resolves with whether it was put back.
async function revertEntry(set, { ask, tell }) {
  const op = OPERATIONS[set.op] || set.op;
  try {
    const later = await laterChangesOf(set);
    if (later.length) {
      const named = later.slice(0, 5).map(({ set: s, change }) => '«' + fieldLabel(change.field) + '» در ' + entryTime(s) + ' (' + (OPERATIONS[s.op] || s.op) + ')');
      if (!ask('این فیلدها پس از این تغییر دوباره تغییر کرده‌اند: ' + named.join('، ') + (later.length > 5 ? ' و ' + fmt(later.length - 5) + ' فیلد دیگر' : '') + '. باز هم به مقدار پیش از این تغییر برگردند؟')) return false;
    }
    const { skipped } = await revertChangeSet(set, op + ' ' + entryTime(set));
    if (skipped.length) tell('عکس در تاریخچه نگه داشته نمی‌شود؛ عکس ' + fmt(skipped.length) + ' کالا برنگشت. آن را از نسخه‌های ایمنی یا یک پشتیبان برگردانید.');
    return true;
  } catch (e) {
    tell('تغییر برنگشت: ' + errorText(e));
    return false;
  }
}

// The filter the window's fields ask for (see readChangeSets); a date that
// is no date is undefined.
function askedFilter(el, product) {
  return {
    key: product ? product.key : null,
    op: el('historyOp').value || null,
    since: dayStamp(el('historyFrom').value),
    until: dayStamp(el('historyTo').value, true),
  };
}

function wireControls(el, { productTyped, read, close, revert }) {
  el('historyOp').insertAdjacentHTML('beforeend', Object.entries(OPERATIONS).map(([op, words]) => `<option value="${op}">${words}</option>`).join(''));
  el('historyProduct').addEventListener('change', productTyped);
  for (const id of ['historyOp', 'historyFrom', 'historyTo']) el(id).addEventListener('change', () => read());
  el('historyMore').addEventListener('click', () => read(true));
  el('closeHistory').addEventListener('click', close);
  el('historyList').addEventListener('click', (ev) => {
    const button = ev.target.closest('button[data-revert]');
    if (button) revert(Number(button.dataset.revert));
  });
}

/**
 * deps: products() (the list now), money(rial) (an amount in the display
 * unit), ask(text) and tell(text) (the page's confirm and alert).
 */
export function createHistoryWindow(root, { products, money, ask, tell }) {
  const el = (id) => root.querySelector('#' + id);
  let shown = [];
  let product = null; // { key, name } the window is filtered to
  let exhausted = false;
  let reading = 0;

  const summary = (text) => { el('historySummary').textContent = text; };
  function draw() {
    const names = new Map(products().map((p) => [p.key, String(p.name == null ? '' : p.name)]));
    const nameOf = (key) => (names.has(key) ? names.get(key) : null);
    el('historyList').innerHTML = shown.map((set, i) => entryMarkup(set, i, { nameOf, money })).join('');
    el('historyMore').hidden = exhausted;
    const about = product ? 'کالای «' + product.name + '»: ' : '';
    summary(about + (shown.length ? fmt(shown.length) + ' تغییر' + (exhausted ? '' : ' (تغییرات قدیمی‌تر با دکمه پایین)') : 'تغییری ثبت نشده است.'));
  }

  async function read(more = false) {
    const asked = ++reading;
    const wanted = askedFilter(el, product);
    if (wanted.since === undefined || wanted.until === undefined) {
      const typed = el(wanted.since === undefined ? 'historyFrom' : 'historyTo').value;
      summary('تاریخ «' + typed + '» خوانده نشد؛ آن را به شکل ۱۴۰۵/۰۱/۱۵ بنویسید.');
      return;
    }
    const before = more && shown.length ? shown[shown.length - 1].at : null;
    try {
      const found = await readChangeSets({ ...wanted, before, limit: PAGE });
      if (asked !== reading) return;
      shown = more ? shown.concat(found) : found;
      exhausted = found.length < PAGE;
      draw();
    } catch (e) {
      if (asked === reading) summary('تاریخچه خوانده نشد: ' + errorText(e));
    }
  }

  function productTyped() {
    const text = el('historyProduct').value.trim();
    if (!text) product = null;
    else {
      const found = findProduct(products(), text);
      if (!found) {
        shown = [];
        exhausted = true;
        draw();
        summary('کالایی با نام یا کد «' + text + '» پیدا نشد.');
        return;
      }
      product = { key: found.key, name: String(found.name == null ? '' : found.name) };
    }
    read();
  }

  async function revert(index) {
    if (shown[index] && await revertEntry(shown[index], { ask, tell })) read();
  }

  const close = () => closeDialog('historyModal');
  wireControls(el, { productTyped, read, close, revert });

  return {
    // Opens on every product, or on one ({ key, name }).
    open(one = null) {
      product = one && one.key ? one : null;
      el('historyProduct').value = product ? product.name : '';
      shown = [];
      openDialog('historyModal', { onEscape: close });
      return read();
    },
    // A change stored while the window is open shows at once.
    update(change) {
      if (change.changeSet && dialogIsOpen('historyModal')) read();
    },
  };
}
