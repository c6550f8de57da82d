// The products as Torob's product API (version 3) answers a page of them,
// for a shop whose website serves the file to Torob: each product with its
// unique page key (its number here, which never changes), the absolute
// address of its page, its title, its price now as a whole number of
// toman (0 when unavailable), the price before a discount, availability,
// category and pictures' addresses. A product without a page link cannot
// be listed and is left out, by name.

import { AVAILABLE, normalizedUrl } from '../product/product.js';
import { shownAmounts, pictureFileName } from './feed-common.js';

export const TOROB_API_VERSION = 'torob_api_v3';
export const TOROB_PAGE_SIZE = 100;

const cut = (value, length) => String(value == null ? '' : value).slice(0, length);

function toman(rial) {
  return Math.round((Number(rial) || 0) / 10);
}

// A moment as ISO 8601 with the zone's offset (Torob asks for a zone).
export function isoWithZone(date) {
  const pad = (n) => String(Math.abs(n)).padStart(2, '0');
  const offset = -date.getTimezoneOffset();
  return date.getFullYear() + '-' + pad(date.getMonth() + 1) + '-' + pad(date.getDate())
    + 'T' + pad(date.getHours()) + ':' + pad(date.getMinutes()) + ':' + pad(date.getSeconds())
    + (offset >= 0 ? '+' : '-') + pad(Math.trunc(offset / 60)) + ':' + pad(offset % 60);
}

function recordDate(value, fallback) {
  const date = value ? new Date(value) : null;
  return date && !Number.isNaN(date.getTime()) ? date : fallback;
}

function torobProduct(p, base, now) {
  const available = p.status === AVAILABLE;
  const { now: price, old } = shownAmounts(p);
  const picture = base ? pictureFileName(p) : null;
  const product = {
    page_unique: String(p.id),
    page_url: cut(normalizedUrl(p.url), 1500),
    title: cut(p.name, 500),
    current_price: available ? toman(price) : 0,
    availability: available,
    image_links: picture ? [cut(base + picture, 1000)] : [],
    // The format's own key for a product's attributes; it must be there, and we send none.
    spec: {},
    date_added: isoWithZone(recordDate(p.createdAt || p.updatedAt, now)),
  };
  if (available && old) product.old_price = toman(old);
  if (p.category) product.category_name = cut(p.category, 200);
  if (p.description) product.short_desc = cut(String(p.description).replace(/\s+/g, ' ').trim(), 500);
  if (p.updatedAt) product.date_updated = isoWithZone(recordDate(p.updatedAt, now));
  return product;
}

/**
 * { pages, left }: the pages of the answer (100 products each, the newest
 * first, as Torob's "date_added_desc" asks), and the products left out for
 * having no page link. `base` is the pictures' folder on the website ('' for
 * none: no picture addresses).
 */
export function torobFeed(list, { base = '', now = new Date() } = {}) {
  const listed = list.filter((p) => normalizedUrl(p.url) !== '');
  const left = list.filter((p) => normalizedUrl(p.url) === '');
  const products = listed.map((p) => torobProduct(p, base, now))
    .sort((a, b) => (a.date_added < b.date_added ? 1 : a.date_added > b.date_added ? -1 : 0));
  const maxPages = Math.max(1, Math.ceil(products.length / TOROB_PAGE_SIZE));
  const pages = [];
  for (let page = 1; page <= maxPages; page++) {
    pages.push({
      api_version: TOROB_API_VERSION,
      current_page: page,
      total: products.length,
      max_pages: maxPages,
      products: products.slice((page - 1) * TOROB_PAGE_SIZE, page * TOROB_PAGE_SIZE),
    });
  }
  return { pages, left };
}
