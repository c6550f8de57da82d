// A product CSV exported by WooCommerce, told by its own column titles.
// Read back, it sets by SKU the prices and availability only: the shop's
// names, descriptions and categories stay as they are unless the user
// picks those columns in the preview (they are offered there).

import { cellText } from '../sheets/sheet-cell.js';

// WooCommerce's titles (its exporter writes them in English whatever the
// site's language) and the field each sets.
const SETS = new Map([
  ['SKU', 'sku'],
  ['Regular price', 'price'],
  ['Sale price', 'discountPrice'],
  ['In stock?', 'status'],
]);
const OFFERS = new Map([
  ['Name', 'name'],
  ['Description', 'description'],
  ['Categories', 'category'],
]);
// Titles only WooCommerce's file has together.
const TELLS = ['SKU', 'Regular price', 'In stock?', 'Visibility in catalog', 'Tax status', 'Is featured?'];

/**
 * For a WooCommerce header row: { byCol: column -> field it sets, offered:
 * column -> field it is offered for }; null for any other header.
 */
export function wooCommerceColumns(headerRow) {
  const titles = new Map();
  for (const [col, value] of Object.entries(headerRow)) titles.set(cellText(value).replace(/^\uFEFF/, '').trim(), Number(col));
  const told = TELLS.filter((t) => titles.has(t)).length;
  if (!titles.has('SKU') || !titles.has('Regular price') || told < 3) return null;
  const byCol = new Map();
  const offered = new Map();
  for (const [title, field] of SETS) if (titles.has(title)) byCol.set(titles.get(title), field);
  for (const [title, field] of OFFERS) if (titles.has(title)) offered.set(titles.get(title), field);
  return { byCol, offered };
}
