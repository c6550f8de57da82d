// The products as a CSV file in WooCommerce's product import format (its
// importer's column titles): simple products, published and visible, with
// their SKU, name, description, categories, regular and sale price in the
// unit the shop's website uses, whether in stock, and their pictures' file
// names (or addresses, when the pictures' folder on the website is given).
// No ID column: an ID would overwrite whatever product has that number on
// the site.

import { AVAILABLE } from '../product/product.js';
import { unitFactorOf } from '../product/money.js';
import { shownAmounts, pictureFileName } from './feed-common.js';

export const WOOCOMMERCE_COLUMNS = ['Type', 'SKU', 'Name', 'Published', 'Visibility in catalog', 'Description',
  'In stock?', 'Regular price', 'Sale price', 'Categories', 'Images'];

// A cell as CSV writes it: quoted when it holds a comma, a quote or a line
// break. A text that a spreadsheet would run as a formula gets a leading
// apostrophe, as WooCommerce's own exporter writes it (its importer takes
// it off again).
function csvCell(value) {
  let text = value == null ? '' : String(value);
  if (/^[=+\-@\t\r]/.test(text)) text = "'" + text;
  return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

// An amount in the website's unit, in plain digits with a point for a
// fraction; '' for none.
function siteAmount(rial, factor) {
  if (!(rial > 0)) return '';
  const amount = rial / factor;
  return Number.isInteger(amount) ? String(amount) : String(Math.round(amount * 100) / 100);
}

// WooCommerce separates categories with commas and reads ">" as a
// subcategory; a comma inside a name is written "\,".
function categoryCell(category) {
  return String(category == null ? '' : category).trim().replace(/,/g, '\\,');
}

/**
 * The CSV text (with a byte-order mark, so that Excel reads it as UTF-8 too)
 * of `list` for a website in `currency`; `base` the pictures' folder on
 * the website ('' for file names). Lines end in CRLF.
 */
export function wooCommerceCsv(list, { currency, base = '' }) {
  const factor = unitFactorOf(currency);
  const lines = [WOOCOMMERCE_COLUMNS.join(',')];
  for (const p of list) {
    const { now, old } = shownAmounts(p);
    const picture = pictureFileName(p);
    const row = [
      'simple', p.sku, p.name, 1, 'visible', p.description,
      p.status === AVAILABLE ? 1 : 0,
      siteAmount(old || now, factor), old ? siteAmount(now, factor) : '',
      categoryCell(p.category), picture ? base + picture : '',
    ];
    lines.push(row.map(csvCell).join(','));
  }
  return '\uFEFF' + lines.join('\r\n') + '\r\n';
}
