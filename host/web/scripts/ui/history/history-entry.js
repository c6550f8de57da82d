// One change set as the history window shows it: when (Solar Hijri), which
// PC, what operation, and each field's old and new value in the display unit.

import { esc, fmt } from '../../core/text/format.js';
import { EXISTS, OPERATIONS, SHOP_KEYS, isShopKey } from '../../core/history/change-set.js';
import { RECORD_FIELDS, fieldLabel } from '../../core/product/product-record.js';
import { stampTime } from '../../core/history/hlc.js';

const SHOWN_CHANGES = 12;
const SHOWN_TEXT = 120;

const SHOP_NAMES = {
  [SHOP_KEYS.settings]: 'تنظیمات فروشگاه',
  [SHOP_KEYS.categories]: 'دسته‌بندی‌ها',
  [SHOP_KEYS.adText]: 'متن تبلیغات',
  [SHOP_KEYS.rates]: 'نرخ ارز',
  [SHOP_KEYS.priceRules]: 'قاعده‌های قیمت',
};

export function entryTime(set) {
  return new Date(stampTime(set.at)).toLocaleString('fa-IR');
}

function shortText(v) {
  const text = Array.isArray(v) ? v.join('، ') : typeof v === 'object' ? JSON.stringify(v) : String(v);
  return text.length > SHOWN_TEXT ? text.slice(0, SHOWN_TEXT) + '…' : text;
}

// A field's value in the user's terms.
function valueText(field, v, money) {
  if (v === null || v === undefined || v === '' || (Array.isArray(v) && !v.length)) return '—';
  if (field === 'imageData') return 'عکس';
  const declared = RECORD_FIELDS[field];
  if (declared && declared.kind === 'amount' && typeof v === 'number') return money(v);
  return shortText(v);
}

// The shop's settings by the names the settings window gives them.
const SETTING_NAMES = {
  storeName: 'نام فروشگاه', listNumber: 'شماره لیست قیمت', currency: 'واحد قیمت', phone: 'تلفن', address: 'نشانی فروشگاه',
  website: 'وب‌سایت', whatsapp: 'واتس‌اپ', instagram: 'اینستاگرام', channel: 'کانال / شبکه اجتماعی', color: 'رنگ اصلی قالب',
  logoData: 'لوگوی فروشگاه', priceMode: 'قیمت‌های نمایش داده‌شده', theme: 'قالب خروجی',
};

function changeLine(c, money) {
  if (c.field === EXISTS) return c.to ? 'افزوده شد' : 'حذف شد';
  if (c.key === SHOP_KEYS.categories || c.key === SHOP_KEYS.adText) {
    return `<span class="history-from">${esc(valueText(c.field, c.from, money))}</span> ← <span class="history-to">${esc(valueText(c.field, c.to, money))}</span>`;
  }
  const name = isShopKey(c.key) ? SETTING_NAMES[c.field] || c.field : fieldLabel(c.field);
  return `${esc(name)}: <span class="history-from">${esc(valueText(c.field, c.from, money))}</span>`
    + ` ← <span class="history-to">${esc(valueText(c.field, c.to, money))}</span>`;
}

// What each key of the set is called: the product's name now, or the name
// the set itself holds (a product since removed).
function keyName(key, set, nameOf) {
  if (isShopKey(key)) return SHOP_NAMES[key] || key;
  const now = nameOf(key);
  if (now !== null) return now;
  const named = set.changes.find((c) => c.key === key && c.field === 'name');
  return named ? String(named.from || named.to || '') : 'کالای حذف‌شده';
}

/**
 * The markup of one entry; nameOf(key) gives a product's name now (or
 * null), money(rial) an amount in the display unit.
 */
export function entryMarkup(set, index, { nameOf, money }) {
  const byKey = new Map();
  for (const c of set.changes) {
    if (!byKey.has(c.key)) byKey.set(c.key, []);
    byKey.get(c.key).push(c);
  }
  const lines = [];
  for (const [key, changes] of byKey) {
    if (lines.length >= SHOWN_CHANGES) break;
    const exists = changes.find((c) => c.field === EXISTS);
    const shown = exists ? [exists] : changes;
    lines.push(`<li><b>${esc(keyName(key, set, nameOf))}</b> — ${shown.map((c) => changeLine(c, money)).join('؛ ')}</li>`);
  }
  const hidden = byKey.size - lines.length;
  if (hidden > 0) lines.push(`<li>و ${esc(fmt(hidden))} مورد دیگر</li>`);
  if (set.more) lines.push(`<li>و ${esc(fmt(set.more))} تغییر دیگر که تاریخچه جزئیات آن را نگه نمی‌دارد</li>`);
  const op = OPERATIONS[set.op] || set.op;
  return `<li class="history-entry"><div class="history-head"><span class="history-op">${esc(op)}${set.words ? ' ' + esc(set.words) : ''}</span>`
    + `<span class="history-meta">${esc(entryTime(set))} · ${esc(set.device && set.device.name ? set.device.name : '')}</span>`
    + `<button type="button" class="btn small light" data-revert="${index}" aria-label="${esc('بازگرداندن این تغییر: ' + op + ' ' + entryTime(set))}">بازگرداندن این تغییر</button></div>`
    + `<ul class="history-changes">${lines.join('')}</ul></li>`;
}
