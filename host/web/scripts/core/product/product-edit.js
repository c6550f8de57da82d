// What a save of the editor's form makes of a record.

import { PRICE_FIELDS, stockOf } from './product.js';
import { recordPriceChange } from './price-history.js';

// A cost in a currency is kept only while there is one, so a shop that
// never types one keeps its records as they were.
function applyCost(p, form) {
  if (form.cost) {
    p.cost = form.cost;
    p.costCurrency = form.costCurrency;
  } else {
    delete p.cost;
    delete p.costCurrency;
  }
}

/**
 * Writes the form into record `p`. `before` is a copy of the record as it
 * was (null for a new product), for its price history and previous price.
 * form: { sku, barcode, name, description, category, status, url, amounts (rial, in
 * the order of PRICE_FIELDS), cost (decimal text, '' for none), costCurrency,
 * picture: { name, data } or null to keep it }
 */
export function applyEdit(p, form, before, now) {
  const [price, discountPrice, purchasePrice, wholesalePrice, consumerPrice] = form.amounts;
  p.sku = form.sku;
  p.barcode = form.barcode;
  p.name = form.name;
  p.description = form.description;
  p.category = form.category;
  p.price = price;
  p.discountPrice = discountPrice;
  p.status = form.status;
  p.stock = stockOf(form.status);
  p.url = form.url;
  p.purchasePrice = purchasePrice;
  p.wholesalePrice = wholesalePrice;
  p.consumerPrice = consumerPrice;
  applyCost(p, form);
  if (form.picture) {
    p.imageName = form.picture.name;
    p.imageData = form.picture.data;
  }
  p.previousPrice = before ? Number(before.price) || 0 : 0;
  p.updatedAt = now;
  if (before) PRICE_FIELDS.forEach((field) => recordPriceChange(p, field, before[field], p[field], 'editor', p.updatedAt));
  p.isNew = !before;
  return p;
}
