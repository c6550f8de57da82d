// The files the two feeds are handed over in, and what the feeds window
// says about them.

import { fmt } from '../text/format.js';
import { localDateText } from './output-names.js';
import { pictureFileName } from './feed-common.js';

export const WOOCOMMERCE = 'woocommerce';
export const TOROB = 'torob';

export function feedFileName(kind, date, zipped) {
  const stem = (kind === TOROB ? 'torob-products-' : 'woocommerce-products-') + localDateText(date);
  return stem + (zipped ? '.zip' : kind === TOROB ? '.json' : '.csv');
}

// A zip's entries for a WooCommerce file with pictures: the CSV, and each
// picture under the name the CSV gives it (the folder to put in the site's
// media library). pictureBytes(p) gives a picture's bytes.
export function wooCommerceEntries(csv, list, pictureBytes) {
  const entries = new Map([['products.csv', csv]]);
  for (const p of list) {
    const name = pictureFileName(p);
    if (name && !entries.has('images/' + name)) {
      const bytes = pictureBytes(p);
      if (bytes) entries.set('images/' + name, bytes);
    }
  }
  return entries;
}

// The pages of a Torob answer as entries, one JSON file each.
export function torobEntries(pages) {
  return new Map(pages.map((page) => ['torob-products-' + page.current_page + '.json', JSON.stringify(page, null, 2)]));
}

const NAMES_SHOWN = 5;

// The products a Torob file leaves out for having no page link, by name.
export function torobLeftText(left) {
  if (!left.length) return '';
  const names = left.slice(0, NAMES_SHOWN).map((p) => '«' + String(p.name == null ? '' : p.name) + '»').join('، ');
  const more = left.length > NAMES_SHOWN ? ' و ' + fmt(left.length - NAMES_SHOWN) + ' کالای دیگر' : '';
  return fmt(left.length) + ' کالا لینک صفحه ندارد و در فایل ترب نمی‌آید: ' + names + more + '.';
}

// What the window says before the file is made.
export function feedNoteText(kind, { count, left, withoutSku, base }) {
  const lines = [];
  if (kind === TOROB) {
    lines.push('قیمت‌ها به تومان و عدد صحیح؛ کالای ناموجود با قیمت ۰.');
    const leftText = torobLeftText(left);
    if (leftText) lines.push(leftText);
    lines.push(base ? 'عکس هر کالا با نام پرونده‌اش در همین پوشه سایت فرض می‌شود.' : 'بدون نشانی پوشه عکس‌ها، فایل نشانی عکسی ندارد.');
    lines.push('این فایل را سایت فروشگاه به ترب می‌دهد (رابط کالاهای ترب، نسخه ۳).');
  } else {
    if (withoutSku) lines.push(fmt(withoutSku) + ' کالا کد ندارد؛ ووکامرس برای آن‌ها کد می‌سازد و در ورود دوباره آن‌ها را نمی‌شناسد.');
    lines.push(base ? 'ستون عکس‌ها نشانی هر عکس در این پوشه سایت است.'
      : 'ستون عکس‌ها نام پرونده عکس‌هاست؛ عکس‌ها در پوشه images همین فایل zip می‌آیند تا در کتابخانه رسانه سایت بارگذاری شوند.');
  }
  if (!count) lines.unshift('کالایی برای این خروجی نیست.');
  return lines.join('\n');
}
