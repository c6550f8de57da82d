// What the two feeds (WooCommerce, Torob) share: the price a product sells
// at now and the one struck through, a picture's file name, and the
// pictures' address on the shop's website.

import { shownAmounts } from '../labels/label-fit.js';
import { normalizedUrl } from '../product/product.js';

export { shownAmounts };

const PICTURE_TYPES = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/webp': 'webp', 'image/gif': 'gif' };

// A picture's file name: the SKU when it is a plain name, else the
// product's number; its ending from the picture's type. null without a
// picture (or with one that is no data URL of a picture).
export function pictureFileName(p) {
  const m = /^data:(image\/[\w.+-]+);base64,/i.exec(typeof p.imageData === 'string' ? p.imageData : '');
  if (!m) return null;
  const ending = PICTURE_TYPES[m[1].toLowerCase()] || 'jpg';
  const sku = String(p.sku == null ? '' : p.sku).trim();
  const base = /^[A-Za-z0-9][A-Za-z0-9._-]{0,80}$/.test(sku) ? sku : 'product-' + p.id;
  return base + '.' + ending;
}

// The folder on the website the pictures are put in, as typed: an http(s)
// address ending in "/", or '' when none was given.
export function picturesBase(typed) {
  const text = String(typed == null ? '' : typed).trim();
  if (!text) return '';
  const url = normalizedUrl(text);
  return url.endsWith('/') ? url : url + '/';
}
